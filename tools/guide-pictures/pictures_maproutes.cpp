// Pictures of the routes and booking bubbles on the map: the route markers
// (start, middle, end) and the five floors' booking bubbles, whose
// lower-right corner marks the booked place.

#include "GuidePictures.h"

#include <QPainterPath>

namespace {

// A route marker, 42 x 51 like the point icons: a disc on a short point
// whose tip stands on the path point, with a sign inside.
void marker(QPainter& p, QSizeF s, const QColor& fill, const QString& sign)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPointF c;
    qreal r = 0;
    const QPainterPath shape = guidepictures::pinShape(s, 3, 0.5, &c, &r);
    p.fillPath(shape.translated(0, 1.5), QColor(0, 0, 0, 60));
    p.fillPath(shape, fill);
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (sign.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(c, r * 0.35, r * 0.35);
    } else {
        guidepictures::centredText(p, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), sign, 17, Qt::white, true);
    }
}

// A booking bubble, 187 x 144: a white card framed in the floor's colour
// with a clock, a band for the countdown digits and a tail that points to
// the lower-right corner, where the booked place is.
void bubble(QPainter& p, QSizeF s, const QColor& colour)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(2, 2, s.width() - 14, s.height() - 10);
    QPainterPath shape;
    shape.addRoundedRect(card, 14, 14);
    QPainterPath tail;
    tail.moveTo(card.right() - 34, card.bottom() - 2);
    tail.lineTo(s.width() - 1, s.height() - 1);
    tail.lineTo(card.right() - 2, card.bottom() - 30);
    tail.closeSubpath();
    shape = shape.united(tail);
    p.fillPath(shape.translated(1.5, 2), QColor(0, 0, 0, 45));
    p.fillPath(shape, QColor(255, 255, 255, 245));
    p.setPen(QPen(colour, 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    // The countdown's band, with colons between the digit pairs.
    QColor band = colour;
    band.setAlpha(45);
    guidepictures::roundedBox(p, QRectF(40, 104, 126, 35), 8, band);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (qreal x : {83.0, 123.0})
        for (qreal y : {116.0, 127.0})
            p.drawEllipse(QPointF(x, y), 2, 2);

    // A small clock left of the name.
    const QPointF clock(27, 40);
    p.setPen(QPen(colour, 2.5));
    p.setBrush(Qt::white);
    p.drawEllipse(clock, 13, 13);
    p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(clock, clock + QPointF(0, -8));
    p.drawLine(clock, clock + QPointF(6, 3));
}

} // namespace

GUIDE_PICTURES(maproutes)
{
    using guidepictures::add;
    add(QStringLiteral("mapicon_start.png"), {42, 51},
        [](QPainter& p, QSizeF s) { marker(p, s, QColor(76, 160, 72), QStringLiteral("起")); });
    add(QStringLiteral("mapicon_middle.png"), {42, 51},
        [](QPainter& p, QSizeF s) { marker(p, s, QColor(253, 132, 43), QString()); });
    add(QStringLiteral("mapicon_end.png"), {42, 51},
        [](QPainter& p, QSizeF s) { marker(p, s, QColor(205, 62, 52), QStringLiteral("终")); });
    // Picture n is the bubble of the floor whose colour it takes: floor 1
    // uses picture 2 and floor 2 picture 1.
    const struct {
        const char* name;
        QColor colour;
    } bubbles[] = {
        {"mapporder_1.png", QColor(141, 107, 47)},  {"mapporder_2.png", QColor(133, 168, 194)},
        {"mapporder_3.png", QColor(220, 163, 109)}, {"mapporder_4.png", QColor(144, 190, 188)},
        {"mapporder_5.png", QColor(101, 173, 58)},
    };
    for (const auto& b : bubbles) {
        const QColor colour = b.colour;
        add(QString::fromLatin1(b.name), {187, 144}, [colour](QPainter& p, QSizeF s) { bubble(p, s, colour); });
    }
}
