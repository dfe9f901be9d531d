// The chart view: chart bitmaps of every kind that the old platform wrote, the loading of a chart
// with its failures, the zoom commands and their limits, the scroll limits of the panel, the
// usable area and the pixel scale.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "ChartTestKit.h"
#include "GpsTestKit.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "navcore/WorldConvert.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"
#include "widgets/Controls.h"

namespace {

using kvtest::BmpLayout;
using plotter::ChartLoaded;
using plotter::Frm;

class ChartView : public kvtest::ChartFixture {
  protected:
    void StartWithHarbour(const std::string& ini = "", int w = 800, int h = 600) {
        WriteChart("HARBOUR.BMP", kvtest::PatternChart(1000, 800));
        Start({kvtest::kHarbourEntry}, ini, w, h);
    }
};

// --- Chart bitmaps -----------------------------------------------------------------------------

TEST_F(ChartView, EveryKindOfBmpLoadsAndShowsAtItsDepth) {
    struct Kind {
        const char* name;
        uint16_t bits;
        kvtest::BmpCompression compression;
        bool topDown;
    } kinds[] = {
        {"1-bit", 1, kvtest::kRgb, false},         {"1-bit top-down", 1, kvtest::kRgb, true},
        {"4-bit", 4, kvtest::kRgb, false},         {"4-bit top-down", 4, kvtest::kRgb, true},
        {"RLE4", 4, kvtest::kRle4, false},         {"8-bit", 8, kvtest::kRgb, false},
        {"8-bit top-down", 8, kvtest::kRgb, true}, {"RLE8", 8, kvtest::kRle8, false},
        {"24-bit", 24, kvtest::kRgb, false},       {"24-bit top-down", 24, kvtest::kRgb, true},
    };
    // An odd width (row padding, half bytes), a band of changing pixels (RLE absolute runs).
    const int32_t w = 101, h = 60;
    const std::vector<uint32_t> colours = {0x000000, 0xFF0000, 0x0000FF, 0x00FF00};
    auto index = [&](uint16_t bits, int32_t x, int32_t y) -> uint32_t {
        const bool band = y >= h / 4 && y < h / 4 + 4;
        if (bits == 1) return band ? static_cast<uint32_t>(x % 2) : ((x < w / 2) != (y < h / 4));
        if (band) return 1 + static_cast<uint32_t>(x % 3);
        if (y < h / 4) return 3;
        return x < w / 2 ? 1 : 2;
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        BmpLayout b;
        b.Width = w;
        b.Height = h;
        b.Bits = k.bits;
        b.Compression = k.compression;
        b.TopDown = k.topDown;
        const std::vector<uint32_t> palette =
            k.bits == 1 ? std::vector<uint32_t>{0xFFFFFF, 0x000000} : colours;
        if (k.bits != 24) b.Palette = palette;
        b.Pixel = [&](int32_t x, int32_t y) {
            const uint32_t i = index(k.bits, x, y);
            return k.bits == 24 ? palette[i] : i;
        };
        WriteChart("HARBOUR.BMP", b);
        Start({kvtest::kHarbourEntry});
        Load("Harbour");
        ASSERT_TRUE(ChartLoaded);
        EXPECT_EQ(navcore::CurrentChart.Valid, 0);
        ASSERT_EQ(frm->Img->Width(), w);
        ASSERT_EQ(frm->Img->Height(), h);
        if (k.bits <= 8) {
            EXPECT_LE(frm->Img->Picture().Image().depth(), 8) << "kept at its depth";
        }
        const QImage shown = GrabMap();
        int wrong = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if ((shown.pixel(x, y) & 0xFFFFFF) != palette[index(k.bits, x, y)]) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

// --- Loading a chart ----------------------------------------------------------------------------

TEST_F(ChartView, LoadSetsUpTheViewAndTheFirstNeedsTheCallersSync) {
    StartWithHarbour();
    Boat(3025000, -80000);
    Ticks(7);
    frm->ChartPollCount = 20;
    ASSERT_TRUE(navcore::ReadChartEntry("Harbour", navcore::CurrentChart));
    frm->LoadNewChart();
    EXPECT_EQ(frm->Caption(), "Kelvane - [Harbour. 1:25000]");
    EXPECT_EQ(navcore::CurrentChart.Valid, 0);
    EXPECT_TRUE(ChartLoaded);
    EXPECT_TRUE(frm->Map->Visible());
    EXPECT_TRUE(frm->ComTimer->Enabled());
    EXPECT_EQ(plotter::ComState, 1);
    EXPECT_FALSE(frm->SUPopup->AutoPopup());
    EXPECT_EQ(frm->ChartPollCount, 0);
    const navcore::TWorldConvert& wc = *plotter::WorldConvert;
    EXPECT_EQ(wc.NormWidth, 1000);
    EXPECT_EQ(wc.NormHeight, 800);
    EXPECT_EQ(wc.ViewWidth, 1000);
    EXPECT_EQ(wc.LatTop, kvtest::kHarbourTop);
    EXPECT_EQ(wc.LongLeft, kvtest::kHarbourLeft);
    EXPECT_EQ(wc.LatSpan, -10000);
    EXPECT_EQ(wc.LongSpan, 20000);
    EXPECT_EQ(wc.LatBottom, kvtest::kHarbourBottom);
    EXPECT_EQ(wc.LongRight, kvtest::kHarbourRight);
    const navcore::TBoatData& b = navcore::BoatData;
    EXPECT_TRUE(b.BoatPlaced);
    EXPECT_FALSE(b.RingsShown);
    EXPECT_TRUE(b.ForceRedraw);
    EXPECT_EQ(b.ScreenX, 500);  // 500.5 rounds to even
    EXPECT_EQ(b.ScreenY, 400);  // 400.5 rounds to even
    EXPECT_EQ(b.LastDrawTick, 7);
    EXPECT_EQ(frm->Trace->LastDrawn, b.Position());
    EXPECT_EQ(b.PixPerNM, 0) << "the first load's own sync does nothing";
    frm->UtilSync();
    EXPECT_EQ(b.PixPerNM, 79);  // (-5000 + 800 * 1000) div -10000 = -79
    EXPECT_EQ(b.RingCount, 1);
    EXPECT_EQ(b.DrawnX, -10000);
    EXPECT_EQ(frm->LookAheadPixels, 195);  // 585 div 3 < 800 div 3
    EXPECT_TRUE(dialogs.asked.empty());
}

// A missing bitmap is said once, naming the chart and the file; the chart shown stays, and so
// do the caption, the timer and the georeference.
TEST_F(ChartView, MissingBitmapIsSaidOnceAndTheChartShownStays) {
    StartWithHarbour();
    Load("Harbour");
    frm->ComTimer->SetEnabled(false);
    const std::string reg = "[RegisterdCharts]\r\n" + std::string(kvtest::kHarbourEntry) +
                            "\r\nGone=GONE.BMP;50000;05040000N;00130000W;05020000N;00110000W;\r\n";
    home->Write("KELCHART.DIR", reg);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(navcore::ReadChartEntry("Gone", navcore::CurrentChart));
        EXPECT_FALSE(frm->LoadNewChart());
        EXPECT_EQ(frm->Caption(), "Kelvane - [Harbour. 1:25000]");
        EXPECT_FALSE(frm->ComTimer->Enabled()) << "the timer is not touched";
        EXPECT_EQ(navcore::CurrentChart.Name, "Harbour") << "as if Gone had not been chosen";
        EXPECT_EQ(navcore::CurrentChart.Valid, 0);
        EXPECT_EQ(plotter::WorldConvert->LatTop, kvtest::kHarbourTop);
        EXPECT_EQ(frm->Img->Width(), 1000);
        if (attempt == 0) {
            EXPECT_TRUE(dialogs.asked.empty()) << "said after the handler";
        }
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(dialogs.asked.size(), 1u) << "said once";
    const std::string& text = dialogs.asked[0].Text;
    EXPECT_EQ(text, "Cannot open the chart Gone (" + home->Path("CHARTS/GONE.BMP") +
                        "): the file does not exist.");
    EXPECT_EQ(text.find("/./"), std::string::npos) << text;
}

// A bitmap that exists but cannot be read leaves the window as it was: the chart shown, its
// caption and entry, the boat, the port and the timer; why is said once, after the handler.
TEST_F(ChartView, UnreadableBitmapRestoresTheWindow) {
    std::string truncated = kvtest::MakeBmp(kvtest::PatternChart(200, 100));
    truncated.resize(truncated.size() / 2);
    std::string huge = kvtest::MakeBmp(kvtest::PatternChart(8, 8));
    for (int at : {18, 22}) {  // width and height: 60000 each
        huge[at] = static_cast<char>(60000 & 0xFF);
        huge[at + 1] = static_cast<char>(60000 >> 8);
    }
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"not a BMP", "GIF89a this is a picture of another kind, not a bitmap", "not a BMP file"},
        {"truncated", truncated, "the file is cut short"},
        {"60000 x 60000", huge,
         "the bitmap is too large to load: 60000 x 60000 pixels; at most 32767 a side"},
        {"empty file", "", "the file is too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        home->Write("CHARTS/BAD.BMP", c.bytes);
        WriteChart("HARBOUR.BMP", kvtest::PatternChart(1000, 800));
        Start({kvtest::kHarbourEntry, "Bad=BAD.BMP;50000;05040000N;00130000W;05010000N;00100000W;"},
              "[Program Setup]\r\nShow Time=0\r\n[Program State]\r\nAuto Scroll=0\r\n");
        Boat(3025000, -80000);
        Load("Harbour");
        frm->ShowBoat();
        ASSERT_TRUE(frm->BoatC->Visible());
        ASSERT_TRUE(frm->ComTimer->Enabled());

        ASSERT_TRUE(navcore::ReadChartEntry("Bad", navcore::CurrentChart));
        EXPECT_FALSE(frm->LoadNewChart());
        EXPECT_TRUE(dialogs.asked.empty());
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].Text.rfind(
                      "Cannot open the chart Bad (" + home->Path("CHARTS/BAD.BMP") + "): ", 0),
                  0u)
            << dialogs.asked[0].Text;
        EXPECT_NE(dialogs.asked[0].Text.find(c.why), std::string::npos) << dialogs.asked[0].Text;
        EXPECT_EQ(frm->Caption(), "Kelvane - [Harbour. 1:25000]");
        EXPECT_TRUE(frm->ComTimer->Enabled());
        EXPECT_EQ(plotter::ComState, 1);
        EXPECT_TRUE(frm->BoatC->Visible());
        EXPECT_EQ(navcore::CurrentChart.Name, "Harbour");
        EXPECT_EQ(plotter::WorldConvert->LatTop, kvtest::kHarbourTop);
        EXPECT_EQ(frm->Img->Picture().Width(), 1000);
        EXPECT_EQ(frm->Img->Width(), 1000);

        // Asked again (the best-chart check every few ticks): silent, the chart shown stays.
        ASSERT_TRUE(navcore::ReadChartEntry("Bad", navcore::CurrentChart));
        EXPECT_FALSE(frm->LoadNewChart());
        EXPECT_EQ(navcore::CurrentChart.Name, "Harbour");
        EXPECT_EQ(frm->Caption(), "Kelvane - [Harbour. 1:25000]");
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.asked.size(), 1u) << "not said again";

