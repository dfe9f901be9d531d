/*
 * Builds the about dialog wholly in code: the constructor sets up the form, puts the picture from
 * AboutPicture on the left and the name and button on the right, and the button's click ends in a
 * modal result of mrOk. All positions are fixed pixels chosen to fit the client area.
 */
#include "plotter/AboutBox.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/Dialogs.h"

namespace plotter {

// The constructor does not set this pointer; creating a box leaves it as it was.
TAboutBox* AboutBox = nullptr;

QImage AboutPicture() {
    QImage img(96, 96, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill must come before any drawing.
    img.fill(QColor(200, 225, 245));  // sea
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A stretch of coast.
    QPainterPath land;
    // The outline runs along the top edge to x = 60, curves down to the left edge at y = 70 and
    // closes up that edge.
    land.moveTo(0, 0);
    land.lineTo(60, 0);
    land.cubicTo(50, 18, 30, 20, 22, 36);
    land.cubicTo(14, 50, 6, 54, 0, 70);
    land.closeSubpath();
    p.fillPath(land, QColor(235, 215, 150));
    p.setPen(QPen(QColor(120, 100, 60), 1));
    p.drawPath(land);
    // Chart grid.
    p.setPen(QPen(QColor(150, 170, 200), 1, Qt::DotLine));
    // Lines fall at 16, 48 and 80 in both directions, and cross the land because they are drawn
    // after it.
    for (int x = 16; x < 96; x += 32)
        p.drawLine(x, 0, x, 95);
    for (int y = 16; y < 96; y += 32)
        p.drawLine(0, y, 95, y);
    // Course line to a waypoint.
    p.setPen(QPen(QColor(128, 0, 128), 2));
    p.drawLine(30, 80, 78, 30);
    // The square is centred on (78, 30), the end of the course line; the boat's circle is centred
    // on its start, so the three must move together.
    p.drawRect(74, 26, 8, 8);
    // The boat: the plotter's fuchsia circle.
    p.setPen(QPen(QColor(255, 0, 255), 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(30, 80), 8, 8);
    return img;
}

TAboutBox::TAboutBox(QWidget* owner) : widgets::TForm(owner) {
    using namespace widgets;
    SetCaption("About Kelvane  ");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(260);
    SetClientHeight(140);

    ProgramIcon = new TImage(this);
    ProgramIcon->setObjectName("ProgramIcon");
    // The same size as the image AboutPicture returns.
    ProgramIcon->SetBounds(12, 12, 96, 96);
    ProgramIcon->Picture().Assign(AboutPicture());

    // Text, size and style must match ProductName's, or the shadow no longer lines up with the
    // letters.
    ProductShadow = new TLabel(this);
    ProductShadow->setObjectName("ProductShadow");
    ProductShadow->Font().SetSize(18);
    ProductShadow->Font().SetStyle(fsBold);
    ProductShadow->Font().SetColor(clBlack);
    ProductShadow->SetCaption("Kelvane");
    ProductShadow->SetLeft(129);
    ProductShadow->SetTop(31);

    ProductName = new TLabel(this);
    ProductName->setObjectName("ProductName");
    ProductName->Font().SetSize(18);
    ProductName->Font().SetStyle(fsBold);
    ProductName->Font().SetColor(clYellow);
    ProductName->SetCaption("Kelvane");
    ProductName->SetLeft(128);
    ProductName->SetTop(30);

    OKButton = new TButton(this);
    OKButton->setObjectName("OKButton");
    OKButton->SetCaption("Ok");
    OKButton->SetBounds(150, 100, 75, 25);
    OKButton->SetDefault(true);
    OKButton->OnClick = [this](TObject* s) { Button1Click(s); };
}

void TAboutBox::Button1Click(widgets::TObject*) {
    SetModalResult(widgets::mrOk);
}

}  // namespace plotter
