// The canvas: drawings are visible at once, inverting pen modes undo themselves when drawn twice,
// and a paint box draws anew through OnPaint after an invalidation.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>

#include "KitTestSupport.h"
#include "widgets/Canvas.h"
#include "widgets/Controls.h"

using namespace widgets;

namespace {

// A chart-like picture: every pixel has its own colour, so an inversion anywhere shows.
QImage Pattern(int w, int h) {
    // Red, x * 2, differs between columns below 128, and green, y * 3 % 256, between rows below
    // 256, since 3 and 256 share no factor. So no two pixels of the 120 x 100 picture are alike.
    // RGB32 keeps a constant top byte, which the tests mask off.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 2 % 256, y * 3 % 256, (x + y) % 256));
    return img;
}

// Map (a panel) holding the chart image Img and the overlay paint box Olay above it.
class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        map.SetBevelOuter(bvNone);
        map.SetBounds(0, 0, 120, 100);
        img = new TImage(&map);
        img->SetAutoSize(true);
        img->Picture().Assign(Pattern(120, 100));
        olay = new TPaintBox(&map);
        // The same bounds as the panel and the picture, so a canvas coordinate is also the pixel
        // coordinate in a grabbed image.
        olay->SetBounds(0, 0, 120, 100);
        // Counts and draws nothing, so a repaint through OnPaint leaves the bare chart.
        olay->OnPaint = [this](TObject*) { ++paints; };
        map.show();
        // The untouched picture that later grabs are compared with. Showing and grabbing may
        // already have run OnPaint, so tests compare paints with a count of their own and not with
        // 0.
        chart = kvtest::Grab(&map);
    }
    TPanel map;
    TImage* img = nullptr;
    TPaintBox* olay = nullptr;
    int paints = 0;
    QImage chart;
};

// Draw is called twice and has to touch the same pixels both times. The test resets the pen's
// mode, width and style before each figure but not the brush, so a figure whose look depends on
// the brush sets it itself.
struct Figure {
    const char* Name;
    std::function<void(TCanvas&)> Draw;
};

const Figure kFigures[] = {
    {"line",
     [](TCanvas& c) {
         c.MoveTo(5, 7);
         c.LineTo(100, 80);
     }},
    {"steep line",
     [](TCanvas& c) {
         c.MoveTo(60, 2);
         c.LineTo(62, 97);
     }},
    {"polyline",
     [](TCanvas& c) {
         c.Polyline({{10, 10}, {50, 10}, {50, 60}, {10, 10}});
     }},
    {"rubber band",
     [](TCanvas& c) {
         c.Brush().SetStyle(bsClear);
         c.Rectangle(20, 15, 90, 70);
     }},
    {"ring",
     [](TCanvas& c) {
         c.Brush().SetStyle(bsClear);
         c.Ellipse(10, 5, 110, 95);
     }},
    {"filled circle",
     [](TCanvas& c) {
         c.Brush().SetStyle(bsSolid);
         c.Ellipse(30, 30, 70, 70);
     }},
    {"wide pen",
     [](TCanvas& c) {
         c.Pen().SetWidth(4);
         c.MoveTo(0, 50);
         c.LineTo(119, 20);
     }},
    {"dotted ring",
     [](TCanvas& c) {
         c.Pen().SetStyle(psDot);
         c.Brush().SetStyle(bsClear);
         c.Ellipse(40, 20, 80, 60);
     }},
};

}  // namespace

TEST_F(OverlayTest, InvertingFiguresShowAtOnceAndDrawingTwiceRestoresThePicture) {
    for (TPenMode mode : {pmNot, pmXor}) {
        for (const Figure& f : kFigures) {
            SCOPED_TRACE(std::string(f.Name) + (mode == pmNot ? " not" : " xor"));
            TCanvas& c = olay->Canvas();
            c.Pen().SetColor(clRed);
            c.Pen().SetMode(mode);
            // Undoes what an earlier figure left in the pen, such as width 4 or the dotted style.
            c.Pen().SetWidth(1);
            c.Pen().SetStyle(psSolid);
            f.Draw(c);
            const QImage once = kvtest::Grab(&map);
            const int changed = kvtest::DifferingPixels(chart, once);
            // Without this a figure that draws nothing would pass the restoring check below.
            EXPECT_GT(changed, 10);
            // Only pmNot has a result that does not depend on the pen's colour: 0x102030 must
            // become 0xEFDFCF. For pmXor the test relies on the change and on its undoing.
            if (mode == pmNot) {
                // Every changed pixel is the exact inverse of the chart's.
                for (int y = 0; y < once.height(); ++y) {
                    for (int x = 0; x < once.width(); ++x) {
                        if (once.pixel(x, y) != chart.pixel(x, y)) {
                            ASSERT_EQ(once.pixel(x, y) & 0xFFFFFF, ~chart.pixel(x, y) & 0xFFFFFF)
                                << x << "," << y;
                        }
                    }
                }
            }
            f.Draw(c);
            EXPECT_EQ(kvtest::DifferingPixels(chart, kvtest::Grab(&map)), 0);
            // The equal pixels alone could come from two inversions replayed one after the other;
            // the count shows that neither is kept.
            EXPECT_EQ(olay->RecordedOps(), 0u) << "the pair cancels out of the recording";
        }
    }
}

