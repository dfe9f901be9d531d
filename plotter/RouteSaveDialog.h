// The route name dialog TRteSave ("Save Route"): the name under which a route is saved, or the
// new name of a registered route.
#pragma once

#include <cstdint>
#include <string>

#include "widgets/Controls.h"
#include "widgets/Forms.h"
#include "widgets/MaskEdit.h"

namespace plotter {

class TRteSave : public widgets::TForm {
  public:
    TRteSave();

    widgets::TGroupBox* GroupBox1 = nullptr;  // "Route Name"
    widgets::TEdit* RName = nullptr;          // the name, at most 30 characters typed
    widgets::TButton* Button1 = nullptr;      // "Save", the default button
    widgets::TButton* Button2 = nullptr;      // "Cancel", the cancel button

    // 1 Save, 3 Cancel (also a close by the window manager).
    uint8_t Outcome = 3;

    // RName := text, then the modal showing with the outcome Cancel first. Returns Outcome.
    uint8_t Ask(const std::string& text);

    // Refuses an empty name, a name of blanks only and a name that starts with a blank (the
    // register could not list them again); the dialog then stays open. Otherwise Save.
    void Button1Click(widgets::TObject* Sender);
    void Button2Click(widgets::TObject* Sender);
};

// Created at program start; RName keeps its text from one showing to the next.
extern TRteSave* RteSave;

}  // namespace plotter
