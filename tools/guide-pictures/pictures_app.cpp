// Pictures of the shared views in src/app.

#include "GuidePictures.h"

#include <QPainterPath>

namespace {

// The drop-down button: a green pill with a small downward arrow at its right.
void dropDown(QPainter& p, QSizeF s, const QColor& fill, const QColor& arrow)
{
    guidepictures::roundedBox(p, QRectF(QPointF(0, 0), s), 8, fill);
    QPainterPath sign;
    sign.moveTo(s.width() - 27, 16);
    sign.lineTo(s.width() - 11, 16);
    sign.lineTo(s.width() - 19, 24);
    sign.closeSubpath();
    p.fillPath(sign, arrow);
}

} // namespace

GUIDE_PICTURES(app)
{
    using guidepictures::add;
    add(QStringLiteral("order_arrow.png"), {160, 40},
        [](QPainter& p, QSizeF s) { dropDown(p, s, QColor(96, 124, 58), Qt::white); });
    add(QStringLiteral("order_arrow_shadow.png"), {160, 40},
        [](QPainter& p, QSizeF s) { dropDown(p, s, QColor(64, 82, 38), QColor(200, 200, 200)); });
}
