// The markers on the chart: one window-less layer laid over the chart panel paints every visible
// marker and hands the mouse on the overlay to the marker under it, so that a route of thousands
// of waypoints costs one widget, and a marker that moves or changes its look repaints only its
// own 12 x 12 pixels (the chart beneath repaints only there). Many markers are kept drawn in an
// ink layer (widgets::InkLayer): a repaint beside the markers that changed (the boat moving over
// them) lays the layer down instead of drawing them again.
//
// The layer is a child of the route's parent panel, as large as it and above the overlay, and lets
// every mouse event through; it watches the overlay's mouse events and tooltips and takes those
// that fall on a visible marker (the topmost where markers overlap): a press, the moves up to the
// release and the release go to that marker (x, y relative to it), and the marker's hint shows as
// the tooltip while its hint is switched on. Events beside the markers reach the overlay as before.
#pragma once

#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "markers/RouteControl.h"
#include "widgets/Controls.h"

namespace markers {

// Draws the legs of route on canvas as dotted black lines, one pixel wide, from centre to centre
// of the markers; a leg is drawn when either end's marker is visible. The end of a leg at a hidden
// marker is its waypoint's pixel computed beyond 16 bits (TWorldConvert::PosToPointWide), so a leg
// to a point far off the chart keeps its true direction; the painter clips it. Nothing when the
// route is empty or ShowRoute is false.
void PaintLegs(const TRouteControl& route, widgets::TCanvas& canvas);

class TMarkerLayer : public QWidget, public TRouteView {
  public:
    // parent: the chart panel (the markers' coordinates); overlay: the paint box over the chart.
    // The route's View becomes this layer until it is destroyed.
    TMarkerLayer(QWidget* parent, widgets::TPaintBox* overlay, TRouteControl& route);
    ~TMarkerLayer() override;

    widgets::TPaintBox* Overlay() const { return overlay_; }
    // The route shown; none once the route control has been destroyed.
    TRouteControl* Route() const { return route_; }
    // The topmost visible marker containing the panel pixel (x, y), or none.
    Tmark* MarkerAt(int32_t x, int32_t y) const;
    // Markers drawn (over the chart or into the layer) since the layer was made.
    size_t MarkersPainted() const { return markersPainted_; }

    // TRouteView.
    int32_t OverlayWidth() const override;
    int32_t OverlayHeight() const override;
    void InvalidateOverlay() override;
    void MarkerChanged(const Tmark& m, const TMarkRect& was, bool wasVisible) override;
    void MarkerFreed(const Tmark& m) override;
    void RouteGone() override;

  protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void Dirty(const TMarkRect& r);
    bool OverlayMouse(QEvent* e);
    // The visible markers that touch r, lowest first.
    std::vector<const Tmark*> ShownIn(const QRect& r) const;
    // Draws the visible markers that touch r, lowest first, into the layer (opened).
    void DrawMarkers(const QRect& r);
    TRouteControl* route_;
    widgets::TPaintBox* overlay_;
    widgets::InkLayer layer_;
    QRegion stale_;  // parts of the layer whose markers changed since it was drawn
    size_t markersPainted_ = 0;
    Tmark* captured_ = nullptr;  // the marker that took the last press, until the release
    int32_t dirtyCount_ = 0;     // small updates since the last paint
};

}  // namespace markers
