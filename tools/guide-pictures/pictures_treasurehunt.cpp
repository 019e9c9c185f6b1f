// Pictures of the treasure hunt, and the digit cards of the flip-digit
// number view: "StopwatchGreen" for the hunt's stopwatch, "OrderDigit" for the
// booking countdowns and the map's booking bubbles.

#include "GuidePictures.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace {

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
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setBold(true);
    font.setPixelSize(qRound(s.height() * 0.74));
    p.setFont(font);
    p.setPen(ink);
    p.drawText(card, Qt::AlignCenter, QString::number(digit));
    p.restore();

    const double middle = s.height() / 2;
    p.fillRect(QRectF(card.left(), middle - 0.5, card.width(), 1.0), QColor(0, 0, 0, 110));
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
}
