// The form kit's list boxes, speed buttons, rubber band and chart bitmap loader.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <string>

#include "TarnicFixture.h"
#include "base/Exceptions.h"
#include "base/Unblocked.h"
#include "widgets/ChartBitmap.h"
#include "widgets/FileListBox.h"
#include "widgets/RubberBand.h"
#include "widgets/SpeedButton.h"

namespace {

using tarnictest::Bmp8;
using tarnictest::WriteFile;

// Gives each test its own temporary directory, and path ends in "/" so that a file name can be
// appended directly. A test may change the working directory: TearDown goes back to the saved one,
// and it runs before dir_ is destroyed, so the process is not left standing in a directory that is
// being removed.
class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        cwd_ = buf;
        path = dir_.path().toStdString() + "/";
    }
    void TearDown() override { ASSERT_EQ(chdir(cwd_.c_str()), 0); }
    std::string path;

  private:
    QTemporaryDir dir_;
    std::string cwd_;
};

// ---- File list box ----------------------------------------------------------------------------
using FileListBoxTest = TempDir;

std::string WorkingDirectory() {
    char buf[4096];
    return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string("<unknown>");
}

TEST_F(FileListBoxTest, ListsMatchingFilesSortedAndLeavesTheWorkingDirectory) {
    // mkpath creates Charts on the way. SUB.BMP matches the mask by name, so only its being a
    // directory can keep it out of the list.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path + "Charts/SUB.BMP")));  // a directory
    for (const char* n : {"b.bmp", "A.BMP", "C.BMPX", "notes.txt", "Z.Bmp"})
        WriteFile(path + "Charts/" + n, "x");
    const std::string cwd = WorkingDirectory();
    widgets::TFileListBox box;
    box.SetMask("*.BMP");
    // Old data names the directory with "\" and in another case.
    box.SetDirectory(path + "CHARTS\\");
    // The order ignores case: by byte values "Z.Bmp" would come before "b.bmp". C.BMPX is left out
    // because the mask has to match up to the end of the name.
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"A.BMP", "b.bmp", "Z.Bmp"}));
    EXPECT_EQ(WorkingDirectory(), cwd);
    // No item is selected yet, so there is no file to name.
    EXPECT_EQ(box.FileName(), "");
    box.SetItemIndex(1);
    EXPECT_EQ(widgets::ExtractFileName(box.FileName()), "b.bmp");
    // A mask may hold several patterns separated by ";", and setting it reads the directory again
    // without a call of SetDirectory or Update.
    box.SetMask("*.txt;*.BMPX");
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"C.BMPX", "notes.txt"}));
}

// A relative directory is taken from the working directory, which stays where it is: the list
// reads the same files at every update, and the file chosen is named from there.
TEST_F(FileListBoxTest, ARelativeDirectoryListsTheSameFilesAtEveryUpdate) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path + "data/TRACES")));
    WriteFile(path + "data/TRACES/20240101.TRC", "x");
    ASSERT_EQ(chdir(path.c_str()), 0);
    widgets::TFileListBox box;
    box.SetMask("*.TRC");
    box.SetDirectory("data\\traces\\");
    EXPECT_EQ(box.Items(), std::vector<std::string>{"20240101.TRC"});
    // Had the box entered the directory to read it, this update and the next SetDirectory would
    // look for data/traces below data/TRACES and fail.
    box.Update();
    EXPECT_EQ(box.Items(), std::vector<std::string>{"20240101.TRC"});
    box.SetDirectory("data\\traces\\");
    EXPECT_EQ(box.Items(), std::vector<std::string>{"20240101.TRC"});
    box.SetItemIndex(0);
    // The name is checked from the unchanged working directory, with the directory's real case,
    // since "data\traces" itself does not exist on a case-sensitive file system.
    EXPECT_TRUE(std::filesystem::exists(box.FileName())) << box.FileName();
    // Both sides are made canonical because getcwd gives a path with symbolic links resolved,
    // while the temporary path may still go through one.
    EXPECT_EQ(QDir(QString::fromStdString(WorkingDirectory())).canonicalPath(),
              QDir(QString::fromStdString(path)).canonicalPath());
}

TEST_F(FileListBoxTest, AMissingDirectoryRaisesAndChangesNothing) {
    WriteFile(path + "A.BMP", "x");
    WriteFile(path + "plain", "x");
    widgets::TFileListBox box;
    box.SetMask("*.BMP");
    box.SetDirectory(path);
    // A name that does not exist and a name that is a plain file are refused alike. The list and
    // the directory must still be those of the last call that succeeded.
    EXPECT_THROW(box.SetDirectory(path + "missing"), base::EInOutError);
    EXPECT_THROW(box.SetDirectory(path + "plain"), base::EInOutError);
    EXPECT_EQ(box.Items(), std::vector<std::string>{"A.BMP"});
    EXPECT_EQ(box.Directory(), path);
}