        // Once the file is mended it loads.
        WriteChart("BAD.BMP", kvtest::PatternChart(300, 200));
        ASSERT_TRUE(navcore::ReadChartEntry("Bad", navcore::CurrentChart));
        EXPECT_TRUE(frm->LoadNewChart());
        EXPECT_EQ(frm->Caption(), "Kelvane - [Bad. 1:50000]");
        EXPECT_EQ(frm->Img->Width(), 300);
    }
}

TEST_F(ChartView, UnreadableFirstChartLeavesNoChartShown) {
    home->Write("CHARTS/HARBOUR.BMP", "BM but nothing more");
    Start({kvtest::kHarbourEntry}, "[Program State]\r\nAuto Scroll=1\r\n");
    frm->ComTimer->SetEnabled(true);
    Boat(3025000, -80000);
    navcore::BoatData.ForceRedraw = true;
    // The automatic choice at the boat's redraw says it once; later redraws are quiet.
    EXPECT_NO_THROW(frm->ShowBoat());
    EXPECT_FALSE(ChartLoaded);
    EXPECT_FALSE(frm->Map->Visible());
    EXPECT_EQ(frm->Caption(), "Kelvane");
    EXPECT_TRUE(frm->ComTimer->Enabled());
    navcore::BoatData.ForceRedraw = true;
    EXPECT_NO_THROW(frm->ShowBoat());
    EXPECT_FALSE(ChartLoaded);
    EXPECT_EQ(navcore::CurrentChart.Scale, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_NE(dialogs.asked[0].Text.find("Cannot open the chart Harbour"), std::string::npos);
}

// The automatic choice passes over a best chart that cannot be opened (missing, not a bitmap,
// empty) for the next best that can; the one passed over is said once.
TEST_F(ChartView, AutomaticChoiceGoesOnToTheBestChartThatOpens) {
    const struct {
        const char* name;
        bool write;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"missing", false, "", "the file does not exist."},
        {"not a bitmap", true, "a text file of some length, and no picture in it",
         "not a BMP file"},
        {"empty", true, "", "too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.write) home->Write("CHARTS/HARBOUR.BMP", c.bytes);
        WriteChart("COAST.BMP", kvtest::PatternChart(400, 300));
        // Coast (1:100000) covers the harbour; Harbour (1:25000) would score better.
        Start({kvtest::kHarbourEntry,
               "Coast=COAST.BMP;100000;05040000N;00140000W;05010000N;"
               "00100000W;"},
              "[Program Setup]\r\nShow Time=5\r\n[Program State]\r\nAuto Scroll=1\r\n");
        Boat(3025000, -80000);
        navcore::BoatData.ForceRedraw = true;
        frm->ShowBoat();
        EXPECT_TRUE(ChartLoaded);
        EXPECT_EQ(frm->Caption(), "Kelvane - [Coast. 1:100000]");
        EXPECT_EQ(navcore::CurrentChart.Name, "Coast");
        EXPECT_TRUE(frm->BoatC->Visible());
        // The best-chart check later asks again: Coast stays, nothing more is said.
        EXPECT_FALSE(frm->LoadBetterChart());
        EXPECT_EQ(navcore::CurrentChart.Name, "Coast");
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(
            dialogs.asked[0].Text.rfind(
                "Cannot open the chart Harbour (" + home->Path("CHARTS/HARBOUR.BMP") + "): ", 0),
            0u)
            << dialogs.asked[0].Text;
        EXPECT_NE(dialogs.asked[0].Text.find(c.why), std::string::npos) << dialogs.asked[0].Text;
    }
}

// After a failed load the display goes on as if that chart had not been chosen: in automatic
// mode a boat that has left the chart shown is hidden, and "Show Time" still holds the redraws.
TEST_F(ChartView, ASkippedLoadIsNoChartChange) {
    home->Write("CHARTS/APPROACH.BMP", "not a bitmap");
    WriteChart("HARBOUR.BMP", kvtest::PatternChart(1000, 800));
    Start({kvtest::kHarbourEntry, kvtest::kApproachEntry},
          "[Program Setup]\r\nShow Time=5\r\n[Program State]\r\nAuto Scroll=1\r\n");
    Boat(3025000, -80000);
    navcore::BoatData.ForceRedraw = true;
    frm->ShowBoat();
    ASSERT_EQ(navcore::CurrentChart.Name, "Harbour");
    ASSERT_TRUE(frm->BoatC->Visible());
    // Into the approach chart's area, which cannot be opened.
    Boat(3025000, -60000);
    for (int i = 0; i < 5; ++i)
        navcore::SecTimer.Tick();
    frm->ShowBoat();
    EXPECT_FALSE(frm->BoatC->Visible()) << "not drawn past the edge of the chart shown";
    EXPECT_EQ(navcore::CurrentChart.Name, "Harbour");
    EXPECT_FALSE(navcore::BoatData.ForceRedraw) << "no chart change forces the next redraw";
    const uint16_t lastDraw = navcore::BoatData.LastDrawTick;
    navcore::SecTimer.Tick();
    frm->ShowBoat();
    EXPECT_EQ(navcore::BoatData.LastDrawTick, lastDraw) << "the next redraw waits for Show Time";
}

// The box of a chart that cannot be opened, raised inside the tick, is shown after the tick has
// returned: ten ticks, each reading the port, are served while it waits for its answer.
TEST_F(ChartView, TicksGoOnWhileTheBoxOfTheirChartWaits) {
    home->Write("CHARTS/HARBOUR.BMP", "no bitmap at all, only a line of text");
    Start({kvtest::kHarbourEntry},
          "[Program Setup]\r\nShow Time=0\r\n[Program State]\r\nAuto Scroll=1\r\n");
    kvtest::ScriptPort port;
    frm->SetGpsPort(&port);
    ASSERT_EQ(plotter::ComState, 1);
    frm->ComTimer->SetEnabled(true);  // Tick() runs the handler as the timer does
    const std::string fix =
        kvtest::Sentence("GPRMC,120000,A,5025.000,N,00120.000,W,0.0,0.0,010124,,");
    int readsWhileOpen = -1;
    int boxes = 0;
    widgets::SetDialogAnswerHook([&](const widgets::DialogRequest& r) {
        ++boxes;
        EXPECT_NE(r.Text.find("Cannot open the chart Harbour"), std::string::npos) << r.Text;
        const int before = port.readCalls;
        for (int i = 0; i < 10; ++i) {
            port.Queue(fix);
            frm->ComTimer->Tick();  // the timer's tick in the box's event loop
        }
        readsWhileOpen = port.readCalls - before;
        return widgets::mrOk;
    });
    port.Queue(fix);
    frm->ComTimer->Tick();  // the fix: the boat display's chart choice fails
    EXPECT_EQ(boxes, 0) << "not inside the tick";
    QCoreApplication::processEvents();
    widgets::SetDialogAnswerHook(kvtest::UnexpectedBoxHook());
    frm->SetGpsPort(nullptr);
    EXPECT_EQ(boxes, 1) << "one box of the cause";
    // Each tick reads the fix and once more to find the port dry.
    EXPECT_EQ(readsWhileOpen, 20);
    EXPECT_EQ(navcore::BoatData.Lat, 3025000);
}

// --- Zoom ----------------------------------------------------------------------------------------

TEST_F(ChartView, ZoomSizesTruncateAndNormalRestores) {
    WriteChart("HARBOUR.BMP", kvtest::PatternChart(1000, 800));
    WriteChart("ODD.BMP", kvtest::PatternChart(1001, 801));
    Start({kvtest::kHarbourEntry, "Odd=ODD.BMP;25000;05030000N;00130000W;05020000N;00110000W;"});
    Boat(3025000, -80000);
    Load("Harbour");
    auto size = [&] { return std::pair(frm->Img->Width(), frm->Img->Height()); };
    frm->ZoomIn1Click(nullptr);
    EXPECT_EQ(size(), std::pair(1500, 1200));
    EXPECT_EQ(plotter::WorldConvert->ViewWidth, 1500);
    EXPECT_EQ(plotter::WorldConvert->ViewHeight, 1200);
    EXPECT_EQ(frm->Map->Width(), 1500);
    EXPECT_EQ(frm->Olay->Height(), 1200);
    EXPECT_EQ(navcore::BoatData.PixPerNM, 119);  // (-5000 + 1200000) div -10000
    frm->ZoomOut1Click(nullptr);
    EXPECT_EQ(size(), std::pair(1000, 800));

    Load("Odd");
    frm->ZoomOut1Click(nullptr);
    EXPECT_EQ(size(), std::pair(667, 534));
    frm->ZoomIn1Click(nullptr);
    EXPECT_EQ(size(), std::pair(1000, 801)) << "repeated zooming drifts by the truncation";
    frm->ZoomNormal1Click(nullptr);
    EXPECT_EQ(size(), std::pair(1001, 801));
    EXPECT_FALSE(frm->Img->Stretch());
    EXPECT_EQ(plotter::WorldConvert->ViewWidth, 1001);
}

TEST_F(ChartView, ZoomLimitsRefuseAndChangeNothing) {
    WriteChart("WIDE.BMP", kvtest::PatternChart(22000, 20));
    WriteChart("SMALL.BMP", kvtest::PatternChart(20, 24));
    WriteChart("EDGE.BMP", kvtest::PatternChart(24, 24));
    Start({"Wide=WIDE.BMP;25000;05030000N;00130000W;05020000N;00110000W;",
           "Small=SMALL.BMP;25000;05030000N;00130000W;05020000N;00110000W;",
           "Edge=EDGE.BMP;25000;05030000N;00130000W;05020000N;00110000W;"});
    Boat(3025000, -80000);
    Load("Wide");
    frm->Map->SetLeft(-5000);
    plotter::CursorPoint = {6000, 10};
    frm->ZoomIn1Click(nullptr);  // 33000 pixels
    EXPECT_EQ(frm->Img->Width(), 22000);
    EXPECT_EQ(frm->Map->Left(), -5000);
    EXPECT_FALSE(frm->Img->Stretch());
    EXPECT_EQ(plotter::WorldConvert->ViewWidth, 22000);

    Load("Small");
    frm->ZoomOut1Click(nullptr);  // 13 x 16
    EXPECT_EQ(frm->Img->Width(), 20);
    EXPECT_EQ(frm->Img->Height(), 24);
    Load("Edge");
    frm->ZoomOut1Click(nullptr);  // 16 x 16: allowed
    EXPECT_EQ(frm->Img->Width(), 16);
    EXPECT_EQ(frm->Img->Height(), 16);
}

TEST_F(ChartView, ZoomKeepsThePlaceUnderTheMouseOrPutsTheBoatThere) {
    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic" : "manual");
        TearDown();
        SetUp();
        StartWithHarbour(std::string("[Program State]\r\nAuto Scroll=") + (automatic ? "1" : "0") +
                         "\r\n");
        Boat(3025000, -80000);
        Load("Harbour");
        frm->Map->SetLeft(-100);
        frm->Map->SetTop(-50);
        plotter::CursorPoint = {400, 300};
        const navcore::TLatLon under = plotter::WorldConvert->PointToPos({400, 300});
        // No redraw due: the zoom redraws the boat all the same.
        navcore::BoatData.ForceRedraw = false;
        navcore::SecTimer.GetTicks(navcore::BoatData.LastDrawTick);
        frm->ZoomIn1Click(nullptr);
        const navcore::TLatLon boat = navcore::BoatData.Position();
        const int32_t boatX = plotter::WorldConvert->LonToX(boat.Lon) + frm->Map->Left();
        const int32_t boatY = plotter::WorldConvert->LatToY(boat.Lat) + frm->Map->Top();
        if (automatic) {
            // The boat was put under the mouse, then the redraw centred the chart on it.
            EXPECT_EQ(boatX, frm->UsrWidth() / 2);
            EXPECT_EQ(boatY, frm->UsrHeight() / 2);
        } else {
            EXPECT_EQ(plotter::WorldConvert->LonToX(under.Lon) + frm->Map->Left(), 300);
            EXPECT_EQ(plotter::WorldConvert->LatToY(under.Lat) + frm->Map->Top(), 250);
        }
        // The redraw put the window point on the boat.
        EXPECT_EQ(plotter::WindowPoint.X, boatX);
        EXPECT_EQ(plotter::WindowPoint.Y, boatY);
    }
}

