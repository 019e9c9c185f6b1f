// Pictures of the visit-route screens: the route cards, the builder's rows
// and the route-detail list beside the map.

#include "GuidePictures.h"

#include <QPainterPath>

namespace {

// kLine is the grey of the connecting lines and of route_mask's inner ring; kOrange marks the
// start and the end, the like badge and the detail list's last stop.
const QColor kOrange(253, 132, 43);
const QColor kLine(200, 200, 200);
const QColor kDark(90, 90, 90);

// A vertical line through the middle of the picture, from y0 to y1.
void stem(QPainter& p, QSizeF s, qreal y0, qreal y1, const QColor& colour, qreal width)
{
    // FlatCap makes the line stop exactly at y0 and y1; a round or square cap would stick out by
    // half the width past the picture's edge or past the dot.
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(s.width() / 2, y0), QPointF(s.width() / 2, y1));
}

void dot(QPainter& p, QPointF centre, qreal radius, const QColor& fill, const QColor& ring = Qt::transparent,
         qreal ringWidth = 0)
{
    // A ringWidth of 0, the default, gives no pen, so the dot is fill only.
    p.setPen(ringWidth > 0 ? QPen(ring, ringWidth) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
}

// A builder row's mark: white on the row's colour, the line running up,
// down, both ways or nowhere from the dot in the middle.
void builderMark(QPainter& p, QSizeF s, bool up, bool down, bool filled)
{
    // On a 15 x 50 picture the stems run from 0 to 25 and from 25 to 50, ending at the picture
    // edges; the dot of radius 5 is drawn last, over the point where they meet.
    const QPointF mid(s.width() / 2, s.height() / 2);
    if (up)
        stem(p, s, 0, mid.y(), Qt::white, 2);
    if (down)
        stem(p, s, mid.y(), s.height(), Qt::white, 2);
    dot(p, mid, 5, filled ? QColor(Qt::white) : QColor(Qt::transparent), Qt::white, 2);
}

// The route-detail list's marks, left of the stop's name.
void detailMark(QPainter& p, QSizeF s, bool up, bool down, const QColor& fill, qreal radius)
{
    // Unlike builderMark, the line here is kLine grey and the dot's fill and radius vary; a white
    // 1.5 px rim sets the dot apart from the line.
    const QPointF mid(s.width() / 2, s.height() / 2);
    if (up)
        stem(p, s, 0, mid.y(), kLine, 2);
    if (down)
        stem(p, s, mid.y(), s.height(), kLine, 2);
    dot(p, mid, radius, fill, Qt::white, 1.5);
}

// A round button with a white sign: "+" or "-".
void roundSign(QPainter& p, QSizeF s, bool plus)
{
    // The circle is inset 3 px, so a 32 x 32 button gets a 26 px circle, and each stroke of the
    // sign is 12 px long.
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(3, 3, -3, -3);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(r);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    p.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
    if (plus)
        p.drawLine(c - QPointF(0, 6), c + QPointF(0, 6));
}

} // namespace