TEST(FileMask, Wildcards) {
    EXPECT_TRUE(widgets::MatchesFileMask("HARBOUR.BMP", "*.bmp"));
    EXPECT_TRUE(widgets::MatchesFileMask("a.b.bmp", "*.BMP"));
    // As under DOS, "*.*" also takes a name without a point.
    EXPECT_TRUE(widgets::MatchesFileMask("README", "*.*"));
    // "?" stands for exactly one character, so X1 fits and X12 does not.
    EXPECT_TRUE(widgets::MatchesFileMask("X1.TRC", "X?.TRC"));
    EXPECT_FALSE(widgets::MatchesFileMask("X12.TRC", "X?.TRC"));
    EXPECT_FALSE(widgets::MatchesFileMask("A.BMPX", "*.BMP"));
    // Both "/" and "\" end the directory part, even when mixed in one path.
    EXPECT_EQ(widgets::ExtractFileName("/a/b\\C.BMP"), "C.BMP");
}

// ---- List box -----------------------------------------------------------------------------------
TEST(ListBox, SortedAndOnClickOnlyFromTheUser) {
    widgets::TListBox box;
    box.SetSorted(true);
    for (const char* n : {"harbour", "Bay", "alpha"})
        box.Add(n);
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"alpha", "Bay", "harbour"}));
    int clicks = 0;
    box.OnClick = [&](widgets::TObject*) { ++clicks; };
    // Selecting from the program moves the index but does not run OnClick, so the count of 1
    // further down comes from the key alone.
    box.SetItemIndex(1);
    EXPECT_EQ(clicks, 0);
    box.resize(200, 100);
    box.show();
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.ItemIndex(), 2);
    EXPECT_EQ(clicks, 1);
    // Lays the items out now, so that visualItemRect gives real rectangles for the mouse to hit.
    box.doItemsLayout();
    // A click on another item and one on the selected item are both clicks.
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(box.item(0)).center());
    EXPECT_EQ(box.ItemIndex(), 0);
    EXPECT_EQ(clicks, 2);
    // Item 0 is already selected, so the selection does not change here; the click has to be
    // counted from the mouse itself.
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualItemRect(box.item(0)).center());
    EXPECT_EQ(clicks, 3);
    box.Clear();
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(clicks, 3);
}

// ---- Speed button
// ---------------------------------------------------------------------------------
TEST(SpeedButton, ClickAndGlyphs) {
    widgets::TSpeedButton b;
    b.SetBounds(0, 0, 21, 21);
    b.SetGlyph(widgets::ArrowGlyph(widgets::adUp, widgets::clRed));
    // The glyph image holds two pictures side by side, and with this setting ShownGlyph gives one
    // 12 x 12 picture: the first when enabled.
    b.SetNumGlyphs(2);
    int clicks = 0;
    b.OnClick = [&](widgets::TObject*) { ++clicks; };
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    // Unlike a list box's SetItemIndex, Click called by the program does run OnClick, but not
    // while the button is disabled.
    b.Click();
    EXPECT_EQ(clicks, 2);
    // The up arrow: red at its centre, transparent in the corners; grey when disabled.
    const QImage up = b.ShownGlyph();
    ASSERT_EQ(up.size(), QSize(12, 12));
    EXPECT_EQ(up.pixelColor(6, 6), QColor(255, 0, 0));
    EXPECT_EQ(up.pixelColor(0, 0).alpha(), 0);
    b.SetEnabled(false);
    EXPECT_EQ(b.ShownGlyph().pixelColor(6, 6), QColor(0x80, 0x80, 0x80));
    b.Click();
    EXPECT_EQ(clicks, 2);
    // The four directions differ.
    const QImage down = widgets::ArrowGlyph(widgets::adDown, widgets::clRed);
    const QImage left = widgets::ArrowGlyph(widgets::adLeft, widgets::clRed);
    // Only the first picture of the down glyph is compared, because the whole image differs from
    // "up" in size alone.
    EXPECT_NE(up, down.copy(0, 0, 12, 12));
    EXPECT_NE(left, widgets::ArrowGlyph(widgets::adRight, widgets::clRed));
}

