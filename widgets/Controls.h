// The controls of the form kit. Each is a thin Qt widget with the properties and events the
// programs use. Every control has the common part TControlOf<QtBase>: bounds (Left, Top, Width,
// Height), its own visibility flag, enabled, alignment, colour, hint (tooltip), cursor number,
// popup menu, help context and the events OnClick, OnDblClick, OnMouseDown, OnMouseMove,
// OnMouseUp. Later controls (masked edit on QLineEdit, spin edit on QSpinBox, string grid on
// QTableWidget, file list box on QListWidget, colour grid, tabbed notebook on QTabWidget) derive
// from TControlOf<their Qt widget> the same way.
//
// Children stack in creation order: a control created later lies above the earlier ones.
// Handlers run through CallHandler: an exception escaping one is shown in the error box.
//
// Mouse events in the order of the old platform: press (OnMouseDown), release: OnClick (left
// button, released inside) then OnMouseUp; a double click gives press, release, then OnDblClick
// and a press with ssDouble, then the release (no OnClick for it). A right click shows the popup
// menu of the control, or of the nearest parent that has one, when that menu's AutoPopup is set.
#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "widgets/Canvas.h"
#include "widgets/Kit.h"

class QMouseEvent;
class QContextMenuEvent;
class QResizeEvent;
class QPaintEvent;

namespace widgets {

class TPopupMenu;
using TModalResult = int32_t;

// State shared by all controls.
struct ControlState {
    bool Visible = true;
    TAlign Align = alNone;
    int32_t HelpContext = 0;
    TPopupMenu* PopupMenu = nullptr;
    TCursor Cursor = crDefault;
    std::string Hint;
    bool ShowHint = true;
    TColor Color = clBtnFace;
    bool ClickOnRelease = true;  // false for buttons (their click comes from Qt)
    bool Pressed = false;        // left press seen, waiting for the release (OnClick)
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
};

// What every control of the kit answers (found from a QWidget by dynamic_cast).
class IControl {
  public:
    virtual ~IControl() = default;
    virtual ControlState& State() = 0;
    virtual QWidget* Widget() = 0;
    // Drops what the control drew and paints it anew (a paint box runs its OnPaint again).
    virtual void Invalidate() = 0;
};

namespace detail {
void InitControl(QWidget* w, ControlState& s);
void MousePress(QWidget* w, ControlState& s, QMouseEvent* e);
void MouseRelease(QWidget* w, ControlState& s, QMouseEvent* e);
void MouseMove(QWidget* w, ControlState& s, QMouseEvent* e);
void MouseDouble(QWidget* w, ControlState& s, QMouseEvent* e);
void ContextMenu(QWidget* w, ControlState& s, QContextMenuEvent* e);
void SetVisible(QWidget* w, ControlState& s, bool v);
void SetAlign(QWidget* w, ControlState& s, TAlign a);
void SetColor(QWidget* w, ControlState& s, TColor c);
void SetHint(QWidget* w, ControlState& s);
void SetCursor(QWidget* w, ControlState& s, TCursor c);
// Lays out the aligned children of parent.
void AlignChildren(QWidget* parent);
// Invalidates the paint boxes that lie above w among its siblings and overlap it: on the old
// platform they share the parent's window and repaint with it.
void InvalidateAbove(QWidget* w);
}  // namespace detail

template <class Base>
class TControlOf : public Base, public IControl {
  public:
    explicit TControlOf(QWidget* parent = nullptr) : Base(parent) { detail::InitControl(this, s_); }

    ControlState& State() override { return s_; }
    QWidget* Widget() override { return this; }

    int32_t Left() const { return this->x(); }
    void SetLeft(int32_t v) {
        if (v != this->x()) this->move(v, this->y());
    }
    int32_t Top() const { return this->y(); }
    void SetTop(int32_t v) {
        if (v != this->y()) this->move(this->x(), v);
    }
    int32_t Width() const { return this->width(); }
    void SetWidth(int32_t v) { this->resize(v < 0 ? 0 : v, this->height()); }
    int32_t Height() const { return this->height(); }
    void SetHeight(int32_t v) { this->resize(this->width(), v < 0 ? 0 : v); }
    void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) { this->setGeometry(l, t, w, h); }
    int32_t ClientWidth() const { return this->width(); }
    int32_t ClientHeight() const { return this->height(); }

