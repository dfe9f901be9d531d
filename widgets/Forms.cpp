/*
 * Implements windows, the application object and the screen object on top of Qt. A form shown
 * modally runs a nested event loop; loop_ marks that state, and a result set meanwhile is checked
 * against the close handlers before the loop may end. The application keeps the list of forms,
 * takes the first one added as the main form, and on the way out runs their destroy handlers
 * before deleting them. Exceptions that escape event handling are caught in notify and go to
 * OnException or an error box. The global Application is null outside the application object's
 * lifetime, so forms test it before use.
 */
#include "widgets/Forms.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "widgets/CoreHooks.h"
#include "widgets/HelpViewer.h"
#include "widgets/Menus.h"

namespace widgets {

TApplication* Application = nullptr;
TScreen Screen;

namespace {
ModalFormHook& FormHook() {
    // A function-local static is constructed on first use, so the hook can be set even while other
    // globals are still being initialised.
    static ModalFormHook hook;
    return hook;
}

// Searches all descendants of root, not just direct children, and skips hidden or disabled
// buttons. Gives null when none fits.
template <class T>
T* FindButton(QWidget* root, bool (*pred)(T*)) {
    for (T* b : root->findChildren<T*>())
        if (b->isVisible() && b->isEnabled() && pred(b)) return b;
    return nullptr;
}
}  // namespace

void SetModalFormHook(ModalFormHook hook) {
    FormHook() = std::move(hook);
}

// ---- TForm -----------------------------------------------------------------------------------

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window), surface_(this), canvas_(&surface_) {
    SetColor(clBtnFace);
    resize(320, 240);
}

TForm::~TForm() {
    if (loop_) loop_->quit();
    // Drops the form from the application's list, so that DestroyForms does not later meet a
    // pointer to a deleted form.
    if (Application) Application->RemoveForm(this);
}

void TForm::SetCaption(const std::string& c) {
    caption_ = c;
    setWindowTitle(ToQt(c));
}

int32_t TForm::Left() const {
    return frameGeometry().x();
}
void TForm::SetLeft(int32_t v) {
    move(v, frameGeometry().y());
}
int32_t TForm::Top() const {
    return frameGeometry().y();
}
void TForm::SetTop(int32_t v) {
    move(frameGeometry().x(), v);
}
int32_t TForm::Width() const {
    return frameGeometry().width();
}
int32_t TForm::Height() const {
    return frameGeometry().height();
}

void TForm::SetWidth(int32_t v) {
    // The width counts the window frame, while Qt resizes the client area. With a frame 330 wide
    // around a client of 320, a width of 400 gives a client of 390.
    SetClientWidth(v - (frameGeometry().width() - width()));
}

void TForm::SetHeight(int32_t v) {
    SetClientHeight(v - (frameGeometry().height() - height()));
}

void TForm::SetClientWidth(int32_t v) {
    const int32_t w = std::max(0, v);
    // Equal limits mean a fixed-size window. Qt would clamp the resize to the old limits, so they
    // are moved first.
    if (minimumWidth() == maximumWidth()) setFixedWidth(w);
    resize(w, height());
}

void TForm::SetClientHeight(int32_t v) {
    const int32_t h = std::max(0, v);
    if (minimumHeight() == maximumHeight()) setFixedHeight(h);
    resize(width(), h);
}

void TForm::SetBorderStyle(TFormBorderStyle b) {
    border_ = b;
    ApplyFlags();
}

void TForm::SetFormStyle(TFormStyle s) {
    formStyle_ = s;
    ApplyFlags();
}

void TForm::SetWindowState(TWindowState s) {
    windowState_ = s;
    // A hidden form only remembers the state; Show applies it later.
    if (!isVisible()) return;
    if (s == wsMaximized)
        showMaximized();
    else if (s == wsMinimized)
        showMinimized();
    else
        showNormal();
}

void TForm::ApplyFlags() {
    // Qt hides a window when its flags change, so the visibility is read beforehand and restored
    // at the end.
    const bool shown = isVisible();
    Qt::WindowFlags f = Qt::Window;
    switch (border_) {
        case bsNone:
            f |= Qt::FramelessWindowHint;
            break;
        case bsDialog:
            f = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                Qt::WindowCloseButtonHint;
            break;
        case bsToolWindow:
        case bsSizeToolWin:
            f = Qt::Tool;
            break;
        default:
            break;
    }
    // Added after the switch because some border styles replace the flags instead of adding to
    // them.
    if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
    setWindowFlags(f);
    ApplyFixedSize();
    if (shown) show();
}

