// Pictures of the shared views in src/app.

#include "GuidePictures.h"

#include <QPainterPath>

#include <cmath>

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

const QColor rust(201, 85, 56);

// The mark's ammonite, in a square of `side` points at the origin.
void ammonite(QPainter& p, qreal side)
{
    const QPointF centre(side / 2, side / 2);
    const qreal outer = side / 2 - 2;
    p.setPen(QPen(rust, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, outer, outer);
    // The shell: a spiral winding inwards, with the ribs of its chambers.
    QPainterPath spiral;
    const int steps = 120;
    for (int i = 0; i <= steps; ++i) {
        const qreal t = qreal(i) / steps;
        const qreal angle = t * 3.2 * M_PI;
        const qreal r = (outer - 5) * (1 - 0.85 * t);
        const QPointF pt(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
        if (i == 0)
            spiral.moveTo(pt);
        else
            spiral.lineTo(pt);
    }
    p.drawPath(spiral);
    p.setPen(QPen(rust, 1.2));
    for (int i = 0; i < 9; ++i) {
        const qreal t = i / 12.0;
        const qreal angle = t * 3.2 * M_PI;
        const qreal r = (outer - 5) * (1 - 0.85 * t);
        const qreal inner = (outer - 5) * (1 - 0.85 * (t + 0.625));
        p.drawLine(QPointF(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle)),
                   QPointF(centre.x() + inner * 0.85 * std::cos(angle), centre.y() + inner * 0.85 * std::sin(angle)));
    }
}

// The guide's name mark: an ammonite in the museum's rust colour beside the
// museum's name in Chinese and English.
void nameMark(QPainter& p, QSizeF s)
{
    ammonite(p, s.height());
    const qreal left = s.height() + 10;
    p.setFont(guidepictures::font(guidepictures::Face::Cjk, 24));
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRectF(left, 2, s.width() - left, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("自然博物馆"));
    QFont english = guidepictures::font(guidepictures::Face::Sans, 9);
    english.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(english);
    p.setPen(rust);
    p.drawText(QRectF(left, 31, s.width() - left, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("NATURAL HISTORY MUSEUM"));
}

} // namespace

QImage guidepictures::applicationIcon(int pixels)
{
    // The name mark's ammonite on a light tile: the logo's text would be
    // unreadable at a launcher's sizes. Drawn at 64 points, scaled.
    constexpr qreal points = 64;
    constexpr qreal margin = 7;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixels / points, pixels / points);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 248, 244));
    p.drawRoundedRect(QRectF(1, 1, points - 2, points - 2), 12, 12);
    p.translate(margin, margin);
    ammonite(p, points - 2 * margin);
    p.end();
    return image;
}

GUIDE_PICTURES(app)
{
    using guidepictures::add;
    add(QStringLiteral("logo.png"), {210, 50}, nameMark);
    add(QStringLiteral("order_arrow.png"), {160, 40},
        [](QPainter& p, QSizeF s) { dropDown(p, s, QColor(96, 124, 58), Qt::white); });
    add(QStringLiteral("order_arrow_shadow.png"), {160, 40},
        [](QPainter& p, QSizeF s) { dropDown(p, s, QColor(64, 82, 38), QColor(200, 200, 200)); });
}