// ---- Rubber band --------------------------------------------------------------------------------
TEST(RubberBand, DrawnTwiceLeavesThePictureAsItWas) {
    QWidget host;
    host.resize(100, 100);
    QPalette pal;
    // The colour differs from its inverse in every channel: 255 - 10 = 245, 255 - 200 = 55 and 255
    // - 30 = 225, the values expected on the band's edge.
    pal.setColor(QPalette::Window, QColor(10, 200, 30));
    host.setPalette(pal);
    host.setAutoFillBackground(true);
    widgets::TPaintBox box(&host);
    box.SetBounds(0, 0, 100, 100);
    host.show();
    QApplication::processEvents();
    const QImage before = host.grab().toImage();
    widgets::TRubberBand band(box);
    band.Show(widgets::Rect(10, 10, 50, 40));
    EXPECT_TRUE(band.Shown());
    const QImage shown = host.grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 20), QColor(245, 55, 225));  // inverted edge
    // A point inside the rectangle keeps its colour: only the outline is inverted.
    EXPECT_EQ(shown.pixelColor(30, 25), before.pixelColor(30, 25));
    band.Show(widgets::Rect(20, 20, 60, 60));  // moves: the first one goes
    const QImage moved = host.grab().toImage();
    EXPECT_EQ(moved.pixelColor(10, 20), before.pixelColor(10, 20));
    EXPECT_NE(moved.pixelColor(20, 30), before.pixelColor(20, 30));
    band.Remove();
    // Inverting the outline once more would bring the band back, so a second Remove must not draw.
    band.Remove();  // nothing shown: nothing happens
    EXPECT_FALSE(band.Shown());
    EXPECT_EQ(host.grab().toImage(), before);
}

// ---- Chart bitmaps
// --------------------------------------------------------------------------------
using ChartBitmapTest = TempDir;

