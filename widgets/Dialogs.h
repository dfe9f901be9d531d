// Message boxes and message dialogs, and the answer hook that lets tests answer them.
//
// Every modal question of the kit (MessageBox, MessageDlg, the error box of an escaped exception,
// the help viewer's complaints) goes through RunDialog: with an answer hook installed the hook
// answers and nothing is shown; without one a real Qt dialog is shown modally.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "widgets/Kit.h"

class QWidget;

namespace widgets {

using TModalResult = int32_t;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrOK = mrOk;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp };

// A set of message dialog buttons: MessageDlg(text, mtWarning, {mbYes, mbNo}, 0).
class TMsgDlgButtons {
  public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
        for (TMsgDlgBtn b : buttons)
            bits_ |= Bit(b);
    }
    constexpr bool Contains(TMsgDlgBtn b) const { return (bits_ & Bit(b)) != 0; }
    constexpr uint16_t Bits() const { return bits_; }
    friend constexpr bool operator==(TMsgDlgButtons, TMsgDlgButtons) = default;

  private:
    static constexpr uint16_t Bit(TMsgDlgBtn b) { return static_cast<uint16_t>(1u << b); }
    uint16_t bits_ = 0;
};
constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};

// The modal result a button gives.
TModalResult ResultOf(TMsgDlgBtn b);

// Flags and results of the platform's message box.
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_OKCANCEL = 0x01;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x02;
constexpr uint32_t MB_YESNOCANCEL = 0x03;
constexpr uint32_t MB_YESNO = 0x04;
constexpr uint32_t MB_RETRYCANCEL = 0x05;
constexpr uint32_t MB_ICONSTOP = 0x10;
constexpr uint32_t MB_ICONERROR = MB_ICONSTOP;
constexpr uint32_t MB_ICONHAND = MB_ICONSTOP;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr int32_t IDOK = mrOk;
constexpr int32_t IDCANCEL = mrCancel;
constexpr int32_t IDABORT = mrAbort;
constexpr int32_t IDRETRY = mrRetry;
constexpr int32_t IDIGNORE = mrIgnore;
constexpr int32_t IDYES = mrYes;
constexpr int32_t IDNO = mrNo;

// One modal question, as the answer hook sees it.
struct DialogRequest {
    enum Kinds { MessageBoxKind, MessageDlgKind } Kind = MessageBoxKind;
    std::string Caption;
    std::string Text;
    TMsgDlgType Type = mtCustom;  // message dialog; a message box maps its icon onto it
    TMsgDlgButtons Buttons;       // the buttons offered (also for a message box)
    uint32_t Flags = 0;           // message box flags (MB_...); 0 for a message dialog
    int32_t HelpContext = 0;
};

// The hook returns the modal result of the button it "presses" (mrYes, mrOk, ...).
using DialogAnswerHook = std::function<TModalResult(const DialogRequest&)>;
void SetDialogAnswerHook(DialogAnswerHook hook);
const DialogAnswerHook& GetDialogAnswerHook();

// Shows a request (or lets the hook answer it) and returns the result.
TModalResult RunDialog(const DialogRequest& request);

// The window a box opens on, above it and modal to it: the modal dialog running, else the
// window the user works in (the active form or dialog), else the main form while it is shown;
// null when there is none of them.
QWidget* BoxOwner();

// The platform's message box: text, caption, MB_ flags; returns IDOK, IDYES, ...
int32_t MessageBox(const std::string& text, const std::string& caption, uint32_t flags);

// The class library's message dialog. Caption "Warning", "Error", "Information" or
// "Confirmation" by type (mtCustom: the application's title). Returns the pressed button's result.
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int32_t helpContext = 0);
// The caption MessageDlg uses for a type.
std::string DialogCaption(TMsgDlgType type);

// A message box with the text and an OK button, captioned with the application's title.
void ShowMessage(const std::string& text);

// ---- Boxes raised where nothing may wait for an answer ---------------------------------------
// A timer handler must not wait in a box: while it waits, its timer skips every tick, so the GPS
// would go unread. PostMessageBox returns at once; the box (MessageBox with text, caption and
// MB_ flags) is shown from the event loop after the running handler has returned, so timers
// keep ticking while it is open. Use it for every box raised inside a tick.
//
// `cause` names what the box is about ("chart", "trace", ...). At most one box of a cause is
// waiting or open at a time: a post while the box of the same cause has not been answered yet is
// dropped and returns false. Once answered, onAnswer (when given) receives the result (IDOK,
// IDYES, ...) and the cause may be posted again.
//
// Without an event loop (no application object) the box is shown at once.
bool PostMessageBox(const std::string& cause, const std::string& text, const std::string& caption,
                    uint32_t flags, std::function<void(int32_t result)> onAnswer = {});
// A box of the cause is waiting to be shown or is open.
bool MessageBoxPosted(const std::string& cause);

}  // namespace widgets
