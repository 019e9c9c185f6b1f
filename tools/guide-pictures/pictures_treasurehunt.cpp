// Pictures of the treasure hunt, and the digit cards of the flip-digit
// number view: "StopwatchGreen" for the hunt's stopwatch, "OrderDigit" for the
// booking countdowns and the map's booking bubbles.

#include "GuidePictures.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace {

const QColor kAccent(142, 227, 220);
const QColor kAccentDark(52, 150, 140);

// One split-flap card: a rounded card darker below its middle line, the
// digit in a condensed bold face, a thin gap across the middle.
void digitCard(QPainter& p, QSizeF s, int digit, const QColor& face, const QColor& ink)
{
    const QRectF card(s.width() * 0.05, 0.5, s.width() * 0.9, s.height() - 1);
    const double radius = s.width() * 0.12;
    QLinearGradient shade(card.topLeft(), card.bottomLeft());
    shade.setColorAt(0.0, face.lighter(118));
    shade.setColorAt(0.5, face);
    shade.setColorAt(0.5001, face.darker(112));
    shade.setColorAt(1.0, face.darker(125));
    QPainterPath outline;
    outline.addRoundedRect(card, radius, radius);
    p.fillPath(outline, shade);

    p.save();
    p.setFont(guidepictures::font(guidepictures::Face::SansCondensedBold, s.height() * 0.74));
    p.setPen(ink);
    p.drawText(card, Qt::AlignCenter, QString::number(digit));
    p.restore();

    const double middle = s.height() / 2;
    p.fillRect(QRectF(card.left(), middle - 0.5, card.width(), 1.0), QColor(0, 0, 0, 110));
}

// A pill-shaped button background.
void pill(QPainter& p, QSizeF s, const QColor& fill)
{
    guidepictures::roundedBox(p, QRectF(QPointF(1, 1), s - QSizeF(2, 2)), (s.height() - 2) / 2, fill,
                              fill.darker(115), 1);
}

} // namespace

GUIDE_PICTURES(treasurehunt)
{
    using guidepictures::add;

    for (int digit = 0; digit < 10; ++digit) {
        add(QStringLiteral("StopwatchGreen_%1.png").arg(digit), {30, 50}, [digit](QPainter& p, QSizeF s) {
            digitCard(p, s, digit, QColor(30, 110, 100), Qt::white);
        });
        add(QStringLiteral("OrderDigit_%1.png").arg(digit), {15, 25}, [digit](QPainter& p, QSizeF s) {
            digitCard(p, s, digit, QColor(92, 122, 59), Qt::white);
        });
    }

    // A completed task: a ribbon behind the task's title with a tick at
    // each end.
    add(QStringLiteral("gameComplete.png"), {170, 34}, [](QPainter& p, QSizeF s) {
        QPainterPath ribbon;
        ribbon.moveTo(0, 4);
        ribbon.lineTo(s.width(), 4);
        ribbon.lineTo(s.width() - 10, s.height() / 2 + 2);
        ribbon.lineTo(s.width(), s.height());
        ribbon.lineTo(0, s.height());
        ribbon.lineTo(10, s.height() / 2 + 2);
        ribbon.closeSubpath();
        p.fillPath(ribbon, kAccent);
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (double x : {16.0, s.width() - 28.0}) {
            QPainterPath tick;
            tick.moveTo(x, s.height() / 2 + 2);
            tick.lineTo(x + 4, s.height() / 2 + 6);
            tick.lineTo(x + 12, s.height() / 2 - 3);
            p.drawPath(tick);
        }
    });

    // A padlock in white with a soft dark rim, to read over any picture.
    add(QStringLiteral("lockIcon.png"), {46, 56}, [](QPainter& p, QSizeF s) {
        const QRectF body(5, 24, s.width() - 10, s.height() - 28);
        QPainterPath shackle;
        shackle.moveTo(13, 26);
        shackle.lineTo(13, 17);
        shackle.arcTo(QRectF(13, 5, s.width() - 26, 24), 180, -180);
        shackle.lineTo(s.width() - 13, 26);
        p.setPen(QPen(QColor(0, 0, 0, 60), 9, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(shackle);
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(shackle);
        guidepictures::roundedBox(p, body, 5, Qt::white, QColor(0, 0, 0, 60), 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccentDark);
        p.drawEllipse(QPointF(s.width() / 2, body.top() + 11), 4, 4);
        p.drawRect(QRectF(s.width() / 2 - 1.5, body.top() + 12, 3, 9));
    });

    add(QStringLiteral("huntGiveupBt.png"), {150, 44},
        [](QPainter& p, QSizeF s) { pill(p, s, QColor(236, 128, 108)); });
    add(QStringLiteral("huntShareBt.png"), {150, 44}, [](QPainter& p, QSizeF s) { pill(p, s, kAccentDark); });
    add(QStringLiteral("huntShareCloseBt.png"), {150, 44},
        [](QPainter& p, QSizeF s) { pill(p, s, QColor(176, 176, 176)); });

    // The task popup's close button: a grey disc with a white cross.
    add(QStringLiteral("huntCloseBt.png"), {32, 32}, [](QPainter& p, QSizeF s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 150, 150));
        p.drawEllipse(QRectF(QPointF(1, 1), s - QSizeF(2, 2)));
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 11), QPointF(s.width() - 11, s.height() - 11));
        p.drawLine(QPointF(s.width() - 11, 11), QPointF(11, s.height() - 11));
    });
}
