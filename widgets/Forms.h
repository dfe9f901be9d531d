// Forms, the application object and the screen.
//
// A program's forms derive from TForm; the constructor builds the controls and assigns the
// handlers, and OnCreate runs from TApplication::CreateForm once the form's global is assigned
// (an exception escaping OnCreate is shown in the error box; the form exists all the same).
#pragma once

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "widgets/Canvas.h"
#include "widgets/Controls.h"
#include "widgets/Dialogs.h"
#include "widgets/Kit.h"

class QEventLoop;
class QCloseEvent;
class QKeyEvent;
class QShowEvent;
class QHideEvent;

namespace widgets {

class TPopupMenu;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poMainFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIForm, fsStayOnTop };
// What closing does (OnClose may change it): caHide hides the form, caNone refuses, caFree
// hides and deletes it later, caMinimize minimises.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TForm : public QWidget, public IControl {
  public:
    explicit TForm(QWidget* owner = nullptr);
    ~TForm() override;

    ControlState& State() override { return s_; }
    QWidget* Widget() override { return this; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    // Outer position and size (with the frame).
    int32_t Left() const;
    void SetLeft(int32_t v);
    int32_t Top() const;
    void SetTop(int32_t v);
    int32_t Width() const;
    void SetWidth(int32_t v);
    int32_t Height() const;
    void SetHeight(int32_t v);
    // Size of the client area (what the controls share).
    int32_t ClientWidth() const { return width(); }
    void SetClientWidth(int32_t v);
    int32_t ClientHeight() const { return height(); }
    void SetClientHeight(int32_t v);

    TFormBorderStyle BorderStyle() const { return border_; }
    void SetBorderStyle(TFormBorderStyle b);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition p) { position_ = p; }
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState s);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle s);
    TColor Color() const { return s_.Color; }
    void SetColor(TColor c) { detail::SetColor(this, s_, c); }
    TPopupMenu* PopupMenu() const { return s_.PopupMenu; }
    void SetPopupMenu(TPopupMenu* m) { s_.PopupMenu = m; }
    int32_t HelpContext() const { return s_.HelpContext; }
    void SetHelpContext(int32_t c) { s_.HelpContext = c; }
    TCursor Cursor() const { return s_.Cursor; }
    void SetCursor(TCursor c) { detail::SetCursor(this, s_, c); }
    // The canvas of the client area (used by OnPaint).
    TCanvas& Canvas() { return canvas_; }

    bool Visible() const { return isVisible(); }
    void SetVisible(bool v);
    void Show();
    void Hide();
    // Shows the form modally: a nested event loop runs (timers go on) until ModalResult becomes
    // non-zero or the form is closed; returns the modal result (mrCancel when closed).
    // Before the form shows, ModalResult is cleared and the dialog's own outcome (see
    // SetCancelOutcome) is set to its Cancel value.
    // A modal form hook, if set, runs once the loop has started.
    TModalResult ShowModal();
    // Names the dialog's own record of how it was left (a byte Outcome, a flag Applied) and the
    // value of it that means Cancel. Every modal showing sets it to that value first, so that a
    // close that is not one of the dialog's buttons (the window manager's close, Alt+F4) leaves
    // Cancel; only the buttons set another value.
    template <class T, class V>
    void SetCancelOutcome(T& outcome, V cancel) {
        cancelOutcome_ = [&outcome, cancel] { outcome = static_cast<T>(cancel); };
    }
    bool Modal() const { return loop_ != nullptr; }
    TModalResult ModalResult() const { return modalResult_; }
    // Setting a non-zero result during a modal showing ends it (after OnCloseQuery agrees).
    void SetModalResult(TModalResult r);
    // Closes as the user does: OnCloseQuery may refuse; then OnClose with caHide; closing the
    // main form ends the application.
    void Close();
    // OnCloseQuery's answer (true when not assigned; false when it raised an exception).
    bool CloseQuery();
    void Invalidate() override;
    void Refresh() {
        Invalidate();
        repaint();
    }
    void BringToFront();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnResize;
    TNotifyEvent OnPaint;
    TNotifyEvent OnActivate;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;

    // Called by TApplication; runs OnCreate / OnDestroy through the exception guard.
    void DoCreate();
    void DoDestroy();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    void ApplyFlags();
    void ApplyFixedSize();
    void PlaceOnFirstShow();
    void CheckModalEnd();
    bool DoClose(TCloseAction& action);
    ControlState s_;
    std::string caption_;
    TFormBorderStyle border_ = bsSizeable;
    TPosition position_ = poDesigned;
    TWindowState windowState_ = wsNormal;
    TFormStyle formStyle_ = fsNormal;
    PaintSurface surface_;
    TCanvas canvas_;
    QEventLoop* loop_ = nullptr;
    TModalResult modalResult_ = mrNone;
    std::function<void()> cancelOutcome_;
    bool placed_ = false;
    bool checkPending_ = false;
    bool destroyed_ = false;
};

