// Pictures of the personal screen, the sign-in panel and the account forms.

#include "GuidePictures.h"

#include <QPainterPath>

namespace {

const QColor kAccent(0, 164, 227);
const QColor kLine(170, 170, 170);

// The auto sign-in box: an outlined rounded square, filled and ticked when on.
void box(QPainter& p, QSizeF s, bool ticked)
{
    const QRectF r(1.5, 1.5, s.width() - 3, s.height() - 3);
    if (!ticked) {
        guidepictures::roundedBox(p, r, 4, Qt::white, kLine, 1.5);
        return;
    }
    guidepictures::roundedBox(p, r, 4, kAccent);
    QPainterPath tick;
    tick.moveTo(s.width() * 0.24, s.height() * 0.52);
    tick.lineTo(s.width() * 0.43, s.height() * 0.70);
    tick.lineTo(s.width() * 0.77, s.height() * 0.32);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

// A button face, stretched by its middle: filled with the accent, or white
// with an accent outline.
void buttonFace(QPainter& p, QSizeF s, bool filled)
{
    const QRectF r(1, 1, s.width() - 2, s.height() - 2);
    if (filled)
        guidepictures::roundedBox(p, r, 8, kAccent);
    else
        guidepictures::roundedBox(p, r, 8, Qt::white, kAccent, 1.5);
}

// A bell with its clapper and two sound waves on each side, centred on `c`.
void bell(QPainter& p, QPointF c, qreal size, const QColor& colour)
{
    const qreal w = size, h = size;
    QPainterPath body;
    body.moveTo(c.x() - w * 0.40, c.y() + h * 0.25);
    body.cubicTo(c.x() - w * 0.30, c.y() + h * 0.10, c.x() - w * 0.34, c.y() - h * 0.38, c.x(), c.y() - h * 0.40);
    body.cubicTo(c.x() + w * 0.34, c.y() - h * 0.38, c.x() + w * 0.30, c.y() + h * 0.10, c.x() + w * 0.40,
                 c.y() + h * 0.25);
    body.closeSubpath();
    p.fillPath(body, colour);
    p.fillRect(QRectF(c.x() - w * 0.46, c.y() + h * 0.22, w * 0.92, h * 0.08), colour);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(c.x(), c.y() + h * 0.38), w * 0.08, w * 0.08);
    p.drawEllipse(QPointF(c.x(), c.y() - h * 0.44), w * 0.05, w * 0.05);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, size * 0.04, Qt::SolidLine, Qt::RoundCap));
    for (qreal r : {0.55, 0.70}) {
        const QRectF arc(c.x() - w * r, c.y() - h * r, 2 * w * r, 2 * h * r);
        p.drawArc(arc, 20 * 16, 40 * 16);
        p.drawArc(arc, 120 * 16, 40 * 16);
    }
}

// A calendar leaf with a marked day.
void calendar(QPainter& p, const QRectF& r, const QColor& colour)
{
    QPainterPath leaf;
    leaf.addRoundedRect(r, 8, 8);
    p.fillPath(leaf, Qt::white);
    p.save();
    p.setClipPath(leaf);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.22), colour);
    p.restore();
    p.strokePath(leaf, QPen(colour, 2));
    const qreal cell = r.width() / 5;
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            const QPointF centre(r.left() + cell * (col + 1), r.top() + r.height() * (0.42 + 0.18 * row));
            p.setBrush(row == 1 && col == 2 ? QColor(255, 84, 0) : QColor(200, 200, 200));
            p.drawEllipse(centre, cell * 0.18, cell * 0.18);
        }
    }
}

} // namespace

GUIDE_PICTURES(account)
{
    using guidepictures::add;
    add(QStringLiteral("checkBox.png"), {26, 26}, [](QPainter& p, QSizeF s) { box(p, s, false); });
    add(QStringLiteral("checkedBox.png"), {26, 26}, [](QPainter& p, QSizeF s) { box(p, s, true); });
    add(QStringLiteral("account_button.png"), {40, 48}, [](QPainter& p, QSizeF s) { buttonFace(p, s, true); });
    add(QStringLiteral("account_button_light.png"), {40, 48},
        [](QPainter& p, QSizeF s) { buttonFace(p, s, false); });

    // The portrait before (or instead of) the visitor's own: a grey
    // silhouette on a light ground.
    add(QStringLiteral("loading150.png"), {150, 150}, [](QPainter& p, QSizeF s) {
        p.fillRect(QRectF(QPointF(0, 0), s), QColor(226, 226, 226));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(180, 180, 180));
        p.drawEllipse(QPointF(s.width() / 2, s.height() * 0.38), s.width() * 0.17, s.width() * 0.17);
        p.drawEllipse(QRectF(s.width() * 0.20, s.height() * 0.60, s.width() * 0.60, s.height() * 0.55));
    });

    // The side picture beside the sign-in panel: a reminder bell over a
    // calendar leaf on a pale column.
    add(QStringLiteral("login_alarm.png"), {270, 658}, [](QPainter& p, QSizeF s) {
        p.fillRect(QRectF(QPointF(0, 0), s), QColor(226, 243, 251));
        p.fillRect(QRectF(0, 0, 4, s.height()), QColor(0, 164, 227, 90));
        bell(p, QPointF(s.width() / 2, 200), 130, kAccent);
        calendar(p, QRectF(60, 340, 150, 150), kAccent);
    });
}