// Builds the front of a BMP file: the 14-byte file header, the 40-byte info header and, up to 8
// bits, a grey palette. The caller appends the pixel data. The tests pass 0 as fileSize, so the
// loader cannot depend on that field.
std::string Header(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t fileSize) {
    std::string b = "BM";
    auto u16 = [&](uint32_t v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const uint32_t colors = bits <= 8 ? (1u << bits) : 0;
    u32(fileSize);
    u32(0);
    // Offset of the pixel data: 14 + 40 + 256 * 4 = 1078 for 8 bits, and 54 for 24 bits, which has
    // no palette.
    u32(14 + 40 + colors * 4);
    u32(40);
    u32(static_cast<uint32_t>(w));
    // A negative height keeps its two's complement bits, so -2 is written as 0xFFFFFFFE and marks
    // the rows as top-down.
    u32(static_cast<uint32_t>(h));
    u16(1);
    u16(bits);
    u32(compression);
    u32(0);
    u32(2835);
    u32(2835);
    u32(colors);
    u32(0);
    for (uint32_t i = 0; i < colors; ++i) {
        // With 256 colours entry i is the grey i, so a pixel's red value read back equals its
        // index.
        const char g = static_cast<char>(i * 255 / (colors - 1));
        b += std::string{g, g, g, 0};
    }
    return b;
}

TEST_F(ChartBitmapTest, ReadsEightBitBottomUpAndTopDown) {
    WriteFile(path + "UP.BMP", Bmp8(37, 21));
    const QImage up = widgets::LoadChartBitmap(path + "up.bmp");  // any case
    ASSERT_EQ(up.size(), QSize(37, 21));
    EXPECT_EQ(qRed(up.pixel(5, 3)), 8);  // (x + y) % 256
    // The same rows top-down (negative height).
    std::string top = Header(4, -2, 8, 0, 0);
    // Rows are padded to a multiple of four bytes; a width of 4 needs no padding. Read bottom-up,
    // pixel (0, 0) would be 5 instead of 1.
    top += std::string{1, 2, 3, 4, 5, 6, 7, 8};
    WriteFile(path + "TOP.BMP", top);
    const QImage t = widgets::LoadChartBitmap(path + "TOP.BMP");
    ASSERT_EQ(t.size(), QSize(4, 2));
    EXPECT_EQ(qRed(t.pixel(0, 0)), 1);
    EXPECT_EQ(qRed(t.pixel(3, 1)), 8);
}

TEST_F(ChartBitmapTest, ReadsTwentyFourBitAndRle) {
    std::string b24 = Header(2, 1, 24, 0, 0);
    // Pixels are stored as blue, green, red. Two of them take 6 bytes, and two zeros fill the row
    // to 8.
    b24 += std::string{0, 0, '\xFF', 0, '\xFF', 0, 0, 0};  // red, green, padding
    WriteFile(path + "RGB.BMP", b24);
    const QImage rgb = widgets::LoadChartBitmap(path + "RGB.BMP");
    EXPECT_EQ(rgb.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(rgb.pixelColor(1, 0), QColor(0, 255, 0));
    // RLE8: a run of 6 pixels of index 200, end of bitmap.
    std::string rle = Header(6, 1, 8, 1, 0);
    rle += std::string{6, '\xC8', 0, 1};
    WriteFile(path + "RLE.BMP", rle);
    const QImage r = widgets::LoadChartBitmap(path + "RLE.BMP");
    ASSERT_EQ(r.size(), QSize(6, 1));
    EXPECT_EQ(qRed(r.pixel(5, 0)), 200);
}

// A 10,000 x 8,000 8-bit chart (run-length coded so the file stays small) loads.
TEST_F(ChartBitmapTest, LargeChartLoads) {
    const int32_t w = 10000, h = 8000;
    std::string b = Header(w, h, 8, 1, 0);
    std::string row;
    // A run length is one byte, at most 255; 250 fits and divides the width evenly into 40 runs.
    for (int32_t x = 0; x < w; x += 250)
        row += std::string{static_cast<char>(250), static_cast<char>(x / 250 % 256)};
    // The pair 0, 0 ends a row and 0, 1 ends the bitmap. Each row takes 82 bytes, so the pixel
    // data is about 656 KB instead of 80 MB.
    row += std::string{0, 0};
    for (int32_t y = 0; y < h; ++y)
        b += row;
    b += std::string{0, 1};
    WriteFile(path + "BIG.BMP", b);
    const QImage img = widgets::LoadChartBitmap(path + "BIG.BMP");
    ASSERT_EQ(img.size(), QSize(w, h));
    // Qt refuses to decode an image above this process-wide limit.
    EXPECT_GE(QImageReader::allocationLimit(), widgets::kChartAllocationLimitMB);
}

TEST_F(ChartBitmapTest, BadFilesAreRefusedWithAClearMessage) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"TEXT.BMP", "hello, this is not a picture", "not a BMP file"},
        {"SHORT.BMP", "BM12", "too short"},
        {"HUGE.BMP", Header(60000, 60000, 8, 0, 0), "60000 x 60000 pixels"},
        {"CUT.BMP", Header(100, 100, 8, 0, 0) + std::string(500, '\0'), "cut short"},
        {"EMPTY.BMP", Header(0, 10, 8, 0, 0), "no pixels"},
    };
    for (const Case& c : cases) {
        WriteFile(path + c.name, c.bytes);
        try {
            widgets::LoadChartBitmap(path + c.name);
            // Without this, a file that loads would pass unnoticed, as the checks stand in the
            // catch block.
            ADD_FAILURE() << c.name << " loaded";
        } catch (const widgets::EInvalidGraphic& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("Bitmap image is not valid"), std::string::npos) << m;
            EXPECT_NE(m.find(c.says), std::string::npos) << m;
        }
    }
    EXPECT_THROW(widgets::LoadChartBitmap(path + "MISSING.BMP"), widgets::EFOpenError);
    // A FIFO would block the open for ever: it is refused at once, as a missing file is.
    ASSERT_EQ(::mkfifo((path + "PIPE.BMP").c_str(), 0600), 0);
    EXPECT_EQ(kvtest::CheckUnblocked([&] {
                  int32_t pw = 0, ph = 0;
                  try {
                      widgets::LoadChartBitmap(path + "PIPE.BMP");
                  } catch (const widgets::EFOpenError& e) {
                      // The exact message is compared, and the two other functions that take a
                      // chart's path are called on the pipe as well, since each of them could
                      // block too.
                      return std::string(e.what()) == "Cannot open file " + path + "PIPE.BMP" &&
                             !widgets::ReadBmpSize(path + "PIPE.BMP", pw, ph) &&
                             widgets::ChartTooLarge(path + "PIPE.BMP").empty();
                  }
                  return false;
              }),
              "");
    int32_t w = 0, hgt = 0;
    // The size comes from the header alone, so it can be read even for a chart that the loader
    // refuses.
    EXPECT_TRUE(widgets::ReadBmpSize(path + "HUGE.BMP", w, hgt));
    EXPECT_EQ(w, 60000);
    EXPECT_FALSE(widgets::ReadBmpSize(path + "TEXT.BMP", w, hgt));
}

}  // namespace