// Tests act on a modal form with this hook: it runs once the form's modal loop has started
// (press a button, set ModalResult, let timers tick, ...). Null: nothing runs.
using ModalFormHook = std::function<void(TForm& form)>;
void SetModalFormHook(ModalFormHook hook);

// Help commands of the help event.
constexpr uint16_t HELP_CONTEXT = 0x0001;
constexpr uint16_t HELP_QUIT = 0x0002;
constexpr uint16_t HELP_CONTENTS = 0x0003;
constexpr uint16_t HELP_CONTEXTPOPUP = 0x0008;

// The application's help event: command, data (the help context for HELP_CONTEXT) and the flag
// that lets the help viewer be called; the result is not used.
using THelpEvent = std::function<bool(uint16_t Command, int32_t Data, bool& CallHelp)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception_ptr& E)>;

// The application. Construct exactly one in main (tests too); it is reachable as Application.
// Exceptions that escape any event handler of the Qt event loop are caught in notify and shown in
// the error box; the program goes on.
class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& t);
    // The help file named by the settings ("...KVHELP.HLP"); the viewer opens the ".html"
    // file of the same name beside it.
    const std::string& HelpFile() const { return helpFile_; }
    void SetHelpFile(const std::string& f) { helpFile_ = f; }
    THelpEvent OnHelp;
    TExceptionEvent OnException;

    // Help for a context: the help event first, then (while CallHelp stays true) the viewer.
    bool HelpContext(int32_t context);
    bool HelpCommand(uint16_t command, int32_t data);

    // Creates a form: constructs it, assigns it to ref, makes the first form the main form, then
    // runs its OnCreate. The application owns the forms and destroys them (OnDestroy, last created
    // first) when Run returns.
    template <class T, class... A>
    void CreateForm(T*& ref, A&&... args) {
        T* form = new T(std::forward<A>(args)...);
        ref = form;
        AddForm(form);
        form->DoCreate();
    }
    TForm* MainForm() const { return mainForm_; }
    // Shows the main form and runs the event loop until Terminate or the main form closes; then
    // destroys the forms. Returns the exit code.
    int Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();
    // Destroys the forms now (OnDestroy, last created first); Run does it on its way out.
    void DestroyForms();

    int32_t MessageBox(const std::string& text, const std::string& caption, uint32_t flags);
    // The error box for an exception: a message box captioned with the title (or
    // OnException when assigned).
    void ShowException(const std::exception_ptr& e);
    // The text the error box shows for an exception: its message, with a full stop added.
    static std::string ExceptionText(const std::exception_ptr& e);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    friend class TForm;
    void AddForm(TForm* form);
    void RemoveForm(TForm* form);
    std::string title_;
    std::string helpFile_;
    std::vector<TForm*> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

// The one application object (null until it is constructed).
extern TApplication* Application;

// The screen: the cursor table and the screen-wide cursor.
class TScreen {
  public:
    // The cursor of a number: the program's own (installed with SetCursors) or a standard one;
    // an unknown number gives the arrow.
    QCursor Cursors(TCursor id) const;
    void SetCursors(TCursor id, const QCursor& cursor);
    bool HasCursor(TCursor id) const { return own_.count(id) != 0; }
    // A cursor for the whole application (crDefault: none), e.g. the hour-glass while loading.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c);
    int32_t Width() const;
    int32_t Height() const;

  private:
    std::map<TCursor, QCursor> own_;
    TCursor cursor_ = crDefault;
};
extern TScreen Screen;

}  // namespace widgets
