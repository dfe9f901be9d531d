/*
 * Converts colours and texts between the kit's stored forms and Qt's, and routes an exception to
 * the error box. A colour is either plain RGB or an index resolved by SystemColor. Texts go byte
 * by byte through the code page table, one character for one byte, so positions in a std::string
 * and its QString agree.
 */
#include "widgets/Kit.h"

#include <QApplication>
#include <QPalette>
#include <cstdio>

#include "widgets/Forms.h"

namespace widgets {

namespace {

// Code page 1252 at 0x80..0x9F (0 where the code page has no character).
constexpr char16_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Some indexes follow the palette, the button colours are fixed, and an unlisted index gives the
// window colour. Without an application object a default palette is used.
QColor SystemColor(TColor c) {
    const QPalette pal = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
    switch (static_cast<uint32_t>(c) & 0xFFu) {
        case 0x05:
            return pal.color(QPalette::Base);
        case 0x08:
            return pal.color(QPalette::Text);
        case 0x0D:
            return pal.color(QPalette::Highlight);
        case 0x0F:
            return QColor(0xC0, 0xC0, 0xC0);  // button face of the old platform
        case 0x10:
            return QColor(0x80, 0x80, 0x80);
        case 0x12:
            return QColor(0, 0, 0);
        case 0x14:
            return QColor(0xFF, 0xFF, 0xFF);
        default:
            return pal.color(QPalette::Window);
    }
}

}  // namespace

QColor ToQColor(TColor c) {
    // clBtnFace (0x8000000F) has the high bit and resolves by index 0x0F; clNavy (0x800000) does
    // not, and gives blue 0x80.
    if (static_cast<uint32_t>(c) & 0x80000000u) return SystemColor(c);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor FromQColor(const QColor& c) {
    return RGBColor(c.red(), c.green(), c.blue());
}

QString ToQt(const std::string& ansi) {
    QString s;
    s.reserve(static_cast<qsizetype>(ansi.size()));
    for (unsigned char ch : ansi) {
        // Byte 0x80 becomes U+20AC. Byte 0x81 has a 0 in the table and passes as U+0081, which
        // FromQt turns back into 0x81.
        if (ch >= 0x80 && ch < 0xA0 && kHigh1252[ch - 0x80] != 0)
            s.append(QChar(kHigh1252[ch - 0x80]));
        else
            s.append(QChar(static_cast<char16_t>(ch)));
    }
    return s;
}

std::string FromQt(const QString& text) {
    std::string s;
    s.reserve(static_cast<size_t>(text.size()));
    for (QChar qc : text) {
        const char16_t u = qc.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            s.push_back(static_cast<char>(u));
            continue;
        }
        char out = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh1252[i] == u && u != 0) out = static_cast<char>(0x80 + i);
        if (u >= 0x80 && u < 0xA0) out = static_cast<char>(u);
        s.push_back(out);
    }
    return s;
}

void ShowException(std::exception_ptr error) {
    if (Application) {
        Application->ShowException(error);
        return;
    }
    // Without an application object there is no error box, so the text goes to stderr.
    std::fprintf(stderr, "%s\n", TApplication::ExceptionText(error).c_str());
}

}  // namespace widgets
