// Pictures of the study sheets: the themed cards, the question map's
// puzzle pieces and frame, the answer options' marks and the achievements.

#include "GuidePictures.h"

#include <QPainterPath>
#include <QtMath>

namespace {

// word is drawn centred at the top of the card; colour fills the leaves, rays and buttons, and
// darker shades of it draw the stalk, the centre and the word.
struct Theme {
    const char* word;
    QColor colour;
};

// The ten themes of the study-sheet cards, in the order their words are looked for.
const Theme kThemes[10] = {
    {"生存智慧", QColor(70, 150, 80)},   {"演化之道", QColor(36, 138, 146)}, {"起源之谜", QColor(56, 86, 164)},
    {"生命长河", QColor(38, 122, 190)},  {"未来之路", QColor(118, 82, 170)}, {"Quorvel故事", QColor(214, 118, 40)},
    {"生态万象", QColor(112, 148, 48)},  {"缤纷生命", QColor(204, 80, 128)}, {"人地之缘", QColor(150, 100, 60)},
    {"大地探珍", QColor(184, 142, 36)},
};

// A dandelion clock on its stalk, the theme's word above it.
void cardTop(QPainter& p, QSizeF s, const Theme& theme)
{
    // For the 267 x 338 card the head sits at about (133.5, 155.5) and the rays are about 80 long.
    const QColor dark = theme.colour.darker(140);
    const QPointF head(s.width() / 2, s.height() * 0.46);
    const double r = s.width() * 0.3;
    // save and restore undo these pen and brush changes before the word is written.
    p.save();
    QPainterPath stalk;
    stalk.moveTo(s.width() / 2, s.height());
    stalk.cubicTo(s.width() / 2 - 24, s.height() * 0.82, s.width() / 2 + 18, s.height() * 0.66, head.x(), head.y());
    p.setPen(QPen(dark, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stalk);
    // Two leaves at the foot of the stalk.
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colour);
    for (int side : {-1, 1}) {
        QPainterPath leaf;
        // Each foot is shifted 4 px against its side. The leaf rises through a control point to a
        // tip 72 px out and 58 px up, then returns through a lower control point, which gives a
        // curved blade.
        const QPointF foot(s.width() / 2 - 4 * side, s.height() - 4);
        leaf.moveTo(foot);
        leaf.quadTo(foot + QPointF(side * 30, -52), foot + QPointF(side * 72, -58));
        leaf.quadTo(foot + QPointF(side * 40, -14), foot);
        p.drawPath(leaf);
    }
    // The seed head: rays ending in tufts.
    p.setPen(QPen(theme.colour, 1.6));
    // There are 36 rays, 10 degrees apart and offset by 5, so they sit at 5, 15 and so on up to
    // 355 degrees, and none is exactly horizontal or vertical.
    for (int i = 0; i < 36; ++i) {
        const double a = qDegreesToRadians(i * 10.0 + 5);
        const QPointF end = head + QPointF(std::cos(a), std::sin(a)) * r;
        p.drawLine(head, end);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colour.lighter(150));
    // The tufts are drawn after all the rays, so each one covers its ray's end; the centre disc,
    // drawn last, hides the point where the rays meet.
    for (int i = 0; i < 36; ++i) {
        const double a = qDegreesToRadians(i * 10.0 + 5);
        p.drawEllipse(head + QPointF(std::cos(a), std::sin(a)) * r, 5, 5);
    }
    p.setBrush(dark);
    p.drawEllipse(head, 10, 10);
    // Seeds drifting away.
    p.setPen(QPen(theme.colour, 1.4));
    // Seed positions are given as fractions of the card, so on 267 x 338 the first seed lies at
    // about (219, 68). Each seed has a stem going down and to the left and five hairs fanning
    // upward, 4 px apart.
    const QPointF seeds[] = {{0.82, 0.2}, {0.9, 0.3}, {0.75, 0.12}, {0.12, 0.3}};
    for (const QPointF& f : seeds) {
        const QPointF c(f.x() * s.width(), f.y() * s.height());
        p.drawLine(c, c + QPointF(-6, 10));
        for (int i = -2; i <= 2; ++i) {
            p.drawLine(c, c + QPointF(i * 4, -7));
        }
    }
    p.restore();
    // The word's band runs from y 8 to 48, above the highest tufts at about y 70, so the text and
    // the head do not overlap.
    guidepictures::centredText(p, QRectF(0, 8, s.width(), 40), QString::fromUtf8(theme.word), 26, dark, true);
}

// The card's square button, on which white labels sit.
void cardBottom(QPainter& p, QSizeF s, const QColor& fill, qreal radius)
{
    // The box is inset 2 with a 3 px lighter rim. The inner frame is 8 px further in with radius -
    // 6, so for a 151 px box with radius 22 it is 131 px across with radius 16.
    const QRectF box = QRectF(QPointF(0, 0), s).adjusted(2, 2, -2, -2);
    guidepictures::roundedBox(p, box, radius, fill, fill.lighter(135), 3);
    guidepictures::roundedBox(p, box.adjusted(8, 8, -8, -8), radius - 6, Qt::transparent,
                              QColor(255, 255, 255, 90), 1.5);
}

// A puzzle piece of the question map: a square body turned a little, with a
// knob at either end of its long side, and the question's number.
void puzzlePiece(QPainter& p, QSizeF s, int number)
{
    // The body has a fixed size of 188 px. wide puts the knobs left and right, otherwise top and
    // bottom. The knob centres sit 101 px from the middle with radius 20, so a wide piece spans
    // 242 of its 264 px before it is turned.
    const bool wide = s.width() > s.height();
    const double side = 188;
    QPainterPath piece;
    piece.setFillRule(Qt::WindingFill); // overlapping parts make one shape
    piece.addRect(QRectF(-side / 2, -side / 2, side, side));
    for (int end : {-1, 1}) {
        const QPointF knob = wide ? QPointF(end * (side / 2 + 7), 0) : QPointF(0, end * (side / 2 + 7));
        piece.addEllipse(knob, 20, 20);
    }
    // simplified merges the square and the knobs into one outline, so the stroke draws no edges
    // inside the piece.
    piece = piece.simplified();
    p.save();
    // Translating to the centre first makes the rotation turn the piece about the picture's
    // middle.
    p.translate(s.width() / 2, s.height() / 2);
    p.rotate(-6.3); // the map's rows climb to the right
    // Odd numbers get the lighter wood colour and even numbers the darker one.
    const QColor fill = number % 2 ? QColor(214, 172, 108) : QColor(194, 148, 86);
    p.setBrush(fill);
    p.setPen(QPen(QColor(120, 80, 40), 2.5));
    p.drawPath(piece);
    p.setPen(QPen(QColor(255, 255, 255, 80), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(-side / 2 + 10, -side / 2 + 10, side - 20, side - 20));
    // The painter is restored before the number is drawn, so the digits stay upright while the
    // piece is turned.
    p.restore();
    // A translucent brown copy shifted 2 px right and down, with the white number drawn over it,
    // gives a drop shadow.
    guidepictures::centredText(p, QRectF(2, 2, s.width(), s.height()), QString::number(number), 72,
                               QColor(90, 56, 24, 120), true);
    guidepictures::centredText(p, QRectF(0, 0, s.width(), s.height()), QString::number(number), 72, Qt::white,
                               true);
}

// A round mark with a white sign drawn by `sign` in a box of the mark's size.
void roundMark(QPainter& p, QSizeF s, const QColor& fill, const std::function<void(QPainter&, QRectF)>& sign)
{
    // The disc is drawn inside save and restore, so sign starts from the caller's pen and brush;
    // sign receives the full picture box, not the disc inset by 1 px.
    const QRectF box(QPointF(0, 0), s);
    p.save();
    p.setPen(QPen(fill.darker(120), 1.5));
    p.setBrush(fill);
    p.drawEllipse(box.adjusted(1, 1, -1, -1));
    p.restore();
    sign(p, box);
}

void tick(QPainter& p, QRectF box)
{
    p.save();
    p.setPen(QPen(Qt::white, box.width() * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(box.width() * 0.27, box.height() * 0.52);
    path.lineTo(box.width() * 0.44, box.height() * 0.69);
    path.lineTo(box.width() * 0.74, box.height() * 0.33);
    p.drawPath(path);
    p.restore();
}

// Insetting 30% from each side leaves the middle 40% square, and its diagonals form the cross,
// which is 12.4 px across on a 31 px mark.
void cross(QPainter& p, QRectF box)
{
    p.save();
    p.setPen(QPen(Qt::white, box.width() * 0.11, Qt::SolidLine, Qt::RoundCap));
    const QRectF c = box.adjusted(box.width() * 0.3, box.height() * 0.3, -box.width() * 0.3, -box.height() * 0.3);
    p.drawLine(c.topLeft(), c.bottomRight());
    p.drawLine(c.topRight(), c.bottomLeft());
    p.restore();
}

// Dinosaur silhouettes in a 150 x 110 box, standing on its bottom edge.
QPainterPath triceratops()
{
    // The parts overlap under WindingFill and are merged by united and simplified. The horns are
    // built separately and moved 8 px right, yet the first horn's tip still reaches x = -6, left
    // of the box.
    QPainterPath d;
    d.setFillRule(Qt::WindingFill);
    d.addEllipse(QRectF(34, 30, 92, 56));                              // body
    d.addEllipse(QRectF(0, 24, 52, 48));                               // frill
    d.addEllipse(QRectF(2, 44, 40, 28));                               // head
    d.addPolygon(QPolygonF({QPointF(120, 50), QPointF(150, 70), QPointF(118, 72)})); // tail
    for (double x : {44.0, 64.0, 96.0, 110.0}) {
        d.addRect(QRectF(x, 70, 13, 40));                              // legs
    }
    QPainterPath horns;
    horns.setFillRule(Qt::WindingFill);
    horns.addPolygon(QPolygonF({QPointF(6, 52), QPointF(0, 60), QPointF(-14, 40)}));
    horns.addPolygon(QPolygonF({QPointF(22, 40), QPointF(30, 42), QPointF(8, 18)}));
    horns.addPolygon(QPolygonF({QPointF(32, 38), QPointF(40, 40), QPointF(22, 14)}));
    return d.united(horns.translated(8, 0)).simplified();
}

QPainterPath lufengosaurus()
{
    // The neck is a band closed between two curves; both hind legs end at y = 110, the box's
    // bottom edge.
    QPainterPath d;
    d.setFillRule(Qt::WindingFill);
    d.addEllipse(QRectF(40, 46, 66, 40)); // body
    QPainterPath neck;
    neck.moveTo(48, 60);
    neck.cubicTo(36, 36, 26, 18, 14, 12);
    neck.lineTo(20, 4);
    neck.cubicTo(38, 10, 54, 34, 64, 52);
    neck.closeSubpath();
    d.addPath(neck);
    d.addEllipse(QRectF(0, 2, 26, 16)); // head
    QPainterPath tail;
    tail.moveTo(100, 56);
    tail.cubicTo(122, 58, 140, 66, 150, 84);
    tail.cubicTo(132, 76, 118, 78, 98, 80);
    tail.closeSubpath();
    d.addPath(tail);
    d.addRect(QRectF(80, 76, 14, 34)); // hind legs
    d.addRect(QRectF(62, 78, 12, 32));
    d.addRect(QRectF(46, 76, 7, 20)); // small arm
    return d.simplified();
}

QPainterPath tyrannosaurus()
{
    // After the body is merged, five 3 x 3 squares at y 30 to 33 and x 8 to 39 are subtracted;
    // they lie inside the head's solid area and leave small holes for teeth.
    QPainterPath d;
    d.setFillRule(Qt::WindingFill);
    d.addEllipse(QRectF(40, 30, 70, 44));                 // body
    d.addRoundedRect(QRectF(0, 6, 52, 30), 10, 10);       // head
    d.addPolygon(QPolygonF({QPointF(4, 30), QPointF(44, 30), QPointF(40, 42), QPointF(10, 40)})); // jaw
    d.addPolygon(QPolygonF({QPointF(40, 20), QPointF(56, 32), QPointF(50, 48), QPointF(36, 36)})); // neck
    d.addPolygon(QPolygonF({QPointF(104, 40), QPointF(150, 62), QPointF(150, 66), QPointF(100, 64)})); // tail
    d.addRect(QRectF(52, 56, 6, 14));                     // small arm
    d.addPolygon(QPolygonF({QPointF(70, 60), QPointF(90, 60), QPointF(84, 110), QPointF(70, 110)})); // legs
    d.addPolygon(QPolygonF({QPointF(88, 58), QPointF(104, 58), QPointF(106, 110), QPointF(92, 110)}));
    QPainterPath teeth;
    for (int i = 0; i < 5; ++i) {
        teeth.addRect(QRectF(8 + i * 7, 30, 3, 3));
    }
    return d.simplified().subtracted(teeth);
}

// The achievement: a golden banner with the dinosaur and its name.
void achievement(QPainter& p, QSizeF s, const QString& name, const QPainterPath& dinosaur)
{
    // The banner is inset 3 with a 4 px rim, and the inner line is 9 px further in, so a 375 x 140
    // picture gives a 369 x 134 banner.
    const QRectF banner = QRectF(QPointF(0, 0), s).adjusted(3, 3, -3, -3);
    guidepictures::roundedBox(p, banner, 22, QColor(255, 236, 178), QColor(196, 140, 40), 4);
    guidepictures::roundedBox(p, banner.adjusted(9, 9, -9, -9), 15, Qt::transparent, QColor(214, 166, 72), 1.5);
    p.save();
    // The dinosaur's 150 x 110 box lands at x 34 to 184 and y 15 to 125, left of the text column
    // that starts at x 190. The triceratops horn at -6 lands at 28, still inside the inner line at
    // 12.
    p.translate(34, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(96, 64, 28));
    p.drawPath(dinosaur);
    p.restore();
    // The label and the name share the column from x 190 to 360.
    guidepictures::centredText(p, QRectF(190, 22, 170, 30), QStringLiteral("获得成就"), 18, QColor(150, 100, 30));
    guidepictures::centredText(p, QRectF(190, 54, 170, 60), name, 44, QColor(120, 70, 20), true);
}

} // namespace

GUIDE_PICTURES(sheets)
{
    using guidepictures::add;
    for (int n = 1; n <= 10; ++n) {
        // n starts at 1 for the file names, so the theme is kThemes[n - 1]. Each theme gives a
        // card top and two buttons; the detail button is darker and has a larger radius.
        const Theme theme = kThemes[n - 1];
        add(QStringLiteral("learnbook_top%1.png").arg(n), {267, 338},
            [theme](QPainter& p, QSizeF s) { cardTop(p, s, theme); });
        add(QStringLiteral("learnbook_bottom%1.png").arg(n), {151, 151},
            [theme](QPainter& p, QSizeF s) { cardBottom(p, s, theme.colour, 22); });
        add(QStringLiteral("learnbook_bottom_detail%1.png").arg(n), {194, 194},
            [theme](QPainter& p, QSizeF s) { cardBottom(p, s, theme.colour.darker(115), 28); });
    }

    // The question map's slots: wide pieces and tall ones, as the map places them.
    const bool wide[10] = {true, false, true, false, false, true, false, true, false, true};
    for (int n = 1; n <= 10; ++n) {
        // Wide pieces are 264 x 227 and tall ones use the same size turned; puzzlePiece works out
        // wide again from this size.
        const QSizeF size = wide[n - 1] ? QSizeF(264, 227) : QSizeF(227, 264);
        add(QStringLiteral("question%1.png").arg(n), size, [n](QPainter& p, QSizeF s) { puzzlePiece(p, s, n); });
    }
    add(QStringLiteral("question_frame.png"), {1024, 658}, [](QPainter& p, QSizeF s) {
        // The 12 px stroke is centred 6 px in, so its outer edge touches the picture's edge; the 3
        // px line is 10 px further in.
        const QRectF edge = QRectF(QPointF(0, 0), s).adjusted(6, 6, -6, -6);
        guidepictures::roundedBox(p, edge, 18, Qt::transparent, QColor(120, 80, 40), 12);
        guidepictures::roundedBox(p, edge.adjusted(10, 10, -10, -10), 10, Qt::transparent, QColor(214, 172, 108), 3);
    });

    const char* letters[4] = {"A", "B", "C", "D"};
    // i starts at 0, so the files question_red0 to question_red3 hold A to D.
    for (int i = 0; i < 4; ++i) {
        const QString letter = QString::fromLatin1(letters[i]);
        add(QStringLiteral("question_red%1.png").arg(i), {39, 39}, [letter](QPainter& p, QSizeF s) {
            // The inner lambda captures letter by reference; that letter is the outer lambda's own
            // copy, and roundMark calls sign before it returns.
            roundMark(p, s, QColor(196, 64, 60), [&](QPainter& q, QRectF box) {
                guidepictures::centredText(q, box, letter, 22, Qt::white, true);
            });
        });
    }
    // tick and cross are passed as plain functions to roundMark's std::function parameter; the
    // green mark and the right mark differ only in size.
    add(QStringLiteral("question_green.png"), {39, 39},
        [](QPainter& p, QSizeF s) { roundMark(p, s, QColor(64, 168, 84), tick); });
    add(QStringLiteral("question_right.png"), {31, 31},
        [](QPainter& p, QSizeF s) { roundMark(p, s, QColor(64, 168, 84), tick); });
    add(QStringLiteral("question_wrong.png"), {31, 31},
        [](QPainter& p, QSizeF s) { roundMark(p, s, QColor(206, 60, 56), cross); });

    add(QStringLiteral("sanjiaolong.png"), {375, 140},
        [](QPainter& p, QSizeF s) { achievement(p, s, QStringLiteral("三角龙"), triceratops()); });
    add(QStringLiteral("lufenglong.png"), {375, 140},
        [](QPainter& p, QSizeF s) { achievement(p, s, QStringLiteral("禄丰龙"), lufengosaurus()); });
    add(QStringLiteral("bawanglong.png"), {375, 140},
        [](QPainter& p, QSizeF s) { achievement(p, s, QStringLiteral("霸王龙"), tyrannosaurus()); });
}
