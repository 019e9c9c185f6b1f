// Pictures of the map screen: the background, the point icons and their card,
// the filter bar, the zoom bar, the floor switch, and the five floor plans
// (drawn at build time, in tiles, from the demo museum's floor data).

#include "GuidePictures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainterPath>

#include <cmath>

namespace {

using guidepictures::Face;
using guidepictures::font;

const QColor kRust(201, 85, 56);
const QColor kInk(70, 70, 70);

// ---- point icons ----

// A map pin, 42 x 51: a disc on a short point, the bottom centre on the spot.
void pin(QPainter& p, QSizeF s, const QColor& fill)
{
    // pinShape writes the disc's centre and radius through the pointers, and the white ring below
    // is drawn 3 inside that radius.
    QPointF c;
    qreal r = 0;
    const QPainterPath shape = guidepictures::pinShape(s, 2, 0.55, &c, &r);
    // The shadow is the same shape shifted 1.5 down and filled first, so only a thin dark lip
    // shows below the pin.
    p.fillPath(shape.translated(0, 1.5), QColor(0, 0, 0, 50));
    p.fillPath(shape, fill);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(c, r - 3, r - 3);
}

// The glyph centre lies half the width down from the top, which is (21, 21) for a 42 x 51 pin.
QPointF pinCentre(QSizeF s) { return QPointF(s.width() / 2, s.width() / 2); }

void boneGlyph(QPainter& p, QPointF c, const QColor& colour)
{
    // save and restore keep the translation and rotation from leaking into whatever is drawn after
    // the bone.
    p.save();
    p.translate(c);
    p.rotate(-35);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(-8, -2.5, 16, 5), 2, 2);
    // The bone is a 16 x 5 shaft with a pair of knobs at each end, 3 above and 3 below its axis.
    for (qreal x : {-8.0, 8.0})
        for (qreal y : {-3.0, 3.0})
            p.drawEllipse(QPointF(x, y), 3.2, 3.2);
    p.restore();
}

void playGlyph(QPainter& p, QPointF c, const QColor& colour)
{
    QPainterPath triangle;
    // The points average to x -0.67 around c, so the triangle's mass sits close to the given
    // centre.
    triangle.moveTo(c + QPointF(-5, -7));
    triangle.lineTo(c + QPointF(8, 0));
    triangle.lineTo(c + QPointF(-5, 7));
    triangle.closeSubpath();
    p.fillPath(triangle, colour);
}

void starGlyph(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    QPainterPath star;
    // Ten vertices alternate between the outer radius and 0.45 of it, each 36 degrees from the
    // last, starting straight up. For r = 12 the inner points lie 5.4 from the centre.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 ? r * 0.45 : r;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt = c + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        // The first vertex starts the path and each later one extends it.
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.fillPath(star, colour);
}

// Three small vases: a group of fine objects.
void groupGlyph(QPainter& p, QPointF c, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int i = -1; i <= 1; ++i) {
        // The vases stand 7 apart at x offsets -7, 0 and 7, each with a 7 x 8 body and a 3 x 5
        // neck above it.
        const QPointF b = c + QPointF(i * 7, 2);
        p.drawEllipse(QRectF(b.x() - 3.5, b.y() - 3, 7, 8));
        p.drawRect(QRectF(b.x() - 1.5, b.y() - 7, 3, 5));
    }
}

void checkGlyph(QPainter& p, QPointF c, const QColor& colour)
{
    p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{c + QPointF(-6, 0), c + QPointF(-1.5, 5), c + QPointF(7, -5)});
}

// ---- filter bar ----

enum class Filter { Game, Story, Craft, Video };

