// An image control holding a chart of 8 bits: the picture stays at its depth, drawings on its
// canvases are kept as ink that shows over the picture at any size, and a new picture drops them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <functional>
#include <string>

#include "KitTestSupport.h"
#include "widgets/Controls.h"

using namespace widgets;

namespace {

class ImageInk : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = QDir::tempPath().toStdString() + "/kv-ink-" +
              std::to_string(QCoreApplication::applicationPid());
        QDir().mkpath(QString::fromStdString(dir));
        QImage pic(100, 80, QImage::Format_Indexed8);
        pic.setColor(0, qRgb(0, 0, 255));
        pic.setColor(1, qRgb(0, 255, 0));
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                pic.setPixel(x, y, x < 50 ? 0 : 1);
        ASSERT_TRUE(pic.save(QString::fromStdString(dir + "/CHART.BMP"), "BMP"));
        map.SetBevelOuter(bvNone);
        map.SetBounds(0, 0, 300, 300);
        img = new TImage(&map);
        img->SetAutoSize(true);
        img->Picture().LoadFromFile(dir + "/CHART.BMP");
        map.show();
    }
    void TearDown() override { QDir(QString::fromStdString(dir)).removeRecursively(); }
    uint32_t Shown(int x, int y) { return kvtest::Grab(&map).pixel(x, y) & 0xFFFFFF; }

    std::string dir;
    TPanel map;
    TImage* img = nullptr;
};

TEST_F(ImageInk, DrawingShowsOverThePictureKeptAtItsDepth) {
    ASSERT_EQ(img->Picture().Image().format(), QImage::Format_Indexed8);
    TCanvas& c = img->Canvas();
    c.Pen().SetColor(clRed);
    c.MoveTo(10, 20);
    c.LineTo(90, 20);
    EXPECT_EQ(img->Picture().Image().format(), QImage::Format_Indexed8) << "no 32-bit copy";
    EXPECT_EQ(img->InkOps(), 1u);
    EXPECT_EQ(c.Pixels(30, 20), clRed);
    EXPECT_EQ(c.Pixels(30, 21), clBlue);
    EXPECT_EQ(c.Pixels(70, 21), clLime);
    EXPECT_EQ(c.Pixels(100, 0), -1);
    EXPECT_EQ(Shown(30, 20), 0xFF0000u);
    EXPECT_EQ(Shown(70, 20), 0xFF0000u);
    EXPECT_EQ(Shown(70, 22), 0x00FF00u);

    // An inverting figure drawn twice in a row cancels out.
    c.Pen().SetMode(pmNot);
    c.Rectangle(5, 40, 60, 70);
    EXPECT_EQ(Shown(5, 50), 0xFFFF00u) << "blue inverted";
    c.Rectangle(5, 40, 60, 70);
    EXPECT_EQ(img->InkOps(), 1u);
    EXPECT_EQ(Shown(5, 50), 0x0000FFu);

    // A new picture drops the ink.
    img->Picture().LoadFromFile(dir + "/CHART.BMP");
    EXPECT_EQ(img->InkOps(), 0u);
    EXPECT_EQ(Shown(30, 20), 0x0000FFu);
}

TEST_F(ImageInk, InkScalesWithTheShownSize) {
    img->Canvas().Pen().SetColor(clRed);
    img->Canvas().MoveTo(10, 20);
    img->Canvas().LineTo(40, 20);  // picture pixels
    img->SetAutoSize(false);
    img->SetStretch(true);
    img->SetBounds(0, 0, 200, 160);
    EXPECT_EQ(img->ShownSize(), QSize(200, 160));
    EXPECT_EQ(Shown(41, 41), 0xFF0000u) << "picture pixel (20, 20) shown at (41, 41)";
    EXPECT_EQ(Shown(41, 44), 0x0000FFu) << "one pixel wide at any size";
    EXPECT_EQ(Shown(150, 100), 0x00FF00u) << "the picture itself is scaled";

    // The shown canvas draws in the pixels as shown, and the line stays with the chart when the
    // size changes again.
    TCanvas& shown = img->ShownCanvas();
    shown.Pen().SetColor(clFuchsia);
    shown.MoveTo(20, 101);
    shown.LineTo(80, 101);
    EXPECT_EQ(Shown(50, 101), 0xFF00FFu);
    EXPECT_EQ(shown.Pixels(50, 101), clFuchsia);
    EXPECT_EQ(img->Canvas().Pixels(25, 50), clFuchsia) << "picture pixel under shown (50, 101)";
    img->SetBounds(0, 0, 100, 80);
    EXPECT_EQ(Shown(25, 50), 0xFF00FFu);
    EXPECT_EQ(Shown(20, 20), 0xFF0000u);
}

