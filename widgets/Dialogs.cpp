/*
 * Turns message box flags, or a dialog type with a button set, into one DialogRequest and returns
 * the answer as a modal result. RunDialog is the fork: an installed hook answers, else ShowReal
 * builds a Qt box and waits in it. PostMessageBox defers the same path to the event loop and keeps
 * the cause in a static set until the box is answered. The hook and that set are shared by the
 * whole process.
 */
#include "widgets/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "widgets/Forms.h"

namespace widgets {

namespace {

DialogAnswerHook& Hook() {
    static DialogAnswerHook hook;
    return hook;
}

// Buttons are added to the box in this order, and the default button is counted along it. With
// Yes, No and Cancel offered the indexes are 0, 1 and 2, so MB_DEFBUTTON2 picks No.
constexpr TMsgDlgBtn kOrder[] = {mbYes,   mbNo,     mbOK,  mbCancel, mbAbort,
                                 mbRetry, mbIgnore, mbAll, mbHelp};

QMessageBox::StandardButton QtButton(TMsgDlgBtn b) {
    switch (b) {
        case mbYes:
            return QMessageBox::Yes;
        case mbNo:
            return QMessageBox::No;
        case mbOK:
            return QMessageBox::Ok;
        case mbCancel:
            return QMessageBox::Cancel;
        case mbAbort:
            return QMessageBox::Abort;
        case mbRetry:
            return QMessageBox::Retry;
        case mbIgnore:
            return QMessageBox::Ignore;
        case mbAll:
            return QMessageBox::YesToAll;
        case mbHelp:
            return QMessageBox::Help;
    }
    return QMessageBox::NoButton;
}

// The low four bits are one number, not separate flags. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2
// is 0x124: 0x04 gives Yes and No here, TypeOfFlags reads 0x20 as a confirmation, and 0x100 is
// left for ShowReal. An unlisted number gives a lone OK.
TMsgDlgButtons ButtonsOfFlags(uint32_t flags) {
    switch (flags & 0x0F) {
        case MB_OKCANCEL:
            return {mbOK, mbCancel};
        case MB_ABORTRETRYIGNORE:
            return {mbAbort, mbRetry, mbIgnore};
        case MB_YESNOCANCEL:
            return {mbYes, mbNo, mbCancel};
        case MB_YESNO:
            return {mbYes, mbNo};
        case MB_RETRYCANCEL:
            return {mbRetry, mbCancel};
        default:
            return {mbOK};
    }
}

// MB_ICONEXCLAMATION (0x30) holds the bits of both stop and question, so the icon is compared as a
// whole field. No icon gives mtCustom, which ShowReal shows without one.
TMsgDlgType TypeOfFlags(uint32_t flags) {
    switch (flags & 0xF0) {
        case MB_ICONSTOP:
            return mtError;
        case MB_ICONQUESTION:
            return mtConfirmation;
        case MB_ICONEXCLAMATION:
            return mtWarning;
        case MB_ICONINFORMATION:
            return mtInformation;
        default:
            return mtCustom;
    }
}

std::string Title() {
    if (Application && !Application->Title().empty()) return Application->Title();
    return QCoreApplication::instance() ? FromQt(QCoreApplication::applicationName()) : "";
}

// The result comes from the button object clicked, looked up in the pairs built below, not from
// what exec() returns. Widgets need a QApplication; without one the text goes to stderr and the
// result is mrNone.
TModalResult ShowReal(const DialogRequest& r) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", r.Caption.c_str(), r.Text.c_str());
        return mrNone;
    }
    // On the heap: the owner may go while the box is open, and takes its children with it.
    QPointer<QMessageBox> box = new QMessageBox(BoxOwner());
    // Above every always-on-top window too: a box hidden behind one leaves the program looking
    // frozen, with no way for the user to answer it.
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::any_of(windows.begin(), windows.end(), [](const QWidget* w) {
            return w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        }))
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setWindowTitle(ToQt(r.Caption));
    box->setText(ToQt(r.Text));
    switch (r.Type) {
        case mtWarning:
            box->setIcon(QMessageBox::Warning);
            break;
        case mtError:
            box->setIcon(QMessageBox::Critical);
            break;
        case mtInformation:
            box->setIcon(QMessageBox::Information);
            break;
        case mtConfirmation:
            box->setIcon(QMessageBox::Question);
            break;
        case mtCustom:
            break;
    }
    std::vector<std::pair<QAbstractButton*, TMsgDlgBtn>> buttons;
    for (TMsgDlgBtn b : kOrder)
        if (r.Buttons.Contains(b)) buttons.emplace_back(box->addButton(QtButton(b)), b);
    if (buttons.empty()) buttons.emplace_back(box->addButton(QMessageBox::Ok), mbOK);
    // An index into buttons. With a lone OK, MB_DEFBUTTON2 is out of range and the choice of
    // default is left to Qt.
    size_t def = 0;
    if (r.Flags & MB_DEFBUTTON2) def = 1;
    if (r.Flags & MB_DEFBUTTON3) def = 2;
    if (def < buttons.size()) box->setDefaultButton(qobject_cast<QPushButton*>(buttons[def].first));
    // Escape answers Cancel, or OK when it stands alone; for other sets Qt applies its own rule.
    for (auto& [button, kind] : buttons)
        if (kind == mbCancel || (kind == mbOK && buttons.size() == 1)) box->setEscapeButton(button);
    box->exec();
    // The owner was destroyed during exec() and took the box along. The button pointers now
    // dangle, so leave before using them.
    if (box.isNull()) return mrCancel;
    TModalResult result = mrCancel;
    for (auto& [button, kind] : buttons)
        if (box->clickedButton() == button) result = ResultOf(kind);
    delete box.data();
    return result;
}

}  // namespace