void TForm::ApplyFixedSize() {
    if (border_ == bsDialog || border_ == bsSingle || border_ == bsToolWindow ||
        border_ == bsNone) {
        setFixedSize(size());
    } else {
        // A border that can be dragged needs both limits lifted, or a size fixed under an earlier
        // style would remain.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TForm::PlaceOnFirstShow() {
    // Set whatever the position is, so the form is centred at most once and later shows keep the
    // place the user gave it.
    placed_ = true;
    QRect area;
    if (position_ == poScreenCenter || position_ == poMainFormCenter) {
        // Centring on the main form needs one that is visible and is not this form; otherwise the
        // form is centred on the screen's available area.
        if (position_ == poMainFormCenter && Application && Application->MainForm() &&
            Application->MainForm() != this && Application->MainForm()->isVisible())
            area = Application->MainForm()->frameGeometry();
        else if (QScreen* s = screen())
            area = s->availableGeometry();
        if (!area.isEmpty()) {
            QRect g = frameGeometry();
            g.moveCenter(area.center());
            move(g.topLeft());
        }
    }
}

void TForm::SetVisible(bool v) {
    if (v)
        Show();
    else
        Hide();
}

void TForm::Show() {
    if (windowState_ == wsMaximized)
        showMaximized();
    else if (windowState_ == wsMinimized)
        showMinimized();
    else
        show();
    raise();
    activateWindow();
}

void TForm::Hide() {
    hide();
}

void TForm::BringToFront() {
    raise();
    activateWindow();
}

// Blocks in a nested event loop until CheckModalEnd accepts a result, then hides the form and
// returns that result. A second call while the first is still running raises an exception.
TModalResult TForm::ShowModal() {
    if (loop_) throw base::Exception("Cannot make a visible window modal");
    modalResult_ = mrNone;
    if (cancelOutcome_) cancelOutcome_();
    // Must precede Show, since Qt applies a changed modality only when the window is next shown.
    setWindowModality(Qt::ApplicationModal);
    Show();
    QEventLoop loop;
    // While non-null, this pointer marks the form as modal: Close, SetModalResult and
    // CheckModalEnd all depend on it. It points to a local object, so it is reset as soon as exec
    // returns.
    loop_ = &loop;
    // The hook is copied, so replacing it later does not affect this run. The zero timer delays it
    // until events are being processed.
    if (ModalFormHook hook = FormHook()) {
        QTimer::singleShot(0, this, [this, hook] {
            // The modal run may have ended before the timer fired.
            if (!loop_) return;
            try {
                hook(*this);
            } catch (...) {
                ShowException(std::current_exception());
            }
        });
    }
    loop.exec(QEventLoop::DialogExec);
    loop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    const TModalResult r = modalResult_;
    return r;
}

// Ending the loop is put off to a zero timer, so the handler that sets the result finishes first.
// checkPending_ folds several assignments into one check, and the last value counts: mrOk followed
// by mrNone leaves the form open.
void TForm::SetModalResult(TModalResult r) {
    modalResult_ = r;
    if (loop_ && r != mrNone && !checkPending_) {
        checkPending_ = true;
        QTimer::singleShot(0, this, [this] { CheckModalEnd(); });
    }
}

void TForm::CheckModalEnd() {
    checkPending_ = false;
    if (!loop_ || modalResult_ == mrNone) return;
    TCloseAction action = caHide;
    if (!CloseQuery() || !DoClose(action) || action == caNone) {
        // A refused close clears the result, so the form stays open and the next assignment starts
        // a new check.
        modalResult_ = mrNone;
        return;
    }
    loop_->quit();
}

bool TForm::CloseQuery() {
    bool canClose = true;
    // A false return from CallHandler counts as a refusal, just like a handler that clears
    // canClose.
    if (!CallHandler(OnCloseQuery, this, canClose)) return false;
    return canClose;
}

bool TForm::DoClose(TCloseAction& action) {
    return CallHandler(OnClose, this, action);
}

void TForm::Close() {
    if (loop_) {
        // A modal form is not closed here: the cancel result leads to CheckModalEnd, which asks
        // the close handlers, so they are not asked twice.
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    if (!DoClose(action) || action == caNone) return;
    // Closing the main form ends the application for every action other than caNone, which has
    // already returned above.
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
        case caMinimize:
            showMinimized();
            break;
        case caFree:
            hide();
            // Deletion waits for the event loop because Close may have been called from one of the
            // form's own handlers, which still needs the object.
            deleteLater();
            break;
        default:
            hide();
            break;
    }
}

void TForm::Invalidate() {
    surface_.Invalidate();
    update();
}

void TForm::DoCreate() {
    CallHandler(OnCreate, this);
}

void TForm::DoDestroy() {
    // Keeps OnDestroy to a single run, however often this is called.
    if (destroyed_) return;
    destroyed_ = true;
    CallHandler(OnDestroy, this);
}

void TForm::closeEvent(QCloseEvent* e) {
    // The window's own close button: closing runs as Close does (and may be refused).
    e->ignore();
    Close();
}

void TForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Position and size limits are settled before OnShow runs. The handler runs for each show
    // event, including the one caused by ApplyFlags showing the window again.
    if (!placed_) PlaceOnFirstShow();
    ApplyFixedSize();
    CallHandler(OnShow, this);
}

