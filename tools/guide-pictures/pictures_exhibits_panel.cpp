// Pictures of the exhibit panel, the extinct-species card, the collection
// search with its result and the exhibit-group page.

#include "GuidePictures.h"

#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// The rust colour is shared by the praise ribbon and the specimen-story button.
const QColor kRust(201, 85, 56);
const QColor kOrange(255, 132, 20);
const QColor kSand(232, 228, 220);
const QColor kStone(170, 160, 146);

// A landscape picture sign (a hill under a sun) in a light frame: shown
// until a species' picture arrives.
void picturePlaceholder(QPainter& p, QSizeF s)
{
    // The sand fills the whole picture, and the frame, sun and hill are all drawn in stone on top
    // of it.
    p.fillRect(QRectF(QPointF(0, 0), s), kSand);
    const QPointF c(s.width() / 2, s.height() / 2);
    // The frame is a fixed 80 x 60 centred in the picture; at 280 x 200 it spans x 100 to 180 and
    // y 70 to 130.
    const QRectF frame(c.x() - 40, c.y() - 30, 80, 60);
    guidepictures::roundedBox(p, frame, 6, Qt::transparent, kStone, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kStone);
    // The sun sits 18 in from the frame's right side and 16 down from its top, which is (162, 86)
    // in the 280 x 200 picture.
    p.drawEllipse(QPointF(frame.right() - 18, frame.top() + 16), 7, 7);
    QPainterPath hill;
    // The outline has two peaks, a tall one and a lower one to its right. In the 280 x 200 picture
    // it passes through (106, 124), (130, 94), (146, 108), (156, 100) and (174, 124) before
    // closing along the bottom.
    hill.moveTo(frame.left() + 6, frame.bottom() - 6);
    hill.lineTo(frame.left() + 30, frame.top() + 24);
    hill.lineTo(frame.left() + 46, frame.bottom() - 22);
    hill.lineTo(frame.left() + 56, frame.bottom() - 30);
    hill.lineTo(frame.right() - 6, frame.bottom() - 6);
    hill.closeSubpath();
    p.fillPath(hill, kStone);
}

// The praise box: a soft light quarter disc in the top right corner, behind
// the praise badge; the rest stays clear so the page shows through.
void praiseBackground(QPainter& p, QSizeF s)
{
    const QPointF corner(s.width(), 0);
    // The glow is centred on the top-right corner, so only a quarter of the disc falls inside the
    // picture; its radius is 0.9 of the width, 219.6 for 244.
    QRadialGradient glow(corner, s.width() * 0.9);
    glow.setColorAt(0.0, QColor(255, 255, 255, 235));
    glow.setColorAt(0.6, QColor(255, 250, 240, 170));
    // The last stop is fully transparent, so the disc's edge fades out instead of ending in a
    // visible rim.
    glow.setColorAt(1.0, QColor(255, 250, 240, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(corner, s.width() * 0.9, s.width() * 0.9);
}

// A heart of width `w` centred on `c`.
QPainterPath heart(QPointF c, qreal w)
{
    const qreal h = w * 0.9;
    QPainterPath path;
    // The path starts at the bottom point, and two mirrored cubics meet at the dip above the
    // centre. For w = 16, h is 14.4, the point lies 6.48 below the centre and the dip 2.88 above
    // it.
    path.moveTo(c.x(), c.y() + h * 0.45);
    path.cubicTo(c.x() - w * 0.55, c.y() + h * 0.05, c.x() - w * 0.5, c.y() - h * 0.55, c.x(), c.y() - h * 0.2);
    path.cubicTo(c.x() + w * 0.5, c.y() - h * 0.55, c.x() + w * 0.55, c.y() + h * 0.05, c.x(), c.y() + h * 0.45);
    path.closeSubpath();
    return path;
}

// The praise button's face: a rust ribbon hanging from the top edge with a
// small white heart; the count is written on its middle, a little right and
// down (the button's insets).
void praiseBadge(QPainter& p, QSizeF s)
{
    QPainterPath ribbon;
    // The ribbon leaves a 20-pixel strip clear on the left and 4 on the right; on the 100 x 92
    // badge it spans x 20 to 96.
    const qreal left = 20, right = s.width() - 4, notch = 14;
    ribbon.moveTo(left, 0);
    ribbon.lineTo(right, 0);
    ribbon.lineTo(right, s.height());
    // The lower edge rises to a V notch at the middle, (58, 78) on the 100 x 92 badge.
    ribbon.lineTo((left + right) / 2, s.height() - notch);
    ribbon.lineTo(left, s.height());
    ribbon.closeSubpath();
    p.fillPath(ribbon, kRust);
    // The heart sits on the ribbon's middle column, x 58, 20 pixels below the top edge.
    p.fillPath(heart(QPointF((left + right) / 2, 20), 16), Qt::white);
}

// White signs for the panel's tabs, 24 points square.
void infoSign(QPainter& p, QSizeF s)
{
    p.setPen(QPen(Qt::white, 2.2));
    p.setBrush(Qt::NoBrush);
    // The ring is inset by 2 so the 2.2-wide stroke stays inside the 24-point square.
    p.drawEllipse(QRectF(2, 2, s.width() - 4, s.height() - 4));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s.width() / 2, 7.5), 1.8, 1.8);
    // The stem is 3.2 wide and centred on the half width, x 10.4 to 13.6 at 24 points, under the
    // dot at y 7.5.
    p.drawRoundedRect(QRectF(s.width() / 2 - 1.6, 10.5, 3.2, 8.5), 1, 1);
}