void filterButton(QPainter& p, QSizeF s, Filter kind, bool chosen)
{
    // One colour serves the tile's rim, the glyph and the label, so a chosen button turns rust all
    // over.
    const QColor fill = chosen ? kRust : QColor(150, 150, 150);
    const QRectF tile(6, 4, s.width() - 12, s.height() - 8);
    // The shadow box is drawn first, 1.5 lower, so the tile then covers all of it except a lip
    // below.
    guidepictures::roundedBox(p, tile.translated(0, 1.5), 10, QColor(0, 0, 0, 40));
    guidepictures::roundedBox(p, tile, 10, QColor(255, 255, 255, 240), fill, 2);
    // The glyph centre is fixed at y 26, above the label band that starts at y 42.
    const QPointF glyph(s.width() / 2, 26);
    switch (kind) {
    case Filter::Game:
        starGlyph(p, glyph, 12, fill);
        break;
    case Filter::Story:
        boneGlyph(p, glyph, fill);
        break;
    case Filter::Craft:
        groupGlyph(p, glyph, fill);
        break;
    case Filter::Video:
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(glyph, 11, 11);
        // The video glyph is a filled disc in the button's colour with a white play triangle on
        // top.
        playGlyph(p, glyph, Qt::white);
        break;
    }
    // The labels are indexed by the enum's value, so their order must follow Game, Story, Craft,
    // Video.
    static const char* const labels[] = {"寻宝", "故事", "精品", "视频"};
    // fromUtf8 turns the label's bytes, which come from a source literal, back into text.
    guidepictures::centredText(p, QRectF(0, 42, s.width(), 18), QString::fromUtf8(labels[int(kind)]), 13, fill);
}

// ---- zoom bar and floor switch ----
// Their faces are opaque: the map's content passes under the right bar, and
// none of it may show through a control.

void roundButton(QPainter& p, QSizeF s, bool plus)
{
    const QPointF c(s.width() / 2, s.height() / 2);
    p.setPen(QPen(QColor(0, 0, 0, 30), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(c, s.width() / 2 - 3, s.height() / 2 - 3);
    p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-8, 0), c + QPointF(8, 0));
    if (plus)
        p.drawLine(c + QPointF(0, -8), c + QPointF(0, 8));
}

// ---- floor plans ----

struct FloorStyle {
    const char* picture;
    QColor colour;
};
// The array is indexed by floor type minus one, so the entries run in the order of types 1 to 5.
const FloorStyle kFloors[] = {
    {"L2-01@2x.png", QColor(133, 168, 194)}, {"L1-01-01@2x.png", QColor(141, 107, 47)},
    {"B1-01@2x.png", QColor(220, 163, 109)}, {"B2M-01@2x.png", QColor(144, 190, 188)},
    {"B2-01@2x.png", QColor(101, 173, 58)},
};

QJsonObject floorData()
{
    // The lambda runs once, on the first call, and every later call returns the cached object. An
    // unreadable or invalid file yields an empty object, so the floors then get no halls, rooms or
    // points.
    static const QJsonObject data = [] {
        QFile file(QStringLiteral(GUIDE_FLOOR_DATA));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return data;
}

QRectF rectOf(const QJsonValue& value)
{
    const QJsonArray a = value.toArray();
    // The array holds x, y, width and height in that order; missing entries read as 0.
    return QRectF(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble());
}

QColor tint(const QColor& c, qreal amount)
{
    // Each channel is moved toward white, keeping `amount` of its distance from white. With a
    // channel of 0.5 and amount 0.35, the result is 1 - 0.5 x 0.35 = 0.825.
    return QColor::fromRgbF(1 - (1 - c.redF()) * amount, 1 - (1 - c.greenF()) * amount,
                            1 - (1 - c.blueF()) * amount);
}

void label(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& colour,
           int flags = Qt::AlignCenter)
{
    // The font and pen are set on every call, so each label is drawn with its own style whatever
    // was drawn before it.
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, flags, text);
}

