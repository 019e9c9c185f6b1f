// Pictures of the forum screens in src/community.

#include "GuidePictures.h"

#include <QPainterPath>

#include <cmath>

namespace {

// Shared palette for every drawer below: blue for buttons and the send disc, grey for outline
// signs, red for like and delete, orange for the best-reply mark.
const QColor kBlue(0, 164, 227);
const QColor kGrey(150, 150, 150);
const QColor kRed(232, 90, 90);
const QColor kOrange(253, 132, 43);

// Round caps and joins give short strokes soft ends and chevrons rounded corners, and they turn
// the single drawPoint in the reply pen into a round dot rather than a square.
QPen roundPen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A speech bubble filling most of the square `r`, with a tail at the
// bottom left.
QPainterPath bubble(const QRectF& r)
{
    // The body takes the top 78% of `r`, with corners at 20% of its height; the tail is the rest.
    // For the 28 by 26 square of bubbleButton, the body is about 20.3 tall with corners of 5.2.
    QPainterPath path;
    const QRectF body(r.left(), r.top(), r.width(), r.height() * 0.78);
    path.addRoundedRect(body, r.height() * 0.2, r.height() * 0.2);
    QPainterPath tail;
    // The tail starts one point inside the body's bottom edge, so the two shapes overlap and
    // united() returns one outline with no seam. Its base runs from 22% to 42% of the width, and
    // its tip sits at 18% on the square's bottom.
    tail.moveTo(body.left() + body.width() * 0.22, body.bottom() - 1);
    tail.lineTo(body.left() + body.width() * 0.18, r.bottom());
    tail.lineTo(body.left() + body.width() * 0.42, body.bottom() - 1);
    tail.closeSubpath();
    return path.united(tail);
}

// The placeholder of a post picture: a framed landscape, sun and hills.
void pictureHolder(QPainter& p, QSizeF s)
{
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(214, 214, 214));
    // The frame is always 120 by 88, centred whatever the picture size. In the 720 by 300 picture
    // it spans x 300 to 420 and y 106 to 194.
    const QRectF frame(s.width() / 2 - 60, s.height() / 2 - 44, 120, 88);
    guidepictures::roundedBox(p, frame, 8, QColor(236, 236, 236), QColor(190, 190, 190), 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 190, 190));
    p.drawEllipse(QPointF(frame.right() - 30, frame.top() + 26), 11, 11);
    // Five points make two peaks, a tall one at 44 and a lower one at 86 from the frame's left.
    // Both sit above a base inset 8 points from the frame.
    QPainterPath hills;
    hills.moveTo(frame.left() + 8, frame.bottom() - 8);
    hills.lineTo(frame.left() + 44, frame.top() + 40);
    hills.lineTo(frame.left() + 70, frame.bottom() - 30);
    hills.lineTo(frame.left() + 86, frame.top() + 54);
    hills.lineTo(frame.right() - 8, frame.bottom() - 8);
    hills.closeSubpath();
    p.drawPath(hills);
}

void back(QPainter& p, QSizeF s)
{
    p.setPen(roundPen(kGrey, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2, 2, s.width() - 4, s.height() - 4));
    p.setPen(roundPen(kGrey, 3.5));
    // The tip sits at 38% of the width, left of the arms at 58%, so the chevron points back.
    QPainterPath chevron;
    chevron.moveTo(s.width() * 0.58, s.height() * 0.28);
    chevron.lineTo(s.width() * 0.38, s.height() * 0.5);
    chevron.lineTo(s.width() * 0.58, s.height() * 0.72);
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
}

