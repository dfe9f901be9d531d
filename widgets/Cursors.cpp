/*
 * Paints the programs' cursors as 32 x 32 images from line paths and wraps them as Qt cursors.
 * CursorImage picks the figure by its upper-cased name, and LoadCursor turns the image into a
 * cursor or falls back to the arrow when the image is null. The figures are built around (16, 16),
 * which is also the hot spot, so the two must move together.
 */
#include "widgets/Cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cctype>

namespace widgets {

namespace {

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Draws a path black with a white rim, so the cursor shows on dark and light charts.
void Outlined(QPainter& p, const QPainterPath& path, qreal width) {
    p.setBrush(Qt::NoBrush);
    // The white pass is 2 wider, leaving a rim of 1 on each side of the black line. It covers the
    // whole path before any black is drawn, so no rim cuts through a crossing line.
    p.setPen(QPen(Qt::white, width + 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(path);
    p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(path);
}

QPainterPath Arrow(QPointF from, QPointF to) {
    QPainterPath path;
    path.moveTo(from);
    path.lineTo(to);
    // d is the unit direction and n its normal; the floor of 1.0 avoids dividing by zero when both
    // points coincide. From (16, 16) to (16, 3), d is (0, -1) and n is (1, 0), so the head's
    // strokes start at (20, 7) and (12, 7).
    const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
    const QPointF n(-d.y(), d.x());
    path.moveTo(to - d * 4 + n * 4);
    path.lineTo(to);
    path.lineTo(to - d * 4 - n * 4);
    return path;
}

// The arms stop at 13 and resume at 19, which keeps the chart visible around the hot spot.
QPainterPath CrossHair() {
    QPainterPath path;
    path.moveTo(16, 4);
    path.lineTo(16, 13);
    path.moveTo(16, 19);
    path.lineTo(16, 28);
    path.moveTo(4, 16);
    path.lineTo(13, 16);
    path.moveTo(19, 16);
    path.lineTo(28, 16);
    return path;
}

}  // namespace

QImage CursorImage(const std::string& name) {
    const std::string n = Upper(name);
    if (n != "CR_MAPMOVE" && n != "CR_ROUTEADD" && n != "CR_ROUTEINS") return {};
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (n == "CR_MAPMOVE") {
        // Four arrows from the centre: the chart moves with the mouse.
        QPainterPath path;
        path.addPath(Arrow({16, 16}, {16, 3}));
        path.addPath(Arrow({16, 16}, {16, 29}));
        path.addPath(Arrow({16, 16}, {3, 16}));
        path.addPath(Arrow({16, 16}, {29, 16}));
        Outlined(p, path, 1);
        // Covers 14 to 18 both ways, centred on 16, where the four shafts meet.
        p.fillRect(14, 14, 5, 5, Qt::black);
    } else {
        Outlined(p, CrossHair(), 1);
        // The badge in the lower right: a plus (add after the last) or a caret (insert between).
        QPainterPath badge;
        if (n == "CR_ROUTEADD") {
            badge.moveTo(25, 20);
            badge.lineTo(25, 30);
            badge.moveTo(20, 25);
            badge.lineTo(30, 25);
        } else {
            badge.moveTo(20, 29);
            badge.lineTo(25, 21);
            badge.lineTo(30, 29);
        }
        Outlined(p, badge, 2);
    }
    return img;
}

QCursor LoadCursor(const std::string& name) {
    const QImage img = CursorImage(name);
    if (img.isNull()) return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(img), 16, 16);
}

}  // namespace widgets
