/*
 * Paints the route's markers and legs and passes mouse events on the overlay to the marker under
 * them. A marker's change reaches Dirty through MarkerChanged or MarkerFreed, which schedules a
 * repaint and notes the outdated part of the ink layer; paintEvent then redraws that part, or
 * paints directly when the markers are few, and resets the bookkeeping. Input takes the other way,
 * from eventFilter through OverlayMouse and MarkerAt to the marker's own handlers. All of this
 * depends on route_, which RouteGone sets to null.
 */
#include "markers/MarkerLayer.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <vector>

#include "widgets/Canvas.h"
#include "widgets/Controls.h"
#include "widgets/Kit.h"

namespace markers {

// ShiftOf builds its result from the markers' own constants; the build stops if they ever differ
// from the form kit's.
static_assert(kShiftKey == widgets::ssShift && kCtrlKey == widgets::ssCtrl &&
              kLeftDown == widgets::ssLeft);
// MarkerOp copies a marker's pen colour into the drawing operation without conversion, so the
// values must agree.
static_assert(kMarkRed == widgets::clRed && kMarkBlack == widgets::clBlack);

namespace {

// Above this many small repaints before the next paint, the layer repaints whole once.
constexpr int32_t kMaxDirtyRects = 32;

// WorldConvert is used only for a hidden marker, but must then be set; PaintLegs checks it
// beforehand.
widgets::TPoint LegEnd(const TRouteControl& route, const Tmark& m) {
    if (m.Visible()) {
        const navcore::TPoint c = m.CenterPoint();
        return {c.X, c.Y};
    }
    const navcore::TPointWide w = route.WorldConvert->PosToPointWide(m.Waypoint().Position());
    return {w.X, w.Y};
}

uint8_t ShiftOf(const QMouseEvent* e) {
    uint8_t s = 0;
    if (e->modifiers() & Qt::ShiftModifier) s |= kShiftKey;
    if (e->modifiers() & Qt::ControlModifier) s |= kCtrlKey;
    // Qt's buttons() gives the state after the event, so the flag is set on a left press and
    // already gone on the left release.
    if (e->buttons() & Qt::LeftButton) s |= kLeftDown;
    return s;
}

TMarkButton ButtonOf(const QMouseEvent* e) {
    if (e->button() == Qt::RightButton) return mkRight;
    if (e->button() == Qt::MiddleButton) return mkMiddle;
    // Any other button, such as a side button, counts as the left one.
    return mkLeft;
}

// The marker's outline as the form kit's shape control draws it.
widgets::DrawOp MarkerOp(const Tmark& m) {
    const int32_t pw = kMarkPenWidth;
    // The pen straddles the outline, so the start moves in by half its width. With a size of 12
    // and a pen of 2, for example, s is 11 and the outline runs from Left + 1 to Left + 12.
    const int32_t s = kMarkSize - pw + 1;
    const int32_t x = m.Left() + pw / 2, y = m.Top() + pw / 2;
    widgets::DrawOp op;
    op.What = m.Shape() == msCircle ? widgets::DrawOp::EllipseOp : widgets::DrawOp::RectangleOp;
    op.Pen.Color = m.PenColor();
    op.Pen.Width = pw;
    op.Brush.Style = widgets::bsClear;
    op.Points = {{x, y}, {x + s, y + s}};
    return op;
}

}  // namespace

void PaintLegs(const TRouteControl& route, widgets::TCanvas& canvas) {
    // The empty test protects the dereference of FirstMark below, the last test the conversion in
    // LegEnd.
    if (route.RouteIsEmpty() || !route.ShowRoute || !route.WorldConvert) return;
    widgets::TPen& pen = canvas.Pen();
    pen.SetWidth(1);
    pen.SetStyle(widgets::psDot);
    pen.SetColor(widgets::clBlack);
    pen.SetMode(widgets::pmCopy);
    widgets::TPoint at = LegEnd(route, *route.FirstMark);
    canvas.MoveTo(at.X, at.Y);
    for (const Tmark* m = route.FirstMark; m->Next; m = m->Next) {
        at = LegEnd(route, *m->Next);
        // The pen position advances even when a leg is skipped, or the next leg would start at the
        // wrong point. With A and D visible and B and C hidden, A-B is drawn, B-C only moves, and
        // C-D is drawn from C.
        if (m->Visible() || m->Next->Visible())
            canvas.LineTo(at.X, at.Y);
        else
            canvas.MoveTo(at.X, at.Y);
    }
}

void TRouteControl::PaintLegs() {
    // A View that is null or of another type draws nothing. The qualified name is needed because
    // the member function hides the free one.
    if (auto* layer = dynamic_cast<TMarkerLayer*>(View); layer && layer->Overlay())
        markers::PaintLegs(*this, layer->Overlay()->Canvas());
}

TMarkerLayer::TMarkerLayer(QWidget* parent, widgets::TPaintBox* overlay, TRouteControl& route)
    : QWidget(parent), route_(&route), overlay_(overlay) {
    setObjectName("RouteMarkers");
    // Mouse events pass through to the overlay, where the event filter installed below picks them
    // up.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, parent ? parent->width() : 0, parent ? parent->height() : 0);
    if (parent) parent->installEventFilter(this);
    if (overlay_) overlay_->installEventFilter(this);
    raise();
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    show();
    route_->View = this;
}

TMarkerLayer::~TMarkerLayer() {
    // Another layer may have become the View meanwhile; its registration must stay.
    if (route_ && route_->View == this) route_->View = nullptr;
}

void TMarkerLayer::RouteGone() {
    route_ = nullptr;
    captured_ = nullptr;
    layer_.Reset();
    update();
}

int32_t TMarkerLayer::OverlayWidth() const {
    return overlay_ ? overlay_->width() : 0;
}

int32_t TMarkerLayer::OverlayHeight() const {
    return overlay_ ? overlay_->height() : 0;
}

void TMarkerLayer::InvalidateOverlay() {
    if (overlay_) overlay_->Invalidate();
}

// The first 32 calls between paints each schedule their own rectangle, the 33rd schedules
// everything and drops the ink layer, and later ones only count, since the whole repaint is
// already due.
void TMarkerLayer::Dirty(const TMarkRect& r) {
    if (dirtyCount_ < kMaxDirtyRects) {
        update(r.Left, r.Top, r.Width, r.Height);
        // An invalid layer needs no note, as it is drawn whole before its next use.
        if (layer_.Valid()) stale_ += QRect(r.Left, r.Top, r.Width, r.Height);
    } else if (dirtyCount_ == kMaxDirtyRects) {
        update();
        layer_.Reset();
    }
    ++dirtyCount_;
}

// A move repaints the old and the new place, a change of colour in place only one rectangle, and
// showing or hiding only the place concerned.
void TMarkerLayer::MarkerChanged(const Tmark& m, const TMarkRect& was, bool wasVisible) {
    if (wasVisible) Dirty(was);
    if (m.Visible() && !(wasVisible && was == m.Bounds())) Dirty(m.Bounds());
}

void TMarkerLayer::MarkerFreed(const Tmark& m) {
    // Without this the next mouse event would go to a destroyed marker.
    if (captured_ == &m) captured_ = nullptr;
    if (m.Visible()) Dirty(m.Bounds());
}

Tmark* TMarkerLayer::MarkerAt(int32_t x, int32_t y) const {
    Tmark* best = nullptr;
    if (!route_) return nullptr;
    for (Tmark* m = route_->FirstMark; m; m = m->Next) {
        // The right and lower edges are exclusive: a marker 12 wide at 100 takes x from 100 to
        // 111.
        if (!m->Visible() || x < m->Left() || y < m->Top() || x >= m->Left() + m->Width() ||
            y >= m->Top() + m->Height())
            continue;
        // At equal ZOrder the marker earlier in the route wins.
        if (!best || m->ZOrder() > best->ZOrder()) best = m;
    }
    return best;
}

// Needs a route: paintEvent returns before the drawing when route_ is null.
std::vector<const Tmark*> TMarkerLayer::ShownIn(const QRect& r) const {
    std::vector<const Tmark*> shown;
    for (const Tmark* m = route_->FirstMark; m; m = m->Next)
        if (m->Visible() && r.intersects(QRect(m->Left(), m->Top(), m->Width(), m->Height())))
            shown.push_back(m);
    std::sort(shown.begin(), shown.end(),
              [](const Tmark* a, const Tmark* b) { return a->ZOrder() < b->ZOrder(); });
    return shown;
}

void TMarkerLayer::DrawMarkers(const QRect& r) {
    for (const Tmark* m : ShownIn(r))
        if (layer_.Draw(MarkerOp(*m))) ++markersPainted_;
}

void TMarkerLayer::paintEvent(QPaintEvent* e) {
    // Reset even when nothing is painted below, so that the next changes are counted from the
    // start.
    dirtyCount_ = 0;
    const QRect area = e->rect() & rect();
    if (!route_ || area.isEmpty()) return;
    if (route_->Count >= static_cast<int32_t>(widgets::InkLayer::kWorthFrom)) {
        if (!layer_.Covers(area)) {
            layer_.Begin(area, visibleRegion().boundingRect(), rect());
            layer_.Open();
            DrawMarkers(rect());
            layer_.Close();
        } else {
            // The markers that changed drawn anew, each part with every marker that touches it.
            for (const QRect& r : stale_) {
                // The old outlines must be wiped first, or a marker that moved away would remain
                // in the layer.
                layer_.Clear(r);
                layer_.Open(r);
                DrawMarkers(r);
                layer_.Close();
            }
        }
        stale_ = QRegion();
        QPainter p(this);
        layer_.Paint(p, e->region() & rect());
        return;
    }
    // Dropping the layer makes it start afresh if the route grows to kWorthFrom markers again.
    layer_.Reset();
    stale_ = QRegion();
    QPainter p(this);
    p.setClipRect(area);
    for (const Tmark* m : ShownIn(area)) {
        widgets::PaintOp(p, MarkerOp(*m));
        ++markersPainted_;
    }
}

bool TMarkerLayer::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parentWidget() && e->type() == QEvent::Resize) {
        layer_.Reset();
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
        // The panel still has to handle its own resize, so the event is not consumed.
        return false;
    }
    if (watched == overlay_ && route_) return OverlayMouse(e);
    return false;
}

