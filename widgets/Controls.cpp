/*
 * Feeds Qt's events into handler fields and draws the controls that Qt does not draw by itself.
 * The detail functions take a widget with its ControlState, so that controls of different Qt base
 * classes share one way of clicking, aligning and colouring. Drawings reach an image or a paint
 * box as DrawOps, which are kept in a list and painted again at each exposure. Long lists go
 * through an InkLayer, and TImage joins picture, ink and overlay in one copy. These kept pictures
 * are checked by size, cache key and generation number, so whatever changes pixels or the list
 * must reset the layer or mark the copy stale.
 */
#include "widgets/Controls.h"

#include <cstring>
#include <vector>

#include "widgets/ChartBitmap.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "widgets/Forms.h"
#include "widgets/Menus.h"

namespace widgets {

namespace detail {

namespace {

// Qt's buttons() holds the buttons down after the event: a left press with Shift gives ssShift |
// ssLeft, while its release gives ssShift alone. The button that caused the event comes from
// ButtonOf.
TShiftState ShiftOf(const QMouseEvent* e) {
    TShiftState s = 0;
    const Qt::KeyboardModifiers m = e->modifiers();
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    const Qt::MouseButtons b = e->buttons();
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Leaves out unset and returns false for a button other than these three, so callers must return
// before they use it.
bool ButtonOf(const QMouseEvent* e, TMouseButton& out) {
    switch (e->button()) {
        case Qt::LeftButton:
            out = mbLeft;
            return true;
        case Qt::RightButton:
            out = mbRight;
            return true;
        case Qt::MiddleButton:
            out = mbMiddle;
            return true;
        default:
            return false;
    }
}

// The position is relative to the widget and can be negative while a button is held outside it;
// the cast cuts the fraction toward zero.
int32_t X(const QMouseEvent* e) {
    return static_cast<int32_t>(e->position().x());
}
int32_t Y(const QMouseEvent* e) {
    return static_cast<int32_t>(e->position().y());
}

}  // namespace

// Tracking makes Qt send moves with no button down, which OnMouseMove needs. Qt leaves a child
// hidden when it is added to a parent already on screen, hence the show().
void InitControl(QWidget* w, ControlState&) {
    w->setMouseTracking(true);
    if (w->parentWidget() && w->parentWidget()->isVisible()) w->show();
}

// The event is accepted before the button is looked at, so a press of an extra button ends here as
// well and does not go on to the parent.
void MousePress(QWidget* w, ControlState& s, QMouseEvent* e) {
    e->accept();
    TMouseButton b;
    if (!ButtonOf(e, b)) return;
    if (b == mbLeft) s.Pressed = true;
    CallHandler(s.OnMouseDown, w, b, ShiftOf(e), X(e), Y(e));
}

// A click needs the left press and the left release on the same control. Handlers run in the order
// OnMouseDown, OnClick, OnMouseUp.
void MouseRelease(QWidget* w, ControlState& s, QMouseEvent* e) {
    e->accept();
    TMouseButton b;
    if (!ButtonOf(e, b)) return;
    if (b == mbLeft && s.Pressed) {
        // Cleared before the handler runs, so a handler that starts its own event loop does not
        // find the press still pending.
        s.Pressed = false;
        // A release outside the control is no click. Controls that learn of clicks in another way
        // turn ClickOnRelease off, as TButton does.
        if (s.ClickOnRelease && w->rect().contains(e->position().toPoint()))
            CallHandler(s.OnClick, w);
    }
    // The click handler may have hidden or deleted nothing we hold; the release still follows.
    CallHandler(s.OnMouseUp, w, b, ShiftOf(e), X(e), Y(e));
}

void MouseMove(QWidget* w, ControlState& s, QMouseEvent* e) {
    e->accept();
    CallHandler(s.OnMouseMove, w, ShiftOf(e), X(e), Y(e));
}

// Qt sends the second press of a double click as this event in place of a press, so OnMouseDown is
// run from here, marked ssDouble. The whole sequence is down, click, up, double click, down with
// ssDouble, up.
void MouseDouble(QWidget* w, ControlState& s, QMouseEvent* e) {
    e->accept();
    TMouseButton b;
    if (!ButtonOf(e, b)) return;
    s.Pressed = false;  // the release of a double click is no click
    if (b == mbLeft) CallHandler(s.OnDblClick, w);
    CallHandler(s.OnMouseDown, w, b, static_cast<TShiftState>(ShiftOf(e) | ssDouble), X(e), Y(e));
}

// The component is set before the menu opens, so handlers of the menu can ask which control it
// belongs to. Without a menu, or with AutoPopup off, Qt offers the event to the parent.
void ContextMenu(QWidget* w, ControlState& s, QContextMenuEvent* e) {
    if (s.PopupMenu && s.PopupMenu->AutoPopup()) {
        e->accept();
        s.PopupMenu->SetPopupComponent(w);
        s.PopupMenu->Popup(e->globalPos().x(), e->globalPos().y());
        return;
    }
    e->ignore();  // the parent's menu, if any
}

// The wish is kept apart from Qt's isVisible(), which is false while the parent is hidden;
// AlignChildren goes by the wish. Siblings are laid out again because the control gives up or
// takes back its room.
void SetVisible(QWidget* w, ControlState& s, bool v) {
    s.Visible = v;
    w->setVisible(v);
    if (w->parentWidget()) AlignChildren(w->parentWidget());
}

// With alNone the control stays where it is, and its siblings share the room it held.
void SetAlign(QWidget* w, ControlState& s, TAlign a) {
    s.Align = a;
    if (w->parentWidget()) AlignChildren(w->parentWidget());
}

// Both roles are set because push buttons are painted with Button and plain widgets with Window. A
// child widget fills its ground with the palette colour only when autoFillBackground is on.
void SetColor(QWidget* w, ControlState& s, TColor c) {
    s.Color = c;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    pal.setColor(QPalette::Button, ToQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    w->update();
}

// Reads both fields from the state, so they must be stored before the call. An empty tool tip
// shows nothing.
void SetHint(QWidget* w, ControlState& s) {
    w->setToolTip(s.ShowHint ? ToQt(s.Hint) : QString());
}

// Unsetting lets the widget take its parent's cursor, which setting an arrow would prevent.
void SetCursor(QWidget* w, ControlState& s, TCursor c) {
    s.Cursor = c;
    if (c == crDefault)
        w->unsetCursor();
    else
        w->setCursor(Screen.Cursors(c));
}

// Each pass takes one kind of alignment and cuts its strip off the rectangle left over. In a
// parent of 200 x 100, a top of height 20 gets (0, 0, 200, 20), a bottom of height 10 starts at y
// = 90, a left of width 50 gets (0, 20, 50, 70) and the client gets (50, 20, 150, 70). Controls of
// the same kind stack in child order, except that all client controls get the same rectangle.
void AlignChildren(QWidget* parent) {
    QRect r = parent->contentsRect();
    const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
    for (TAlign pass : order) {
        for (QObject* o : parent->children()) {
            auto* c = dynamic_cast<IControl*>(o);
            if (!c || c->State().Align != pass || !c->State().Visible) continue;
            QWidget* w = c->Widget();
            // A child that is a window of its own has screen coordinates and takes no room in the
            // parent.
            if (w->isWindow()) continue;
            switch (pass) {
                case alTop:
                    w->setGeometry(r.left(), r.top(), r.width(), w->height());
                    r.setTop(r.top() + w->height());
                    break;
                case alBottom:
                    // QRect's bottom() is the last row inside, top + height - 1, hence the + 1
                    // here and for the right side.
                    w->setGeometry(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height());
                    r.setBottom(r.bottom() - w->height());
                    break;
                case alLeft:
                    w->setGeometry(r.left(), r.top(), w->width(), r.height());
                    r.setLeft(r.left() + w->width());
                    break;
                case alRight:
                    w->setGeometry(r.right() + 1 - w->width(), r.top(), w->width(), r.height());
                    r.setRight(r.right() - w->width());
                    break;
                case alClient:
                    w->setGeometry(r);
                    break;
                case alNone:
                    break;
            }
        }
    }
}

// Qt keeps siblings in stacking order, so those after w lie above it. Invalidate of a box calls
// this function again for the box; that ends because each call looks only at later siblings.
void InvalidateAbove(QWidget* w) {
    QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow()) return;
    const QObjectList& kids = parent->children();
    auto it = std::find(kids.begin(), kids.end(), w);
    if (it == kids.end()) return;
    // The search starts one past w, so a paint box does not invalidate itself without end.
    for (++it; it != kids.end(); ++it) {
        auto* box = dynamic_cast<TPaintBox*>(*it);
        if (box && box->geometry().intersects(w->geometry())) box->Invalidate();
    }
}

}  // namespace detail

// ---- TPanel ----------------------------------------------------------------------------------

namespace {
// The palette is a copy until setPalette puts it back. Labels draw their text with WindowText and
// push buttons with ButtonText, so both get the font's colour.
void ApplyFont(QWidget* w, const TFont& f) {
    w->setFont(ToQFont(f.Data()));
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, ToQColor(f.Color()));
    pal.setColor(QPalette::ButtonText, ToQColor(f.Color()));
    w->setPalette(pal);
    w->update();
}

// Gives the horizontal part alone; callers add the vertical one. Whatever is neither left nor
// right is centred.
Qt::Alignment QtAlign(TAlignment a) {
    switch (a) {
        case taLeftJustify:
            return Qt::AlignLeft;
        case taRightJustify:
            return Qt::AlignRight;
        default:
            return Qt::AlignHCenter;
    }
}

// Must agree with the one pixel that DrawBevel takes off each side, or the margins would not match
// what is painted.
int BevelWidth(TBevelCut b) {
    return b == bvNone ? 0 : 1;
}

// Shrinks r by the bevel it drew, so the next call draws inside it; bvNone leaves r as it was. A
// cut other than bvRaised gets the dark colour at the top left. The lower and right lines come
// second and so own the two corners they share with the first pair.
void DrawBevel(QPainter& p, QRect& r, TBevelCut b) {
    if (b == bvNone) return;
    const QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
    const QColor tl = b == bvRaised ? light : dark, br = b == bvRaised ? dark : light;
    p.setPen(tl);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(br);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    r.adjust(1, 1, -1, -1);
}
}  // namespace

// The font's handler runs for later changes alone, so the first font is applied by hand.
TPanel::TPanel(QWidget* parent) : TControlOf<QFrame>(parent) {
    SetColor(clBtnFace);
    font_.OnChange = [this] { ApplyFont(this, font_); };
    ApplyFont(this, font_);
    setContentsMargins(1, 1, 1, 1);
}

// An equal caption causes no repaint, so a program may set it as often as it likes.
void TPanel::SetCaption(const std::string& c) {
    if (c == caption_) return;
    caption_ = c;
    update();
}

void TPanel::SetAlignment(TAlignment a) {
    alignment_ = a;
    update();
}

// The margins are what contentsRect() takes off, so aligned children stay inside the bevels: two
// bevels that are not bvNone give 2 pixels a side.
void TPanel::SetBevelOuter(TBevelCut b) {
    outer_ = b;
    const int m = BevelWidth(outer_) + BevelWidth(inner_);
    setContentsMargins(m, m, m, m);
    update();
}

void TPanel::SetBevelInner(TBevelCut b) {
    inner_ = b;
    // Goes through the outer setter because the margins depend on both bevels.
    SetBevelOuter(outer_);
}

// The outer bevel must come first: each one narrows r, and the caption is centred or justified in
// what remains. TextSingleLine keeps a caption with line breaks on one line.
void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    DrawBevel(p, r, outer_);
    DrawBevel(p, r, inner_);
    if (caption_.empty()) return;
    p.setPen(ToQColor(font_.Color()));
    p.setFont(ToQFont(font_.Data()));
    p.drawText(r, static_cast<int>(QtAlign(alignment_) | Qt::AlignVCenter) | Qt::TextSingleLine,
               ToQt(caption_));
}

