// Pictures of the community home: its catalog bar, the group and post
// lists, the search and the nothing-found views.

#include "GuidePictures.h"

#include <QPainterPath>

namespace {

const QColor kGrey(150, 150, 150);
const QColor kPale(226, 232, 236);

QPen line(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A head and shoulders centred at `x`, `size` points tall, standing on `base`.
void person(QPainter& p, qreal x, qreal base, qreal size, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const qreal head = size * 0.2;
    p.drawEllipse(QPointF(x, base - size + head), head, head);
    QPainterPath body;
    body.moveTo(x - size * 0.32, base);
    body.cubicTo(x - size * 0.32, base - size * 0.55, x + size * 0.32, base - size * 0.55, x + size * 0.32, base);
    body.closeSubpath();
    p.drawPath(body);
}

// The catalog bar's signs, white lines on the bar's blue.
void groupSign(QPainter& p, QSizeF s)
{
    person(p, s.width() * 0.34, s.height() - 3, s.height() * 0.72, Qt::white);
    person(p, s.width() * 0.68, s.height() - 5, s.height() * 0.58, QColor(255, 255, 255, 190));
}

void flagSign(QPainter& p, QSizeF s)
{
    p.setPen(line(Qt::white, 2));
    p.drawLine(QPointF(7, 3), QPointF(7, s.height() - 3));
    QPainterPath flag;
    flag.moveTo(7, 4);
    flag.cubicTo(12, 1, 16, 8, 23, 5);
    flag.lineTo(23, 15);
    flag.cubicTo(16, 18, 12, 11, 7, 14);
    p.setBrush(Qt::white);
    p.drawPath(flag);
}

void questionSign(QPainter& p, QSizeF s)
{
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(3, 3, -3, -3);
    p.setPen(line(Qt::white, 2));
    p.drawEllipse(r);
    guidepictures::centredText(p, r.adjusted(0, -1, 0, -1), QStringLiteral("?"), s.height() * 0.55, Qt::white, true);
}

void cameraSign(QPainter& p, QSizeF s)
{
    p.setPen(line(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 8, s.width() - 6, s.height() - 13), 3, 3);
    p.drawRect(QRectF(s.width() / 2 - 4, 5, 8, 3));
    p.drawEllipse(QPointF(s.width() / 2, s.height() / 2 + 2), 5, 5);
}

} // namespace

GUIDE_PICTURES(community_home)
{
    using guidepictures::add;

    // A group's picture before its own arrives: three visitors on a pale
    // round ground.
    add(QStringLiteral("loading100.png"), {100, 100}, [](QPainter& p, QSizeF s) {
        p.fillRect(QRectF(QPointF(0, 0), s), kPale);
        person(p, 30, 78, 34, QColor(190, 198, 204));
        person(p, 70, 78, 34, QColor(190, 198, 204));
        person(p, 50, 84, 46, QColor(170, 178, 186));
    });

    // The join button's plus, white on the group header.
    add(QStringLiteral("addIcon.png"), {18, 18}, [](QPainter& p, QSizeF s) {
        p.setPen(line(Qt::white, 2.5));
        p.drawLine(QPointF(s.width() / 2, 3), QPointF(s.width() / 2, s.height() - 3));
        p.drawLine(QPointF(3, s.height() / 2), QPointF(s.width() - 3, s.height() / 2));
    });

    // The group page's way back: a white chevron.
    add(QStringLiteral("discuss_back.png"), {20, 20}, [](QPainter& p, QSizeF s) {
        p.setPen(line(Qt::white, 2.5));
        p.drawLine(QPointF(13, 3), QPointF(6, s.height() / 2));
        p.drawLine(QPointF(6, s.height() / 2), QPointF(13, s.height() - 3));
    });

    // Nothing found: an empty speech bubble.
    add(QStringLiteral("discuss_empty.png"), {120, 96}, [](QPainter& p, QSizeF s) {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(10, 8, s.width() - 20, 60), 14, 14);
        QPainterPath tail;
        tail.moveTo(34, 66);
        tail.lineTo(30, 88);
        tail.lineTo(54, 66);
        tail.closeSubpath();
        p.setPen(line(QColor(200, 206, 210), 3));
        p.setBrush(QColor(244, 246, 247));
        p.drawPath(bubble.united(tail));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 206, 210));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(40 + 20 * i, 38), 5, 5);
    });

    // The search field's magnifier.
    add(QStringLiteral("discuss_search.png"), {22, 22}, [](QPainter& p, QSizeF s) {
        p.setPen(line(kGrey, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(9, 9), 6, 6);
        p.drawLine(QPointF(13.5, 13.5), QPointF(s.width() - 3, s.height() - 3));
    });

    // The post button's pen, white.
    add(QStringLiteral("discuss_post.png"), {22, 22}, [](QPainter& p, QSizeF s) {
        p.setPen(line(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath pen;
        pen.moveTo(4, s.height() - 4);
        pen.lineTo(5, s.height() - 9);
        pen.lineTo(15, 3);
        pen.lineTo(19, 7);
        pen.lineTo(9, s.height() - 5);
        pen.closeSubpath();
        p.drawPath(pen);
        p.drawLine(QPointF(12, 6), QPointF(16, 10));
    });

    // The catalog bar: interest groups, activity party, the experts,
    // snapshots, and the arrow of the complaint menu.
    add(QStringLiteral("discuss_interest.png"), {28, 28}, groupSign);
    add(QStringLiteral("discuss_activity.png"), {28, 28}, flagSign);
    add(QStringLiteral("discuss_expert.png"), {28, 28}, questionSign);
    add(QStringLiteral("discuss_photo.png"), {28, 28}, cameraSign);
    add(QStringLiteral("discuss_menu.png"), {12, 8}, [](QPainter& p, QSizeF s) {
        QPainterPath arrow;
        arrow.moveTo(0, 0);
        arrow.lineTo(s.width(), 0);
        arrow.lineTo(s.width() / 2, s.height());
        arrow.closeSubpath();
        p.fillPath(arrow, Qt::white);
    });
}