// A blue bubble with a pen in it (reply) or a plus (comment).
void bubbleButton(QPainter& p, QSizeF s, bool pen)
{
    guidepictures::roundedBox(p, QRectF(QPointF(0, 0), s), 8, kBlue);
    // A 28 by 26 square centred across the button. On the 56 by 40 button it spans x 14 to 42 and
    // y 7 to 33.
    const QRectF r(s.width() / 2 - 14, 7, 28, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(bubble(r));
    p.setPen(roundPen(kBlue, 2.5));
    // The mark's centre is at 39% of the square's height, half of the body's 78%, so it lands in
    // the middle of the bubble and not on the tail.
    const QPointF c(r.center().x(), r.top() + r.height() * 0.39);
    if (pen) {
        // One diagonal stroke for the pen's shaft, with a dot just past its lower end for the tip.
        p.drawLine(c + QPointF(-7, 5), c + QPointF(6, -6));
        p.drawPoint(c + QPointF(-8, 6));
    } else {
        p.drawLine(c + QPointF(-6, 0), c + QPointF(6, 0));
        p.drawLine(c + QPointF(0, -6), c + QPointF(0, 6));
    }
}

void comments(QPainter& p, QSizeF s)
{
    p.setPen(Qt::NoPen);
    // The paler bubble is drawn first, up and right, so the solid one in front covers its lower
    // left.
    p.setBrush(kBlue.lighter(140));
    p.drawPath(bubble(QRectF(s.width() * 0.3, 2, s.width() * 0.68, s.height() * 0.62)));
    p.setBrush(kBlue);
    p.drawPath(bubble(QRectF(2, s.height() * 0.3, s.width() * 0.68, s.height() * 0.66)));
}

void heart(QPainter& p, QSizeF s)
{
    const qreal w = s.width(), h = s.height();
    QPainterPath path;
    path.moveTo(w / 2, h - 2);
    // Both curves start and end at the bottom tip, h minus 2, and meet at the notch at 28% of the
    // height. Control points outside the picture, at -0.2w and 1.2w, swell the two lobes.
    path.cubicTo(-w * 0.2, h * 0.5, w * 0.15, -h * 0.15, w / 2, h * 0.28);
    path.cubicTo(w * 0.85, -h * 0.15, w * 1.2, h * 0.5, w / 2, h - 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawPath(path);
}

void share(QPainter& p, QSizeF s)
{
    const QPointF a(s.width() * 0.75, s.height() * 0.22), b(s.width() * 0.25, s.height() * 0.5),
        c(s.width() * 0.75, s.height() * 0.78);
    // The lines are drawn before the dots, so each radius-4 dot hides a line end.
    p.setPen(roundPen(kGrey, 2));
    p.drawLine(a, b);
    p.drawLine(b, c);
    p.setPen(Qt::NoPen);
    p.setBrush(kGrey);
    for (const QPointF& pt : {a, b, c})
        p.drawEllipse(pt, 4, 4);
}

// A light pill with a small bin.
void deleteButton(QPainter& p, QSizeF s)
{
    // A radius of half the inner height makes the ends fully round: on the 52 by 24 picture the
    // box is 22 tall with radius 11.
    guidepictures::roundedBox(p, QRectF(1, 1, s.width() - 2, s.height() - 2), s.height() / 2 - 1, Qt::white, kRed, 1.5);
    // The handle sits at y 5 and the lid at 7. The body runs from 9 to 5 above the bottom and
    // narrows by one point on each side.
    const qreal cx = s.width() / 2, top = 5;
    p.setPen(roundPen(kRed, 1.6));
    p.drawLine(QPointF(cx - 7, top + 2), QPointF(cx + 7, top + 2));
    p.drawLine(QPointF(cx - 2, top), QPointF(cx + 2, top));
    QPainterPath bin;
    bin.moveTo(cx - 5, top + 4);
    bin.lineTo(cx - 4, s.height() - 5);
    bin.lineTo(cx + 4, s.height() - 5);
    bin.lineTo(cx + 5, top + 4);
    p.setBrush(Qt::NoBrush);
    p.drawPath(bin);
}

// The best-reply mark: an orange rosette with a tick.
void mark(QPainter& p, QSizeF s)
{
    const QPointF c(s.width() / 2, s.height() * 0.42);
    p.setPen(Qt::NoPen);
    // The ribbons take a darker shade and are drawn before the disc, so only their tails show
    // below it.
    p.setBrush(kOrange.darker(115));
    QPainterPath ribbons;
    ribbons.moveTo(c + QPointF(-9, 4));
    ribbons.lineTo(c + QPointF(-12, 20));
    ribbons.lineTo(c + QPointF(-5, 16));
    ribbons.lineTo(c + QPointF(-1, 22));
    ribbons.lineTo(c + QPointF(1, 6));
    ribbons.closeSubpath();
    p.drawPath(ribbons);
    // The transform maps x to 2·c.x − x, which mirrors the ribbon across the centre's vertical. On
    // the 36-wide picture, x 9 becomes 27. Reversing the path first keeps the mirrored copy's
    // winding the same.
    p.drawPath(ribbons.toReversed() * QTransform(-1, 0, 0, 1, 2 * c.x(), 0));
    p.setBrush(kOrange);
    // A radius of 12 covers the ribbon tops, which start 4 to 6 points below the centre.
    p.drawEllipse(c, 12, 12);
    p.setPen(roundPen(Qt::white, 2.5));
    p.drawLine(c + QPointF(-5, 0), c + QPointF(-1, 4));
    p.drawLine(c + QPointF(-1, 4), c + QPointF(6, -4));
}

void closeSign(QPainter& p, QSizeF s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QRectF(4, 4, s.width() - 8, s.height() - 8));
    p.setPen(roundPen(Qt::white, 3));
    const QPointF c(s.width() / 2, s.height() / 2);
    p.drawLine(c + QPointF(-7, -7), c + QPointF(7, 7));
    p.drawLine(c + QPointF(-7, 7), c + QPointF(7, -7));
}

void send(QPainter& p, QSizeF s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(2, 2, s.width() - 4, s.height() - 4));
    QPainterPath plane;
    const qreal w = s.width(), h = s.height();
    // A quadrilateral notched at (0.48, 0.58) reads as a paper plane pointing up and right.
    plane.moveTo(w * 0.24, h * 0.5);
    plane.lineTo(w * 0.76, h * 0.28);
    plane.lineTo(w * 0.6, h * 0.76);
    plane.lineTo(w * 0.48, h * 0.58);
    plane.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(plane);
}

