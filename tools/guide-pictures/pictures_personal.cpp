// Pictures of the personal summary: the done button of the wiggling route
// cards and the date button of the visit history.

#include "GuidePictures.h"

#include <QPainterPath>

namespace {

// A white tick on an orange disc, the route tab's colour.
void doneButton(QPainter& p, QSizeF s)
{
    const QColor orange(255, 132, 20);
    const QRectF disc(1, 1, s.width() - 2, s.height() - 2);
    p.setPen(QPen(orange.darker(115), 1));
    p.setBrush(orange);
    p.drawEllipse(disc);
    QPainterPath tick;
    tick.moveTo(s.width() * 0.28, s.height() * 0.52);
    tick.lineTo(s.width() * 0.44, s.height() * 0.68);
    tick.lineTo(s.width() * 0.73, s.height() * 0.36);
    p.setPen(QPen(Qt::white, s.width() * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

// A desk calendar in the visits' colour: two rings over a sheet with a band
// across its top and a grid of days.
void dateButton(QPainter& p, QSizeF s)
{
    const QColor pink(255, 109, 121);
    const QRectF sheet(3, 7, s.width() - 6, s.height() - 10);
    guidepictures::roundedBox(p, sheet, 5, Qt::white, pink, 2);
    QPainterPath band;
    band.addRoundedRect(QRectF(sheet.left(), sheet.top(), sheet.width(), 11), 5, 5);
    band.addRect(QRectF(sheet.left(), sheet.top() + 5, sheet.width(), 6));
    p.fillPath(band.simplified(), pink);
    p.setPen(QPen(pink.darker(120), 2.5, Qt::SolidLine, Qt::RoundCap));
    for (const double x : {sheet.left() + sheet.width() * 0.28, sheet.right() - sheet.width() * 0.28})
        p.drawLine(QPointF(x, 3), QPointF(x, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(pink);
    const double cell = (sheet.width() - 10) / 4;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QPointF centre(sheet.left() + 5 + cell * (column + 0.5), sheet.top() + 17 + row * 7.5);
            p.drawEllipse(centre, 1.6, 1.6);
        }
    }
}

} // namespace

GUIDE_PICTURES(personal)
{
    using guidepictures::add;
    add(QStringLiteral("system_done_bt.png"), {56, 56}, doneButton);
    add(QStringLiteral("tour_date_bt.png"), {44, 44}, dateButton);
}
