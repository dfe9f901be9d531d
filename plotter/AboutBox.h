// The about box: the program's picture and name, and an "Ok" button. Created and freed each time
// it is shown.
#pragma once

#include <QImage>

#include "widgets/Controls.h"
#include "widgets/Forms.h"

namespace plotter {

class TAboutBox : public widgets::TForm {
  public:
    explicit TAboutBox(QWidget* owner = nullptr);

    widgets::TImage* ProgramIcon = nullptr;
    widgets::TLabel* ProductShadow = nullptr;  // black, one pixel below and right
    widgets::TLabel* ProductName = nullptr;    // yellow, over the shadow
    widgets::TButton* OKButton = nullptr;

    void Button1Click(widgets::TObject* Sender);
};

// The box's picture: a chart with a course line and the boat, drawn in code.
QImage AboutPicture();

// Exists only while the about box is shown.
extern TAboutBox* AboutBox;

}  // namespace plotter
