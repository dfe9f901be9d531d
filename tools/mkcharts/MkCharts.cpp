/*
 * Invents a sea area from a deterministic noise field, draws charts of it, sails a simulated boat
 * through it and writes the results with a chart register and settings file. MakeSampleData drives
 * it all: each sheet goes from pixel positions through the field to palette ink, then a coastline,
 * then grid and text. Chart and boat share one route table, which both carves the fairway and
 * steers the boat, so the logged track stays on water. Drawing text needs a QGuiApplication to
 * exist before any chart is drawn.
 */
#include "tools/mkcharts/MkCharts.h"

#include <QFont>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "navcore/Coords.h"
#include "navcore/IniFile.h"
#include "navcore/Nmea.h"

namespace fs = std::filesystem;

namespace mkcharts {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRefLatMin = 56 * 60.0;  // 56°N: the middle of the area
constexpr double kRefLonMin = 3 * 60.0;   // 3°E
const double kCosRef = std::cos(kRefLatMin / 60.0 * kPi / 180.0);
// Pixel pitch of the scanned sheets: 0.4 mm, so a 1:25000 chart has 185.2 pixels a mile.
constexpr double kPixelMM = 0.4;

// Rounds rather than truncates, since decimal minutes are not exact in binary: Pos(56, 21.6) is
// (3360 + 21.6) * 1000 = 3381600.
int32_t Pos(int deg, double minutes) {
    return static_cast<int32_t>(std::lround((deg * 60 + minutes) * 1000));
}

double PixelsPerNM(int32_t scale) {
    return 1852.0 * 1000.0 / (scale * kPixelMM);
}

// A chart between two corners (degrees and minutes), its size from its scale.
ChartSheet Sheet(const char* name, const char* file, int32_t scale, int32_t tlLat, int32_t tlLon,
                 int32_t brLat, int32_t brLon, int bits) {
    // Width and height start at 0 and are filled in below. The values follow the member order of
    // ChartSheet, so reordering its fields breaks this line.
    ChartSheet s{name, file, scale, tlLat, tlLon, brLat, brLon, 0, 0, bits};
    const double ppnm = PixelsPerNM(scale);
    // Half the sum of the corners, from thousandths of a minute to minutes, degrees and then
    // radians.
    const double midLat = (tlLat + brLat) / 2000.0 / 60.0 * kPi / 180.0;
    // A minute of latitude is one mile; a minute of longitude is shorter by the cosine of the
    // latitude. The 1:25000 harbour sheet covers 4' by 8', so it gets 4 * 185.2 = 741 rows and 8 *
    // 185.2 * 0.5587 = 828 columns.
    s.Height = static_cast<int32_t>(std::lround((tlLat - brLat) / 1000.0 * ppnm));
    s.Width = static_cast<int32_t>(std::lround((brLon - tlLon) / 1000.0 * ppnm * std::cos(midLat)));
    return s;
}

// World coordinates in nautical miles from 56°N 3°E: x east, y north.
struct XY {
    double X, Y;
};
// One fixed cosine serves every latitude, so a given longitude has the same X on every chart.
// Example: 55°49'N 3°12.5'E becomes X = 12.5 * 0.559 = 6.99, Y = -11.
XY ToXY(double latMin, double lonMin) {
    return {(lonMin - kRefLonMin) * kCosRef, latMin - kRefLatMin};
}

// ---- The land field ---------------------------------------------------------------------------

uint32_t Hash(int32_t ix, int32_t iy, int32_t octave) {
    // Unsigned arithmetic, so negative cell numbers and overflow wrap in a defined way. The result
    // depends on the arguments alone, which gives a lattice point the same value on every chart
    // and in every thread.
    uint32_t h = static_cast<uint32_t>(ix) * 0x8da6b343u ^ static_cast<uint32_t>(iy) * 0xd8163841u ^
                 static_cast<uint32_t>(octave) * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

double Lattice(int32_t ix, int32_t iy, int32_t octave) {
    // The low 24 bits scaled to the range -1 to 1, both ends included.
    return (Hash(ix, iy, octave) & 0xFFFFFF) / double(0xFFFFFF) * 2.0 - 1.0;
}

double ValueNoise(double x, double y, int32_t octave) {
    // Floor, not a plain cast, keeps the cells even across zero: x = -0.3 lies in cell -1 with tx
    // = 0.7.
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    double tx = x - fx, ty = y - fy;
    // The smoothing curve has zero slope at 0 and 1, so neighbouring cells join without a visible
    // crease.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = Lattice(ix, iy, octave), b = Lattice(ix + 1, iy, octave);
    const double c = Lattice(ix, iy + 1, octave), d = Lattice(ix + 1, iy + 1, octave);
    // Blends along x on the lower and upper cell edges, then between the two along y.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Field turns each island into a cone: 0.5 * R at the centre, zero at distance R and negative
// beyond, before noise roughens the shore.
struct Island {
    double X, Y, R;  // centre and radius, nautical miles
};
// Skarn with its harbour inlet, the Osker islets, and islands of the approaches.
const Island kIslands[] = {
    {-5.0, 2.6, 3.1},    {3.0, 3.2, 1.2},  {0.6, 1.9, 0.5},   {-1.2, -6.0, 1.5}, {9.0, -2.0, 2.0},
    {-12.0, -10.0, 3.0}, {12.0, 8.0, 2.5}, {-16.0, 4.0, 2.2}, {5.5, -13.0, 1.4}, {15.5, -6.0, 1.8},
};

// The route the sample boat sails (latitude, longitude in minutes); the water along it is kept
// navigable.
struct Waypoint {
    double LatMin, LonMin;
};
// Field keeps water along these legs and SailTrack steers by the same points, so moving one moves
// fairway and boat together. SailTrack reads the first two entries for its starting course, so at
// least two are needed.
const Waypoint kRoute[] = {
    {55 * 60 + 49.0, 3 * 60 + 12.5},  // in the approaches, on the overview chart only
    {55 * 60 + 56.0, 3 * 60 + 10.0},  // into Skarn Sound
    {55 * 60 + 59.5, 3 * 60 + 2.0},   // through Osker Passage
    {56 * 60 + 1.0, 2 * 60 + 56.5},   // into the harbour
    {56 * 60 + 2.0, 2 * 60 + 55.6},   // the berth
};

// Projects p onto the line through a and b and clamps the foot to the segment, so beyond an end
// the distance is to that end. When a and b coincide t is 0, which avoids a division by zero.
double SegmentDistance(XY p, XY a, XY b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

// The highest of mainland and islands gives the broad shape, noise roughens it, and the route's
// cap is applied last so that no noise can close the fairway.
double Field(XY p, double detailNM) {
    // Zero at Y = 11, which is 56°11'N, rising by 0.5 a mile northwards.
    double shape = (p.Y - 11.0) * 0.5;  // the mainland to the north
    for (const Island& i : kIslands)
        shape = std::max(shape, (i.R - std::hypot(p.X - i.X, p.Y - i.Y)) * 0.5);
    // The noise amplitudes sum to less than 0.4 / (1 - 0.58) = 0.95, so water at this floor stays
    // below -1.5 and noise alone cannot raise stray islands there.
    shape = std::max(shape, -2.5);
    // Fractal detail, from features of 6 miles down to the chart's pixel.
    double noise = 0, amp = 0.4, wave = 6.0;
    // Waves too short for the chart's pixels are left out. At 1:25000 a pixel is 0.0054 miles and
    // ten octaves run; at 1:200000 it is 0.043 miles and seven run. Both share the long waves, so
    // their coasts agree apart from fine detail. The limit of 14 ends the loop for a tiny or zero
    // detailNM.
    for (int32_t o = 0; o < 14 && wave > 1.5 * detailNM; ++o) {
        // The shift by octave keeps the lattices from lining up at the origin, and o also enters
        // the hash, so octaves do not repeat one another.
        noise += amp * ValueNoise(p.X / wave + 17.3 * o, p.Y / wave - 5.1 * o, o);
        amp *= 0.58;
        wave *= 0.5;
    }
    double f = shape + noise;
    double track = 1e9;
    for (size_t k = 0; k + 1 < std::size(kRoute); ++k)
        track = std::min(track, SegmentDistance(p, ToXY(kRoute[k].LatMin, kRoute[k].LonMin),
                                                ToXY(kRoute[k + 1].LatMin, kRoute[k + 1].LonMin)));
    // The cap is -0.36 on the route and 0 at 0.45 miles from it. Taking the minimum can only lower
    // the field, so deeper water stays as it is. Farther out the cap rises by 0.8 a mile, which
    // keeps high land about a mile off the route.
    return std::min(f, (track - 0.45) * 0.8);  // a fairway of about 0.45 miles each side
}

uint8_t InkOf(double f) {
    // A field of exactly 0 counts as sea.
    if (f > 0) return f > 0.45 ? kLandHigh : kLand;
    // Each 0.06 of depth is one shade: -0.15 gives shade 2, index 10. From about -1.38 down
    // everything takes the last shade, index 31.
    const int shade = std::min(kSeaShades - 1, static_cast<int>(-f / 0.06));
    return static_cast<uint8_t>(kSeaFirst + shade);
}

QVector<QRgb> Palette() {
    // All 256 entries are filled, so an index without a colour of its own shows as white.
    QVector<QRgb> p(256, qRgb(255, 255, 255));
    p[kWhite] = qRgb(255, 255, 255);
    p[kBlack] = qRgb(0, 0, 0);
    p[kGrid] = qRgb(90, 90, 110);
    p[kLand] = qRgb(238, 222, 170);
    p[kLandHigh] = qRgb(214, 192, 136);
    p[kTitle] = qRgb(150, 20, 60);
    for (int i = 0; i < kSeaShades; ++i) {
        // Runs from 0 to 1 over the shades, taking the colour from (205, 233, 250) in the shallows
        // to (120, 178, 230) in the deepest water.
        const double t = i / double(kSeaShades - 1);
        p[kSeaFirst + i] = qRgb(int(205 - 85 * t), int(233 - 55 * t), int(250 - 20 * t));
    }
    return p;
}

// ---- Drawing on an index image ----------------------------------------------------------------

class Painter {
  public:
    // Keeps a reference, so the image must outlive the painter. The methods write palette indices
    // straight into the rows and therefore need an image of 8 bits a pixel.
    explicit Painter(QImage& img) : img_(img) {}
    void Fill(int x, int y, int w, int h, uint8_t ink) {
        // Clips to the image, with x1 exclusive, so callers may pass boxes that lie partly or
        // wholly outside.
        const int x0 = std::max(0, x), x1 = std::min(img_.width(), x + w);
        for (int yy = std::max(0, y); yy < std::min(img_.height(), y + h); ++yy)
            if (x1 > x0) std::fill(img_.scanLine(yy) + x0, img_.scanLine(yy) + x1, ink);
    }
    void Frame(int x, int y, int w, int h, uint8_t ink) {
        Fill(x, y, w, 1, ink);
        Fill(x, y + h - 1, w, 1, ink);
        Fill(x, y, 1, h, ink);
        Fill(x + w - 1, y, 1, h, ink);
    }
    // Text with its top-left corner at (x, y); returns its width and height.
    QSize Text(int x, int y, const QString& text, int pixelSize, bool bold, uint8_t ink,
               bool measureOnly = false) {
        QFont font("DejaVu Sans");
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        // An index image cannot hold blended edges, so glyph pixels should be fully on or off; the
        // alpha test below settles any that are not.
        font.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics fm(font);
        // The 2 extra pixels leave one free column on each side; the text is drawn from x = 1 to
        // match.
        const QSize size(fm.horizontalAdvance(text) + 2, fm.height());
        // A width of 2 is only the margin: the text is empty and there is nothing to draw.
        if (measureOnly || size.width() <= 2) return size;
        QImage glyphs(size, QImage::Format_ARGB32_Premultiplied);
        glyphs.fill(Qt::transparent);
        {
            // QPainter cannot draw on an indexed image, so the text goes to a separate bitmap
            // first. The block ends the painter before its pixels are read.
            QPainter p(&glyphs);
            p.setFont(font);
            p.setPen(Qt::black);
            // drawText takes the baseline, so the ascent puts the top of the line at row 0.
            p.drawText(QPoint(1, fm.ascent()), text);
        }
        for (int gy = 0; gy < size.height(); ++gy) {
            const int yy = y + gy;
            if (yy < 0 || yy >= img_.height()) continue;
            const QRgb* row = reinterpret_cast<const QRgb*>(glyphs.constScanLine(gy));
            uchar* out = img_.scanLine(yy);
            for (int gx = 0; gx < size.width(); ++gx) {
                const int xx = x + gx;
                if (xx >= 0 && xx < img_.width() && qAlpha(row[gx]) > 127) out[xx] = ink;
            }
        }
        return size;
    }
    // Text on a white box with a black frame.
    QSize Label(int x, int y, const QString& text, int pixelSize, bool bold, uint8_t ink) {
        // Measured first because the box must be filled before the text goes on top of it.
        const QSize s = Text(0, 0, text, pixelSize, bold, ink, true);
        Fill(x, y, s.width() + 6, s.height() + 4, kWhite);
        Frame(x, y, s.width() + 6, s.height() + 4, kBlack);
        Text(x + 3, y + 2, text, pixelSize, bold, ink);
        return {s.width() + 6, s.height() + 4};
    }

  private:
    QImage& img_;
};

QString Degrees(int32_t pos, bool isLat) {
    // Works on the magnitude, with the sign kept only for the hemisphere letter. 3352000 gives 55
    // degrees and 52 minutes, shown as 55°52'N; minutes with a fraction are padded to the form
    // 05.5.
    const int32_t a = std::abs(pos);
    const int deg = a / 60000;
    const double min = (a % 60000) / 1000.0;
    const char hemi = isLat ? (pos < 0 ? 'S' : 'N') : (pos < 0 ? 'W' : 'E');
    QString m = std::fmod(min, 1.0) == 0 ? QString::number(int(min)).rightJustified(2, '0')
                                         : QString::number(min, 'f', 1).rightJustified(4, '0');
    return QString("%1°%2'%3").arg(deg).arg(m).arg(hemi);
}

// Later items cover earlier ones, so grid and labels come first and the title block and scale bar
// last. The image must have the sheet's Width and Height.
void DrawGridAndMarks(QImage& img, const ChartSheet& s) {
    Painter p(img);
    const int W = s.Width, H = s.Height;
    const double latSpan = s.TLLat - s.BRLat, lonSpan = s.BRLong - s.TLLong;
    // Grid step in thousandths of a minute.
    const int32_t step = s.Scale <= 25000    ? 1000
                         : s.Scale <= 50000  ? 2000
                         : s.Scale <= 100000 ? 5000
                                             : 10000;
    // Text grows with the sheet within limits: 741 rows give 12 pixels, 8000 rows the maximum of
    // 64.
    const int fontPx = std::clamp(H / 60, 11, 64);
    // Starts at the next multiple of step above the lower edge and stops short of the upper one,
    // so the border gets no grid line. The harbour sheet, 56°00' to 56°04' with a step of 1', gets
    // lines at 1', 2' and 3'.
    for (int32_t lat = (s.BRLat / step + 1) * step; lat < s.TLLat; lat += step) {
        const int y = static_cast<int>(std::lround((s.TLLat - lat) / latSpan * H));
        p.Fill(0, y, W, 1, kGrid);
        p.Label(2, y - fontPx, Degrees(lat, true), fontPx, false, kBlack);
    }
    for (int32_t lon = (s.TLLong / step + 1) * step; lon < s.BRLong; lon += step) {
        const int x = static_cast<int>(std::lround((lon - s.TLLong) / lonSpan * W));
        p.Fill(x, 0, 1, H, kGrid);
        p.Label(x + 2, H - fontPx * 2 - 4, Degrees(lon, false), fontPx, false, kBlack);
    }
    p.Frame(0, 0, W, H, kBlack);
    p.Frame(1, 1, W - 2, H - 2, kBlack);

    // Title block.
    const QString title = QString::fromStdString(s.Name).toUpper();
    const QString scale = QString("Scale 1:%1").arg(s.Scale);
    const QSize t = p.Text(0, 0, title, fontPx * 2, true, kTitle, true);
    const QSize u = p.Text(0, 0, scale, fontPx, false, kBlack, true);
    const int bw = std::max(t.width(), u.width()) + 16, bh = t.height() + u.height() + 12;
    // Centred, unless fewer than 40 pixels would remain beside the block; then it starts near the
    // left edge.
    const int bx = W - bw - 40 > 0 ? (W - bw) / 2 : 4;
    p.Fill(bx, 8, bw, bh, kWhite);
    p.Frame(bx, 8, bw, bh, kBlack);
    p.Text(bx + 8, 12, title, fontPx * 2, true, kTitle);
    p.Text(bx + 8, 14 + t.height(), scale, fontPx, false, kBlack);

    // Scale bar of whole nautical miles along the bottom, at the chart's horizontal scale.
    const double midLat = (s.TLLat + s.BRLat) / 2000.0 / 60.0 * kPi / 180.0;
    // Pixels across divided by miles across at the middle latitude.
    const double pxPerNM = W / (lonSpan / 1000.0 * std::cos(midLat));
    int miles = 1;
    // Doubles until the bar is at least an eighth of the width. The 1:200000 sheet is 1036 pixels
    // wide at about 23 a mile, so 1, 2 and 4 miles are too short and 8 miles, 185 pixels, is used.
    while (miles * pxPerNM < W / 8.0)
        miles *= 2;
    const int barX = 30, barY = H - fontPx * 5,
              barW = static_cast<int>(std::lround(miles * pxPerNM));
    // The white backing reaches past the bar by four text heights to hold the distance label.
    p.Fill(barX - 6, barY - fontPx - 8, barW + 12 + fontPx * 4, fontPx * 2 + 16, kWhite);
    p.Frame(barX, barY, barW, 8, kBlack);
    // Alternate black and white parts: miles, or tenths of the one mile.
    const int parts = miles == 1 ? 10 : miles;
    // Only every second part is filled; those between show the white backing.
    for (int m = 0; m < parts; m += 2) {
        // Both ends are rounded from the bar's start rather than by adding a rounded part width,
        // so errors do not build up along the bar.
        const int x0 = barX + static_cast<int>(std::lround(m * barW / double(parts)));
        const int x1 = barX + static_cast<int>(std::lround((m + 1) * barW / double(parts)));
        p.Fill(x0, barY, x1 - x0, 8, kBlack);
    }
    p.Text(barX - 4, barY - fontPx - 4, "0", fontPx, false, kBlack);
    p.Text(barX + barW - 4, barY - fontPx - 4, QString("%1 NM").arg(miles), fontPx, false, kBlack);
}

std::string Hms(double sec) {
    // Fractions of a second are dropped and the clock starts at 9: 3725 seconds gives 100205.00.
    const int s = static_cast<int>(sec);
    char t[16];
    std::snprintf(t, sizeof t, "%02d%02d%02d.00", (9 + s / 3600) % 24, s / 60 % 60, s % 60);
    return t;
}

// DDMM.mmmm / DDDMM.mmmm with the hemisphere field.
std::string NmeaCoord(double minutes, bool isLat) {
    // Rounds the whole value before splitting it, so a carry reaches the degrees: 59.99996 minutes
    // becomes 1 degree 00.0000, not 60.0000 minutes. 3349 minutes gives 5549.0000,N.
    const long long total = std::llround(std::fabs(minutes) * 10000);
    char t[32];
    std::snprintf(t, sizeof t, isLat ? "%02lld%02lld.%04lld,%c" : "%03lld%02lld.%04lld,%c",
                  total / 600000, total % 600000 / 10000, total % 10000,
                  isLat ? (minutes < 0 ? 'S' : 'N') : (minutes < 0 ? 'W' : 'E'));
    return t;
}

std::string Fixed(double v, int decimals) {
    char t[32];
    std::snprintf(t, sizeof t, "%.*f", decimals, v);
    return t;
}

}  // namespace

std::vector<ChartSheet> SampleCharts(bool large) {
    std::vector<ChartSheet> charts = {
        Sheet("Skarn Approaches", "APPROACH.BMP", 200000, Pos(56, 20), Pos(2, 20), Pos(55, 40),
              Pos(3, 40), 8),
        Sheet("Skarn Sound", "SOUND.BMP", 100000, Pos(56, 12), Pos(2, 40), Pos(55, 52), Pos(3, 20),
              24),
        Sheet("Osker Passage", "OSKER.BMP", 50000, Pos(56, 6), Pos(2, 54), Pos(55, 58), Pos(3, 14),
              8),
        Sheet("Skarn Harbour", "HARBOUR.BMP", 25000, Pos(56, 4), Pos(2, 50), Pos(56, 0), Pos(2, 58),
              24),
    };
    // The size is set by hand because Sheet would round these corners to 10,004 by 8,001 pixels.
    if (large) {
        // A survey sheet of 10,000 x 8,000 pixels for the benchmarks: 43.2' by 96.6' at 1:25000.
        ChartSheet s{"Skarn Survey", "SURVEY.BMP", 25000, Pos(56, 21.6), Pos(2, 11.7),
                     Pos(55, 38.4),  Pos(3, 48.3), 10000, 8000,          8};
        charts.push_back(s);
    }
    return charts;
}

double LandField(double lat, double lon, double detailNM) {
    return Field(ToXY(lat / 1000.0, lon / 1000.0), detailNM);
}

bool IsLandInk(uint8_t ink) {
    return ink == kLand || ink == kLandHigh;
}
// Indices 8 to 31. Black coast and grid pixels are neither sea nor land.
bool IsSeaInk(uint8_t ink) {
    return ink >= kSeaFirst && ink < kSeaFirst + kSeaShades;
}

QImage DrawChart(const ChartSheet& s) {
    QImage img(s.Width, s.Height, QImage::Format_Indexed8);
    // A failed allocation gives a null image, which is passed on for the caller to test.
    if (img.isNull()) return img;
    img.setColorTable(Palette());
    const double latSpan = s.TLLat - s.BRLat, lonSpan = s.BRLong - s.TLLong;
    const double detail = 1.0 / PixelsPerNM(s.Scale);

    // The field at every pixel centre, in bands of rows over the cores.
    uchar* const bits = img.bits();  // detached once here, before the threads share it
    // QImage pads rows to 4 bytes, so the stride can exceed the width: the 1035 pixel sheet has
    // rows of 1036 bytes.
    const qsizetype stride = img.bytesPerLine();
    // Each call writes only its own rows and otherwise reads shared constants, so no lock is
    // needed. The captures are references, so the threads must be joined before this function
    // returns.
    auto rows = [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            uchar* out = bits + y * stride;
            // The half pixel samples the centre, so the registered corners are the outer edges of
            // the corner pixels.
            const double lat = s.TLLat - (y + 0.5) / s.Height * latSpan;
            for (int x = 0; x < s.Width; ++x)
                out[x] = InkOf(LandField(lat, s.TLLong + (x + 0.5) / s.Width * lonSpan, detail));
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that one
    // thread.
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 16);
    std::vector<std::thread> pool;
    // Each band ends where the next begins, so every row is drawn once: 741 rows over 4 threads
    // split at 185, 370 and 555.
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(rows, s.Height * t / threads, s.Height * (t + 1) / threads);
    // The coastline pass looks across band borders, so all rows must be finished first.
    for (std::thread& t : pool)
        t.join();

    // The coastline: land pixels next to the sea.
    std::vector<uint8_t> above(s.Width), here(s.Width);
    // Neighbours are judged by their inks before this pass: the current and previous rows from
    // copies, the next one from the image, as it is not yet changed.
    for (int y = 0; y < s.Height; ++y) {
        uchar* row = img.scanLine(y);
        std::copy(row, row + s.Width, here.begin());
        const uchar* below = y + 1 < s.Height ? img.constScanLine(y + 1) : nullptr;
        for (int x = 0; x < s.Width; ++x) {
            if (!IsLandInk(here[x])) continue;
            // Only the four direct neighbours count, and only the land pixel turns black, so the
            // water keeps its full width.
            const bool coast = (x > 0 && IsSeaInk(here[x - 1])) ||
                               (x + 1 < s.Width && IsSeaInk(here[x + 1])) ||
                               (y > 0 && IsSeaInk(above[x])) || (below && IsSeaInk(below[x]));
            if (coast) row[x] = kBlack;
        }
        above.swap(here);
    }
    // After the coastline, because grid lines and labels would hide the sea and land inks it
    // tests.
    DrawGridAndMarks(img, s);
    // Converted last, since all the drawing above works on palette indices.
    return s.Bits == 24 ? img.convertToFormat(QImage::Format_RGB888) : img;
}

std::vector<TrackFix> SailTrack() {
    std::vector<TrackFix> track;
    TrackFix b;
    b.LatMin = kRoute[0].LatMin;
    b.LonMin = kRoute[0].LonMin;
    const XY a0 = ToXY(kRoute[0].LatMin, kRoute[0].LonMin),
             a1 = ToXY(kRoute[1].LatMin, kRoute[1].LonMin);
    // East comes first in atan2, which gives a compass bearing, clockwise from north. The first
    // leg gives -11.3, and adding 360 brings it to 348.7.
    b.CourseDeg = std::fmod(std::atan2(a1.X - a0.X, a1.Y - a0.Y) * 180 / kPi + 360, 360);
    size_t target = 1;
    int stoppedFor = 0;
    // Ends after 90 fixes at rest in the berth; six hours is the limit should the boat not get
    // there.
    for (int sec = 0; sec < 6 * 3600 && stoppedFor < 90; ++sec) {
        const XY here = ToXY(b.LatMin, b.LonMin);
        XY to = ToXY(kRoute[target].LatMin, kRoute[target].LonMin);
        double dist = std::hypot(to.X - here.X, to.Y - here.Y);
        // A waypoint counts as reached within 0.08 miles. The last one is never passed, and the
        // distance is taken afresh because the speed below depends on it.
        if (target + 1 < std::size(kRoute) && dist < 0.08) {
            ++target;
            to = ToXY(kRoute[target].LatMin, kRoute[target].LonMin);
            dist = std::hypot(to.X - here.X, to.Y - here.Y);
        }
        const bool last = target + 1 == std::size(kRoute);
        // Steer for the waypoint at no more than 3 degrees a second, with a little yaw.
        const double want = std::atan2(to.X - here.X, to.Y - here.Y) * 180 / kPi;
        // remainder picks the shorter way round: from course 340 to bearing -10 the difference of
        // -350 becomes 10, limited to 3. The yaw is added after the limit.
        double turn = std::clamp(std::remainder(want - b.CourseDeg, 360.0), -3.0, 3.0) +
                      0.6 * std::sin(sec / 37.0);
        // About 6 knots, slowing for the berth and stopping there.
        double speed = 6.0 + 0.35 * std::sin(sec / 113.0) + 0.15 * std::sin(sec / 7.3);
        // Takes effect at about 0.3 miles and gives 2 knots at 0.1 miles.
        if (last) speed = std::min(speed, dist * 20.0);
        // Speed proportional to distance would only creep ever closer, so the last hundredth of a
        // mile is cut to a full stop. The exact comparison below works because 0 is assigned here.
        if (last && dist < 0.01) speed = 0;
        if (speed == 0) {
            ++stoppedFor;
            turn = 0;
        }
        // The first fix keeps the course computed before the loop.
        if (sec > 0) b.CourseDeg = std::fmod(b.CourseDeg + turn + 360.0, 360.0);
        b.SpeedKnots = speed;
        b.TimeSec = sec;
        // Stored before moving, so the first fix lies exactly on the first waypoint.
        track.push_back(b);
        // The fix of the next second.
        const double c = b.CourseDeg * kPi / 180;
        const double run = speed / 3600.0;  // miles in this second
        b.LatMin += run * std::cos(c);
        // Miles east become minutes of longitude: at 56°N one mile is about 1.79 minutes.
        b.LonMin += run * std::sin(c) / std::cos(b.LatMin / 60.0 * kPi / 180.0);
    }
    return track;
}

std::vector<std::string> NmeaLog(const std::vector<TrackFix>& track) {
    std::vector<std::string> lines;
    struct Sat {
        int Prn, Elev, Azim, Snr;
    };
    const Sat sats[] = {{2, 62, 48, 44},   {5, 41, 112, 42},  {9, 23, 201, 37}, {12, 74, 275, 46},
                        {15, 12, 320, 31}, {18, 35, 155, 40}, {21, 55, 12, 45}, {25, 8, 240, 28},
                        {26, 30, 77, 39},  {29, 18, 300, 34}};
    for (const TrackFix& f : track) {
        const std::string t = Hms(f.TimeSec);
        // Formatted once, so the GGA and RMC of a second carry the same position.
        const std::string lat = NmeaCoord(f.LatMin, true), lon = NmeaCoord(f.LonMin, false);
        lines.push_back(navcore::AddChecksum("$GPGGA," + t + "," + lat + "," + lon +
                                             ",1,09,0.9,4.2,M,47.6,M,,"));
        if (static_cast<int>(f.TimeSec) % 5 == 0) {
            // One step every ten minutes: azimuth advances a degree, elevation cycles from 3 below
            // to 3 above its table value. The satellite at elevation 8, azimuth 240 starts at 5
            // and 240, and after 1200 seconds is at 7 and 242.
            const int drift = static_cast<int>(f.TimeSec) / 600;  // the sky turns slowly
            for (int k = 0; k < 3; ++k) {
                std::string s = "$GPGSV,3," + std::to_string(k + 1) + ",10";
                // Four satellites a sentence, so the ten split into 4, 4 and 2. The 10 in the
                // header and the three sentences must change with the table.
                for (int i = k * 4; i < std::min(10, k * 4 + 4); ++i) {
                    char sat[32];
                    std::snprintf(sat, sizeof sat, ",%02d,%02d,%03d,%02d", sats[i].Prn,
                                  std::clamp(sats[i].Elev + drift % 7 - 3, 5, 85),
                                  (sats[i].Azim + drift) % 360, sats[i].Snr);
                    s += sat;
                }
                lines.push_back(navcore::AddChecksum(s));
            }
        }
        lines.push_back(navcore::AddChecksum("$GPRMC," + t + ",A," + lat + "," + lon + "," +
                                             Fixed(f.SpeedKnots, 1) + "," + Fixed(f.CourseDeg, 1) +
                                             ",150624,1.3,W,A"));
    }
    return lines;
}

// Stops at the first failure, and what was written before it stays on disk.
bool MakeSampleData(const std::string& outDir, bool large, std::string& error) {
    const fs::path dir(outDir);
    std::error_code ec;
    for (const char* sub : {"CHARTS", "ROUTES", "TRACES"}) {
        // A directory that already exists is not an error, so the tool can run again on the same
        // place.
        fs::create_directories(dir / sub, ec);
        if (ec) {
            error = "Cannot create " + (dir / sub).string() + ": " + ec.message();
            return false;
        }
    }
    const std::string ini = (dir / "KELVANE.INI").string(), reg = (dir / "KELCHART.DIR").string();
    // Entries are written one key at a time, so starting without the old files keeps a previous
    // run's entries, such as the large survey sheet, out of the new register. The result is
    // ignored because the files may not exist yet.
    fs::remove(ini, ec);
    fs::remove(reg, ec);

    const std::vector<ChartSheet> charts = SampleCharts(large);
    for (const ChartSheet& s : charts) {
        const QImage img = DrawChart(s);
        const std::string file = (dir / "CHARTS" / s.FileName).string();
        // A chart that could not be allocated is reported in the same way as one that could not be
        // saved.
        if (img.isNull() || !img.save(QString::fromStdString(file), "BMP")) {
            error = "Cannot write " + file;
            return false;
        }
        // File name, scale, then upper-left and lower-right corners, each field closed by a
        // semicolon. Built only after the bitmap is saved, so the register does not name a chart
        // that failed.
        const std::string entry =
            s.FileName + ";" + std::to_string(s.Scale) + ";" +
            navcore::PackedToEditText(navcore::PackCoord(s.TLLat), true) + ";" +
            navcore::PackedToEditText(navcore::PackCoord(s.TLLong), false) + ";" +
            navcore::PackedToEditText(navcore::PackCoord(s.BRLat), true) + ";" +
            navcore::PackedToEditText(navcore::PackCoord(s.BRLong), false) + ";";
        if (!navcore::IniWriteString("RegisterdCharts", s.Name, entry, reg)) {
            error = "Cannot write " + reg;
            return false;
        }
    }

    const std::pair<const char*, const char*> setup[] = {
        {"Chart Dir", ".\\CHARTS\\"},
        {"Route Dir", ".\\ROUTES\\"},
        {"Trace Dir", ".\\TRACES\\"},
        {"Auto Loggbook", "0"},
        {"Unit Id", "GP"},
        {"Com Port", "1"},
        {"Route Preload", "20"},
        {"AutoP Upd", "5"},
        {"AutoP Msg", "0"},
        {"AutoP XTEAmp", "100"},
        {"Route Force", "50"},
        {"Show Time", "2"},
        {"Trace Time", "30"},
        {"Trace Distance", "200"},
        {"Trace CompDev", "10"},
        {"Default Speed", "60"},
        {"Default XTE", "100"},
        {"Boat Color", "13"},
        {"Route Infobox", "1"},
    };
    const std::pair<const char*, const char*> state[] = {
        {"Show Rings", "1"},  {"Show Trace", "1"},  {"Dashboard", "1"},     {"Double Click", "1"},
        {"Auto Scroll", "1"}, {"Auto Offset", "1"}, {"Warning Sound", "0"},
    };
    for (const auto& [key, value] : setup)
        if (!navcore::IniWriteString("Program Setup", key, value, ini)) {
            error = "Cannot write " + ini;
            return false;
        }
    for (const auto& [key, value] : state)
        if (!navcore::IniWriteString("Program State", key, value, ini)) {
            error = "Cannot write " + ini;
            return false;
        }

    const std::string log = (dir / "SAIL.NMEA").string();
    // Binary mode keeps the CR LF written below as it is on every platform.
    std::ofstream out(log, std::ios::binary | std::ios::trunc);
    for (const std::string& line : NmeaLog(SailTrack()))
        out << line << "\r\n";
    // Closing flushes the buffer, so the single test after it covers a failed open, a failed write
    // and a failed flush.
    out.close();
    if (!out) {
        error = "Cannot write " + log;
        return false;
    }
    return true;
}

}  // namespace mkcharts