// A long trace costs its own drawing once: later paints of the same view draw none of it again,
// a new segment only itself; the picture shows the trace all the same.
TEST_F(ImageInk, InkIsDrawnOnceNotAtEveryPaint) {
    TCanvas& c = img->ShownCanvas();
    c.Pen().SetColor(clRed);
    for (int i = 0; i < 300; ++i) {
        c.MoveTo(i % 90, 10 + i / 90);
        c.LineTo(i % 90 + 5, 10 + i / 90);
    }
    ASSERT_EQ(img->InkOps(), 300u);
    EXPECT_EQ(Shown(40, 10), 0xFF0000u);
    const size_t first = img->InkPainted();
    EXPECT_GE(first, 300u) << "every segment drawn once";
    EXPECT_EQ(Shown(60, 12), 0xFF0000u);
    EXPECT_EQ(Shown(60, 30), 0x00FF00u);
    EXPECT_EQ(img->InkPainted(), first) << "a paint of the same view draws no ink again";
    c.MoveTo(20, 50);
    c.LineTo(80, 50);
    EXPECT_EQ(Shown(70, 50), 0xFF0000u);
    EXPECT_EQ(Shown(30, 50), 0xFF0000u);
    EXPECT_EQ(img->InkPainted(), first + 1) << "the new segment alone";
}

// At the picture's own size a long trace is shown from one copy of the picture with its ink:
// that copy follows a new picture, a new segment and a move of the picture.
TEST_F(ImageInk, TheCopyOfAPictureWithItsInkFollowsEveryChange) {
    auto trace = [this] {
        TCanvas& c = img->ShownCanvas();
        c.Pen().SetColor(clRed);
        for (int i = 0; i < 300; ++i) {
            c.MoveTo(i % 90, 10 + i / 90);
            c.LineTo(i % 90 + 5, 10 + i / 90);
        }
    };
    trace();
    EXPECT_EQ(Shown(20, 40), 0x0000FFu);
    EXPECT_EQ(Shown(40, 10), 0xFF0000u);
    // Another picture of the same size: all green.
    QImage pic(100, 80, QImage::Format_Indexed8);
    pic.setColor(0, qRgb(0, 255, 0));
    pic.fill(0);
    ASSERT_TRUE(pic.save(QString::fromStdString(dir + "/OTHER.BMP"), "BMP"));
    img->Picture().LoadFromFile(dir + "/OTHER.BMP");
    EXPECT_EQ(Shown(40, 10), 0x00FF00u) << "the old ink went with the old picture";
    trace();
    EXPECT_EQ(Shown(20, 40), 0x00FF00u);
    EXPECT_EQ(Shown(40, 10), 0xFF0000u);
    TCanvas& c = img->ShownCanvas();
    c.Pen().SetColor(clBlack);
    c.MoveTo(10, 60);
    c.LineTo(90, 60);
    EXPECT_EQ(Shown(50, 60), 0x000000u);
    img->SetLeft(-30);
    img->SetTop(-5);
    EXPECT_EQ(Shown(20, 55), 0x000000u) << "the segment at (50, 60), moved";
    EXPECT_EQ(Shown(10, 7), 0xFF0000u) << "the trace at (40, 12), moved";
    EXPECT_EQ(Shown(5, 40), 0x00FF00u);
}

