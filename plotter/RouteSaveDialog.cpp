/*
 * Asks for a route name in a modal dialog and reports whether one was accepted; saving or renaming
 * is left to the caller. Ask presets the text and outcome 3, and only Button1Click, once its
 * checks pass, changes the outcome to 1. The caller then reads the name from RName, before another
 * Ask overwrites it.
 */
#include "plotter/RouteSaveDialog.h"

#include "navcore/Prompts.h"
#include "navcore/RouteRegister.h"

namespace plotter {

using namespace widgets;

TRteSave* RteSave = nullptr;

namespace {

constexpr int32_t kSaveHelp = 8000;

}  // namespace

TRteSave::TRteSave() {
    SetCaption("Save Route");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(250);
    SetClientHeight(105);
    SetHelpContext(kSaveHelp);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->SetBounds(8, 4, 234, 56);
    GroupBox1->SetCaption("Route Name");
    GroupBox1->SetHelpContext(kSaveHelp);

    RName = new TEdit(GroupBox1);
    RName->setObjectName("RName");
    RName->SetBounds(10, 22, 214, 24);
    RName->SetMaxLength(30);
    RName->SetHelpContext(kSaveHelp);

    Button1 = new TButton(this);
    Button1->setObjectName("Button1");
    Button1->SetBounds(40, 70, 75, 25);
    Button1->SetCaption("Save");
    Button1->SetDefault(true);
    Button1->SetHelpContext(kSaveHelp);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };

    Button2 = new TButton(this);
    Button2->setObjectName("Button2");
    Button2->SetBounds(135, 70, 75, 25);
    Button2->SetCaption("Cancel");
    Button2->SetCancel(true);
    Button2->SetHelpContext(kSaveHelp);
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
}

uint8_t TRteSave::Ask(const std::string& text) {
    RName->SetText(text);
    Outcome = 3;
    RName->setFocus();
    // With the whole text selected, the first key typed replaces the old name.
    RName->SelectAll();
    ShowModal();
    return Outcome;
}

void TRteSave::Button1Click(TObject*) {
    const std::string name = RName->Text();
    // This check comes first, so a name of blanks only gets this message and not the one about a
    // leading space. Returning without Close keeps the dialog open with Outcome still 3, so a
    // Cancel after a refused name reports 3.
    if (!navcore::IsRouteName(name)) {
        navcore::ErrorBox("Name must not be empty");
        return;
    }
    if (name[0] == ' ') {
        navcore::ErrorBox("Name must not start with Space");
        return;
    }
    Outcome = 1;
    Close();
}

void TRteSave::Button2Click(TObject*) {
    Outcome = 3;
    Close();
}

}  // namespace plotter