    // The control's own visibility flag (true from creation); shown only while its parents are.
    bool Visible() const { return s_.Visible; }
    void SetVisible(bool v) { detail::SetVisible(this, s_, v); }
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return this->isEnabled(); }
    void SetEnabled(bool e) { this->setEnabled(e); }
    TAlign Align() const { return s_.Align; }
    void SetAlign(TAlign a) { detail::SetAlign(this, s_, a); }
    // Background colour (clBtnFace at first; TLabel and TPaintBox are transparent until set).
    TColor Color() const { return s_.Color; }
    void SetColor(TColor c) { detail::SetColor(this, s_, c); }
    const std::string& Hint() const { return s_.Hint; }
    void SetHint(const std::string& h) {
        s_.Hint = h;
        detail::SetHint(this, s_);
    }
    bool ShowHint() const { return s_.ShowHint; }
    void SetShowHint(bool v) {
        s_.ShowHint = v;
        detail::SetHint(this, s_);
    }
    // A cursor number of the screen's cursor table (crDefault, crCross, 100, ...).
    TCursor Cursor() const { return s_.Cursor; }
    void SetCursor(TCursor c) { detail::SetCursor(this, s_, c); }
    TPopupMenu* PopupMenu() const { return s_.PopupMenu; }
    void SetPopupMenu(TPopupMenu* m) { s_.PopupMenu = m; }
    int32_t HelpContext() const { return s_.HelpContext; }
    void SetHelpContext(int32_t c) { s_.HelpContext = c; }

    // Repaints later (Invalidate) or at once (Refresh, Repaint).
    void Invalidate() override {
        this->update();
        detail::InvalidateAbove(this);
    }
    void Refresh() { Repaint(); }
    void Repaint() {
        Invalidate();
        this->repaint();
    }
    void BringToFront() { this->raise(); }
    void SendToBack() { this->lower(); }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        Base::mousePressEvent(e);
        if (inDouble_) return;  // Qt's double click handler passes it on as a press
        Sync();
        detail::MousePress(this, s_, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        Base::mouseReleaseEvent(e);
        Sync();
        detail::MouseRelease(this, s_, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        Base::mouseMoveEvent(e);
        Sync();
        detail::MouseMove(this, s_, e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        inDouble_ = true;
        Base::mouseDoubleClickEvent(e);
        inDouble_ = false;
        Sync();
        detail::MouseDouble(this, s_, e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override { detail::ContextMenu(this, s_, e); }
    void resizeEvent(QResizeEvent* e) override {
        Base::resizeEvent(e);
        detail::AlignChildren(this);
    }

  private:
    // The public handler members are the interface; the detail functions read them from the state.
    void Sync() {
        s_.OnClick = OnClick;
        s_.OnDblClick = OnDblClick;
        s_.OnMouseDown = OnMouseDown;
        s_.OnMouseUp = OnMouseUp;
        s_.OnMouseMove = OnMouseMove;
    }
    ControlState s_;
    bool inDouble_ = false;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A panel: a container with bevels and a caption. Default: raised outer bevel, centred caption.
class TPanel : public TControlOf<QFrame> {
  public:
    explicit TPanel(QWidget* parent = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TBevelCut BevelOuter() const { return outer_; }
    void SetBevelOuter(TBevelCut b);
    TBevelCut BevelInner() const { return inner_; }
    void SetBevelInner(TBevelCut b);
    TFont& Font() { return font_; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    std::string caption_;
    TAlignment alignment_ = taCenter;
    TBevelCut outer_ = bvRaised;
    TBevelCut inner_ = bvNone;
    TFont font_;
};

// A group box. The style draws its frame once, into a transparent copy kept until the box's
// size, look or title changes; a paint lays that copy down and draws the title only where the
// part repainted reaches the title's ink. (The style loads its frame picture and measures the
// title at every paint: each figure changed in a box cost as much as the whole box.)
class TGroupBox : public TControlOf<QGroupBox> {
  public:
    explicit TGroupBox(QWidget* parent = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    TFont& Font() { return font_; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    std::string caption_;
    TFont font_;
    // The frame kept drawn, where the title leaves ink, and what they were drawn for.
    QImage frame_;
    QRect label_;
    QSize keptSize_;
    QString keptTitle_;
    qint64 keptPalette_ = 0;
    int keptGroup_ = -1;
    int keptState_ = 0;
};

// A label: transparent until a colour is set; AutoSize (default on) fits it to its caption.
class TLabel : public TControlOf<QLabel> {
  public:
    explicit TLabel(QWidget* parent = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool a);
    TFont& Font() { return font_; }

  private:
    void Fit();
    std::string caption_;
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    TFont font_;
};

// A push button. "&" in the caption marks the accelerator. A button with a ModalResult sets it on
// its form when clicked (ending a modal showing); then OnClick runs.
class TButton : public TControlOf<QPushButton> {
  public:
    explicit TButton(QWidget* parent = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r) { modalResult_ = r; }
    // Default: Enter presses it; Cancel: Escape presses it.
    void SetDefault(bool d) { setDefault(d); }
    void SetCancel(bool c) { cancel_ = c; }
    bool Cancel() const { return cancel_; }
    // Presses the button as a click does.
    void Click();

  private:
    void Clicked();
    std::string caption_;
    TModalResult modalResult_ = 0;
    bool cancel_ = false;
};

// The picture of an image control.
class TPicture {
  public:
    // Reads a bitmap file (BMP, any depth Qt reads, also RLE); the image allocation limit is
    // raised so that large charts load. The picture keeps the depth it was decoded to (a chart of
    // 8 bits stays 8 bits a pixel in memory). Raises EFOpenError when the file cannot be opened
    // and EInvalidGraphic when it is not a readable picture; the picture shown before then stays.
    void LoadFromFile(const std::string& path);
    int32_t Width() const { return image_.width(); }
    int32_t Height() const { return image_.height(); }
    bool Empty() const { return image_.isNull(); }
    // The pixels as decoded; drawings made on a picture that is not 32-bit are not in them (see
    // TImage).
    QImage& Image() { return image_; }
    // Replaces the picture with a 32-bit copy of image (tests, generated pictures).
    void Assign(const QImage& image);
    std::function<void()> OnChange;

  private:
    QImage image_;
};

// Raised by TPicture::LoadFromFile.
class EFOpenError : public base::Exception {
  public:
    using base::Exception::Exception;
};
class EInvalidGraphic : public base::Exception {
  public:
    using base::Exception::Exception;
};

class TImage;
class TPaintBox;

// Drawings kept drawn: a transparent layer over a part of a widget (the part asked for and the
// part in view, with a margin around them, for a view that moves by a few pixels at a time), into
// which drawing operations are drawn once; a paint lays the parts of it that hold ink over what
// lies beneath. Only operations that read nothing of the pixels beneath them and have no soft
// edges (Layerable) come out the same so. Tiles of kTile pixels mark where the ink is.
class InkLayer {
  public:
    static constexpr int kTile = 16;
    static constexpr int kMargin = 256;
    // Below this many operations a recording is painted as it is: a layer would cost more.
    static constexpr std::size_t kWorthFrom = 64;
    static bool Layerable(const DrawOp& op);

    // Holds nothing any more.
    void Reset();
    bool Valid() const { return !image_.isNull(); }
    // True when the layer lies over all of r.
    bool Covers(const QRect& r) const { return Valid() && area_.contains(r); }
    // Made anew, transparent, over r and `view` with the margin, within `limit`.
    void Begin(const QRect& r, const QRect& view, const QRect& limit);
    // Makes the part r transparent again, to be drawn anew.
    void Clear(const QRect& r);
    // Keeps a painter on the layer for the drawings up to Close, clipped to `part` when given.
    void Open(const QRect& part = QRect());
    void Close();
    // Draws op into the layer; false when it lies beside it (or beside the part opened).
    bool Draw(const DrawOp& op);
    // Lays the tiles that hold ink within r over p.
    void Paint(QPainter& p, const QRect& r) const;
    void Paint(QPainter& p, const QRegion& r) const;
    // The part of the widget the layer lies over, and a count that changes whenever the layer is
    // made anew, emptied or cleared in part (not when an operation is drawn into it).
    const QRect& Area() const { return area_; }
    uint32_t Generation() const { return generation_; }

  private:
    uint32_t generation_ = 0;
    QImage image_;
    QRect area_;
    QRect part_;
    std::vector<uint8_t> tiles_;
    int cols_ = 0;
    std::unique_ptr<QPainter> painter_;
};

// Where the canvases of an image control draw: into the picture, in the picture's own pixels
// (Canvas) or in the pixels of the control as it is shown (ShownCanvas; the same while the
// picture is not stretched).
class ImageInkTarget : public CanvasTarget {
  public:
    ImageInkTarget(TImage* image, bool shown) : image_(image), shown_(shown) {}
    void Apply(const DrawOp& op) override;
    TColor PixelAt(int32_t x, int32_t y) override;

  private:
    TImage* image_;
    bool shown_;
};

// An image control showing a picture: AutoSize (default off) sizes it to the picture, Stretch
// scales the picture to the control. Only the part that is exposed is scaled, once per paint; a
// picture shown smaller combines the pixels it drops (thin dark lines stay), and the part visible
// at that size is kept combined until the picture, its pixels or the size shown change.
//
// Its canvases draw into the picture; while the picture is empty the first drawing makes a white
// bitmap of the control's size. A 32-bit picture takes the drawings into its pixels. A picture of
// another depth (a chart of 1, 4 or 8 bits a pixel) stays as it was decoded, and the drawings are
// kept as ink: the operations, recorded with the size they were drawn at, are painted over the
// picture at the size shown (lines stay one pixel wide at any zoom). Ink that needs nothing of the
// pixels beneath it (no inverting pen, no text) is drawn once into a transparent layer of the part
// in view and a margin around it, at the size shown; a repaint lays the parts of that layer that
// hold ink over the picture, and a new drawing is added to the layer alone. The layer is drawn
// again only when the size shown changes or a paint falls outside it (the view moved). At the
// picture's own size or larger, the picture with that layer laid over it is kept in one copy of
// the layer's area, mended only where new ink lands, so that a repaint is one copy. Other ink
// is painted over the picture at every repaint. Either way a drawing stays until the picture is
// replaced, and drawing the same inverting figure twice in a row cancels out.
//
// A paint box over the image (KeepOverlay) whose drawing is all kept in its layer is laid into
// that copy too, over the ink (drawn into the copy as it is while it is short): a repaint of the
// picture, the ink and the box is one copy.
class TImage : public TControlOf<QWidget> {
  public:
    explicit TImage(QWidget* parent = nullptr);
    TPicture& Picture() { return picture_; }
    // Draws in picture pixels.
    TCanvas& Canvas() { return canvas_; }
    // Draws in the pixels of the control as shown (stretched or not); what is drawn is scaled
    // with the picture when the shown size changes.
    TCanvas& ShownCanvas() { return shownCanvas_; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool a);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool s);
    // The size at which the picture is shown: the control's while stretched, else the picture's.
    QSize ShownSize() const;
    // Operations kept as ink (0 for a 32-bit picture).
    size_t InkOps() const { return ink_.size(); }
    // Ink operations painted since the picture was set, over it or into the layer of ink.
    size_t InkPainted() const { return inkPainted_; }
    // Forgets what is kept drawn for repaints (the layer of ink, the picture combined with it or
    // shrunk) and repaints: the next paint makes all of it anew from the picture and the ink.
    void DropKept();
    // The paint box right above the image among its siblings, of the image's bounds: while the
    // box draws all of its drawing from its layer, the image lays that layer into the copy it
    // repaints from, and the box paints only where a widget between the two painted. None: the
    // box paints itself.
    void KeepOverlay(TPaintBox* box);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    friend class ImageInkTarget;
    // A picture without transparency that covers the whole control paints every pixel of it:
    // then nothing beneath it (the parent's background) is filled before it paints.
    void UpdateOpaque();
    // One drawing kept as ink: the operation in the pixels of a picture of RefSize.
    struct Ink {
        DrawOp Op;
        QSize RefSize;
    };
    QImage& CanvasImage();
    void PictureChanged();
    // Draws op (made in pixels of a picture of refSize) into the picture or keeps it as ink.
    void Draw(const DrawOp& op, QSize refSize);
    // The colour at (x, y) of the picture shown at `size`, with the ink over it; -1 outside.
    TColor ColourAt(int32_t x, int32_t y, QSize size);
    TPicture picture_;
    ImageInkTarget target_;
    ImageInkTarget shownTarget_;
    TCanvas canvas_;
    TCanvas shownCanvas_;
    std::vector<Ink> ink_;
    size_t inkPainted_ = 0;
    size_t unlayered_ = 0;  // ink operations that the layer cannot hold (inverting, text)
    // The layer holds the first layerOps_ operations of the ink at the size shown layerFor_.
    InkLayer layer_;
    QSize layerFor_;
    size_t layerOps_ = 0;
    bool autoSize_ = false;
    bool stretch_ = false;
    // Paints the part r of the picture shown smaller, at `shown`, from the combined pixels kept.
    void PaintShrunk(QPainter& p, const QRect& r, QSize shown);
    // Lays the ink over the part r, from the layer (drawn anew first when it does not hold r at
    // `shown` with all the ink).
    void PaintLayer(QPainter& p, const QRegion& r, QSize shown);
    // Makes the layer hold r at `shown` with all the ink.
    void UpdateLayer(const QRect& r, QSize shown);
    // Paints the operations of the ink that touch r, at `shown`, over p.
    void PaintInk(QPainter& p, const QRect& r, QSize shown);
    // Paints the part r of the picture scaled to `shown`; only that part is scaled.
    void PaintShown(QPainter& p, const QRect& r, QSize shown);
    // At the picture's own size or larger: paints r from flat_, the picture at `shown` with the
    // layer and the overlay's layer `over` (when given) laid over it, kept over the layer's area
    // so that a repaint is one copy. False when it cannot.
    bool PaintFlat(QPainter& p, const QRect& r, const QRegion& exposed, QSize shown,
                   const InkLayer* over);
    // The overlay box when all that it shows over r comes from its layer (brought up to date for
    // r), with that layer in `layer` (none while it shows nothing); else none.
    TPaintBox* OverlayKept(const QRect& r, const InkLayer*& layer);
    // The part of r where widgets painted after the image and before box lie.
    QRegion PaintedBetween(const TPaintBox* box, const QRect& r) const;
    QPointer<TPaintBox> overlay_;
    QImage flat_;
    QRect flatRect_;
    qint64 flatKey_ = 0;
    uint32_t flatLayer_ = 0;
    const InkLayer* flatOver_ = nullptr;  // the overlay's layer laid into flat_, at flatOverGen_
    uint32_t flatOverGen_ = 0;
    QSize flatFor_;
    QRegion flatStale_;  // parts of flat_ still to be made (new ink, or not made yet)
    // The combined pixels of shrunkRect_ of the picture (of cacheKey shrunkKey_) shown at
    // shrunkFor_.
    QImage shrunk_;
    QRect shrunkRect_;
    QSize shrunkFor_;
    qint64 shrunkKey_ = 0;
};

// A drawing surface for paint boxes and forms: the canvas records the operations and the widget
// replays them over what lies beneath it at every repaint (a long recording that a layer can hold
// from the layer, drawn once, see InkLayer). Invalidate drops the recording and the
// next repaint runs OnPaint, which draws anew. Drawing the same inverting (pmNot, pmXor) figure
// twice in a row cancels out in the recording, so it stays short.
class PaintSurface : public CanvasTarget {
  public:
    explicit PaintSurface(QWidget* w) : w_(w) {}
    void Apply(const DrawOp& op) override;
    TColor PixelAt(int32_t x, int32_t y) override;
    // Called from the widget's paintEvent: runs onPaint if invalidated, then replays what lies in
    // the part exposed.
    void Paint(QPaintEvent* e, const std::function<void()>& onPaint);
    void Invalidate();
    // Drops the recording and runs onPaint at once; returns where the old or the new recording
    // draws (what a repaint must cover).
    QRegion Redraw(const std::function<void()>& onPaint);
    size_t RecordedOps() const { return ops_.size(); }
    // Recorded operations painted (over the widget or into the layer) since the surface was made.
    size_t OpsPainted() const { return opsPainted_; }
    // True when all that the surface shows over r comes from its layer, drawn first where it does
    // not lie over r yet (runs onPaint if invalidated), or when it shows nothing; `layer` is then
    // the layer or none.
    bool Kept(const QRect& r, const std::function<void()>& onPaint, const InkLayer*& layer);
    // The part of the next paint that a paint beneath laid from the layer already: it is left as
    // it is.
    void SetLaid(const QRegion& r) { laid_ = r; }
    // Pixels that paints of the widget laid from the layer.
    size_t PixelsLaid() const { return pixelsLaid_; }

  private:
    // The recording is long enough for a layer and all of it can be held in one.
    bool Layered() const { return unlayered_ == 0 && ops_.size() >= InkLayer::kWorthFrom; }
    // Makes the layer hold r with the whole recording, unless it does already.
    void CoverWithLayer(const QRect& r);
    void Record(const std::function<void()>& onPaint);
    QRegion Drawn() const;
    QWidget* w_;
    std::vector<DrawOp> ops_;
    size_t unlayered_ = 0;  // recorded operations that a layer cannot hold
    InkLayer layer_;        // the recording drawn, while it is long and all of it layerable
    std::vector<InvertMask> masks_;  // the masks of the inverting operations, by their index
    size_t opsPainted_ = 0;
    size_t pixelsLaid_ = 0;
    QRegion laid_;
    bool needPaint_ = true;
    bool inPaint_ = false;
};

// A paint box: transparent; OnPaint draws on its canvas whenever it is repainted after an
// invalidation (and at first showing).
class TPaintBox : public TControlOf<QWidget> {
  public:
    explicit TPaintBox(QWidget* parent = nullptr);
    TCanvas& Canvas() { return canvas_; }
    TFont& Font() { return canvas_.Font(); }
    void Invalidate() override;
    // Runs OnPaint at once and repaints at once only where the old or the new drawing lies: a
    // drawing that moves costs its own pixels, not the box's.
    void Redraw();
    size_t RecordedOps() const { return surface_.RecordedOps(); }
    size_t OpsPainted() const { return surface_.OpsPainted(); }
    size_t PixelsLaid() const { return surface_.PixelsLaid(); }
    // For the image beneath (TImage::KeepOverlay): see PaintSurface::Kept and SetLaid.
    bool KeptLayer(const QRect& r, const InkLayer*& layer);
    void SetLaid(const QRegion& r) { surface_.SetLaid(r); }
    TNotifyEvent OnPaint;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    PaintSurface surface_;
    TCanvas canvas_;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A shape: drawn with its pen and brush inside its bounds (the pen's width inside the edge;
// squares and circles centred in the smaller side). With a clear brush it is transparent inside.
class TShape : public TControlOf<QWidget> {
  public:
    explicit TShape(QWidget* parent = nullptr);
    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType s);
    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    TShapeType shape_ = stRectangle;
    TPen pen_;
    TBrush brush_;
};

}  // namespace widgets
