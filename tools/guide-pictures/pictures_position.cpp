// Pictures of the visitor's marker, the side menu, the notification menu, the
// right bar's tool buttons and the exhibition areas shown in the top bar.

#include "GuidePictures.h"

#include <QPainterPath>

#include <cmath>

namespace {

// kRust colours the visitor's dot, the locate crosshair and the message alert's disc; kGrey is
// used for the side-menu glyphs and kInk for the other tool-button glyphs.
const QColor kRust(201, 85, 56);
const QColor kGrey(102, 102, 102);
const QColor kInk(70, 70, 70);

// Round caps and joins give the short strokes of the outlined glyphs rounded tips; the crosshair,
// the route's flag pole, the book, the bubbles, the magnifier, the calendar and the document glyph
// all stroke with this pen.
QPen line(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// ---- glyphs, drawn in a box of `r` around `c` ----

void bell(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    // The body runs from the lower-left rim at (-0.75r, 0.5r) over the top at (0, -0.85r) to the
    // lower-right rim, and closeSubpath adds the straight rim. The clapper sits 0.72r below c with
    // radius 0.2r, so its bottom reaches 0.92r, still inside the box. The painter is left with
    // NoPen and the glyph's brush.
    QPainterPath body;
    body.moveTo(c + QPointF(-r * 0.75, r * 0.5));
    body.cubicTo(c + QPointF(-r * 0.55, r * 0.2), c + QPointF(-r * 0.7, -r * 0.85), c + QPointF(0, -r * 0.85));
    body.cubicTo(c + QPointF(r * 0.7, -r * 0.85), c + QPointF(r * 0.55, r * 0.2), c + QPointF(r * 0.75, r * 0.5));
    body.closeSubpath();
    p.fillPath(body, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c + QPointF(0, r * 0.72), r * 0.2, r * 0.2);
}

void cameraGlyph(QPainter& p, QPointF c, qreal r, const QColor& colour, const QColor& hole)
{
    const QRectF body(c.x() - r, c.y() - r * 0.55, 2 * r, r * 1.35);
    guidepictures::roundedBox(p, body, r * 0.2, colour);
    guidepictures::roundedBox(p, QRectF(c.x() - r * 0.35, body.top() - r * 0.25, r * 0.7, r * 0.35), r * 0.08, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(hole);
    p.drawEllipse(c + QPointF(0, r * 0.12), r * 0.42, r * 0.42);
    p.setBrush(colour);
    p.drawEllipse(c + QPointF(0, r * 0.12), r * 0.24, r * 0.24);
}

// The ring has radius 0.62r and the four ticks run from the ring out to r; with r = 12 they cover
// 7.44 to 12, so the glyph reaches the box's edges.
void crosshair(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    p.setPen(line(colour, 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.62, r * 0.62);
    for (const QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
        p.drawLine(c + d * r * 0.62, c + d * r);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, r * 0.22, r * 0.22);
}

// A winding path between a start dot and an end flag.
void route(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    // The dashed curve starts at the start dot (-0.7r, 0.7r) and ends at (0.55r, -0.3r), just
    // short of the flag pole at x = 0.6r; the pennant's tip reaches x = r, the box's right edge.
    QPainterPath path;
    path.moveTo(c + QPointF(-r * 0.7, r * 0.7));
    path.cubicTo(c + QPointF(r * 0.6, r * 0.7), c + QPointF(-r * 0.8, -r * 0.2), c + QPointF(r * 0.1, -r * 0.3));
    path.lineTo(c + QPointF(r * 0.55, -r * 0.3));
    p.setPen(QPen(colour, 2.2, Qt::DashLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c + QPointF(-r * 0.7, r * 0.7), r * 0.18, r * 0.18);
    p.setPen(line(colour, 2));
    p.drawLine(c + QPointF(r * 0.6, -r * 0.2), c + QPointF(r * 0.6, -r * 0.95));
    QPainterPath flag;
    flag.moveTo(c + QPointF(r * 0.6, -r * 0.95));
    flag.lineTo(c + QPointF(r * 1.0, -r * 0.78));
    flag.lineTo(c + QPointF(r * 0.6, -r * 0.6));
    flag.closeSubpath();
    p.fillPath(flag, colour);
}

// This is one stroked path: the left page's top, edge and bottom, then the right page's bottom,
// edge and top back to the spine's top, and a last line down the spine.
void book(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    p.setPen(line(colour, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath pages;
    pages.moveTo(c + QPointF(0, -r * 0.55));
    pages.quadTo(c + QPointF(-r * 0.5, -r * 0.8), c + QPointF(-r, -r * 0.6));
    pages.lineTo(c + QPointF(-r, r * 0.7));
    pages.quadTo(c + QPointF(-r * 0.5, r * 0.5), c + QPointF(0, r * 0.8));
    pages.quadTo(c + QPointF(r * 0.5, r * 0.5), c + QPointF(r, r * 0.7));
    pages.lineTo(c + QPointF(r, -r * 0.6));
    pages.quadTo(c + QPointF(r * 0.5, -r * 0.8), c + QPointF(0, -r * 0.55));
    pages.lineTo(c + QPointF(0, r * 0.8));
    p.drawPath(pages);
}

// The back bubble is only outlined; the front one, offset down and right, is drawn afterwards with
// a fill, so it covers the part where the two overlap.
void bubbles(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    p.setPen(line(colour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c.x() - r, c.y() - r * 0.8, r * 1.3, r * 0.95), r * 0.25, r * 0.25);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(c.x() - r * 0.25, c.y() - r * 0.05, r * 1.25, r * 0.9), r * 0.25, r * 0.25);
}

// The lens sits 0.2r up and left of c. The handle starts at (0.25r, 0.25r), about 0.64r from the
// lens centre and so just outside the 0.6r ring, and it ends at 0.85r along each axis.
void magnifier(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    p.setPen(line(colour, 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c + QPointF(-r * 0.2, -r * 0.2), r * 0.6, r * 0.6);
    p.drawLine(c + QPointF(r * 0.25, r * 0.25), c + QPointF(r * 0.85, r * 0.85));
}

// The header line at -0.25r splits the frame, whose top is at -0.7r. The two rings start at
// -0.95r, above the frame, and end below its top at -0.5r. The three day dots sit at x = -0.5r, 0
// and 0.5r.
void calendar(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    p.setPen(line(colour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c.x() - r * 0.9, c.y() - r * 0.7, r * 1.8, r * 1.6), r * 0.15, r * 0.15);
    p.drawLine(c + QPointF(-r * 0.9, -r * 0.25), c + QPointF(r * 0.9, -r * 0.25));
    p.drawLine(c + QPointF(-r * 0.45, -r * 0.95), c + QPointF(-r * 0.45, -r * 0.5));
    p.drawLine(c + QPointF(r * 0.45, -r * 0.95), c + QPointF(r * 0.45, -r * 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(c + QPointF((i - 1) * r * 0.5, r * 0.3), r * 0.12, r * 0.12);
}

// Ten vertices alternate between radius r and 0.45r, 36 degrees apart. They start at -90 degrees,
// so the first point is straight up; vertex 0 starts the path and the rest extend it.
void star(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    QPainterPath shape;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 ? r * 0.45 : r;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt = c + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        i ? shape.lineTo(pt) : shape.moveTo(pt);
    }
    shape.closeSubpath();
    p.fillPath(shape, colour);
}

// The head disc sits 0.4r above c. The shoulders are an arch whose ends sit at y = 0.95r and whose
// control points rise to 0.05r, closed by a flat bottom.
void person(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c + QPointF(0, -r * 0.4), r * 0.42, r * 0.42);
    QPainterPath shoulders;
    shoulders.moveTo(c + QPointF(-r * 0.85, r * 0.95));
    shoulders.cubicTo(c + QPointF(-r * 0.85, r * 0.05), c + QPointF(r * 0.85, r * 0.05), c + QPointF(r * 0.85, r * 0.95));
    shoulders.closeSubpath();
    p.fillPath(shoulders, colour);
}

void documentGlyph(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    p.setPen(line(colour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c.x() - r * 0.7, c.y() - r * 0.9, r * 1.4, r * 1.8), r * 0.15, r * 0.15);
    for (int i = 0; i < 3; ++i)
        p.drawLine(c + QPointF(-r * 0.4, (i - 1) * r * 0.45), c + QPointF(r * 0.4, (i - 1) * r * 0.45));
}

// The tail's top edge is at 0.4r, inside the body whose bottom is at 0.5r, so the union has no gap
// and is filled as one shape.
void speech(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(c.x() - r, c.y() - r * 0.8, 2 * r, r * 1.3), r * 0.35, r * 0.35);
    QPainterPath tail;
    tail.moveTo(c + QPointF(-r * 0.5, r * 0.4));
    tail.lineTo(c + QPointF(-r * 0.7, r * 0.95));
    tail.lineTo(c + QPointF(0, r * 0.4));
    tail.closeSubpath();
    p.fillPath(bubble.united(tail), colour);
}

// ---- backgrounds ----

// A tool button of the right bar: a white disc like the zoom buttons'.
void toolDisc(QPainter& p, QSizeF s)
{
    // The shadow and the disc share the radius s/2 - 3, which is 22 for a 50 x 50 button. The
    // shadow sits 1.5 px lower, and the 3 px margin keeps both it and the 1 px rim inside the
    // picture.
    const QPointF c(s.width() / 2, s.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 35));
    p.drawEllipse(c + QPointF(0, 1.5), s.width() / 2 - 3, s.height() / 2 - 3);
    // Opaque: the map's content passes under the right bar, not through it.
    p.setPen(QPen(QColor(0, 0, 0, 30), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(c, s.width() / 2 - 3, s.height() / 2 - 3);
}

// The disc is inset 1 px on every side, so a 45 x 45 picture gets a 43 px disc.
void colourDisc(QPainter& p, QSizeF s, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 1, s.width() - 2, s.height() - 2));
}

// name, with .png added, becomes the picture's file name; mark is the text centred on the disc,
// and colour fills the disc.
struct Area {
    const char* name;
    const char* mark;
    QColor colour;
};

} // namespace

GUIDE_PICTURES(position)
{
    using guidepictures::add;

    // The visitor: a rust dot with a white rim; the ring pulses around it.
    add(QStringLiteral("userPosition.png"), {78, 78}, [](QPainter& p, QSizeF s) {
        // The shadow and the white rim both have radius 13, with the shadow 1.5 px lower; the rust
        // disc of radius 9 leaves a 4 px white rim.
        const QPointF c(s.width() / 2, s.height() / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 45));
        p.drawEllipse(c + QPointF(0, 1.5), 13, 13);
        p.setBrush(Qt::white);
        p.drawEllipse(c, 13, 13);
        p.setBrush(kRust);
        p.drawEllipse(c, 9, 9);
    });

    // The side menu's entries: grey line glyphs like the titles beside them.
    const QSizeF menu(30, 30);
    // mid is the centre of menu, so these lambdas ignore the size they receive, and changing menu
    // means changing mid too. With r = 12 the glyphs keep a 3 px margin.
    const QPointF mid(15, 15);
    add(QStringLiteral("pathIcon.png"), menu, [mid](QPainter& p, QSizeF) { route(p, mid, 12, kGrey); });
    add(QStringLiteral("studyIcon.png"), menu, [mid](QPainter& p, QSizeF) { book(p, mid, 12, kGrey); });
    add(QStringLiteral("interactIcon.png"), menu, [mid](QPainter& p, QSizeF) { bubbles(p, mid, 12, kGrey); });
    add(QStringLiteral("searchIcon.png"), menu, [mid](QPainter& p, QSizeF) { magnifier(p, mid, 12, kGrey); });
    add(QStringLiteral("appointIcon.png"), menu, [mid](QPainter& p, QSizeF) { calendar(p, mid, 12, kGrey); });
    add(QStringLiteral("gameIcon.png"), menu, [mid](QPainter& p, QSizeF) { star(p, mid, 12, kGrey); });
    add(QStringLiteral("settingIcon.png"), menu, [mid](QPainter& p, QSizeF) { person(p, mid, 12, kGrey); });

    // The notification menu's rows: white glyphs on coloured discs.
    const QSizeF alert(45, 45);
    // This is the centre of the 45 x 45 alert pictures; glyphs with r = 11 stay inside
    // colourDisc's 21.5 px radius.
    const QPointF centre(22.5, 22.5);
    // Each row draws its disc first, so the white glyph is painted on top of it.
    add(QStringLiteral("alertBookingIcon.png"), alert, [centre](QPainter& p, QSizeF s) {
        colourDisc(p, s, QColor(230, 150, 40));
        calendar(p, centre, 11, Qt::white);
    });
    add(QStringLiteral("alertPostIcon.png"), alert, [centre](QPainter& p, QSizeF s) {
        colourDisc(p, s, QColor(70, 140, 200));
        documentGlyph(p, centre, 11, Qt::white);
    });
    add(QStringLiteral("alertReplyIcon.png"), alert, [centre](QPainter& p, QSizeF s) {
        colourDisc(p, s, QColor(100, 170, 80));
        speech(p, centre, 11, Qt::white);
    });
    add(QStringLiteral("alertMessageIcon.png"), alert, [centre](QPainter& p, QSizeF s) {
        colourDisc(p, s, kRust);
        bell(p, centre, 11, Qt::white);
    });

    // The right bar's tool buttons.
    const QSizeF tool(50, 50);
    // This is the centre of the 50 x 50 tool buttons; glyphs with r = 12 fit inside the disc of
    // radius 22.
    const QPointF toolMid(25, 25);
    add(QStringLiteral("notifiyToolItem.png"), tool, [toolMid](QPainter& p, QSizeF s) {
        // toolDisc paints an opaque white disc, so it must come before the glyph, or the disc
        // would cover the glyph.
        toolDisc(p, s);
        bell(p, toolMid, 12, kInk);
    });
    add(QStringLiteral("cameraToolItem.png"), tool, [toolMid](QPainter& p, QSizeF s) {
        toolDisc(p, s);
        cameraGlyph(p, toolMid, 12, kInk, Qt::white);
    });
    add(QStringLiteral("locateToolItem.png"), tool, [toolMid](QPainter& p, QSizeF s) {
        toolDisc(p, s);
        crosshair(p, toolMid, 12, kRust);
    });
    add(QStringLiteral("pathToolItem.png"), tool, [toolMid](QPainter& p, QSizeF s) {
        toolDisc(p, s);
        route(p, toolMid, 12, kInk);
    });

    // The exhibition areas, named as the top bar asks for them: a coloured
    // disc with the area's first character, round for the bar's round holder.
    static const Area areas[] = {
        {"起源之迷", "起", QColor(72, 84, 150)},   {"生命长河", "生", QColor(52, 130, 170)},
        {"演化之道", "演", QColor(120, 150, 60)},  {"未来之路", "未", QColor(90, 110, 130)},
        {"生态万象", "态", QColor(60, 150, 100)},  {"生存智慧", "存", QColor(190, 130, 50)},
        {"缤纷生命", "缤", QColor(200, 90, 120)},  {"人地之缘", "人", QColor(150, 100, 60)},
        {"Quorvel故事", "Q", QColor(110, 80, 150)}, {"大地探珍", "珍", QColor(170, 120, 40)},
        {"公共设施", "公", QColor(130, 130, 130)},
    };
    // colour and mark are copied into locals so that each lambda captures its own values by value.
    for (const Area& area : areas) {
        const QColor colour = area.colour;
        // fromUtf8 is used because the marks and names are multibyte UTF-8 literals.
        const QString mark = QString::fromUtf8(area.mark);
        add(QString::fromUtf8(area.name) + QStringLiteral(".png"), {71, 71}, [colour, mark](QPainter& p, QSizeF s) {
            colourDisc(p, s, colour);
            // The inner ring is inset 5 px and drawn in translucent white, so it is 61 px across
            // on a 71 x 71 picture.
            p.setPen(QPen(QColor(255, 255, 255, 120), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(5, 5, s.width() - 10, s.height() - 10));
            guidepictures::centredText(p, QRectF(QPointF(0, 0), s), mark, 30, Qt::white);
        });
    }
}