// Display cases along the walls and islands in the middle of a hall, kept
// clear of the hall's points so that their icons stand on open floor.
void displayCases(QPainter& p, const QRectF& hall, const QList<QPointF>& points, const QColor& colour)
{
    p.setPen(QPen(colour.darker(130), 4));
    p.setBrush(tint(colour, 0.35));
    // A case counts as clear only if no point lies within it grown by 90 on each side, 120 above
    // and 60 below; the larger margin above leaves room for a pin, which rises above its spot.
    const auto clear = [&](const QRectF& r) {
        for (const QPointF& pt : points)
            if (r.adjusted(-90, -120, 90, 60).contains(pt))
                return false;
        return true;
    };
    // Wall cases are 70 x 220, 40 in from each side wall. They start 420 below the hall's top and
    // repeat every 380, as long as a case ends more than 120 above the hall's bottom.
    for (qreal y = hall.top() + 420; y + 220 < hall.bottom() - 120; y += 380) {
        for (const QRectF& c : {QRectF(hall.left() + 40, y, 70, 220), QRectF(hall.right() - 110, y, 70, 220)})
            if (clear(c))
                p.drawRoundedRect(c, 12, 12);
    }
    // Islands are 260 x 160. They start 300 in from the left and 560 down, and repeat every 480
    // across and every 520 down. Each must end more than 240 from the right wall and 300 from the
    // bottom.
    for (qreal y = hall.top() + 560; y + 160 < hall.bottom() - 300; y += 520) {
        for (qreal x = hall.left() + 300; x + 260 < hall.right() - 240; x += 480) {
            const QRectF island(x, y, 260, 160);
            if (clear(island))
                p.drawRoundedRect(island, 30, 30);
        }
    }
}

void facility(QPainter& p, QPointF at, int type)
{
    const QColor blue(52, 110, 170);
    p.setPen(QPen(Qt::white, 6));
    p.setBrush(blue);
    // The blue disc has a radius of 48 and a 6-wide white rim; the mark is centred in the
    // 96-square box around it.
    p.drawEllipse(at, 48, 48);
    QString mark;
    // Types 20 to 23 each get their own mark, and any other type falls to the default mark.
    switch (type) {
    case 20:
        mark = QStringLiteral("WC");
        break;
    case 21:
        mark = QStringLiteral("⇅");
        break;
    case 22:
        mark = QStringLiteral("水");
        break;
    case 23:
        mark = QStringLiteral("i");
        break;
    default:
        mark = QStringLiteral("餐");
        break;
    }
    label(p, QRectF(at.x() - 48, at.y() - 48, 96, 96), mark, font(Face::SansBold, 40), Qt::white);
}

void stairs(QPainter& p, QPointF at)
{
    // The stairwell is a 220 x 300 box centred on the given point, with its label set below it.
    const QRectF r(at.x() - 110, at.y() - 150, 220, 300);
    p.setPen(QPen(kInk, 6));
    p.setBrush(QColor(235, 232, 226));
    p.drawRect(r);
    p.setPen(QPen(kInk, 3));
    // The treads are drawn every 30 pixels down the box, ten lines in all for the 300-high box.
    for (qreal y = r.top() + 30; y < r.bottom(); y += 30)
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    p.setPen(QPen(kRust, 8, Qt::SolidLine, Qt::RoundCap));
    // The rust shaft and its two head strokes form an arrow pointing up the stairs.
    p.drawLine(QPointF(at.x(), r.bottom() - 30), QPointF(at.x(), r.top() + 40));
    p.drawLine(QPointF(at.x(), r.top() + 40), QPointF(at.x() - 30, r.top() + 75));
    p.drawLine(QPointF(at.x(), r.top() + 40), QPointF(at.x() + 30, r.top() + 75));
    label(p, QRectF(r.left() - 40, r.bottom() + 10, r.width() + 80, 60), QStringLiteral("楼梯 Stairs"),
          font(Face::Cjk, 40), kInk);
}