void TForm::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    CallHandler(OnHide, this);
}

void TForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Children are aligned first, so an OnResize handler sees their new places.
    detail::AlignChildren(this);
    CallHandler(OnResize, this);
}

void TForm::paintEvent(QPaintEvent* e) {
    surface_.Paint(e, [this] {
        if (OnPaint) OnPaint(this);
    });
}

// Qt passes a key up to the form when the focused child has not accepted it. F1 asks for help,
// Escape clicks the cancel button and Enter the default one; without such a button the key takes
// Qt's normal path.
void TForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        int32_t context = 0;
        // Climbs from the focused control towards the form and takes the nearest non-zero help
        // context; the form's own is the fallback.
        for (QWidget* w = focusWidget(); w && w != this; w = w->parentWidget())
            if (auto* c = dynamic_cast<IControl*>(w); c && c->State().HelpContext != 0) {
                context = c->State().HelpContext;
                break;
            }
        if (context == 0) context = s_.HelpContext;
        if (Application) Application->HelpContext(context);
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        if (TButton* b = FindButton<TButton>(this, [](TButton* x) { return x->Cancel(); })) {
            b->Click();
            return;
        }
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (TButton* b = FindButton<TButton>(this, [](TButton* x) { return x->isDefault(); })) {
            b->Click();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void TForm::contextMenuEvent(QContextMenuEvent* e) {
    detail::ContextMenu(this, s_, e);
}

void TForm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Qt sends this event when the window loses activation too, hence the second test.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) CallHandler(OnActivate, this);
}

// ---- TApplication ----------------------------------------------------------------------------

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    Application = this;
    // Qt would otherwise end the event loop once the last visible window closes; here Terminate
    // decides.
    setQuitOnLastWindowClosed(false);
    InstallKitHooks();
}

TApplication::~TApplication() {
    // The forms are widgets and must be deleted while the QApplication base still exists. After a
    // normal Run the list is already empty.
    DestroyForms();
    CloseHelpViewer();
    if (Application == this) Application = nullptr;
}

void TApplication::SetTitle(const std::string& t) {
    title_ = t;
    setApplicationName(ToQt(t));
}

bool TApplication::HelpContext(int32_t context) {
    return HelpCommand(HELP_CONTEXT, context);
}

// OnHelp is asked first. If it clears callHelp, its result is final; otherwise the built-in viewer
// handles the command. An exception from the handler is shown and counts as failure.
bool TApplication::HelpCommand(uint16_t command, int32_t data) {
    bool callHelp = true;
    bool result = false;
    if (OnHelp) {
        try {
            result = OnHelp(command, data, callHelp);
        } catch (...) {
            ShowException(std::current_exception());
            return false;
        }
    }
    if (!callHelp) return result;
    switch (command) {
        case HELP_QUIT:
            CloseHelpViewer();
            return true;
        case HELP_CONTEXT:
        case HELP_CONTEXTPOPUP:
            return HelpViewer().ShowContext(helpFile_, data);
        default:
            return false;
    }
}

void TApplication::AddForm(TForm* form) {
    forms_.push_back(form);
    // The first form added becomes the main form, so the order of creation matters.
    if (!mainForm_) mainForm_ = form;
}

void TApplication::RemoveForm(TForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (mainForm_ == form) mainForm_ = nullptr;
}

int TApplication::Run() {
    // Terminate may have been called before this point, for instance while forms were being
    // created; then nothing is shown and no loop starts.
    if (mainForm_ && !terminated_) mainForm_->Show();
    if (!terminated_) exec();
    DestroyForms();
    return 0;
}