// A paint box of many lines over the chart (the route's legs), laid into the image's copy: after
// every change the window shows what it shows when the box paints itself. Between the two lies a
// shape (the boat), over which the lines still show, and above them a box of an inverting ring.
TEST_F(ImageInk, AnOverlayKeptInTheImagesCopyShowsAsItPaintsItself) {
    TShape* boat = new TShape(&map);
    boat->SetShape(stCircle);
    boat->SetBounds(40, 30, 20, 20);
    boat->Pen().SetColor(clFuchsia);
    boat->Pen().SetWidth(4);
    boat->Brush().SetStyle(bsClear);
    TPaintBox* legs = new TPaintBox(&map);
    legs->SetBounds(0, 0, 100, 80);
    int shift = 0;
    int lines = 100;
    legs->OnPaint = [&](TObject*) {
        TCanvas& c = legs->Canvas();
        c.Pen().SetColor(clBlack);
        for (int i = 0; i < lines; ++i) {
            c.MoveTo(shift + (i % 10) * 10, (i / 10) * 8 + 1);
            c.LineTo(shift + (i % 10) * 10 + 8, (i / 10) * 8 + 4);
        }
    };
    TPaintBox* rings = new TPaintBox(&map);
    rings->SetBounds(0, 0, 100, 80);
    QPoint ring(30, 30);
    rings->OnPaint = [&](TObject*) {
        TCanvas& c = rings->Canvas();
        c.Pen().SetMode(pmNot);
        c.Ellipse(ring.x() - 20, ring.y() - 20, ring.x() + 20, ring.y() + 20);
    };
    img->KeepOverlay(legs);
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    // What the window shows as its repaints made it, and what it shows painted anew with the box
    // painting itself.
    auto shown = [this] {
        return map.screen()
            ->grabWindow(map.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    auto byItself = [&] {
        img->KeepOverlay(nullptr);
        const QImage full = kvtest::Grab(&map);
        img->KeepOverlay(legs);
        settle();
        return full;
    };
    const struct {
        const char* what;
        std::function<void()> step;
    } steps[] = {
        {"the first paint", [] {}},
        {"the ring moved",
         [&] {
             ring = QPoint(70, 50);
             rings->Redraw();
         }},
        {"the ring moved over the boat",
         [&] {
             ring = QPoint(45, 35);
             rings->Redraw();
         }},
        {"the lines drawn anew elsewhere",
         [&] {
             shift = 3;
             legs->Invalidate();
         }},
        {"a short trace drawn on the image",
         [&] {
             TCanvas& c = img->ShownCanvas();
             c.Pen().SetColor(clRed);
             c.MoveTo(10, 5);
             c.LineTo(90, 70);
             ring = QPoint(55, 30);
             rings->Redraw();
         }},
        {"a long trace drawn on the image",
         [&] {
             TCanvas& c = img->ShownCanvas();
             c.Pen().SetColor(clRed);
             for (int i = 0; i < 80; ++i) {
                 c.MoveTo(i, 75 - i / 2);
                 c.LineTo(i + 2, 75 - i / 2);
             }
             ring = QPoint(50, 40);
             rings->Redraw();
         }},
        {"the boat moved", [&] { boat->SetBounds(60, 10, 20, 20); }},
        {"the box hidden", [&] { legs->SetVisible(false); }},
        {"the box shown again", [&] { legs->SetVisible(true); }},
        {"the box smaller than the image", [&] { legs->SetBounds(0, 0, 60, 80); }},
        {"the box as large again, few lines",
         [&] {
             legs->SetBounds(0, 0, 100, 80);
             lines = 5;
             legs->Invalidate();
         }},
        {"many lines again, another picture",
         [&] {
             lines = 100;
             legs->Invalidate();
             img->Picture().LoadFromFile(dir + "/CHART.BMP");
         }},
        {"a picture of 32 bits",
         [&] {
             QImage deep(100, 80, QImage::Format_RGB32);
             deep.fill(qRgb(0, 128, 255));
             img->Picture().Assign(deep);
         }},
        {"a trace drawn into its pixels",
         [&] {
             TCanvas& c = img->ShownCanvas();
             c.Pen().SetColor(clRed);
             c.MoveTo(5, 70);
             c.LineTo(95, 20);
             ring = QPoint(60, 45);
             rings->Redraw();
         }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        settle();
        const QImage now = shown();
        EXPECT_EQ(kvtest::DifferingPixels(now.copy(0, 0, 100, 80), byItself().copy(0, 0, 100, 80)),
                  0);
    }
    // The ring moved beside the boat: the lines under it come from the image's copy.
    ring = QPoint(25, 60);
    rings->Redraw();
    settle();
    const size_t laid = legs->PixelsLaid();
    ring = QPoint(30, 62);
    rings->Redraw();
    settle();
    EXPECT_EQ(legs->PixelsLaid(), laid) << "the box laid its lines itself";
}

}  // namespace