// After each zoom command the boat symbol, its heading line and its rings stand at the boat's
// pixel at the new scale at once, though "Show Time" holds the next redraw back. The boat lies on
// chart pixel (300, 300) at 1:1, heading north, in the red part of the pattern, where the symbol
// and the heading line are magenta and the inverted ring cyan.
TEST_F(ChartView, AfterEachZoomTheBoatAndItsRingsStandAtItsPlace) {
    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic" : "manual");
        TearDown();
        SetUp();
        StartWithHarbour(std::string("[Program Setup]\r\nShow Time=5\r\n[Program State]\r\n") +
                         "Show Rings=1\r\nAuto Scroll=" + (automatic ? "1" : "0") + "\r\n");
        Boat(3026250, -84000);
        Load("Harbour");
        frm->ShowBoat();
        const struct {
            const char* command;
            decltype(&plotter::TFrm::ZoomIn1Click) click;
            int size;     // the image's width after it
            int x, y, r;  // the boat's pixel and the ring's radius (pixels of a mile)
        } steps[] = {
            {"(loaded)", nullptr, 1000, 300, 300, 79},
            {"Zoom In", &plotter::TFrm::ZoomIn1Click, 1500, 450, 450, 119},
            {"Zoom Out", &plotter::TFrm::ZoomOut1Click, 1000, 300, 300, 79},
            {"Zoom Out", &plotter::TFrm::ZoomOut1Click, 666, 200, 200, 52},
            {"Zoom Normal", &plotter::TFrm::ZoomNormal1Click, 1000, 300, 300, 79},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.command + std::string(" to ") + std::to_string(s.size));
            // A due redraw draws the boat at the scale shown; then none is due for five ticks.
            Ticks(5);
            frm->ShowBoat();
            ASSERT_EQ(navcore::SecTimer.TicksSince(navcore::BoatData.LastDrawTick), 0);
            plotter::CursorPoint = {400, 300};
            if (s.click != nullptr) (frm.get()->*s.click)(nullptr);
            ASSERT_EQ(frm->Img->Width(), s.size);
            ASSERT_EQ(navcore::BoatData.PixPerNM, s.r);
            ASSERT_TRUE(frm->BoatC->Visible());
            const QImage img = GrabMap();
            int symbol = 0, ring = 0, strayMagenta = 0, strayCyan = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const uint32_t p = img.pixel(x, y) & 0xFFFFFF;
                    const double d = std::hypot(x - s.x, y - s.y);
                    if (p == 0xFF00FF) {
                        if (d <= 11)
                            ++symbol;
                        else if (x != s.x || y > s.y)
                            ++strayMagenta;  // neither the symbol nor the line north of it
                    }
                    if (p == 0x00FFFF) (std::abs(d - s.r) <= 3 ? ring : strayCyan)++;
                }
            EXPECT_GT(symbol, 80) << "the symbol, a circle of 20 pixels with a pen of 4";
            EXPECT_EQ(strayMagenta, 0);
            EXPECT_GT(ring, 5 * s.r) << "the ring of a mile around the boat";
            EXPECT_EQ(strayCyan, 0);
            // The heading line: 1.5 miles north, beyond the symbol.
            for (int y = s.y - 12; y > s.y - s.r; y -= 5)
                EXPECT_EQ(img.pixel(s.x, y) & 0xFFFFFF, 0xFF00FFu) << y;
        }
    }
}

