// Pictures of the exhibit screens (src/exhibits): the film player's control bar.

#include "GuidePictures.h"

#include <QPainterPath>

namespace {

const QColor kBar(255, 255, 255);
const QColor kShade(0, 0, 0, 110);

// A round button face: a dark translucent disc with a white rim.
void buttonFace(QPainter& p, QSizeF s)
{
    // The rim is inset by 1.5, the pen width, so the whole stroke stays inside the picture: on a
    // 40 x 40 face the ellipse runs from 1.5 to 38.5 on each axis.
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    p.setBrush(kShade);
    p.drawEllipse(QRectF(1.5, 1.5, s.width() - 3, s.height() - 3));
}

// Two arrows pointing out to (or in from) the top right and bottom left corners.
void cornerArrows(QPainter& p, QSizeF s, bool outwards)
{
    buttonFace(p, s);
    p.setPen(QPen(kBar, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Both arrows are placed relative to the centre, so the sign stays centred at any face size;
    // the offsets of 3, 10 and 6 are fixed lengths, not fractions of the size.
    const QPointF c(s.width() / 2, s.height() / 2);
    // Screen y grows downward, so (1, -1) points to the top right and (-1, 1) to the bottom left.
    for (const QPointF dir : {QPointF(1, -1), QPointF(-1, 1)}) {
        // On a 40 x 40 face the centre is (20, 20), so the top-right arrow's shaft runs from (23,
        // 17) to (30, 10).
        const QPointF corner = c + dir * 10;
        const QPointF inner = c + dir * 3;
        const QPointF tip = outwards ? corner : inner;
        p.drawLine(inner, corner);
        // The head's two strokes run back along the axes.
        const double back = outwards ? -6 : 6;
        p.drawPolyline(QPolygonF({tip + QPointF(dir.x() * back, 0), tip, tip + QPointF(0, dir.y() * back)}));
    }
}

} // namespace

GUIDE_PICTURES(exhibits)
{
    using guidepictures::add;

    // Track pictures are stretched along the bar: plain, even strips.
    add(QStringLiteral("video_slider_left.png"), {8, 4},
        [](QPainter& p, QSizeF s) { p.fillRect(QRectF(QPointF(0, 0), s), QColor(240, 150, 40)); });
    add(QStringLiteral("video_slider_right.png"), {8, 4},
        [](QPainter& p, QSizeF s) { p.fillRect(QRectF(QPointF(0, 0), s), QColor(255, 255, 255, 110)); });
    // The thumb disc is inset by 2 on each side, which leaves room for its 1-pixel shadow-coloured
    // rim.
    add(QStringLiteral("video_slider_thumb.png"), {20, 20}, [](QPainter& p, QSizeF s) {
        p.setPen(QPen(QColor(0, 0, 0, 60), 1));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(2, 2, s.width() - 4, s.height() - 4));
    });
    add(QStringLiteral("video_pause.png"), {40, 40}, [](QPainter& p, QSizeF s) {
        buttonFace(p, s);
        // The bars span x 14 to 18 and 22 to 26, with a 4-pixel gap centred on x 20, the middle of
        // the 40 x 40 face.
        p.fillRect(QRectF(14, 12, 4, 16), kBar);
        p.fillRect(QRectF(22, 12, 4, 16), kBar);
    });
    add(QStringLiteral("video_play.png"), {40, 40}, [](QPainter& p, QSizeF s) {
        buttonFace(p, s);
        p.setPen(Qt::NoPen);
        p.setBrush(kBar);
        // The triangle's points average to x 20.33, so its mass sits on the face's centre rather
        // than its bounding box.
        p.drawPolygon(QPolygonF({QPointF(16, 11), QPointF(29, 20), QPointF(16, 29)}));
    });
    add(QStringLiteral("video_volume_back.png"), {175, 40}, [](QPainter& p, QSizeF s) {
        // The 0.5 inset puts the 1-pixel rim on pixel centres so it is drawn crisp, and a radius
        // of 20 on a 40-high box turns both ends into half circles.
        guidepictures::roundedBox(p, QRectF(QPointF(0.5, 0.5), s - QSizeF(1, 1)), 20, kShade,
                                  QColor(255, 255, 255, 120), 1);
    });
    add(QStringLiteral("video_volume_icon.png"), {20, 20}, [](QPainter& p, QSizeF s) {
        (void)s;
        p.setPen(Qt::NoPen);
        p.setBrush(kBar);
        p.drawPolygon(QPolygonF({QPointF(2, 7), QPointF(6, 7), QPointF(11, 3), QPointF(11, 17), QPointF(6, 13),
                                 QPointF(2, 13)}));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kBar, 1.5, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree: each arc starts at -60 degrees and spans 120,
        // giving two sound waves opening to the right of the speaker.
        p.drawArc(QRectF(8, 6, 6, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(7, 3, 10, 14), -60 * 16, 120 * 16);
    });
    // The enlarge and shrink buttons share one drawing and differ only in which way the arrow
    // heads point.
    add(QStringLiteral("video_tobig.png"), {40, 40}, [](QPainter& p, QSizeF s) { cornerArrows(p, s, true); });
    add(QStringLiteral("video_tosmall.png"), {40, 40}, [](QPainter& p, QSizeF s) { cornerArrows(p, s, false); });
}