// ---- TGroupBox, TLabel, TButton ----------------------------------------------------------------

TGroupBox::TGroupBox(QWidget* parent) : TControlOf<QGroupBox>(parent) {
    // The font is not applied at the start, so until font_ changes the box keeps the font and
    // colours that Qt gives it.
    font_.OnChange = [this] { ApplyFont(this, font_); };
}

void TGroupBox::SetCaption(const std::string& c) {
    caption_ = c;
    setTitle(ToQt(c));
}

namespace {
// The smallest rectangle, in device-independent pixels, that holds every pixel of image that is
// not fully transparent.
QRect InkBounds(const QImage& image, qreal dpr) {
    // The limits start reversed, so the first pixel found sets all four, and a right still at -1
    // means that no pixel was found.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // In the premultiplied format a fully transparent pixel is 0 in all its channels, so
            // one comparison is enough. Other formats would need the alpha alone.
            if (row[x] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    // Rounded outward, so that no inked pixel falls outside. At a ratio of 2, ink in columns 3 to
    // 8 spans 1.5 to 4.5 and gives columns 1 to 4.
    const QRectF r(left / dpr, top / dpr, (right - left + 1) / dpr, (bottom - top + 1) / dpr);
    return r.toAlignedRect();
}
}  // namespace

void TGroupBox::changeEvent(QEvent* e) {
    // The font and the style are not among the values that paintEvent compares. An invalid size
    // matches no real one, so the next paint draws the frame again.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) keptSize_ = QSize();
    QGroupBox::changeEvent(e);
}

// Drawing the frame through the style is done once and the picture kept; later paints lay down the
// picture and, where exposed, the title.
void TGroupBox::paintEvent(QPaintEvent* e) {
    QStyleOptionGroupBox opt;
    initStyleOption(&opt);
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    // Everything here changes how the frame or the title looks: the size in real pixels, the text,
    // the colours, the active or disabled colour group and the style's state flags.
    if (keptSize_ != pixels || keptTitle_ != title() || keptPalette_ != opt.palette.cacheKey() ||
        keptGroup_ != static_cast<int>(opt.palette.currentColorGroup()) ||
        keptState_ != static_cast<int>(opt.state)) {
        // Drawn as the box's own paint draws them (a style painter smooths a stretched picture).
        auto draw = [&](QImage& into, QStyle::SubControls parts) {
            // The picture is made in real pixels and told its ratio, so the style can draw in the
            // widget's own coordinates and stay sharp.
            into = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            into.setDevicePixelRatio(dpr);
            into.fill(Qt::transparent);
            QStyleOptionGroupBox only = opt;
            only.subControls = parts;
            // With no parts asked for the picture stays transparent, and InkBounds then gives an
            // empty rectangle.
            if (!parts) return;
            QPainter p(&into);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            style()->drawComplexControl(QStyle::CC_GroupBox, &only, &p, this);
        };
        draw(frame_, opt.subControls & QStyle::SC_GroupBoxFrame);
        QImage title;
        // This picture serves to measure where the title falls and is then dropped.
        draw(title, opt.subControls & (QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxCheckBox));
        label_ = InkBounds(title, dpr);
        keptSize_ = pixels;
        // The local picture named title hides the method, hence this->.
        keptTitle_ = this->title();
        keptPalette_ = opt.palette.cacheKey();
        keptGroup_ = static_cast<int>(opt.palette.currentColorGroup());
        keptState_ = static_cast<int>(opt.state);
    }
    QStylePainter p(this);
    p.drawImage(QPoint(0, 0), frame_);
    // The title is drawn over the frame live: text laid over transparent pixels and then over
    // the box's ground does not come out the same as text laid over the ground.
    opt.subControls &= QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxCheckBox;
    // An exposure that misses the title's rectangle needs the frame picture alone.
    if (opt.subControls && e->region().intersects(label_))
        p.drawComplexControl(QStyle::CC_GroupBox, opt);
}

// Plain text is set so that a caption with markup characters shows them as they are. A new font
// changes the size hint, so its handler fits the label again.
TLabel::TLabel(QWidget* parent) : TControlOf<QLabel>(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    font_.OnChange = [this] {
        ApplyFont(this, font_);
        Fit();
    };
    ApplyFont(this, font_);
}

void TLabel::SetCaption(const std::string& c) {
    if (c == caption_) return;
    caption_ = c;
    // The text must be in place before Fit, which measures it through sizeHint().
    setText(ToQt(c));
    Fit();
}

void TLabel::SetAlignment(TAlignment a) {
    alignment_ = a;
    setAlignment(QtAlign(a) | Qt::AlignTop);
}

// Turning it off leaves the label at its present size.
void TLabel::SetAutoSize(bool a) {
    autoSize_ = a;
    Fit();
}

void TLabel::Fit() {
    if (autoSize_) resize(sizeHint());
}

// Clicks come from Qt's clicked signal, which also covers the keyboard, so MouseRelease must leave
// them alone. With autoDefault on, a button in a dialog would answer Enter just by having the
// focus.
TButton::TButton(QWidget* parent) : TControlOf<QPushButton>(parent) {
    State().ClickOnRelease = false;
    setAutoDefault(false);
    QObject::connect(this, &QPushButton::clicked, this, [this] { Clicked(); });
}

void TButton::SetCaption(const std::string& c) {
    caption_ = c;
    setText(ToQt(c));
}

// Goes straight to Clicked without Qt's signal, so the button does not look pressed. A disabled
// button does nothing.
void TButton::Click() {
    if (isEnabled()) Clicked();
}

// The form's result is set before the handler runs, so the handler can still replace it. A result
// of 0 leaves the form alone, as does a window that is no TForm.
void TButton::Clicked() {
    if (modalResult_ != 0)
        if (auto* form = dynamic_cast<TForm*>(window())) form->SetModalResult(modalResult_);
    CallHandler(OnClick, this);
}

// ---- TPicture, TImage ------------------------------------------------------------------------

void TPicture::LoadFromFile(const std::string& path) {
    // Loaded into a local first: when loading raises, the old picture stays and OnChange does not
    // run.
    QImage img = LoadChartBitmap(path);
    // Kept at its decoded depth: a chart of 8 bits converted to 32 would take four times the
    // memory. The image control scales the part it shows and keeps drawings as ink.
    image_ = std::move(img);
    if (OnChange) OnChange();
}

// A null image empties the picture. Others become 32-bit, so that later drawings go into their
// pixels and not into the recorded ink.
void TPicture::Assign(const QImage& image) {
    image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    if (OnChange) OnChange();
}

namespace {

// Pictures that take drawings into their pixels.
bool DrawsIntoPixels(QImage::Format f) {
    // QPainter cannot paint on an indexed image, so drawings on a chart of 8 bits or fewer are
    // recorded by TImage::Draw and laid over it.
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

// Pictures that the painter scales straight from their pixels; others are converted part by part.
bool PaintsDirectly(QImage::Format f) {
    return DrawsIntoPixels(f) || f == QImage::Format_Indexed8;
}

// op moved from the pixels of a picture of size `from` to those of size `to`: a pixel lands on
// the pixel under its centre.
DrawOp ScaleOp(const DrawOp& op, QSize from, QSize to) {
    // An empty source size would divide by zero, so the drawing is returned as it came.
    if (from == to || from.width() <= 0 || from.height() <= 0) return op;
    DrawOp m = op;
    const double sx = double(to.width()) / from.width();
    const double sy = double(to.height()) / from.height();
    for (TPoint& q : m.Points) {
        // The half puts the point at the pixel's centre. From 100 to 200 wide, x = 10 gives 10.5 *
        // 2 = 21; from 100 to 50 it gives 5.25, so 5. Only the points move: the pen keeps its
        // width in pixels of the target.
        q.X = static_cast<int32_t>(std::floor((q.X + 0.5) * sx));
        q.Y = static_cast<int32_t>(std::floor((q.Y + 0.5) * sy));
    }
    return m;
}

// Takes the drawing by value, so the caller's copy keeps its points.
DrawOp ShiftOp(DrawOp op, int32_t dx, int32_t dy) {
    for (TPoint& q : op.Points) {
        q.X += dx;
        q.Y += dy;
    }
    return op;
}

// Gives the area to repaint, so it errs on the large side: rounded outward, then one pixel more
// for neighbours blended in by scaling. From 100 to 50 wide, x = 3 and width 4 span 1.5 to 3.5,
// which becomes columns 0 to 4.
QRect ScaleRect(const QRect& r, QSize from, QSize to) {
    if (from == to || from.width() <= 0 || from.height() <= 0) return r;
    const double sx = double(to.width()) / from.width();
    const double sy = double(to.height()) / from.height();
    return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

// Figures whose second identical drawing restores what was there, which lets TImage::Draw drop the
// pair from its list.
bool Inverting(const DrawOp& op) {
    return (op.Pen.Mode == pmNot || op.Pen.Mode == pmXor || op.Pen.Mode == pmNotXor) &&
           (op.What == DrawOp::LineOp || op.What == DrawOp::PolylineOp ||
            op.What == DrawOp::RectangleOp || op.What == DrawOp::EllipseOp);
}

// Channel by channel, the darker of each byte of a and b (n bytes); a loop the compiler turns
// into vector minimums.
void DarkerBytes(uint8_t* a, const uint8_t* b, std::size_t n) {
    // The alpha bytes are compared too, which does no harm because ShrinkKeepingDark sets the
    // alpha anew at the end.
    for (std::size_t k = 0; k < n; ++k)
        a[k] = std::min(a[k], b[k]);
}

// The part area of img shown at 1 / sx by 1 / sy, each pixel the darkest of the pixels it stands
// for, channel by channel: as the old platform's black-on-white stretching combined the rows and
// columns it dropped, so thin dark lines and small print stay visible when a chart is zoomed out.
// Output pixel i of a side stands for source pixels [floor(from + span * i / n), floor(from + span
// * (i + 1) / n)), so that the parts of one picture painted apart fit together. In two passes: the
// rows of each output row combined over the columns used, then the columns of each output pixel.
QImage ShrinkKeepingDark(const QImage& img, const QRect& area, qreal sx, qreal sy) {
    QImage res(area.size(), QImage::Format_RGB32);
    const int w = area.width(), h = area.height();
    if (w <= 0 || h <= 0) return res;
    // Source columns [x0[i], x1[i]) and rows [y0[j], y1[j]) of each output pixel: output pixel X
    // stands for [floor(X s), floor((X + 1) s)) whatever part is combined.
    auto ranges = [](int origin, qreal scale, int n, int limit, std::vector<int>& a,
                     std::vector<int>& b) {
        a.resize(static_cast<std::size_t>(n));
        b.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Shrinking 10 pixels to 4 has a scale of 2.5 and gives [0, 2), [2, 5), [5, 7) and [7,
            // 10): no gap and no overlap.
            int lo = static_cast<int>(std::floor((origin + i) * scale));
            int hi = static_cast<int>(std::floor((origin + i + 1) * scale));
            lo = std::clamp(lo, 0, limit - 1);
            // At least one source pixel is kept, as a side that is not shrunk would give empty
            // ranges: with a scale of 0.5, output pixel 0 covers [0, 0) and is widened to [0, 1).
            hi = std::clamp(hi, lo + 1, limit);
            a[static_cast<std::size_t>(i)] = lo;
            b[static_cast<std::size_t>(i)] = hi;
        }
    };
    std::vector<int> x0, x1, y0, y1;
    ranges(area.x(), sx, w, img.width(), x0, x1);
    ranges(area.y(), sy, h, img.height(), y0, y1);
    const bool indexed = img.format() == QImage::Format_Indexed8;
    QImage part;
    const QImage* from = &img;
    int dx = 0, dy = 0;  // the source pixel of part's (0, 0)
    if (!indexed && img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32) {
        // Other depths: only the part used is converted.
        const int left = *std::min_element(x0.begin(), x0.end());
        const int right = *std::max_element(x1.begin(), x1.end());
        const int top = *std::min_element(y0.begin(), y0.end());
        const int bottom = *std::max_element(y1.begin(), y1.end());
        part = img.copy(QRect(left, top, right - left, bottom - top))
                   .convertToFormat(QImage::Format_RGB32);
        // The ranges stay in the coordinates of the whole picture; dx and dy turn them into those
        // of the converted part.
        dx = left;
        dy = top;
        from = &part;
    }
    // The colours of an 8-bit picture; an index beyond its table reads black.
    uint32_t table[256];
    // The table is filled for 8-bit pictures and read for them alone.
    if (indexed) {
        const QList<QRgb> t = img.colorTable();
        for (int k = 0; k < 256; ++k)
            table[k] = k < t.size() ? t[k] : 0xFF000000u;
    }
    const int first = *std::min_element(x0.begin(), x0.end());
    const int last = *std::max_element(x1.begin(), x1.end());
    const std::size_t used = static_cast<std::size_t>(last - first);
    // rows gathers the darkest colours of one output row, over the source columns in use; expanded
    // holds one line of an 8-bit picture turned into colours.
    std::vector<uint32_t> rows(used), expanded(indexed ? used : 0);
    for (int j = 0; j < h; ++j) {
        const std::size_t jj = static_cast<std::size_t>(j);
        for (int y = y0[jj]; y < y1[jj]; ++y) {
            const uchar* line = from->constScanLine(y - dy);
            const uint32_t* colours;
            if (indexed) {
                // No dx is needed here: an 8-bit picture is read directly, not through a converted
                // part.
                const uchar* k = line + first;
                for (std::size_t x = 0; x < used; ++x)
                    expanded[x] = table[k[x]];
                colours = expanded.data();
            } else {
                // Points at source column first. In a converted part that is its column 0, since
                // dx equals first there.
                colours = reinterpret_cast<const uint32_t*>(line) + (first - dx);
            }
            // The first source row overwrites what the previous output row left, and later rows
            // darken it. Ranges are never empty, so the copy takes place for each output row.
            if (y == y0[jj])
                std::memcpy(rows.data(), colours, used * 4);
            else
                DarkerBytes(reinterpret_cast<uint8_t*>(rows.data()),
                            reinterpret_cast<const uint8_t*>(colours), used * 4);
        }
        uint32_t* dst = reinterpret_cast<uint32_t*>(res.scanLine(j));
        for (int i = 0; i < w; ++i) {
            const std::size_t ii = static_cast<std::size_t>(i);
            uint32_t m = rows[static_cast<std::size_t>(x0[ii] - first)];
            for (int x = x0[ii] + 1; x < x1[ii]; ++x) {
                const uint32_t c = rows[static_cast<std::size_t>(x - first)];
                // Each channel is compared under its own mask, as a plain minimum would let red
                // decide. 0x80FF10 and 0x20FF90 give 0x20FF10.
                m = (std::min(m & 0xFF0000u, c & 0xFF0000u)) |
                    (std::min(m & 0xFF00u, c & 0xFF00u)) | (std::min(m & 0xFFu, c & 0xFFu));
            }
            dst[i] = 0xFF000000u | m;
        }
    }
    return res;
}

// Draws the part src of img into target, scaled once (not smaller).
void DrawPart(QPainter& p, const QRectF& target, const QImage& img, const QRectF& src) {
    if (PaintsDirectly(img.format())) {
        p.drawImage(target, img, src);
        return;
    }
    // Pictures of 1 or 4 bits: only the part shown is converted.
    const QRect whole = src.toAlignedRect() & img.rect();
    // Empty when the part lies outside the picture; there is nothing to draw then.
    if (whole.isEmpty()) return;
    const QImage part = img.copy(whole).convertToFormat(QImage::Format_RGB32);
    // The converted part begins at whole's corner, so the source rectangle moves by as much and
    // keeps its fractions, and parts painted apart still meet.
    p.drawImage(target, part, src.translated(-whole.topLeft()));
}

}  // namespace

// ---- InkLayer -------------------------------------------------------------------------------

bool InkLayer::Layerable(const DrawOp& op) {
    // The inverting modes need the pixels beneath, which a transparent layer does not have, and
    // text laid on transparent pixels does not look the same as text on the ground.
    return op.Pen.Mode != pmNot && op.Pen.Mode != pmXor && op.Pen.Mode != pmNotXor &&
           op.What != DrawOp::TextOp;
}

// The generation tells holders of a copy, such as TImage's flat_, that the layer's contents are
// gone. The painter must end before the image it paints on is replaced.
void InkLayer::Reset() {
    ++generation_;
    painter_.reset();
    image_ = QImage();
    tiles_.clear();
}

// Starts an empty layer for the part needed now and the part in view, with a margin so that small
// scrolls stay covered, cut to limit. The caller must then draw all its operations again.
void InkLayer::Begin(const QRect& r, const QRect& view, const QRect& limit) {
    ++generation_;
    painter_.reset();
    const QRect area = (r | view).adjusted(-kMargin, -kMargin, kMargin, kMargin) & limit;
    // An image of the same size is used again and merely wiped.
    if (image_.size() != area.size())
        image_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    area_ = area;
    // Rounded up, so a width of kTile + 1 takes two columns and the last pixels have a tile as
    // well.
    cols_ = (area.width() + kTile - 1) / kTile;
    tiles_.assign(static_cast<std::size_t>(cols_ * ((area.height() + kTile - 1) / kTile)), 0);
}

// Wipes the pixels directly in memory, so an open painter is ended first. The tile marks stay set,
// which costs a needless drawing but leaves no ink out.
void InkLayer::Clear(const QRect& r) {
    ++generation_;
    const QRect c = (r & area_).translated(-area_.topLeft());
    if (c.isEmpty()) return;
    painter_.reset();
    const std::size_t bytes = static_cast<std::size_t>(c.width()) * 4;
    for (int y = c.top(); y <= c.bottom(); ++y)
        std::memset(image_.scanLine(y) + c.left() * 4, 0, bytes);
}

// Keeps one painter for a series of Draw calls, as starting one for each costs time. The shift
// comes first, so drawings and clip are both given in the control's coordinates. An empty part
// means no clip.
void InkLayer::Open(const QRect& part) {
    painter_ = std::make_unique<QPainter>(&image_);
    painter_->translate(-area_.topLeft());
    part_ = part & area_;
    if (!part.isEmpty()) painter_->setClipRect(part_);
}

// Ends the painter, after which Draw makes one of its own for each drawing.
void InkLayer::Close() {
    painter_.reset();
    part_ = QRect();
}

// Returns true when something was painted, which callers use to count. The generation stays the
// same, so a caller with a copy must mark the touched part itself.
bool InkLayer::Draw(const DrawOp& op) {
    const QRect touched = OpBounds(op) & (painter_ && !part_.isEmpty() ? part_ : area_);
    if (touched.isEmpty() || !Valid()) return false;
    if (painter_) {
        PaintOp(*painter_, op);
    } else {
        QPainter once(&image_);
        once.translate(-area_.topLeft());
        PaintOp(once, op);
    }
    const QRect t = touched.translated(-area_.topLeft());
    // Marks the tiles under the drawing's bounds, not just under its ink. Paint skips unmarked
    // tiles, so a mark too many is harmless and one too few would lose ink.
    for (int row = t.top() / kTile; row <= t.bottom() / kTile; ++row)
        for (int col = t.left() / kTile; col <= t.right() / kTile; ++col)
            tiles_[static_cast<std::size_t>(row * cols_ + col)] = 1;
    return true;
}

// Leaves out tiles without ink and joins the others. With the same run of tiles 1 and 2 in rows 0
// and 1 and nothing in row 2, it makes one drawing of two tiles by two.
void InkLayer::Paint(QPainter& p, const QRect& r) const {
    const QRect t = (r & area_).translated(-area_.topLeft());
    if (t.isEmpty()) return;
    // Each run of tiles with ink along a row of tiles in one drawing, and the same runs in the
    // rows below it in the same drawing: a drawing costs more than the pixels of a few tiles.
    std::vector<std::pair<int, int>> runs, below;  // first and last column + 1 of each run
    int top = 0;
    // Draws the runs gathered so far for the tile rows from top up to, but not including, end. The
    // cut with t keeps partly exposed tiles within the part asked for.
    auto lay = [&](int end) {
        for (const auto& [first, last] : runs) {
            const QRect part =
                QRect(first * kTile, top * kTile, (last - first) * kTile, (end - top) * kTile) & t;
            p.drawImage(part.topLeft() + area_.topLeft(), image_, part);
        }
    };
    const int lastRow = t.bottom() / kTile;
    for (int row = t.top() / kTile; row <= lastRow; ++row) {
        below.clear();
        int col = t.left() / kTile;
        const int last = t.right() / kTile;
        while (col <= last) {
            if (!tiles_[static_cast<std::size_t>(row * cols_ + col)]) {
                ++col;
                continue;
            }
            const int first = col;
            while (col <= last && tiles_[static_cast<std::size_t>(row * cols_ + col)])
                ++col;
            below.emplace_back(first, col);
        }
        // A row with other runs ends the band above it and starts a new one. On the first row runs
        // is still empty, so lay draws nothing.
        if (below != runs) {
            lay(row);
            runs.swap(below);
            top = row;
        }
    }
    // The last band has no differing row after it and is drawn here.
    lay(lastRow + 1);
}

void InkLayer::Paint(QPainter& p, const QRegion& region) const {
    // A rectangle at a time with a plain clip: over a clip of several rectangles the painter
    // takes a slower way for every drawing.
    for (const QRect& r : region) {
        // Replaces whatever clip the painter had, and none is left set at the end, so a caller
        // that needs one must set it again.
        p.setClipRect(r);
        Paint(p, r);
    }
    p.setClipping(false);
}

void ImageInkTarget::Apply(const DrawOp& op) {
    // CanvasImage makes a white picture when there is none, so drawing on an empty control works.
    // shown_ says whether the points count in pixels as shown or in those of the picture.
    const QImage& img = image_->CanvasImage();
    if (img.isNull()) return;
    image_->Draw(op, shown_ ? image_->ShownSize() : img.size());
}

TColor ImageInkTarget::PixelAt(int32_t x, int32_t y) {
    const QImage& img = image_->CanvasImage();
    if (img.isNull()) return -1;
    return image_->ColourAt(x, y, shown_ ? image_->ShownSize() : img.size());
}

// Two canvases lead to the same Draw: one counts in the picture's pixels, the other in pixels as
// shown on screen.
TImage::TImage(QWidget* parent)
    : TControlOf<QWidget>(parent),
      target_(this, false),
      shownTarget_(this, true),
      canvas_(&target_),
      shownCanvas_(&shownTarget_) {
    picture_.OnChange = [this] { PictureChanged(); };
}

// Gives the picture to draw on and, when there is none, makes a white one of the control's size,
// at least 1 x 1. This does not run OnChange, so recorded ink is not cleared.
QImage& TImage::CanvasImage() {
    QImage& img = picture_.Image();
    if (img.isNull()) {
        img = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
        img.fill(Qt::white);
    }
    return img;
}

// The size in which the picture appears: the control's when stretched, otherwise its own. A
// stretched control with no area falls back to the picture's size, so callers do not divide by
// zero for that reason.
QSize TImage::ShownSize() const {
    if (stretch_ && width() > 0 && height() > 0) return size();
    return QSize(picture_.Width(), picture_.Height());
}

// refSize is the size in whose pixels the points of op are given. A 32-bit picture takes the
// drawing into its pixels; for others it is recorded with refSize, so a later zoom can scale it
// anew from the original points.
void TImage::Draw(const DrawOp& op, QSize refSize) {
    QImage& img = CanvasImage();
    const QSize shown = ShownSize();
    if (DrawsIntoPixels(img.format())) {
        const DrawOp m = ScaleOp(op, refSize, img.size());
        // Must be asked before painting, because painting changes the picture's cache key.
        const bool flatUpToDate = !flat_.isNull() && flatKey_ == img.cacheKey();
        {
            QPainter p(&img);
            PaintOp(p, m);
        }
        const QRect changed = ScaleRect(OpBounds(m), img.size(), shown);
        if (flatUpToDate) {
            // The pixels changed there alone: the copy is made anew there, not whole.
            flatKey_ = img.cacheKey();
            flatStale_ += changed;
        }
        update(changed);
        return;
    }
    const DrawOp m = ScaleOp(op, refSize, shown);
    // Only the latest drawing can be cancelled, since anything drawn after it would depend on the
    // order.
    if (Inverting(op) && !ink_.empty() && ink_.back().Op == op && ink_.back().RefSize == refSize) {
        ink_.pop_back();  // the second drawing undoes the first
        if (!InkLayer::Layerable(op)) --unlayered_;
        // A layer cannot take back one drawing, so the next paint builds it again.
        layer_.Reset();
    } else {
        ink_.push_back({op, refSize});
        if (!InkLayer::Layerable(op)) {
            ++unlayered_;
            layer_.Reset();
        } else {
            // The new drawing is added to the layer only if the layer holds all the earlier ones:
            // with 12 laid, the 13th fits as 12 + 1 == 13. Otherwise UpdateLayer sees the
            // differing count and rebuilds.
            if (layer_.Valid() && layerFor_ == shown && layerOps_ + 1 == ink_.size()) {
                if (layer_.Draw(m)) ++inkPainted_;
                // Counted even when Draw painted nothing, as a drawing outside the layer's area is
                // dealt with too.
                ++layerOps_;
            }
            if (!flat_.isNull()) flatStale_ += OpBounds(m);
        }
    }
    update(OpBounds(m));
}

TColor TImage::ColourAt(int32_t x, int32_t y, QSize size) {
    const QImage& img = CanvasImage();
    if (x < 0 || y < 0 || x >= size.width() || y >= size.height()) return -1;
    // Takes the picture's pixel under the centre of the shown one: at 50 wide for a picture of
    // 100, x = 10 gives 10.5 * 100 / 50 = 21. The minimum keeps the index inside the picture.
    const int32_t px =
        std::min(img.width() - 1, static_cast<int32_t>((x + 0.5) * img.width() / size.width()));
    const int32_t py =
        std::min(img.height() - 1, static_cast<int32_t>((y + 0.5) * img.height() / size.height()));
    const QColor under = img.pixelColor(px, py);
    if (ink_.empty()) return FromQColor(under);
    // The ink over that one pixel, in the order it was drawn.
    QImage one(1, 1, QImage::Format_RGB32);
    // Starts from the picture's own colour, so inverting drawings have something to invert.
    one.fill(under);
    {
        QPainter p(&one);
        for (const Ink& ink : ink_) {
            const DrawOp m = ScaleOp(ink.Op, ink.RefSize, size);
            // Each drawing is moved so that the pixel asked for falls on (0, 0) of the one-pixel
            // image.
            if (OpBounds(m).contains(x, y)) PaintOp(p, ShiftOp(m, -x, -y));
        }
    }
    return FromQColor(one.pixelColor(0, 0));
}

void TImage::SetAutoSize(bool a) {
    autoSize_ = a;
    // An empty picture does not shrink the control to nothing.
    if (a && !picture_.Empty()) resize(picture_.Width(), picture_.Height());
    UpdateOpaque();
}

void TImage::SetStretch(bool s) {
    stretch_ = s;
    UpdateOpaque();
    Invalidate();
}

// Ink belongs to the picture it was drawn on and goes with it. The layer's new generation also
// makes PaintFlat build its copy again.
void TImage::PictureChanged() {
    ink_.clear();
    inkPainted_ = 0;
    unlayered_ = 0;
    layer_.Reset();
    shrunk_ = QImage();
    if (autoSize_ && !picture_.Empty()) resize(picture_.Width(), picture_.Height());
    UpdateOpaque();
    Invalidate();
}

// With this attribute Qt paints no ground beneath the control, so it may be set only while the
// picture fills the whole of it and has no transparency. Call it whenever the picture, its size as
// shown or the control's size changes.
void TImage::UpdateOpaque() {
    const QImage& img = picture_.Image();
    setAttribute(Qt::WA_OpaquePaintEvent,
                 !img.isNull() && !img.hasAlphaChannel() && ShownSize() == size());
}

void TImage::resizeEvent(QResizeEvent* e) {
    TControlOf<QWidget>::resizeEvent(e);
    UpdateOpaque();
}

// Names the paint box whose drawings may be laid together with the picture. Its laid region is
// emptied so that it paints itself until paintEvent says otherwise.
void TImage::KeepOverlay(TPaintBox* box) {
    overlay_ = box;
    if (box) box->SetLaid(QRegion());
    flat_ = QImage();
    update();
}

// Returns the box when its drawings can be taken from a layer. The layer is still null when the
// box has drawn nothing, so callers test both. The box's OnPaint may run from here.
TPaintBox* TImage::OverlayKept(const QRect& r, const InkLayer*& layer) {
    layer = nullptr;
    TPaintBox* box = overlay_.data();
    QWidget* parent = parentWidget();
    // The same parent and the same geometry mean that both controls share coordinates, so the
    // box's layer can be painted here without a shift.
    if (!box || !parent || box->parentWidget() != parent || box->geometry() != geometry() ||
        !box->isVisible())
        return nullptr;
    const QObjectList& siblings = parent->children();
    if (siblings.indexOf(box) < siblings.indexOf(this)) return nullptr;  // beneath the image
    return box->KeptLayer(r, layer) ? box : nullptr;
}

// The parts where the image's children or siblings below the box cover what the image laid. The
// box has to paint there itself, or its drawing would be hidden. The siblings' geometry is moved
// into the image's coordinates.
QRegion TImage::PaintedBetween(const TPaintBox* box, const QRect& r) const {
    QRegion between;
    for (const QObject* o : children())
        if (auto* w = qobject_cast<const QWidget*>(o); w && w->isVisible())
            between += w->geometry() & r;
    const QObjectList& siblings = parentWidget()->children();
    for (qsizetype i = siblings.indexOf(this) + 1, to = siblings.indexOf(box); i < to; ++i)
        if (auto* w = qobject_cast<const QWidget*>(siblings[i]); w && w->isVisible())
            between += w->geometry().translated(-pos()) & r;
    return between;
}

void TImage::paintEvent(QPaintEvent* e) {
    // Nothing of this paint laid the overlay yet.
    if (overlay_) overlay_->SetLaid(QRegion());
    const QImage& img = picture_.Image();
    if (img.isNull()) return;
    QPainter p(this);
    const QSize shown = ShownSize();
    const QRect r = e->rect() & QRect(QPoint(0, 0), shown);
    const bool shrunk = shown.width() < img.width() || shown.height() < img.height();
    // At the picture's own size or larger with a layer of ink, or with an overlay kept in a
    // layer: the picture, the ink and the overlay come from one copy.
    const bool layered = ink_.size() >= InkLayer::kWorthFrom;
    // The one copy is used only if the picture fills the exposed part, is not shrunk and has no
    // drawing that needs the pixels beneath it.
    if (!r.isEmpty() && !shrunk && r == (e->rect() & rect()) && unlayered_ == 0) {
        const InkLayer* over = nullptr;
        TPaintBox* box = OverlayKept(r, over);
        if ((layered || over) && PaintFlat(p, r, e->region(), shown, over)) {
            // The box is above the image and paints after it in the same pass; PaintSurface::Paint
            // then leaves out the region given here.
            if (over) box->SetLaid((e->region() & r) - PaintedBetween(box, r));
            return;
        }
    }
    // The ways below do not use the copy, so its memory is given back.
    flat_ = QImage();
    if (!r.isEmpty()) {
        if (shrunk) {
            PaintShrunk(p, r, shown);
        } else {
            shrunk_ = QImage();
            PaintShown(p, r, shown);
        }
    }
    if (ink_.empty()) return;
    if (unlayered_ == 0 && ink_.size() >= InkLayer::kWorthFrom) {
        PaintLayer(p, e->region() & rect(), shown);
        return;
    }
    // Few drawings, or some that depend on the pixels beneath, are painted one by one straight
    // onto the picture.
    layer_.Reset();
    p.setClipRect(e->rect());
    PaintInk(p, e->rect(), shown);
}

// Goes through the recording in the order drawn, as later ink covers or inverts earlier ink, and
// skips what does not touch r.
void TImage::PaintInk(QPainter& p, const QRect& r, QSize shown) {
    for (const Ink& ink : ink_) {
        const DrawOp m = ScaleOp(ink.Op, ink.RefSize, shown);
        if (OpBounds(m).intersects(r)) {
            PaintOp(p, m);
            ++inkPainted_;
        }
    }
}

void TImage::PaintLayer(QPainter& p, const QRegion& r, QSize shown) {
    if (r.isEmpty()) return;
    UpdateLayer(r.boundingRect(), shown);
    layer_.Paint(p, r);
}

// Keeps one opaque copy of picture, ink and overlay, so that an exposure becomes a plain copy of
// pixels. Returns false, with nothing painted on p, when the layer does not reach over r; the
// caller then paints in its usual way.
bool TImage::PaintFlat(QPainter& p, const QRect& r, const QRegion& exposed, QSize shown,
                       const InkLayer* over) {
    // A short recording of ink is drawn into the copy as it is, a long one from its layer.
    const bool layered = ink_.size() >= InkLayer::kWorthFrom;
    QRect area;
    if (layered) {
        UpdateLayer(r, shown);
        area = layer_.Area();
    } else {
        // over is not null here: the caller comes with a long recording or with an overlay's
        // layer.
        area = over->Area();
    }
    if (!area.contains(r)) return false;
    const QImage& img = picture_.Image();
    // Any difference in area, picture, layer, size or overlay makes the whole copy stale. Single
    // drawings do not change these values; Draw adds their bounds to flatStale_ instead.
    if (flat_.isNull() || flatRect_ != area || flatKey_ != img.cacheKey() ||
        flatLayer_ != layer_.Generation() || flatFor_ != shown || flatOver_ != over ||
        (over && flatOverGen_ != over->Generation())) {
        if (flat_.size() != area.size()) flat_ = QImage(area.size(), QImage::Format_RGB32);
        flatRect_ = area;
        flatKey_ = img.cacheKey();
        flatLayer_ = layer_.Generation();
        flatOver_ = over;
        flatOverGen_ = over ? over->Generation() : 0;
        flatFor_ = shown;
        flatStale_ = QRegion(area);
    }
    // Only the stale parts that this paint shows are made now.
    const QRegion make = flatStale_ & QRegion(r);
    if (!make.isEmpty()) {
        QPainter f(&flat_);
        f.translate(-area.topLeft());
        for (const QRect& part : make) {
            f.setClipRect(part);
            // The picture replaces the old pixels of the copy; ink and overlay are then blended
            // over it. Without Source, a picture with transparency would mix with what was there
            // before.
            f.setCompositionMode(QPainter::CompositionMode_Source);
            PaintShown(f, part, shown);
            f.setCompositionMode(QPainter::CompositionMode_SourceOver);
            if (layered)
                layer_.Paint(f, part);
            else
                PaintInk(f, part, shown);
            if (over) over->Paint(f, part);
        }
        // Parts that are stale but not shown now stay marked for a later paint.
        flatStale_ -= make;
    }
    for (const QRect& part : QRegion(exposed & r)) {
        p.setClipRect(part);
        p.drawImage(part.topLeft(), flat_, part.translated(-area.topLeft()));
    }
    return true;
}

void TImage::PaintShown(QPainter& p, const QRect& r, QSize shown) {
    // Only the part r is scaled, once.
    const QImage& img = picture_.Image();
    // Source pixels for each pixel shown. A picture 100 wide shown at 200 has sx = 0.5, so x = 10
    // and width 20 come from source 5 and width 10.
    const qreal sx = qreal(img.width()) / shown.width();
    const qreal sy = qreal(img.height()) / shown.height();
    DrawPart(p, QRectF(r), img, QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy));
}

// Drops what can be made again; the picture and the recorded ink stay, so the next paint shows the
// same.
void TImage::DropKept() {
    layer_.Reset();
    flat_ = QImage();
    shrunk_ = QImage();
    update();
}

void TImage::UpdateLayer(const QRect& r, QSize shown) {
    // The count stands for the contents: Draw keeps it in step when it adds to the layer, and
    // resets the layer when it takes a drawing away.
    if (!layer_.Covers(r) || layerFor_ != shown || layerOps_ != ink_.size()) {
        layer_.Begin(r, visibleRegion().boundingRect(), rect());
        layer_.Open();
        for (const Ink& ink : ink_)
            if (layer_.Draw(ScaleOp(ink.Op, ink.RefSize, shown))) ++inkPainted_;
        layer_.Close();
        layerFor_ = shown;
        layerOps_ = ink_.size();
    }
}

void TImage::PaintShrunk(QPainter& p, const QRect& r, QSize shown) {
    const QImage& img = picture_.Image();
    // Kept while the picture's pixels (its cache key changes with every change of them) and the
    // size shown stay, for the part visible then: repaints of the overlay, of the boat and of the
    // window in that part take the combined pixels as they are.
    const bool kept = !shrunk_.isNull() && shrunkKey_ == img.cacheKey() && shrunkFor_ == shown;
    if (!kept || !shrunkRect_.contains(r)) {
        // The visible part is added to the exposed one, so later small repaints find their pixels
        // ready.
        const QRect area = (r | visibleRegion().boundingRect()) & QRect(QPoint(0, 0), shown);
        const qreal sx = qreal(img.width()) / shown.width();
        const qreal sy = qreal(img.height()) / shown.height();
        // Pixels of another picture or another size are of no use, so an overlap counts only while
        // kept holds.
        const QRect both = kept ? area & shrunkRect_ : QRect();
        if (both.isEmpty()) {
            shrunk_ = ShrinkKeepingDark(img, area, sx, sy);
        } else {
            // Scrolled: the part still shown is taken as it is, only the strips new to it are
            // combined (above and below it across the whole width, left and right beside it).
            QImage next(area.size(), QImage::Format_RGB32);
            const std::size_t rowBytes = static_cast<std::size_t>(both.width()) * 4;
            for (int y = both.top(); y <= both.bottom(); ++y)
                std::memcpy(
                    next.scanLine(y - area.y()) + (both.x() - area.x()) * 4,
                    shrunk_.constScanLine(y - shrunkRect_.y()) + (both.x() - shrunkRect_.x()) * 4,
                    rowBytes);
            // Scrolling a view of 100 rows down by 30 moves area from rows 0-99 to 30-129. Rows
            // 30-99 are copied and the second strip, 100-129, is combined; the other three come
            // out empty.
            const QRect strips[] = {
                QRect(QPoint(area.left(), area.top()), QPoint(area.right(), both.top() - 1)),
                QRect(QPoint(area.left(), both.bottom() + 1), QPoint(area.right(), area.bottom())),
                QRect(QPoint(area.left(), both.top()), QPoint(both.left() - 1, both.bottom())),
                QRect(QPoint(both.right() + 1, both.top()), QPoint(area.right(), both.bottom())),
            };
            for (const QRect& strip : strips) {
                if (strip.isEmpty()) continue;
                // The strips join the copied part without a seam, because ShrinkKeepingDark
                // derives its source ranges from the position in the whole shown picture.
                const QImage part = ShrinkKeepingDark(img, strip, sx, sy);
                const std::size_t bytes = static_cast<std::size_t>(strip.width()) * 4;
                for (int y = 0; y < strip.height(); ++y)
                    std::memcpy(
                        next.scanLine(strip.y() - area.y() + y) + (strip.x() - area.x()) * 4,
                        part.constScanLine(y), bytes);
            }
            shrunk_ = std::move(next);
        }
        shrunkRect_ = area;
        shrunkFor_ = shown;
        shrunkKey_ = img.cacheKey();
    }
    p.drawImage(r.topLeft(), shrunk_, r.translated(-shrunkRect_.topLeft()));
}

// ---- PaintSurface, TPaintBox -----------------------------------------------------------------

void PaintSurface::Apply(const DrawOp& op) {
    // Counted before anything else, so a cancelled pair takes off 2: the first inverting line
    // makes 1, the second 2, and the count returns to 0.
    if (!InkLayer::Layerable(op)) ++unlayered_;
    // While OnPaint is being recorded the drawing is just added. Asking for an update here would
    // make each paint cause another.
    if (inPaint_) {
        ops_.push_back(op);
        return;
    }
    // The layer and the masks match the old list, so both go before the list changes.
    layer_.Reset();
    masks_.clear();
    const bool inverting = op.Pen.Mode == pmNot || op.Pen.Mode == pmXor || op.Pen.Mode == pmNotXor;
    if (inverting && !ops_.empty() && ops_.back() == op &&
        (op.What == DrawOp::LineOp || op.What == DrawOp::PolylineOp ||
         op.What == DrawOp::RectangleOp || op.What == DrawOp::EllipseOp)) {
        ops_.pop_back();  // the second drawing undoes the first
        unlayered_ -= 2;  // counted for both
    } else {
        ops_.push_back(op);
    }
    w_->update(OpBounds(op));
}

// Renders the one pixel through the window, so the result includes the controls beneath and above,
// and paint handlers may run. Outside the control it is -1.
TColor PaintSurface::PixelAt(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= w_->width() || y >= w_->height()) return -1;
    QWidget* top = w_->window();
    const QPoint at = w_->mapTo(top, QPoint(x, y));
    const QImage img = top->grab(QRect(at, QSize(1, 1))).toImage();
    return img.isNull() ? -1 : FromQColor(img.pixelColor(0, 0));
}

// Forgets the drawings and has them recorded anew at the next paint. It does not ask Qt for that
// paint; TPaintBox::Invalidate does.
void PaintSurface::Invalidate() {
    ops_.clear();
    unlayered_ = 0;
    layer_.Reset();
    masks_.clear();
    needPaint_ = true;
}

void PaintSurface::Record(const std::function<void()>& onPaint) {
    // Cleared before the handler runs, so an Invalidate from within it still holds for the next
    // paint.
    needPaint_ = false;
    ops_.clear();
    unlayered_ = 0;
    layer_.Reset();
    masks_.clear();
    inPaint_ = true;
    try {
        onPaint();
    } catch (...) {
        // Not from inside a paint event: the error box comes right after it.
        std::exception_ptr e = std::current_exception();
        // An exception must not pass through Qt's event code, so it is caught and shown from the
        // event loop. The drawings made before it stay in the list.
        QTimer::singleShot(0, [e] { ShowException(e); });
    }
    inPaint_ = false;
}

QRegion PaintSurface::Drawn() const {
    QRegion r;
    for (const DrawOp& op : ops_)
        r += OpBounds(op);
    return r;
}

QRegion PaintSurface::Redraw(const std::function<void()>& onPaint) {
    // Taken before Record empties the list: the old places must be repainted too, or the old
    // drawing would stay on screen.
    QRegion changed = Drawn();
    Record(onPaint);
    return changed + Drawn();
}

// Unlike TImage::UpdateLayer this needs no count, since Record and Apply reset the layer whenever
// the list changes.
void PaintSurface::CoverWithLayer(const QRect& r) {
    if (layer_.Covers(r)) return;
    layer_.Begin(r, w_->visibleRegion().boundingRect(), w_->rect());
    layer_.Open();
    for (const DrawOp& op : ops_)
        if (layer_.Draw(op)) ++opsPainted_;
    layer_.Close();
}

// True with a null layer means that nothing is drawn; false means that the drawings cannot go
// through a layer and the box must paint itself. The layer handed out still belongs to this
// surface.
bool PaintSurface::Kept(const QRect& r, const std::function<void()>& onPaint,
                        const InkLayer*& layer) {
    layer = nullptr;
    if (needPaint_) Record(onPaint);
    if (ops_.empty()) return true;
    if (!Layered()) return false;
    CoverWithLayer(r & w_->rect());
    layer = &layer_;
    return true;
}

void PaintSurface::Paint(QPaintEvent* e, const std::function<void()>& onPaint) {
    if (needPaint_) Record(onPaint);
    const QRegion region = laid_.isEmpty() ? e->region() : e->region() - laid_;
    // What the image laid holds for this one paint, so it is forgotten at once.
    laid_ = QRegion();
    if (ops_.empty() || region.isEmpty()) return;
    QPainter p(w_);
    // Clipped to what is exposed: an inverting figure works on a mask of its bounds within it,
    // not of its whole size (a range ring of a zoomed chart spans thousands of pixels). What lies
    // wholly beside it is not painted at all.
    const QRect exposed = region.boundingRect();
    if (Layered()) {
        CoverWithLayer(exposed & w_->rect());
        for (const QRect& r : region & w_->rect())
            pixelsLaid_ += static_cast<size_t>(r.width()) * static_cast<size_t>(r.height());
        layer_.Paint(p, region & w_->rect());
        return;
    }
    p.setClipRect(exposed);
    // One mask for each drawing, matched by index; a list of another length starts with new ones.
    if (masks_.size() != ops_.size()) masks_.assign(ops_.size(), InvertMask{});
    for (std::size_t i = 0; i < ops_.size(); ++i)
        if (OpBounds(ops_[i]).intersects(exposed)) {
            PaintOp(p, ops_[i], masks_[i]);
            ++opsPainted_;
        }
}

TPaintBox::TPaintBox(QWidget* parent)
    : TControlOf<QWidget>(parent), surface_(this), canvas_(&surface_) {}

// Boxes above are invalidated as well, since what they draw may rest on the pixels of this one.
void TPaintBox::Invalidate() {
    surface_.Invalidate();
    update();
    detail::InvalidateAbove(this);
}

void TPaintBox::Redraw() {
    const QRegion changed = surface_.Redraw([this] {
        if (OnPaint) OnPaint(this);
    });
    // repaint() draws at once, while update() would wait for the event loop. Parts outside the
    // control are left out.
    if (!changed.isEmpty()) repaint(changed & rect());
}

bool TPaintBox::KeptLayer(const QRect& r, const InkLayer*& layer) {
    return surface_.Kept(
        r,
        [this] {
            if (OnPaint) OnPaint(this);
        },
        layer);
}

void TPaintBox::paintEvent(QPaintEvent* e) {
    surface_.Paint(e, [this] {
        if (OnPaint) OnPaint(this);
    });
}

// ---- TShape ----------------------------------------------------------------------------------

TShape::TShape(QWidget* parent) : TControlOf<QWidget>(parent) {
    pen_.OnChange = [this] { update(); };
    brush_.OnChange = [this] { update(); };
}

void TShape::SetShape(TShapeType s) {
    shape_ = s;
    update();
}

// Insets the figure by half the pen, so that its outline stays inside. In a control of 100 x 50
// with a pen of 3, x and y are 1, w is 98 and h is 48.
void TShape::paintEvent(QPaintEvent*) {
    const int32_t pw = pen_.Width();
    int32_t x = pw / 2, y = pw / 2;
    int32_t w = width() - pw + 1, h = height() - pw + 1;
    // The sums above give one pixel more than the control for a pen of width 0, so it is taken off
    // again.
    if (pw == 0) {
        --w;
        --h;
    }
    // The equal-sided shapes take the shorter side and are centred along the longer one: 98 x 48
    // becomes 48 x 48, moved right by 25.
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        const int32_t s = std::min(w, h);
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    DrawOp op;
    op.What = (shape_ == stEllipse || shape_ == stCircle) ? DrawOp::EllipseOp : DrawOp::RectangleOp;
    op.Pen = pen_.Data();
    op.Brush = brush_.Data();
    op.Points = {{x, y}, {x + w, y + h}};
    QPainter p(this);
    PaintOp(p, op);
}

}  // namespace widgets