TEST_F(OverlayTest, InvertedMeasuringLineFollowsTheMouseAndLeavesNoTrace) {
    // As a measuring drag does: erase the last line, draw the new one, for many moves.
    TCanvas& c = olay->Canvas();
    c.Pen().SetMode(pmNot);
    TPoint start{10, 10}, end{10, 10};
    bool shown = false;
    for (int i = 0; i < 50; ++i) {
        // The first move has no earlier line to erase.
        if (shown) {
            // Erasing has to run the same way as drawing, from end to start. LineTo leaves out its
            // last point, so the reverse direction would invert the other end pixel and leave a
            // dot at both ends.
            c.MoveTo(end.X, end.Y);
            c.LineTo(start.X, start.Y);
        }
        end = {10 + i * 2, 12 + i};
        c.MoveTo(end.X, end.Y);
        c.LineTo(start.X, start.Y);
        shown = true;
    }
    // 50 lines were drawn and 49 erased; each erased pair leaves the recording, which keeps it
    // from growing during a long drag.
    EXPECT_EQ(olay->RecordedOps(), 1u);
    // The last line runs from (108, 61) to (10, 10), across 98 columns, so well over 50 pixels
    // differ.
    EXPECT_GT(kvtest::DifferingPixels(chart, kvtest::Grab(&map)), 50);
    c.MoveTo(end.X, end.Y);
    c.LineTo(start.X, start.Y);
    EXPECT_EQ(kvtest::DifferingPixels(chart, kvtest::Grab(&map)), 0);
}

// Under pmNot a pixel drawn twice is back at its old colour, so a joint drawn by both lines would
// show as a gap.
TEST_F(OverlayTest, LineToLeavesOutItsEndPointSoAChainInvertsEachJointOnce) {
    TCanvas& c = olay->Canvas();
    c.Pen().SetMode(pmNot);
    c.MoveTo(10, 20);
    c.LineTo(30, 20);
    c.LineTo(30, 40);
    const QImage shown = kvtest::Grab(&map);
    auto inverted = [&](int x, int y) { return shown.pixel(x, y) != chart.pixel(x, y); };
    EXPECT_TRUE(inverted(10, 20));
    EXPECT_TRUE(inverted(29, 20));
    EXPECT_TRUE(inverted(30, 20)) << "the joint, drawn once by the second line";
    EXPECT_TRUE(inverted(30, 39));
    EXPECT_FALSE(inverted(30, 40)) << "the last end point is not drawn";
    // Columns 10 to 29 of row 20, then rows 20 to 39 of column 30: 20 pixels each and none shared.
    EXPECT_EQ(kvtest::DifferingPixels(chart, shown), 20 + 20);
}