void TApplication::Terminate() {
    // Qt's quit has no effect before the event loop runs, so the flag records the request for Run.
    terminated_ = true;
    quit();
}

void TApplication::ProcessMessages() {
    processEvents();
}

void TApplication::DestroyForms() {
    // Works on a copy, because each form's destructor calls RemoveForm, which edits forms_.
    std::vector<TForm*> forms = forms_;
    // The destroy handlers all run, last form first, before anything is deleted, so a handler can
    // still reach the other forms.
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        (*it)->DoDestroy();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        delete *it;
    forms_.clear();
    mainForm_ = nullptr;
}

int32_t TApplication::MessageBox(const std::string& text, const std::string& caption,
                                 uint32_t flags) {
    return widgets::MessageBox(text, caption, flags);
}

std::string TApplication::ExceptionText(const std::exception_ptr& e) {
    std::string text;
    try {
        // Rethrowing is the way to get at the type of a stored exception. A null pointer throws
        // nothing and gives an empty text.
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& x) {
        text = x.what();
    } catch (...) {
        text = "Unknown exception";
    }
    // Adds a full stop when the last byte is greater than '.': "Disk full" becomes "Disk full.",
    // while "Stop!" stays as it is. The cast makes bytes above 127 count as greater too.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

void TApplication::ShowException(const std::exception_ptr& e) {
    if (OnException) {
        try {
            OnException(this, e);
            return;
        } catch (...) {
            // Fall back to the error box for the original exception.
        }
    }
    // Reached when there is no OnException handler or when it threw itself.
    std::string caption = title_.empty() ? FromQt(applicationName()) : title_;
    widgets::MessageBox(ExceptionText(e), caption, MB_OK | MB_ICONSTOP);
}

// Qt's event loop does not support exceptions passing through it, so they are stopped here, at the
// delivery of each event, and the event is reported as not handled.
bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

// ---- TScreen ---------------------------------------------------------------------------------

QCursor TScreen::Cursors(TCursor id) const {
    // Registered cursors come first, so a program can replace a stock shape by using its id.
    if (auto it = own_.find(id); it != own_.end()) return it->second;
    switch (id) {
        case crNone:
            return QCursor(Qt::BlankCursor);
        case crCross:
            return QCursor(Qt::CrossCursor);
        case crIBeam:
            return QCursor(Qt::IBeamCursor);
        case crSizeNESW:
            return QCursor(Qt::SizeBDiagCursor);
        case crSizeNS:
            return QCursor(Qt::SizeVerCursor);
        case crSizeNWSE:
            return QCursor(Qt::SizeFDiagCursor);
        case crSizeWE:
            return QCursor(Qt::SizeHorCursor);
        case crUpArrow:
            return QCursor(Qt::UpArrowCursor);
        case crHourGlass:
            return QCursor(Qt::WaitCursor);
        case crDrag:
            return QCursor(Qt::DragMoveCursor);
        case crNoDrop:
        case crNo:
            return QCursor(Qt::ForbiddenCursor);
        case crHSplit:
            return QCursor(Qt::SplitHCursor);
        case crVSplit:
            return QCursor(Qt::SplitVCursor);
        case crAppStart:
            return QCursor(Qt::BusyCursor);
        case crHelp:
            return QCursor(Qt::WhatsThisCursor);
        case crHandPoint:
            return QCursor(Qt::PointingHandCursor);
        case crSize:
            return QCursor(Qt::SizeAllCursor);
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

void TScreen::SetCursors(TCursor id, const QCursor& cursor) {
    // Replacing the cursor now in use shows no change yet: SetCursor returns early for the same
    // id, so another one must be set in between.
    own_[id] = cursor;
}

void TScreen::SetCursor(TCursor c) {
    if (c == cursor_) return;
    // Qt stacks override cursors, and this keeps at most one of its own there. Going from
    // crHourGlass to crCross pops one and pushes one; going back to crDefault only pops.
    if (cursor_ != crDefault) QGuiApplication::restoreOverrideCursor();
    cursor_ = c;
    if (c != crDefault) QGuiApplication::setOverrideCursor(Cursors(c));
}

int32_t TScreen::Width() const {
    QScreen* s = QGuiApplication::primaryScreen();
    // Zero when there is no primary screen.
    return s ? s->geometry().width() : 0;
}

int32_t TScreen::Height() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

}  // namespace widgets