QWidget* BoxOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    if (Application && Application->MainForm() && Application->MainForm()->isVisible())
        return Application->MainForm();
    return nullptr;
}

TModalResult ResultOf(TMsgDlgBtn b) {
    switch (b) {
        case mbYes:
            return mrYes;
        case mbNo:
            return mrNo;
        case mbOK:
            return mrOk;
        case mbCancel:
            return mrCancel;
        case mbAbort:
            return mrAbort;
        case mbRetry:
            return mrRetry;
        case mbIgnore:
            return mrIgnore;
        case mbAll:
            return mrAll;
        case mbHelp:
            return mrNone;
    }
    return mrNone;
}

// An empty hook brings the real dialogs back, since RunDialog tests whether it is callable.
void SetDialogAnswerHook(DialogAnswerHook hook) {
    Hook() = std::move(hook);
}
const DialogAnswerHook& GetDialogAnswerHook() {
    return Hook();
}

TModalResult RunDialog(const DialogRequest& request) {
    if (Hook()) return Hook()(request);
    return ShowReal(request);
}

int32_t MessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    DialogRequest r;
    r.Kind = DialogRequest::MessageBoxKind;
    r.Caption = caption;
    r.Text = text;
    r.Flags = flags;
    r.Type = TypeOfFlags(flags);
    r.Buttons = ButtonsOfFlags(flags);
    return RunDialog(r);
}

std::string DialogCaption(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return "Warning";
        case mtError:
            return "Error";
        case mtInformation:
            return "Information";
        case mtConfirmation:
            return "Confirmation";
        case mtCustom:
            break;
    }
    return Title();
}

// Flags stays 0, so the default is the first offered button in kOrder: Yes for {mbNo, mbYes},
// whatever order the caller wrote.
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int32_t helpContext) {
    DialogRequest r;
    r.Kind = DialogRequest::MessageDlgKind;
    r.Caption = DialogCaption(type);
    r.Text = text;
    r.Type = type;
    r.Buttons = buttons;
    r.HelpContext = helpContext;
    return RunDialog(r);
}

void ShowMessage(const std::string& text) {
    MessageDlg(text, mtCustom, {mbOK}, 0);
}

namespace {

// The causes whose box waits or is open.
std::set<std::string>& PostedCauses() {
    static std::set<std::string> causes;
    return causes;
}

}  // namespace

bool PostMessageBox(const std::string& cause, const std::string& text, const std::string& caption,
                    uint32_t flags, std::function<void(int32_t result)> onAnswer) {
    // The cause is marked when posted, not when shown, so a second post fails even while the first
    // still waits in the queue.
    if (!PostedCauses().insert(cause).second) return false;
    auto show = [cause, text, caption, flags, onAnswer = std::move(onAnswer)] {
        // Nothing may escape into the event loop: an error of the answer's handler goes to the
        // error box.
        try {
            const int32_t result = MessageBox(text, caption, flags);
            // Released before the handler runs, so onAnswer can post the same cause again.
            PostedCauses().erase(cause);
            if (onAnswer) onAnswer(result);
        } catch (...) {
            // When MessageBox throws, the cause is still listed; left there, it would make later
            // posts of it be dropped.
            PostedCauses().erase(cause);
            ShowException(std::current_exception());
        }
    };
    QCoreApplication* app = QCoreApplication::instance();
    // Here onAnswer runs before this function returns. Without a hook it receives mrNone, as
    // ShowReal can show no box.
    if (app == nullptr) {
        show();
        return true;
    }
    // Queued even on the same thread: a direct call would open the box inside the handler that is
    // still running.
    QMetaObject::invokeMethod(app, std::move(show), Qt::QueuedConnection);
    return true;
}

bool MessageBoxPosted(const std::string& cause) {
    return PostedCauses().count(cause) != 0;
}

}  // namespace widgets
