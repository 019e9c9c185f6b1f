// Pictures of the booking screens: the date strip's arrows, the row and page
// buttons, the status stamps, the coming-booking card and the detail panel's
// own buttons. The card's flip digits are "OrderDigit" (pictures_treasurehunt).

#include "GuidePictures.h"

#include <QPainterPath>

#include <algorithm>

namespace {

const QColor kGreen(92, 122, 59);
const QColor kPaleGreen(232, 239, 224);
const QColor kGrey(128, 128, 128);
const QColor kLine(200, 200, 200);

// A chevron pointing left or right, centred in the picture.
void chevron(QPainter& p, QSizeF s, bool right, const QColor& colour, qreal width)
{
    const qreal w = s.width() * 0.30;
    const qreal h = s.height() * 0.30;
    const QPointF c(s.width() / 2, s.height() / 2);
    const qreal tip = right ? w / 2 : -w / 2;
    QPainterPath line;
    line.moveTo(c.x() - tip, c.y() - h);
    line.lineTo(c.x() + tip, c.y());
    line.lineTo(c.x() - tip, c.y() + h);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
}

// A map pin whose point is at the bottom of `r`.
void pin(QPainter& p, const QRectF& r, const QColor& colour)
{
    const qreal radius = r.width() / 2;
    const QPointF head(r.center().x(), r.top() + radius);
    QPainterPath shape;
    shape.moveTo(r.center().x(), r.bottom());
    shape.lineTo(head.x() - radius * 0.8, head.y() + radius * 0.55);
    shape.arcTo(QRectF(head.x() - radius, head.y() - radius, 2 * radius, 2 * radius), 215, -250);
    shape.closeSubpath();
    p.fillPath(shape, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(head, radius * 0.38, radius * 0.38);
}

// A button face with a title: filled green, or white with a line.
void button(QPainter& p, QSizeF s, const QString& title, bool filled, const QColor& line = kGreen)
{
    const QRectF r(1, 1, s.width() - 2, s.height() - 2);
    if (filled)
        guidepictures::roundedBox(p, r, 6, kGreen);
    else
        guidepictures::roundedBox(p, r, 6, Qt::white, line, 1.5);
    guidepictures::centredText(p, r, title, 17, filled ? Qt::white : line);
}

// The map button of a booking row: a pin before "查看地点".
void mapButton(QPainter& p, QSizeF s)
{
    button(p, s, QString(), false);
    pin(p, QRectF(30, 11, 16, 23), kGreen);
    guidepictures::centredText(p, QRectF(50, 0, s.width() - 70, s.height()), QStringLiteral("查看地点"), 17, kGreen);
}

// A round stamp: a double ring with its word, slightly turned.
void stamp(QPainter& p, QSizeF s, const QString& word, const QColor& colour)
{
    p.save();
    p.translate(s.width() / 2, s.height() / 2);
    p.rotate(-12);
    const qreal r = s.height() / 2 - 6;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 3));
    p.drawEllipse(QPointF(0, 0), r * 1.35, r);
    p.setPen(QPen(colour, 1.2));
    p.drawEllipse(QPointF(0, 0), r * 1.35 - 6, r - 6);
    guidepictures::centredText(p, QRectF(-r * 1.2, -r * 0.5, r * 2.4, r), word, 24, colour, true);
    p.restore();
}

// The coming-booking card: a green band for the start time, a white body for
// the name, and the cells of the hours, minutes and seconds digits along the
// bottom (hours from x 66 or 81, minutes from 121, seconds from 164, y 117).
void bookingCard(QPainter& p, QSizeF s)
{
    const QRectF card(3, 3, s.width() - 6, s.height() - 6);
    QPainterPath outline;
    outline.addRoundedRect(card, 8, 8);
    p.fillPath(outline, Qt::white);
    p.save();
    p.setClipPath(outline);
    p.fillRect(QRectF(card.left(), card.top(), card.width(), 45), kGreen);
    p.fillRect(QRectF(card.left(), 108, card.width(), card.bottom() - 108), kPaleGreen);
    p.restore();
    p.setPen(QPen(kLine, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    // A ticket's tear line above the countdown.
    p.setPen(QPen(kLine, 1, Qt::DashLine));
    p.drawLine(QPointF(card.left() + 10, 100), QPointF(card.right() - 10, 100));
    guidepictures::centredText(p, QRectF(0, 102, s.width(), 14), QStringLiteral("距开始还有"), 9, kGrey);
    for (qreal x : {115.0, 156.5}) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(x, 125), 1.6, 1.6);
        p.drawEllipse(QPointF(x, 134), 1.6, 1.6);
    }
}