void commentSign(QPainter& p, QSizeF s)
{
    QPainterPath bubble;
    // The bubble stops 6 pixels above the bottom (y 3 to 18 at 24 points) to leave room for the
    // tail, which reaches down to y 23.
    bubble.addRoundedRect(QRectF(2, 3, s.width() - 4, s.height() - 9), 5, 5);
    QPainterPath tail;
    tail.moveTo(7, s.height() - 7);
    tail.lineTo(6, s.height() - 1);
    tail.lineTo(13, s.height() - 7);
    tail.closeSubpath();
    // The two paths are united so the tail and the bubble fill as one shape with no seam between
    // them; fillPath uses no pen.
    p.fillPath(bubble.united(tail), Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(100, 100, 100));
    // The three dots sit at x 7.5, 12 and 16.5, which are centred on 12, the middle of a 24-point
    // sign.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(7.5 + i * 4.5, 10.5), 1.4, 1.4);
}

void questionSign(QPainter& p, QSizeF s)
{
    p.setPen(QPen(Qt::white, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, s.width() - 4, s.height() - 4));
    QPainterPath hook;
    // The hook is laid out in fixed coordinates for the 24-point square: the curl's ends are at x
    // 8.5 and 15.5, around the middle x of 12.
    hook.moveTo(8.5, 9.5);
    hook.cubicTo(8.5, 5, 15.5, 5, 15.5, 9.5);
    hook.cubicTo(15.5, 12, 12, 12.5, 12, 15);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 18.5), 1.5, 1.5);
}

// An open book.
void moreSign(QPainter& p, QSizeF s)
{
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const qreal mid = s.width() / 2;
    QPainterPath book;
    // The book is one stroked path: the left page runs from the spine top out to the left edge and
    // back to the spine bottom, the right page mirrors it back to the spine top, and a last line
    // draws the spine.
    book.moveTo(mid, 6);
    book.cubicTo(mid - 4, 3.5, mid - 8, 3.5, 2.5, 5);
    book.lineTo(2.5, 19);
    book.cubicTo(mid - 8, 17.5, mid - 4, 17.5, mid, 20);
    book.cubicTo(mid + 4, 17.5, mid + 8, 17.5, s.width() - 2.5, 19);
    book.lineTo(s.width() - 2.5, 5);
    book.cubicTo(mid + 8, 3.5, mid + 4, 3.5, mid, 6);
    book.lineTo(mid, 20);
    p.drawPath(book);
}

// The ring behind the related exhibits: a dotted circle of radius 221
// around the middle, on a faint band.
void relationRing(QPainter& p, QSizeF s)
{
    const QPointF c(s.width() / 2, s.height() / 2);
    // The band is a 40-wide stroke centred on radius 221, so it spans radii 201 to 241; in the 520
    // square, centred at 260, that leaves 19 pixels of margin.
    p.setPen(QPen(QColor(255, 132, 20, 40), 40));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 221, 221);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 132, 20, 170));
    // With 72 dots, each dot is 5 degrees from the next, starting at the right of the circle.
    const int dots = 72;
    for (int i = 0; i < dots; ++i) {
        const qreal a = 2 * M_PI * i / dots;
        p.drawEllipse(QPointF(c.x() + 221 * std::cos(a), c.y() + 221 * std::sin(a)), 2.5, 2.5);
    }
}

// An action button of the search result: a coloured disc with a white rim,
// a sign and a short title.
void actionButton(QPainter& p, QSizeF s, const QColor& fill, const QString& title,
                  const std::function<void(QPainter&, QPointF)>& sign)
{
    const QPointF c(s.width() / 2, s.height() / 2);
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(fill);
    // The disc radius is half the size less 2 and the rim is 4 wide, so on a 150 button the radius
    // is 73 and the stroke reaches exactly to the edge.
    p.drawEllipse(c, s.width() / 2 - 2, s.height() / 2 - 2);
    // The sign is handed its own centre, 14 above the disc's, and draws around that point.
    sign(p, QPointF(c.x(), c.y() - 14));
    // The title box starts 22 below the centre: on a 150 button it runs from y 97 to 123, inset 10
    // on each side.
    guidepictures::centredText(p, QRectF(10, c.y() + 22, s.width() - 20, 26), title, 19, Qt::white);
}