GUIDE_PICTURES(routes)
{
    using guidepictures::add;

    // Route cards.
    add(QStringLiteral("route_vertivcal_line.png"), {7, 58}, [](QPainter& p, QSizeF s) { stem(p, s, 0, s.height(), kLine, 3); });
    // The white 3 px ring is centred 1.5 px in, so it covers 0 to 3 and touches the picture edge;
    // the 1 px grey ring at 3.5 lies just inside it. There is no fill, so the middle stays clear.
    add(QStringLiteral("route_mask.png"), {44, 44}, [](QPainter& p, QSizeF s) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 3));
        p.drawEllipse(QRectF(QPointF(0, 0), s).adjusted(1.5, 1.5, -1.5, -1.5));
        p.setPen(QPen(kLine, 1));
        p.drawEllipse(QRectF(QPointF(0, 0), s).adjusted(3.5, 3.5, -3.5, -3.5));
    });
    add(QStringLiteral("route_like_back.png"), {77, 22}, [](QPainter& p, QSizeF s) {
        // A radius of half the height, 11 for a height of 22, gives the box round ends.
        guidepictures::roundedBox(p, QRectF(QPointF(0, 0), s), s.height() / 2, kOrange);
    });
    add(QStringLiteral("route_like_icon.png"), {15, 12}, [](QPainter& p, QSizeF s) {
        // Four mirrored curves run from the bottom tip up the left lobe to (0.25w, 0.08h), into
        // the dip at (0.5w, 0.28h), over the right lobe and back to the tip.
        QPainterPath heart;
        const qreal w = s.width(), h = s.height();
        heart.moveTo(w / 2, h);
        heart.cubicTo(w * 0.1, h * 0.65, 0, h * 0.35, w * 0.25, h * 0.08);
        heart.cubicTo(w * 0.4, 0, w * 0.5, h * 0.15, w / 2, h * 0.28);
        heart.cubicTo(w * 0.5, h * 0.15, w * 0.6, 0, w * 0.75, h * 0.08);
        heart.cubicTo(w, h * 0.35, w * 0.9, h * 0.65, w / 2, h);
        p.fillPath(heart, Qt::white);
    });
    add(QStringLiteral("route_header_icon.png"), {28, 64}, [](QPainter& p, QSizeF s) {
        // The start: an orange flag on the route's line.
        stem(p, s, 30, s.height(), kLine, 3);
        // The dot spans y 16 to 36 and the line starts at 30, inside the dot, so the line seems to
        // leave the dot's bottom. The pole runs from 20 to 32 at x = mid - 3, and the pennant
        // spans 20 to 26.
        dot(p, QPointF(s.width() / 2, 26), 10, kOrange, Qt::white, 2);
        QPainterPath flag;
        flag.moveTo(s.width() / 2 - 3, 20);
        flag.lineTo(s.width() / 2 + 5, 23);
        flag.lineTo(s.width() / 2 - 3, 26);
        flag.closeSubpath();
        p.fillPath(flag, Qt::white);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(QPointF(s.width() / 2 - 3, 20), QPointF(s.width() / 2 - 3, 32));
    });
    add(QStringLiteral("route_footer_icon.png"), {28, 47}, [](QPainter& p, QSizeF s) {
        // The end: the line stops in an orange ring.
        stem(p, s, 0, 16, kLine, 3);
        // The line above ends at 16, which is the ring's top (26 - 10), so it meets the 4 px
        // orange ring; the orange centre has radius 4.
        dot(p, QPointF(s.width() / 2, 26), 10, Qt::white, kOrange, 4);
        dot(p, QPointF(s.width() / 2, 26), 4, kOrange);
    });
    add(QStringLiteral("route_shake_delete.png"), {41, 41}, [](QPainter& p, QSizeF s) {
        // An inset of 6 on a 41 px picture gives a 29 px disc; the cross arms reach 6 px along
        // each diagonal.
        const QRectF r = QRectF(QPointF(0, 0), s).adjusted(6, 6, -6, -6);
        dot(p, r.center(), r.width() / 2, kDark, Qt::white, 2.5);
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = r.center();
        p.drawLine(c - QPointF(6, 6), c + QPointF(6, 6));
        p.drawLine(c - QPointF(6, -6), c + QPointF(6, -6));
    });

    // The builder's rows.
    add(QStringLiteral("route_add_btn.png"), {32, 32}, [](QPainter& p, QSizeF s) { roundSign(p, s, true); });
    add(QStringLiteral("route_delete_btn.png"), {32, 32}, [](QPainter& p, QSizeF s) { roundSign(p, s, false); });
    add(QStringLiteral("route_point_alone.png"), {15, 50}, [](QPainter& p, QSizeF s) { builderMark(p, s, false, false, true); });
    add(QStringLiteral("route_point_down.png"), {15, 50}, [](QPainter& p, QSizeF s) { builderMark(p, s, false, true, true); });
    add(QStringLiteral("route_point_full.png"), {15, 50}, [](QPainter& p, QSizeF s) { builderMark(p, s, true, true, true); });
    add(QStringLiteral("route_point_up.png"), {15, 50}, [](QPainter& p, QSizeF s) { builderMark(p, s, true, false, false); });

    // The route-detail list.
    add(QStringLiteral("display_route_up.png"), {16, 50}, [](QPainter& p, QSizeF s) { detailMark(p, s, false, true, Qt::black, 5); });
    add(QStringLiteral("display_route_middle.png"), {16, 50}, [](QPainter& p, QSizeF s) { detailMark(p, s, true, true, kLine, 3.5); });
    add(QStringLiteral("display_route_bottom.png"), {16, 50}, [](QPainter& p, QSizeF s) { detailMark(p, s, true, false, kOrange, 6); });
}