TEST_F(OverlayTest, CopyModeDrawingOutsidePaintShowsAtOnceAndInvalidateRunsOnPaintAgain) {
    const int before = paints;
    TCanvas& c = olay->Canvas();
    c.Pen().SetColor(clLime);
    c.MoveTo(0, 50);
    c.LineTo(120, 50);
    const QImage drawn = kvtest::Grab(&map);
    EXPECT_EQ(drawn.pixel(60, 50) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(paints, before) << "an outside drawing does not run OnPaint";

    // Replaces the counting handler with one that counts and draws, so the new picture can be told
    // from the old. It sets its own pen colour and mode and does not rely on what the canvas was
    // left with.
    olay->OnPaint = [this](TObject* sender) {
        ++paints;
        auto* box = static_cast<TPaintBox*>(sender);
        box->Canvas().Pen().SetColor(clBlue);
        box->Canvas().Pen().SetMode(pmCopy);
        box->Canvas().MoveTo(0, 10);
        box->Canvas().LineTo(120, 10);
    };
    olay->Invalidate();
    const QImage again = kvtest::Grab(&map);
    // One invalidation followed by one grab makes exactly one run.
    EXPECT_EQ(paints, before + 1);
    // Drawings made outside OnPaint last only until the next invalidation; what has to stay must
    // be drawn by the handler.
    EXPECT_EQ(again.pixel(60, 50), chart.pixel(60, 50)) << "the outside drawing is gone";
    EXPECT_EQ(again.pixel(60, 10) & 0xFFFFFF, 0x0000FFu) << "OnPaint drew anew";
}

TEST_F(OverlayTest, InvalidatingTheImageBelowRepaintsTheOverlayThroughOnPaint) {
    const int before = paints;
    olay->Canvas().Pen().SetMode(pmNot);
    olay->Canvas().MoveTo(0, 0);
    olay->Canvas().LineTo(100, 100);
    // The image is invalidated here, not the overlay, yet the overlay loses its line too. As the
    // handler draws nothing, the bare chart is left.
    img->Invalidate();
    const QImage after = kvtest::Grab(&map);
    EXPECT_EQ(paints, before + 1);
    EXPECT_EQ(kvtest::DifferingPixels(chart, after), 0);
}

TEST_F(OverlayTest, ImageCanvasDrawsIntoThePictureAtOnce) {
    TCanvas& c = img->Canvas();
    c.Pen().SetColor(clFuchsia);
    c.MoveTo(0, 30);
    c.LineTo(50, 30);
    // Read from the picture before any grab, so the line is there without a repaint.
    EXPECT_EQ(img->Picture().Image().pixel(20, 30) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_EQ(c.Pixels(20, 30), clFuchsia);
    EXPECT_EQ(kvtest::Grab(&map).pixel(20, 30) & 0xFFFFFF, 0xFF00FFu);
    // Outside the picture Pixels gives -1; column 120 is the first one past a width of 120.
    EXPECT_EQ(c.Pixels(-1, 0), -1);
    EXPECT_EQ(c.Pixels(120, 0), -1);
}

TEST(Canvas, RectangleAndEllipseStayInsideTheirBoxRightAndBottomExcluded) {
    TBitmap bmp(40, 40);
    TCanvas& c = bmp.Canvas();
    c.Pen().SetColor(clBlack);
    c.Brush().SetColor(clRed);
    // Covers columns 5 to 14 and rows 5 to 11, with the black border inside that box.
    c.Rectangle(5, 5, 15, 12);
    // Held by reference, so at() also sees the ellipse drawn later.
    const QImage& img = bmp.Image();
    auto at = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(5, 5), 0x000000u);
    EXPECT_EQ(at(14, 11), 0x000000u);
    EXPECT_EQ(at(15, 11), 0xFFFFFFu);
    EXPECT_EQ(at(14, 12), 0xFFFFFFu);
    EXPECT_EQ(at(10, 8), 0xFF0000u) << "inside filled with the brush";

    c.Brush().SetStyle(bsClear);
    // The box covers 20 to 30 both ways, so the centre is (25, 25) and the topmost point (25, 20).
    c.Ellipse(20, 20, 31, 31);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (x < 20 || y < 20 || x > 30 || y > 30) {
                // The rectangle drawn earlier is the one other place that may differ from white.
                if (!(x >= 5 && x < 15 && y >= 5 && y < 12)) {
                    ASSERT_EQ(at(x, y), 0xFFFFFFu) << x << "," << y;
                }
            }
    EXPECT_EQ(at(25, 25), 0xFFFFFFu) << "clear brush leaves the inside";
    EXPECT_EQ(at(25, 20), 0x000000u);
}

TEST(Canvas, TextOutFillsWithTheBrushUnlessClearAndPixelsSetOne) {
    TBitmap bmp(80, 30);
    TCanvas& c = bmp.Canvas();
    c.Brush().SetColor(clYellow);
    c.Font().SetColor(clBlack);
    c.TextOut(2, 2, "MOB");
    EXPECT_GT(c.TextWidth("MOB"), 5);
    // TextOut leaves the pen at the right end of the text, so a following text could go on from
    // there.
    EXPECT_EQ(c.PenPos().X, 2 + c.TextWidth("MOB"));
    // The corner of the text's box shows the brush, so the background is filled and not just the
    // letters drawn.
    EXPECT_EQ(c.Pixels(2, 2), clYellow);
    c.SetPixels(70, 20, clBlue);
    EXPECT_EQ(c.Pixels(70, 20), clBlue);
    // The neighbour is still white, so SetPixels changed a single pixel and not a wider dot.
    EXPECT_EQ(c.Pixels(71, 20), clWhite);
}