void pinSign(QPainter& p, QPointF c)
{
    QPainterPath pin;
    // The pin's point is 24 below the given centre and its rounded top is 28 above; the two cubics
    // mirror each other about the vertical.
    pin.moveTo(c.x(), c.y() + 24);
    pin.cubicTo(c.x() - 26, c.y() - 2, c.x() - 16, c.y() - 28, c.x(), c.y() - 28);
    pin.cubicTo(c.x() + 16, c.y() - 28, c.x() + 26, c.y() - 2, c.x(), c.y() + 24);
    pin.closeSubpath();
    p.fillPath(pin, Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // A translucent dark disc near the top stands in for the pin's hole on the white shape.
    p.drawEllipse(QPointF(c.x(), c.y() - 10), 7, 7);
}

void bookSign(QPainter& p, QPointF c)
{
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath book;
    book.moveTo(c.x(), c.y() - 14);
    book.cubicTo(c.x() - 8, c.y() - 20, c.x() - 18, c.y() - 20, c.x() - 26, c.y() - 16);
    book.lineTo(c.x() - 26, c.y() + 16);
    book.cubicTo(c.x() - 18, c.y() + 12, c.x() - 8, c.y() + 12, c.x(), c.y() + 18);
    book.cubicTo(c.x() + 8, c.y() + 12, c.x() + 18, c.y() + 12, c.x() + 26, c.y() + 16);
    book.lineTo(c.x() + 26, c.y() - 16);
    book.cubicTo(c.x() + 18, c.y() - 20, c.x() + 8, c.y() - 20, c.x(), c.y() - 14);
    // The final line draws the spine from the top of the pages down to their bottom.
    book.lineTo(c.x(), c.y() + 18);
    p.drawPath(book);
}

void detailSign(QPainter& p, QPointF c)
{
    p.setPen(QPen(Qt::white, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 22, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(c.x(), c.y() - 10), 3.5, 3.5);
    p.drawRoundedRect(QRectF(c.x() - 3, c.y() - 3, 6, 17), 2, 2);
}

void relatedSign(QPainter& p, QPointF c)
{
    p.setPen(QPen(Qt::white, 3));
    // The three outer ends sit above, lower left and lower right. The lines are drawn first so the
    // discs then cover their ends.
    const QPointF around[3] = {{c.x(), c.y() - 17}, {c.x() - 19, c.y() + 12}, {c.x() + 19, c.y() + 12}};
    for (const QPointF& o : around)
        p.drawLine(c, o);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 7, 7);
    for (const QPointF& o : around)
        p.drawEllipse(o, 6, 6);
}

} // namespace

GUIDE_PICTURES(exhibits_panel)
{
    using guidepictures::add;
    // Each size must suit the fixed coordinates inside its drawing. The tab signs, for instance,
    // place their details for a 24-point square.
    add(QStringLiteral("picture_loading.png"), {280, 200}, picturePlaceholder);
    add(QStringLiteral("praiseBg.png"), {244, 243}, praiseBackground);
    add(QStringLiteral("praiseIcon1.png"), {100, 92}, praiseBadge);
    add(QStringLiteral("exhibit_tab_info.png"), {24, 24}, infoSign);
    add(QStringLiteral("exhibit_tab_comment.png"), {24, 24}, commentSign);
    add(QStringLiteral("exhibit_tab_question.png"), {24, 24}, questionSign);
    add(QStringLiteral("exhibit_tab_more.png"), {24, 24}, moreSign);
    add(QStringLiteral("ring.png"), {520, 520}, relationRing);
    // The four action buttons share actionButton and differ only in fill colour, title and sign.
    add(QStringLiteral("exhibitLocateBt.png"), {150, 150}, [](QPainter& p, QSizeF s) {
        actionButton(p, s, QColor(0, 164, 227), QStringLiteral("地图定位"), pinSign);
    });
    add(QStringLiteral("specimenBt.png"), {150, 150}, [](QPainter& p, QSizeF s) {
        actionButton(p, s, kRust, QStringLiteral("标本故事"), bookSign);
    });
    add(QStringLiteral("exhibitInfoBt.png"), {150, 150}, [](QPainter& p, QSizeF s) {
        actionButton(p, s, QColor(96, 124, 58), QStringLiteral("展品详情"), detailSign);
    });
    add(QStringLiteral("exhibitCatalogBt.png"), {150, 150}, [](QPainter& p, QSizeF s) {
        actionButton(p, s, kOrange, QStringLiteral("关联展品"), relatedSign);
    });
}