bool TMarkerLayer::OverlayMouse(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            // Marker coordinates belong to the panel, while the event's position is relative to
            // the overlay.
            const QPoint at = overlay_->mapTo(parentWidget(), me->position().toPoint());
            Tmark* m = captured_;
            if (!m) {
                if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonRelease)
                    return false;  // hovering: the overlay's readout goes on
                m = MarkerAt(at.x(), at.y());
                if (!m) return false;
            }
            // For a captured marker these can lie outside it: with Left at 100 and the mouse at
            // 95, x is -5.
            const int32_t x = at.x() - m->Left(), y = at.y() - m->Top();
            if (e->type() == QEvent::MouseMove) {
                m->MouseMove(ShiftOf(me), x, y);
            } else if (e->type() == QEvent::MouseButtonRelease) {
                // The capture lasts until the last button is up, so releasing one of two pressed
                // buttons keeps it.
                if (!me->buttons()) captured_ = nullptr;
                widgets::CallHandler(
                    std::function<void()>([&] { m->MouseUp(ButtonOf(me), ShiftOf(me), x, y); }));
            } else {
                // Set before the handler runs: if MouseDown frees the marker, MarkerFreed can
                // still clear the pointer.
                captured_ = m;
                // A double click arrives as a press and acts the same way.
                widgets::CallHandler(
                    std::function<void()>([&] { m->MouseDown(ButtonOf(me), ShiftOf(me), x, y); }));
            }
            return true;
        }
        case QEvent::ToolTip: {
            auto* he = static_cast<QHelpEvent*>(e);
            const QPoint at = overlay_->mapTo(parentWidget(), he->pos());
            Tmark* m = MarkerAt(at.x(), at.y());
            if (!m) return false;
            if (m->ShowHint() && !m->Hint().empty()) {
                QString text = widgets::ToQt(m->Hint());
                text.replace(QChar('\r'), QChar('\n'));
                QToolTip::showText(he->globalPos(), text, overlay_);
            } else {
                // A marker without a hint removes a tooltip still showing, and the event is
                // consumed all the same.
                QToolTip::hideText();
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace markers