// The stand-in picture of a film or an activity: a clapperboard on grey.
void placeholder(QPainter& p, QSizeF s)
{
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(226, 229, 222));
    const QRectF board(s.width() * 0.3, s.height() * 0.38, s.width() * 0.4, s.height() * 0.34);
    guidepictures::roundedBox(p, board, 3, QColor(170, 178, 160));
    QPainterPath clapper;
    clapper.moveTo(board.left(), board.top() - 2);
    clapper.lineTo(board.left() + 4, board.top() - 14);
    clapper.lineTo(board.right() + 2, board.top() - 8);
    clapper.lineTo(board.right(), board.top() - 2);
    clapper.closeSubpath();
    p.fillPath(clapper, QColor(150, 160, 140));
}

// Round buttons of the detail panel, white on a dark disc.
void disc(QPainter& p, QSizeF s)
{
    const qreal r = std::min(s.width(), s.height()) / 2 - 2;
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(60, 70, 50, 210));
    p.drawEllipse(QPointF(s.width() / 2, s.height() / 2), r, r);
}

} // namespace

GUIDE_PICTURES(booking)
{
    using guidepictures::add;

    add(QStringLiteral("order_datepicker_left.png"), {30, 40},
        [](QPainter& p, QSizeF s) { chevron(p, s, false, kGreen, 3.5); });
    add(QStringLiteral("order_datepicker_right.png"), {30, 40},
        [](QPainter& p, QSizeF s) { chevron(p, s, true, kGreen, 3.5); });
    add(QStringLiteral("order_placeholder_image.jpg"), {120, 85}, placeholder);
    add(QStringLiteral("order_cancel_btn.png"), {163, 45},
        [](QPainter& p, QSizeF s) { button(p, s, QStringLiteral("取消预约"), false, kGrey); });
    add(QStringLiteral("order_btn_map.png"), {163, 45}, mapButton);
    add(QStringLiteral("order_status_notstart.png"), {164, 106},
        [](QPainter& p, QSizeF s) { stamp(p, s, QStringLiteral("未开始"), kGreen); });
    add(QStringLiteral("order_status_running.png"), {164, 106},
        [](QPainter& p, QSizeF s) { stamp(p, s, QStringLiteral("进行中"), QColor(214, 120, 40)); });
    add(QStringLiteral("order_status_end.png"), {164, 106},
        [](QPainter& p, QSizeF s) { stamp(p, s, QStringLiteral("已结束"), QColor(150, 150, 150)); });

    add(QStringLiteral("order_seemap.png"), {115, 25}, [](QPainter& p, QSizeF s) {
        pin(p, QRectF(2, 3, 13, 19), kGreen);
        p.save();
        p.setFont(guidepictures::font(guidepictures::Face::Cjk, 15));
        p.setPen(kGreen);
        p.drawText(QRectF(20, 0, s.width() - 20, s.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("在地图上查看"));
        p.restore();
    });
    add(QStringLiteral("order_btn.png"), {163, 45},
        [](QPainter& p, QSizeF s) { button(p, s, QStringLiteral("立即预约"), true); });
    add(QStringLiteral("order_login.png"), {163, 45},
        [](QPainter& p, QSizeF s) { button(p, s, QStringLiteral("登录后预约"), false); });
    add(QStringLiteral("order_minus.png"), {39, 35}, [](QPainter& p, QSizeF s) {
        p.setPen(QPen(kGreen, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s.width() / 2 - 7, s.height() / 2), QPointF(s.width() / 2 + 7, s.height() / 2));
    });
    add(QStringLiteral("order_plus.png"), {39, 35}, [](QPainter& p, QSizeF s) {
        p.setPen(QPen(kGreen, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s.width() / 2 - 7, s.height() / 2), QPointF(s.width() / 2 + 7, s.height() / 2));
        p.drawLine(QPointF(s.width() / 2, s.height() / 2 - 7), QPointF(s.width() / 2, s.height() / 2 + 7));
    });
    add(QStringLiteral("order_myorder_back.png"), {270, 159}, bookingCard);

    add(QStringLiteral("order_detail_close.png"), {40, 40}, [](QPainter& p, QSizeF s) {
        disc(p, s);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        const QPointF c(s.width() / 2, s.height() / 2);
        p.drawLine(c + QPointF(-7, -7), c + QPointF(7, 7));
        p.drawLine(c + QPointF(-7, 7), c + QPointF(7, -7));
    });
    add(QStringLiteral("order_detail_previous.png"), {40, 60},
        [](QPainter& p, QSizeF s) { chevron(p, s, false, Qt::white, 5); });
    add(QStringLiteral("order_detail_next.png"), {40, 60},
        [](QPainter& p, QSizeF s) { chevron(p, s, true, Qt::white, 5); });
}