void album(QPainter& p, QSizeF s)
{
    guidepictures::roundedBox(p, QRectF(6, 10, s.width() - 12, s.height() - 20), 4, Qt::white, kBlue, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(s.width() * 0.65, s.height() * 0.38), 3.5, 3.5);
    QPainterPath hill;
    hill.moveTo(10, s.height() - 13);
    hill.lineTo(s.width() * 0.38, s.height() * 0.45);
    hill.lineTo(s.width() - 10, s.height() - 13);
    hill.closeSubpath();
    p.drawPath(hill);
}

void camera(QPainter& p, QSizeF s)
{
    // The top bump runs from y 9 to 17, overlapping the body that starts at 14, so the two join.
    guidepictures::roundedBox(p, QRectF(5, 14, s.width() - 10, s.height() - 24), 5, kBlue);
    guidepictures::roundedBox(p, QRectF(s.width() / 2 - 8, 9, 16, 8), 2, kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A white disc of radius 9 under a blue one of 5.5 leaves a white lens ring 3.5 wide.
    p.drawEllipse(QPointF(s.width() / 2, s.height() / 2 + 3), 9, 9);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(s.width() / 2, s.height() / 2 + 3), 5.5, 5.5);
}

// A gold coin: the points offered for an answer.
void coin(QPainter& p, QSizeF s)
{
    const QPointF c(s.width() / 2, s.height() / 2);
    p.setPen(roundPen(QColor(206, 150, 20), 2));
    p.setBrush(QColor(250, 200, 60));
    // The rim is inset 4 and the inner ring 10. For the 48-point picture the radii are 20 and 14.
    p.drawEllipse(c, s.width() / 2 - 4, s.height() / 2 - 4);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, s.width() / 2 - 10, s.height() / 2 - 10);
    p.setPen(roundPen(QColor(206, 150, 20), 2.5));
    // Two strokes meet at the centre to make a Y, then a stem runs down and a bar crosses it below
    // the fork.
    p.drawLine(c + QPointF(-5, -6), c + QPointF(0, 0));
    p.drawLine(c + QPointF(5, -6), c + QPointF(0, 0));
    p.drawLine(c + QPointF(0, 0), c + QPointF(0, 8));
    p.drawLine(c + QPointF(-5, 2), c + QPointF(5, 2));
}

} // namespace

// Each entry gives a file name, a size and a drawer that reads its measures from `s`. The drawers
// with fixed offsets, such as pictureHolder's frame and the coin's insets, fit the sizes set here.
GUIDE_PICTURES(community)
{
    using guidepictures::add;
    add(QStringLiteral("loading720.png"), {720, 300}, pictureHolder);
    add(QStringLiteral("community_back.png"), {40, 40}, back);
    // Reply and comment share one drawer; the flag picks the pen or the plus.
    add(QStringLiteral("community_reply.png"), {56, 40}, [](QPainter& p, QSizeF s) { bubbleButton(p, s, true); });
    add(QStringLiteral("community_comment.png"), {56, 40}, [](QPainter& p, QSizeF s) { bubbleButton(p, s, false); });
    add(QStringLiteral("community_comments.png"), {36, 36}, comments);
    add(QStringLiteral("community_praise.png"), {22, 20}, heart);
    add(QStringLiteral("community_share.png"), {28, 28}, share);
    add(QStringLiteral("community_delete.png"), {52, 24}, deleteButton);
    add(QStringLiteral("community_mark.png"), {36, 36}, mark);
    add(QStringLiteral("post_close.png"), {40, 40}, closeSign);
    add(QStringLiteral("post_send.png"), {56, 56}, send);
    add(QStringLiteral("post_album.png"), {48, 48}, album);
    add(QStringLiteral("post_camera.png"), {48, 48}, camera);
    add(QStringLiteral("post_score.png"), {48, 48}, coin);
}