// --- Scroll limits, usable area, resize ----------------------------------------------------------

TEST_F(ChartView, PanelNeverLeavesAGapOrPassesTheUsableArea) {
    WriteChart("HARBOUR.BMP", kvtest::PatternChart(1000, 800));
    WriteChart("TINY.BMP", kvtest::PatternChart(300, 200));
    Start({kvtest::kHarbourEntry, "Tiny=TINY.BMP;25000;05030000N;00130000W;05020000N;00110000W;"});
    Boat(3025000, -80000);
    Load("Harbour");
    // The boat lies on chart pixel (500, 400).
    const struct {
        int16_t x, y;       // the window point asked for the boat's position
        int32_t left, top;  // where the panel ends up
    } cases[] = {
        {500, 400, 0, 0},            // (0, 0) asked exactly
        {900, 700, 0, 0},            // a gap at the left and upper edges
        {-3000, -3000, -200, -215},  // past the right and lower edges: 800 - 1000, 585 - 800
        {350, 300, -150, -100},      // within the limits: kept
    };
    const navcore::TLatLon at = navcore::BoatData.Position();
    for (const auto& c : cases) {
        frm->PositionMap(at, {c.x, c.y});
        frm->UtilSync();
        EXPECT_EQ(frm->Map->Left(), c.left) << c.x;
        EXPECT_EQ(frm->Map->Top(), c.top) << c.y;
        EXPECT_GE(frm->Map->Left() + frm->Map->Width(), frm->UsrWidth());
        EXPECT_GE(frm->Map->Top() + frm->Map->Height(), frm->UsrHeight());
    }
    Load("Tiny");
    frm->PositionMap(at, {-400, -400});
    frm->UtilSync();
    EXPECT_EQ(frm->Map->Left(), 0) << "a chart smaller than the usable area stays at the corner";
    EXPECT_EQ(frm->Map->Top(), 0);
    EXPECT_EQ(frm->UsrWidth(), 300);
    EXPECT_EQ(frm->UsrHeight(), 200);
}