void floorPlan(QPainter& p, QSizeF s, int type)
{
    // The data is read from the cache on every call; floorData hands back a copy of the same
    // object each time.
    const QJsonObject data = floorData();
    QJsonObject floor;
    // If several floors share the type, the last one wins; if none matches, `floor` stays empty
    // and only the building, stairs and points are drawn.
    for (const QJsonValue& f : data.value(QStringLiteral("floors")).toArray())
        if (f.toObject().value(QStringLiteral("type")).toInt() == type)
            floor = f.toObject();
    // The type indexes kFloors, so it must lie from 1 to 5.
    const QColor colour = kFloors[type - 1].colour;

    // Ground around the building, the building, its outer wall.
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(236, 233, 227));
    // The building is inset 200 at the sides and 300 at top and bottom; for 4096 x 3726 that is
    // (200, 300, 3696, 3126).
    const QRectF building(200, 300, s.width() - 400, s.height() - 600);
    p.fillRect(building, QColor(250, 249, 246));
    // This floor's points are collected before any hall is drawn, so displayCases can keep its
    // cases clear of them.
    QList<QPointF> points;
    for (const QJsonValue& v : data.value(QStringLiteral("points")).toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("floor")).toInt() == type)
            points.append(QPointF(o.value(QStringLiteral("x")).toDouble(), o.value(QStringLiteral("y")).toDouble()));
    }

    // The halls: tinted floors, cases, walls with a door on the central hall.
    for (const QJsonValue& v : floor.value(QStringLiteral("areas")).toArray()) {
        const QJsonObject area = v.toObject();
        const QRectF hall = rectOf(area.value(QStringLiteral("rect")));
        const bool publicArea = area.value(QStringLiteral("code")).toInt() == 30;
        // A public area gets a fixed pale blue; other halls get the floor's colour washed out to
        // 0.16.
        p.fillRect(hall, publicArea ? QColor(232, 238, 244) : tint(colour, 0.16));
        if (!publicArea)
            displayCases(p, hall, points, colour);
        p.setPen(QPen(QColor(90, 90, 90), 14, Qt::SolidLine, Qt::SquareCap));
        // A hall in the left half gets its door in its right wall and the reverse, so each door
        // faces the middle of the building.
        const bool doorRight = hall.center().x() < s.width() / 2;
        const qreal doorX = doorRight ? hall.right() : hall.left();
        // The door is a 520-tall gap centred on the hall's middle; the far side wall and the top
        // and bottom walls are drawn whole.
        const qreal doorTop = hall.center().y() - 260, doorBottom = hall.center().y() + 260;
        p.drawLine(hall.topLeft(), hall.topRight());
        p.drawLine(hall.bottomLeft(), hall.bottomRight());
        p.drawLine(doorRight ? hall.topLeft() : hall.topRight(), doorRight ? hall.bottomLeft() : hall.bottomRight());
        p.drawLine(QPointF(doorX, hall.top()), QPointF(doorX, doorTop));
        p.drawLine(QPointF(doorX, doorBottom), QPointF(doorX, hall.bottom()));
        // The public area's facilities stand near its top: its name goes below.
        const QRectF title(hall.left(), publicArea ? hall.bottom() - 240 : hall.top() + 60, hall.width(), 120);
        label(p, title, area.value(QStringLiteral("name")).toString(), font(Face::CjkBold, 96),
              publicArea ? QColor(52, 110, 170) : colour.darker(140));
        // The English name sits 110 below the hall's name, in a band trimmed to 70 tall.
        label(p, title.translated(0, 110).adjusted(0, 0, 0, -50), area.value(QStringLiteral("enName")).toString(),
              font(Face::Sans, 40), QColor(120, 120, 120));
    }

    // Rooms that can be booked (theatres, classrooms), with their names.
    for (const QJsonValue& v : data.value(QStringLiteral("points")).toArray()) {
        const QJsonObject o = v.toObject();
        const int kind = o.value(QStringLiteral("type")).toInt();
        if (o.value(QStringLiteral("floor")).toInt() != type || (kind != 5 && kind != 7))
            continue;
        const QPointF at(o.value(QStringLiteral("x")).toDouble(), o.value(QStringLiteral("y")).toDouble());
        // The room is a 460 x 300 box reaching 120 above the point and 180 below it; its name goes
        // in the lower part, from 150 below the top.
        const QRectF room(at.x() - 230, at.y() - 120, 460, 300);
        p.setPen(QPen(QColor(90, 90, 90), 8));
        p.setBrush(QColor(255, 250, 240));
        p.drawRect(room);
        label(p, room.adjusted(10, 150, -10, -10), o.value(QStringLiteral("title")).toString(),
              font(Face::Cjk, 34), kInk);
    }

    // The stairs are given as a two-number array, x then y; if it is absent both read as 0.
    stairs(p, QPointF(floor.value(QStringLiteral("stairs")).toArray().at(0).toDouble(),
                      floor.value(QStringLiteral("stairs")).toArray().at(1).toDouble()));
    for (const QJsonValue& v : data.value(QStringLiteral("points")).toArray()) {
        const QJsonObject o = v.toObject();
        const int kind = o.value(QStringLiteral("type")).toInt();
        // Facilities are drawn after the halls and rooms so that they sit on top of them.
        if (o.value(QStringLiteral("floor")).toInt() == type && kind >= 20)
            facility(p, QPointF(o.value(QStringLiteral("x")).toDouble(), o.value(QStringLiteral("y")).toDouble()),
                     kind);
    }

    // The outer wall, with the entrance on the ground floor.
    p.setPen(QPen(QColor(60, 60, 60), 28, Qt::SolidLine, Qt::SquareCap));
    p.setBrush(Qt::NoBrush);
    if (type == 2) {
        // On the ground floor the bottom wall leaves a 520-wide gap centred on the picture; at
        // 4096 wide that is x 1788 to 2308.
        const qreal doorLeft = s.width() / 2 - 260, doorRight = s.width() / 2 + 260;
        p.drawLine(building.bottomLeft(), QPointF(doorLeft, building.bottom()));
        p.drawLine(QPointF(doorRight, building.bottom()), building.bottomRight());
        p.drawLine(building.bottomLeft(), building.topLeft());
        p.drawLine(building.topLeft(), building.topRight());
        p.drawLine(building.topRight(), building.bottomRight());
        label(p, QRectF(doorLeft, building.bottom() + 30, doorRight - doorLeft, 80), QStringLiteral("入口 Entrance"),
              font(Face::CjkBold, 52), kRust);
    } else {
        p.drawRect(building);
    }

    // The floor's mark and a north arrow in the corners.
    label(p, QRectF(building.left(), 40, 1200, 220),
          floor.value(QStringLiteral("code")).toString() + QStringLiteral("  ") +
              floor.value(QStringLiteral("name")).toString(),
          font(Face::CjkBold, 110), colour.darker(120), Qt::AlignLeft | Qt::AlignVCenter);
    // The north arrow's tip lies 90 above the anchor and its tail corners 60 below it, with a
    // notch at 30 that gives the arrowhead its shape.
    const QPointF north(building.right() - 120, 160);
    QPainterPath arrow;
    arrow.moveTo(north + QPointF(0, -90));
    arrow.lineTo(north + QPointF(50, 60));
    arrow.lineTo(north + QPointF(0, 30));
    arrow.lineTo(north + QPointF(-50, 60));
    arrow.closeSubpath();
    p.fillPath(arrow, kInk);
    label(p, QRectF(north.x() - 60, north.y() + 60, 120, 70), QStringLiteral("N"), font(Face::SansBold, 56),
          kInk);
}

} // namespace

