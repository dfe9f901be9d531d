// An image control holding a chart of 8 bits: the picture stays at its depth, drawings on its
// canvases are kept as ink that shows over the picture at any size, and a new picture drops them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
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

}  // namespace