TEST_F(ChartView, UsableAreaLeavesOutTheDashboardAndTheInfoLine) {
    StartWithHarbour();
    Boat(3025000, -80000);
    Load("Harbour");
    ASSERT_EQ(frm->ClientWidth(), 800);
    ASSERT_EQ(frm->ClientHeight(), 600);
    // The dashboard is as wide as its widest texts need in the system's font, 111 at least.
    const int16_t beside = static_cast<int16_t>(800 - frm->DashBoard->Width());
    ASSERT_LE(beside, 800 - 111);
    const struct {
        bool dashboard, infoLine;
        int16_t w, h, lookAhead;
    } cases[] = {
        {false, true, 800, 585, 195},
        {true, true, beside, 585, 195},
        {true, false, beside, 600, 200},
        {false, false, 800, 600, 200},
    };
    for (const auto& c : cases) {
        frm->DashBoard->SetVisible(c.dashboard);
        frm->InfoList->SetVisible(c.infoLine);
        frm->UtilSync();
        EXPECT_EQ(frm->UsrWidth(), c.w) << c.dashboard << c.infoLine;
        EXPECT_EQ(frm->UsrHeight(), c.h) << c.dashboard << c.infoLine;
        EXPECT_EQ(frm->LookAheadPixels, c.lookAhead) << c.dashboard << c.infoLine;
    }
}

TEST_F(ChartView, ResizeKeepsTheLeastWindowSize) {
    StartWithHarbour();
    Boat(3025000, -80000);
    Load("Harbour");
    frm->SetWidth(300);
    frm->SetHeight(200);
    frm->FormResize(frm.get());
    EXPECT_EQ(frm->Width(), 500);
    EXPECT_EQ(frm->Height(), 450);
    EXPECT_EQ(navcore::BoatData.DrawnX, -10000) << "the next due redraw draws";
}

TEST_F(ChartView, RefreshClearsTheRingsFlag) {
    StartWithHarbour();
    Boat(3025000, -80000);
    Load("Harbour");
    navcore::BoatData.RingsShown = true;
    frm->Refresh1Click(nullptr);
    EXPECT_FALSE(navcore::BoatData.RingsShown);
}

}  // namespace