GUIDE_PICTURES(map)
{
    using guidepictures::add;

    // The paper the floor plans lie on: one colour, so a small picture
    // stretched over the screen looks the same as a large one and decodes at
    // once.
    guidepictures::addOpaque(QStringLiteral("mapBg.png"), {32, 24}, [](QPainter& p, QSizeF s) {
        p.fillRect(QRectF(QPointF(0, 0), s), QColor(236, 233, 227));
    });

    // Point icons: 42 x 51 pins.
    const QSizeF icon(42, 51);
    add(QStringLiteral("specimenIcon.png"), icon, [](QPainter& p, QSizeF s) {
        pin(p, s, kRust);
        boneGlyph(p, pinCentre(s), Qt::white);
    });
    add(QStringLiteral("specimenVisitedIcon.png"), icon, [](QPainter& p, QSizeF s) {
        pin(p, s, QColor(150, 150, 150));
        checkGlyph(p, pinCentre(s), Qt::white);
    });
    add(QStringLiteral("remoteVideoIcon.png"), icon, [](QPainter& p, QSizeF s) {
        pin(p, s, QColor(52, 110, 170));
        playGlyph(p, pinCentre(s), Qt::white);
    });
    add(QStringLiteral("gameTaskIcon.png"), icon, [](QPainter& p, QSizeF s) {
        pin(p, s, QColor(230, 170, 30));
        starGlyph(p, pinCentre(s), 10, Qt::white);
    });
    add(QStringLiteral("craftIcon.png"), icon, [](QPainter& p, QSizeF s) {
        pin(p, s, QColor(96, 124, 58));
        groupGlyph(p, pinCentre(s), Qt::white);
    });
    // The badge of a specimen shown in the open air of a hall (not in a case).
    add(QStringLiteral("airIcon.png"), {16, 16}, [](QPainter& p, QSizeF s) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(60, 160, 220));
        p.drawEllipse(QRectF(1, 1, s.width() - 2, s.height() - 2));
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 9.5), QPointF(11.5, 9.5));
        p.drawLine(QPointF(5.5, 6.5), QPointF(10.5, 6.5));
    });

    // The enlarged card: a round frame on a pointer down to the spot, and the
    // rim that lies over the thumbnail.
    add(QStringLiteral("btBg.png"), {152, 191}, [](QPainter& p, QSizeF s) {
        // The disc's centre lies half the width down, (76, 76), so the 75-radius disc touches the
        // top and both sides.
        const QPointF c(s.width() / 2, s.width() / 2);
        QPainterPath shape;
        shape.addEllipse(c, 75, 75);
        QPainterPath tip;
        // The pointer starts at y 140, inside the disc whose bottom is at 151, and ends on the
        // last row at 190.
        tip.moveTo(c.x() - 28, 140);
        tip.lineTo(c.x(), s.height() - 1);
        tip.lineTo(c.x() + 28, 140);
        tip.closeSubpath();
        // The disc and pointer are united so their shadow and fill have no seam or double shade.
        shape = shape.united(tip);
        p.fillPath(shape.translated(0, 2), QColor(0, 0, 0, 45));
        p.fillPath(shape, Qt::white);
    });
    add(QStringLiteral("btBgMask.png"), {152, 191}, [](QPainter& p, QSizeF s) {
        const QPointF c(s.width() / 2, s.width() / 2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 5));
        // The white ring at radius 73 and the thin rust ring at 70 lie over the thumbnail's edge.
        p.drawEllipse(c, 73, 73);
        p.setPen(QPen(kRust, 2));
        p.drawEllipse(c, 70, 70);
        (void)s;
    });
    add(QStringLiteral("praiseIcon.png"), {12, 11}, [](QPainter& p, QSizeF) {
        // The heart is drawn in fixed coordinates for the 12 x 11 picture, with two mirrored
        // cubics meeting at the dip at y 2.8.
        QPainterPath heart;
        heart.moveTo(6, 10.5);
        heart.cubicTo(-2, 5, 1.5, -1.5, 6, 2.8);
        heart.cubicTo(10.5, -1.5, 14, 5, 6, 10.5);
        p.fillPath(heart, Qt::white);
    });

    // The filter bar: chosen (coloured) and not chosen (grey).
    const QSizeF tool(80, 69);
    const std::pair<const char*, Filter> filters[] = {{"gameToolItem", Filter::Game},
                                                      {"storyToolItem", Filter::Story},
                                                      {"craftToolItem", Filter::Craft},
                                                      {"videoToolItem", Filter::Video}};
    // Each filter gets two pictures, the plain name for the chosen state and the name with "1" for
    // the other.
    for (const auto& [name, kind] : filters) {
        // The kind is copied into k because a structured binding cannot be captured by a lambda
        // before C++20.
        const Filter k = kind;
        add(QString::fromLatin1(name) + QStringLiteral(".png"), tool,
            [k](QPainter& p, QSizeF s) { filterButton(p, s, k, true); });
        add(QString::fromLatin1(name) + QStringLiteral("1.png"), tool,
            [k](QPainter& p, QSizeF s) { filterButton(p, s, k, false); });
    }

    // The zoom bar: a pill with a track whose rust filling shows the zoom.
    add(QStringLiteral("scaleBarBg.png"), {50, 206}, [](QPainter& p, QSizeF s) {
        // The pill is 42 wide starting at x 2, with a radius of 23 for round ends. Its shadow is
        // the same box 1.5 lower, drawn first.
        guidepictures::roundedBox(p, QRectF(2, 1, s.width() - 8, s.height() - 4).translated(0, 1.5), 23,
                                  QColor(0, 0, 0, 35));
        guidepictures::roundedBox(p, QRectF(2, 1, s.width() - 8, s.height() - 4), 23, Qt::white);
        // The track is 10 wide, x 18 to 28, centred on the pill's middle at x 23. It is 106 tall
        // from y 49, the same height as the progress picture.
        guidepictures::roundedBox(p, QRectF(s.width() / 2 - 2 - 5, 49, 10, 106), 5, QColor(225, 225, 225));
    });
    add(QStringLiteral("scaleBarProgress.png"), {8, 106}, [](QPainter& p, QSizeF s) {
        guidepictures::roundedBox(p, QRectF(QPointF(0, 0), s), 4, kRust);
    });
    add(QStringLiteral("scaleProgressMask.png"), {8, 104}, [](QPainter& p, QSizeF s) {
        guidepictures::roundedBox(p, QRectF(QPointF(0, 0), s), 4, Qt::black);
    });
    add(QStringLiteral("zoomInBt.png"), {44, 44}, [](QPainter& p, QSizeF s) { roundButton(p, s, true); });
    add(QStringLiteral("zoomOutBt.png"), {44, 44}, [](QPainter& p, QSizeF s) { roundButton(p, s, false); });

    // The floor switch: three stacked floors over the word "楼层", which
    // stands on a plate of its own.
    add(QStringLiteral("floorToolItem.png"), {67, 91}, [](QPainter& p, QSizeF s) {
        // The disc holds the floor sign, and the plate below it holds the word, each with its own
        // thin grey outline.
        const QRectF disc(8, 10, 51, 51);
        const QRectF plate(11.5, 66, 44, 20);
        guidepictures::roundedBox(p, plate.translated(0, 1.5), 10, QColor(0, 0, 0, 35));
        guidepictures::roundedBox(p, plate, 10, Qt::white, QColor(0, 0, 0, 30), 1);
        p.setPen(QPen(QColor(0, 0, 0, 30), 1));
        p.setBrush(Qt::white);
        p.drawEllipse(disc);
        // The three rhombs are 8 apart, and only the top one is rust. Each lower layer is painted
        // over the one above it, and the white outline keeps their edges apart.
        for (int i = 0; i < 3; ++i) {
            QPainterPath layer;
            const qreal y = 26 + i * 8;
            layer.moveTo(s.width() / 2, y - 7);
            layer.lineTo(s.width() / 2 + 15, y);
            layer.lineTo(s.width() / 2, y + 7);
            layer.lineTo(s.width() / 2 - 15, y);
            layer.closeSubpath();
            p.fillPath(layer, i == 0 ? kRust : QColor(150, 150, 150));
            p.setPen(QPen(Qt::white, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(layer);
        }
        guidepictures::centredText(p, QRectF(0, 66, s.width(), 20), QStringLiteral("楼层"), 14, kInk);
    });

    // The five floor plans, 4096 x 3726, from the demo museum's floor data.
    for (int type = 1; type <= 5; ++type)
        guidepictures::addTiled(QString::fromLatin1(kFloors[type - 1].picture), QSize(4096, 3726),
                                [type](QPainter& p, QSizeF s) { floorPlan(p, s, type); });
}
