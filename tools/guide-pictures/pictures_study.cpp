// Pictures of the learning games (src/study): the bear's diet, the cold
// penguin, the smash-egg game and the stone-tools game.

#include "GuidePictures.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <vector>

namespace {

using guidepictures::centredText;

// A repeatable scatter of small marks (grass, snow, gravel): the same seed
// draws the same marks.
class Scatter {
public:
    // A linear congruential generator on 32 bits. The same seed gives the same sequence, so every
    // run draws the same marks.
    explicit Scatter(quint32 seed) : state_(seed) {}
    double next(double low, double high)
    {
        // Unsigned arithmetic wraps modulo 2^32. That is defined behaviour and is part of the
        // generator.
        state_ = state_ * 1664525u + 1013904223u;
        // Only the top 24 bits are used, because the low bits of such a generator repeat with
        // short periods. `state_ >> 8` lies in [0, 2^24), so the fraction is in [0, 1) and the
        // result in [low, high), never reaching `high`.
        return low + (high - low) * double(state_ >> 8) / double(1u << 24);
    }

private:
    quint32 state_;
};

// Leaves the painter with no pen and the fill as its brush. Later strokes must set their own pen.
void disc(QPainter& p, QPointF centre, double rx, double ry, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(centre, rx, ry);
}

// ---- bear's diet ----

struct BearScene {
    // The colours of one bear page: sky gradient top and bottom, ground, fur, and muzzle (also the
    // inner ears and, lightened, the belly).
    QColor skyTop, skyBottom, ground, fur, muzzle;
    QString caption;
};

// A sitting bear at the right, looking at the plate on the left.
void drawBear(QPainter& p, QPointF at, const QColor& fur, const QColor& muzzle)
{
    // Offsets are relative to `at`, near the head's lower edge. The discs overlap in drawing
    // order, so ears come before inner ears and the belly is drawn last, over the body.
    disc(p, at + QPointF(0, 120), 150, 160, fur);       // body
    disc(p, at + QPointF(-80, 250), 60, 40, fur);       // feet
    disc(p, at + QPointF(80, 250), 60, 40, fur);
    disc(p, at + QPointF(0, -80), 100, 90, fur);        // head
    disc(p, at + QPointF(-75, -155), 32, 32, fur);      // ears
    disc(p, at + QPointF(75, -155), 32, 32, fur);
    disc(p, at + QPointF(-75, -155), 16, 16, muzzle);
    disc(p, at + QPointF(75, -155), 16, 16, muzzle);
    disc(p, at + QPointF(0, -50), 45, 35, muzzle);      // muzzle
    disc(p, at + QPointF(0, -68), 14, 10, QColor(40, 30, 30));
    disc(p, at + QPointF(-38, -105), 9, 11, QColor(30, 25, 25)); // eyes
    disc(p, at + QPointF(38, -105), 9, 11, QColor(30, 25, 25));
    disc(p, at + QPointF(0, 140), 90, 100, muzzle.lighter(105)); // belly
}

// The sky gradient fills the whole page, then ground covers everything from 60% of the height
// down.
void drawBearScene(QPainter& p, QSizeF s, const BearScene& scene, quint32 seed)
{
    QLinearGradient sky(0, 0, 0, s.height() * 0.6);
    sky.setColorAt(0, scene.skyTop);
    sky.setColorAt(1, scene.skyBottom);
    p.fillRect(QRectF(0, 0, s.width(), s.height()), sky);
    p.fillRect(QRectF(0, s.height() * 0.6, s.width(), s.height() * 0.4), scene.ground);
    // 120 grass blades between x 260 and the right edge, in the ground from 62% of the height
    // down.
    Scatter marks(seed);
    p.setPen(QPen(scene.ground.darker(115), 2));
    for (int i = 0; i < 120; ++i) {
        // Each blade takes four draws in a fixed order: x, y, lean, height. Changing the order or
        // count moves every later blade. The seed (17 to 20 from the caller) gives each page its
        // own fixed pattern.
        const QPointF base(marks.next(260, s.width()), marks.next(s.height() * 0.62, s.height()));
        p.drawLine(base, base + QPointF(marks.next(-4, 4), -marks.next(6, 14)));
    }
    // The bear's position and the caption box are fixed points for a 1024-wide page. They do not
    // scale with `s`.
    drawBear(p, QPointF(680, 300), scene.fur, scene.muzzle);
    centredText(p, QRectF(420, 24, 520, 50), scene.caption, 30, QColor(60, 50, 40), true);
}

// One food on a round tray, with its name under it.
void drawFood(QPainter& p, QSizeF s, int number)
{
    // The card is inset 3 so its 2-wide border is not clipped. The food centre sits 9 above the
    // middle to leave the bottom 30 for the name.
    const QRectF card(3, 3, s.width() - 6, s.height() - 6);
    guidepictures::roundedBox(p, card, 14, QColor(255, 250, 238), QColor(190, 160, 110), 2);
    const QPointF c(s.width() / 2, s.height() / 2 - 9);
    // Indexed by `number - 1`, so `number` must be 1 to 15.
    static const char* const names[] = {"蛋糕", "蜂蜜", "鲑鱼", "浆果", "汉堡", "糖果", "嫩草", "薯条",
                                        "坚果", "海豹", "西瓜", "苹果", "鳕鱼", "面包", "冰淇淋"};
    // The cases set pens and brushes, and `restore` clears them before the name is drawn.
    p.save();
    switch (number) {
    case 1: // cake
        guidepictures::roundedBox(p, QRectF(c.x() - 28, c.y() - 10, 56, 30), 4, QColor(240, 200, 150));
        p.fillRect(QRectF(c.x() - 28, c.y() - 14, 56, 8), QColor(250, 240, 245));
        disc(p, c + QPointF(0, -22), 6, 6, QColor(220, 30, 50));
        break;
    case 2: // honey jar
        guidepictures::roundedBox(p, QRectF(c.x() - 24, c.y() - 18, 48, 40), 10, QColor(240, 170, 30));
        p.fillRect(QRectF(c.x() - 18, c.y() - 26, 36, 9), QColor(150, 100, 50));
        centredText(p, QRectF(c.x() - 24, c.y() - 10, 48, 24), QStringLiteral("蜜"), 16, QColor(120, 60, 0), true);
        break;
    case 3: // salmon
    case 13: { // cod
        // Salmon and cod share one fish shape; only the body colour depends on the number.
        const QColor body = number == 3 ? QColor(240, 130, 110) : QColor(150, 160, 170);
        disc(p, c, 26, 13, body);
        QPainterPath tail;
        tail.moveTo(c + QPointF(22, 0));
        tail.lineTo(c + QPointF(36, -12));
        tail.lineTo(c + QPointF(36, 12));
        tail.closeSubpath();
        p.fillPath(tail, body);
        disc(p, c + QPointF(-15, -3), 3, 3, Qt::black);
        break;
    }
    case 4: // berries
        for (const QPointF& d : {QPointF(-12, 4), QPointF(0, -8), QPointF(12, 4), QPointF(0, 10), QPointF(-4, 0)})
            disc(p, c + d, 9, 9, QColor(110, 40, 150));
        break;
    case 5: // burger
        disc(p, c + QPointF(0, -8), 26, 14, QColor(220, 160, 80));
        p.fillRect(QRectF(c.x() - 26, c.y() - 2, 52, 7), QColor(110, 60, 30));
        p.fillRect(QRectF(c.x() - 27, c.y() + 4, 54, 4), QColor(90, 180, 60));
        guidepictures::roundedBox(p, QRectF(c.x() - 25, c.y() + 8, 50, 10), 5, QColor(220, 160, 80));
        break;
    case 6: // sweets
        disc(p, c, 16, 12, QColor(250, 90, 150));
        disc(p, c + QPointF(-22, 0), 7, 10, QColor(250, 150, 190));
        disc(p, c + QPointF(22, 0), 7, 10, QColor(250, 150, 190));
        break;
    case 7: // young shoots
        p.setPen(QPen(QColor(60, 150, 50), 5, Qt::SolidLine, Qt::RoundCap));
        // Five shoots, i from -2 to 2. The bases are 7 apart at y + 22; the tips spread 12 apart
        // and drop 6·|i|. For i = 2 the shoot runs from (14, 22) to (24, -10) about the centre.
        for (int i = -2; i <= 2; ++i)
            p.drawLine(c + QPointF(i * 7, 22), c + QPointF(i * 12, -22 + std::abs(i) * 6));
        break;
    case 8: // chips
        guidepictures::roundedBox(p, QRectF(c.x() - 18, c.y() - 4, 36, 28), 4, QColor(220, 40, 40));
        p.setPen(QPen(QColor(250, 210, 80), 5));
        for (int i = -2; i <= 2; ++i)
            p.drawLine(c + QPointF(i * 6, -2), c + QPointF(i * 7, -22));
        break;
    case 9: // nuts
        for (const QPointF& d : {QPointF(-14, 2), QPointF(12, 0), QPointF(0, -10)})
            disc(p, c + d, 11, 14, QColor(160, 110, 60));
        break;
    case 10: // seal
        disc(p, c, 30, 14, QColor(130, 130, 140));
        disc(p, c + QPointF(-26, -8), 11, 10, QColor(130, 130, 140));
        disc(p, c + QPointF(-30, -10), 2.5, 2.5, Qt::black);
        break;
    case 11: // watermelon
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 150, 60));
        // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock. Start
        // 180°, span 180° is the lower half: a slice with its cut side up. The flesh chord is
        // inset 5 inside the rind.
        p.drawChord(QRectF(c.x() - 34, c.y() - 30, 68, 60), 180 * 16, 180 * 16);
        p.setBrush(QColor(240, 70, 80));
        p.drawChord(QRectF(c.x() - 29, c.y() - 25, 58, 50), 180 * 16, 180 * 16);
        break;
    case 12: // apple
        disc(p, c + QPointF(0, 4), 20, 18, QColor(220, 40, 40));
        p.setPen(QPen(QColor(100, 70, 30), 3));
        p.drawLine(c + QPointF(0, -12), c + QPointF(3, -22));
        break;
    case 14: // bread
        guidepictures::roundedBox(p, QRectF(c.x() - 28, c.y() - 14, 56, 30), 14, QColor(215, 160, 90));
        break;
    default: // 15, ice cream
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 170, 100));
        p.drawPolygon(QPolygonF({c + QPointF(-14, -2), c + QPointF(14, -2), c + QPointF(0, 26)}));
        disc(p, c + QPointF(0, -10), 16, 13, QColor(250, 200, 220));
        break;
    }
    p.restore();
    // The name strip is 22 high, 30 above the bottom, under the tray.
    centredText(p, QRectF(0, s.height() - 30, s.width(), 22), QString::fromUtf8(names[number - 1]), 14,
                QColor(90, 70, 50));
}

// The tall tray the right foods are put on.
// The dish lies under the page's instruction (x 10 to 110 of the page, where
// the plate's left edge is at -0.5), centred on it and wider by a margin, so
// that the instruction's lines stand inside the dish.
void drawPlate(QPainter& p, QSizeF s)
{
    // The tray stops 10 above the bottom edge and is inset 1 at the sides so its 3-wide border
    // stays inside.
    guidepictures::roundedBox(p, QRectF(1, 0, s.width() - 2, s.height() - 10), 20, QColor(170, 120, 70),
                              QColor(120, 80, 40), 3);
    // The dish spans x 3.5 to 117.5, centred at 60.5. The instruction, x 10 to 110 on the page,
    // lies at 10.5 to 110.5 here, also centred at 60.5. That leaves a margin of 7 on each side.
    const QRectF dish(3.5, 190, 114, 270);
    // The highlight sits 8 left of the dish centre. Beyond radius 90 the gradient keeps its grey
    // end colour.
    QRadialGradient shade(QPointF(dish.center().x() - 8, 320), 90);
    shade.setColorAt(0, Qt::white);
    shade.setColorAt(1, QColor(225, 225, 220));
    p.setPen(QPen(QColor(190, 190, 185), 3));
    p.setBrush(shade);
    p.drawRoundedRect(dish, 50, 50);
}

void drawHand(QPainter& p, QSizeF s)
{
    // The hand is designed on a 50-unit grid and scaled to the width. The same factor is used for
    // height, so a square size keeps its shape.
    const double k = s.width() / 50.0;
    p.scale(k, k);
    QPainterPath hand;
    hand.addRoundedRect(QRectF(12, 20, 26, 26), 8, 8);
    hand.addRoundedRect(QRectF(10, 2, 9, 26), 4.5, 4.5); // pointing finger
    p.setPen(QPen(QColor(150, 100, 60), 1.5));
    p.setBrush(QColor(255, 220, 180));
    // `simplified` merges the palm and finger rectangles into one outline. The border then does
    // not cross where they overlap.
    p.drawPath(hand.simplified());
}

void drawRightBadge(QPainter& p, QSizeF s)
{
    // The tick's points are fixed coordinates made for the 59 × 59 badge. They do not scale with
    // `s`.
    disc(p, QPointF(s.width() / 2, s.height() / 2), s.width() / 2 - 2, s.height() / 2 - 2, QColor(60, 170, 70));
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(16, 30), QPointF(26, 40), QPointF(44, 20)}));
}

// ---- cold penguin ----

// The scene lets the view's red show through its sky: the warmer, the redder.
void drawColdBack(QPainter& p, QSizeF s)
{
    // The sky is half transparent (alpha 150) and reaches down to 470, under the ice edge, so the
    // view's colour shows through all of it. 80 snowflakes fall in the top 400, from a fixed seed.
    p.fillRect(QRectF(0, 0, s.width(), 470), QColor(170, 215, 245, 150)); // under the ice edge too
    Scatter snow(7);
    for (int i = 0; i < 80; ++i)
        disc(p, QPointF(snow.next(0, s.width()), snow.next(0, 400)), 2.5, 2.5, QColor(255, 255, 255, 200));
    // The ice is a gentle curve from y 430 to 420 across the width, closed along the bottom of the
    // picture.
    QPainterPath ice;
    ice.moveTo(0, 430);
    ice.cubicTo(250, 400, 500, 460, s.width(), 420);
    ice.lineTo(s.width(), s.height());
    ice.lineTo(0, s.height());
    ice.closeSubpath();
    p.fillPath(ice, QColor(235, 245, 252));
    // The penguin.
    const QPointF c(180, 430);
    // The penguin is drawn from overlapping discs in order: body, white belly, head, eyes with
    // pupils, then beak and feet.
    disc(p, c, 70, 120, QColor(30, 35, 45));
    disc(p, c + QPointF(0, 20), 50, 95, Qt::white);
    disc(p, c + QPointF(0, -120), 50, 48, QColor(30, 35, 45));
    disc(p, c + QPointF(-18, -128), 8, 8, Qt::white);
    disc(p, c + QPointF(18, -128), 8, 8, Qt::white);
    disc(p, c + QPointF(-18, -128), 4, 4, Qt::black);
    disc(p, c + QPointF(18, -128), 4, 4, Qt::black);
    QPainterPath beak;
    beak.moveTo(c + QPointF(-12, -108));
    beak.lineTo(c + QPointF(12, -108));
    beak.lineTo(c + QPointF(0, -94));
    beak.closeSubpath();
    p.fillPath(beak, QColor(245, 160, 40));
    disc(p, c + QPointF(-30, 118), 26, 10, QColor(245, 160, 40));
    disc(p, c + QPointF(30, 118), 26, 10, QColor(245, 160, 40));
    // The thermometer the slider runs in: a case, a scale and a bulb.
    guidepictures::roundedBox(p, QRectF(780, 150, 44, 350), 22, QColor(255, 255, 255, 230), QColor(120, 130, 140), 2);
    p.setPen(QPen(QColor(90, 100, 110), 2));
    // Eleven ticks, from y 469 up to 173 in steps of 29.6. They span 296, the same length as the
    // 296-long track pictures below. Every fifth tick (i = 0, 5, 10) is longer, reaching x 846
    // instead of 838.
    for (int i = 0; i <= 10; ++i) {
        const double y = 469 - 29.6 * i;
        p.drawLine(QPointF(826, y), QPointF(i % 5 == 0 ? 846 : 838, y));
    }
    // The red bulb sits on the case's bottom end at y 500.
    disc(p, QPointF(802.5, 500), 24, 24, QColor(220, 40, 40));
    centredText(p, QRectF(850, 160, 80, 30), QStringLiteral("热"), 22, QColor(200, 40, 40), true);
    centredText(p, QRectF(850, 454, 80, 30), QStringLiteral("冷"), 22, QColor(40, 90, 200), true);
}

// A track picture, upright: the long side runs along the track.
void drawColdTrack(QPainter& p, QSizeF s, const QColor& colour)
{
    // Dark at both long edges and lighter in the middle, so the 14-wide track looks round. The
    // gradient is horizontal, so the picture can be any length.
    QLinearGradient across(0, 0, s.width(), 0);
    across.setColorAt(0, colour.darker(120));
    across.setColorAt(0.5, colour.lighter(115));
    across.setColorAt(1, colour.darker(120));
    p.fillRect(QRectF(QPointF(0, 0), s), across);
}

void drawColdThumb(QPainter& p, QSizeF s)
{
    // A light knob with three grip lines, 4 apart, across its middle.
    guidepictures::roundedBox(p, QRectF(1, 1, s.width() - 2, s.height() - 2), 6, QColor(250, 250, 250),
                              QColor(110, 110, 120), 2);
    p.setPen(QPen(QColor(150, 150, 160), 1.5));
    for (int i = -1; i <= 1; ++i)
        p.drawLine(QPointF(8, s.height() / 2 + i * 4), QPointF(s.width() - 8, s.height() / 2 + i * 4));
}

void drawColdArrow(QPainter& p, QSizeF s)
{
    // A heat arrow from the thermometer's side towards the penguin.
    QPainterPath arrow;
    // The arrow points left. Its shaft runs from 10 inside the right edge to x 110, between y 50
    // and 110. The head widens to y 15 to 145, with its point at (10, 80).
    arrow.moveTo(s.width() - 10, 50);
    arrow.lineTo(110, 50);
    arrow.lineTo(110, 15);
    arrow.lineTo(10, 80);
    arrow.lineTo(110, 145);
    arrow.lineTo(110, 110);
    arrow.lineTo(s.width() - 10, 110);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(180, 30, 20), 3));
    p.setBrush(QColor(250, 120, 40));
    p.drawPath(arrow);
    // The text sits on the shaft, right of the head.
    centredText(p, QRectF(120, 50, s.width() - 140, 60), QStringLiteral("企鹅怕热！"), 30, Qt::white, true);
}

// ---- smash egg ----

struct Egg {
    // `shell` is the egg's bounding box in page coordinates. It also places the young and its name
    // in `drawEggChick`.
    QRectF shell;
    QColor colour;
};

// Each egg stands in its tap box; its top reaches up to where its crack starts.
const Egg kEggs[] = {
    {QRectF(188, 122, 164, 294), QColor(245, 240, 225)},
    {QRectF(446, 210, 138, 206), QColor(190, 225, 235)},
    {QRectF(676, 244, 154, 172), QColor(235, 215, 170)},
};

void drawEggShell(QPainter& p, const Egg& egg)
{
    // The highlight's centre is a fifth of the width and height up and left of the box centre,
    // with radius 0.7 of the height.
    QRadialGradient shade(egg.shell.center() - QPointF(egg.shell.width() / 5, egg.shell.height() / 5),
                          egg.shell.height() * 0.7);
    shade.setColorAt(0, egg.colour.lighter(110));
    shade.setColorAt(1, egg.colour.darker(115));
    QPainterPath shell;
    const QRectF r = egg.shell;
    // Narrower at the top, as eggs are.
    shell.moveTo(r.center().x(), r.top());
    // The right side runs from the top centre down to 68% of the height. Its first control is only
    // 15% in from the right at the top, which makes the top narrower than the bottom.
    shell.cubicTo(r.right() - r.width() * 0.15, r.top(), r.right(), r.top() + r.height() * 0.55, r.right(),
                  r.top() + r.height() * 0.68);
    // One cubic with both controls at the bottom corners gives the rounded base from the right
    // side to the left.
    shell.cubicTo(r.right(), r.bottom(), r.left(), r.bottom(), r.left(), r.top() + r.height() * 0.68);
    shell.cubicTo(r.left(), r.top() + r.height() * 0.55, r.left() + r.width() * 0.15, r.top(), r.center().x(),
                  r.top());
    p.setPen(QPen(egg.colour.darker(140), 2));
    p.setBrush(shade);
    p.drawPath(shell);
}

void drawNestScene(QPainter& p, QSizeF s)
{
    // Both the back picture and the three chick pictures draw this scene first, so they match
    // except where the eggs differ.
    QLinearGradient sky(0, 0, 0, s.height());
    sky.setColorAt(0, QColor(200, 230, 250));
    sky.setColorAt(1, QColor(235, 245, 220));
    p.fillRect(QRectF(QPointF(0, 0), s), sky);
    p.fillRect(QRectF(0, 440, s.width(), s.height() - 440), QColor(150, 190, 100));
    // The straw nest the eggs stand in.
    disc(p, QPointF(512, 430), 400, 50, QColor(190, 150, 80));
    // 90 straw strokes from a fixed seed. A stroke is drawn only if both its ends lie inside a
    // slightly smaller ellipse (390 × 46), so none stick out of the nest.
    Scatter straw(3);
    p.setPen(QPen(QColor(150, 110, 50), 2));
    for (int i = 0; i < 90; ++i) {
        const QPointF a(straw.next(130, 890), straw.next(400, 470));
        const QPointF b = a + QPointF(straw.next(-30, 30), straw.next(-6, 6));
        // For a point inside the ellipse, (dx/390)² + (dy/46)² < 1.
        const auto inNest = [](QPointF q) { return std::pow((q.x() - 512) / 390, 2) + std::pow((q.y() - 430) / 46, 2) < 1; };
        // Skipped strokes still use up their four draws. The strokes that are drawn are therefore
        // the same in every picture.
        if (inNest(a) && inNest(b))
            p.drawLine(a, b);
    }
    centredText(p, QRectF(0, 560, s.width(), 60), QStringLiteral("敲开蛋壳，看看是谁家的宝宝？"), 30,
                QColor(70, 90, 50), true);
}

void drawEggBack(QPainter& p, QSizeF s)
{
    drawNestScene(p, s);
    for (const Egg& egg : kEggs)
        drawEggShell(p, egg);
}

// The young of egg `index` sits in its broken shell; the other eggs stay whole.
void drawEggChick(QPainter& p, QSizeF s, int index)
{
    // The scene and the other two whole eggs are drawn first. The young then goes where the chosen
    // egg was.
    drawNestScene(p, s);
    for (int i = 0; i < 3; ++i)
        if (i != index)
            drawEggShell(p, kEggs[i]);
    const QRectF r = kEggs[index].shell;
    // The young's centre is 45% of the egg's height above its bottom.
    const QPointF c(r.center().x(), r.bottom() - r.height() * 0.45);
    // The names and colours are indexed by `index`, which must be 0 to 2.
    static const char* const names[] = {"恐龙宝宝", "小鸭子", "小海龟"};
    static const QColor bodies[] = {QColor(110, 180, 90), QColor(250, 215, 60), QColor(80, 150, 120)};
    const QColor body = bodies[index];
    if (index == 2) { // a turtle: a domed shell and a head
        disc(p, c + QPointF(0, 10), 70, 45, QColor(120, 90, 50));
        disc(p, c + QPointF(70, 0), 24, 20, body);
        disc(p, c + QPointF(78, -6), 4, 4, Qt::black);
    } else {
        // Chick body and head, with a small orange beak added only for index 1.
        disc(p, c + QPointF(0, 20), 62, 70, body);
        disc(p, c + QPointF(0, -60), 45, 42, body);
        disc(p, c + QPointF(-16, -66), 6, 6, Qt::black);
        disc(p, c + QPointF(16, -66), 6, 6, Qt::black);
        if (index == 1)
            disc(p, c + QPointF(0, -48), 16, 8, QColor(245, 140, 30));
    }
    // The lower half of the shell it came out of.
    p.save();
    // The clip keeps only the shell from 30 below the young's centre downward. Redrawing the whole
    // egg then shows just its lower part, hiding the young's bottom. The extra 5 on each side
    // keeps the outline's pen.
    p.setClipRect(QRectF(r.left() - 5, c.y() + 30, r.width() + 10, r.height()));
    drawEggShell(p, kEggs[index]);
    p.restore();
    // The name is centred over the egg, in a box from 70 above its top.
    centredText(p, QRectF(r.center().x() - 120, r.top() - 70, 240, 50), QString::fromUtf8(names[index]), 30,
                QColor(90, 60, 30), true);
}

void drawHammer(QPainter& p, QSizeF s)
{
    // Handle along the width, head at the left end.
    guidepictures::roundedBox(p, QRectF(50, s.height() / 2 - 9, s.width() - 56, 18), 9, QColor(170, 110, 60),
                              QColor(110, 70, 30), 2);
    // The head is drawn after the handle, so it covers the handle's left end. The handle starts at
    // x 50 and the head reaches 66.
    guidepictures::roundedBox(p, QRectF(4, 4, 62, s.height() - 8), 10, QColor(120, 125, 135), QColor(70, 75, 85), 2);
}

// ---- stone tools ----

void drawStoneTile(QPainter& p, QSizeF s)
{
    // A 64 × 64 tile with 40 gravel marks from a fixed seed.
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(214, 196, 160));
    Scatter gravel(11);
    // Marks stay clear of the edges so the tiles meet without seams.
    for (int i = 0; i < 40; ++i) {
        // Centres stay at least 4 from every edge and the radii are at most 2.5. No mark reaches
        // an edge, so no mark is cut where tiles meet.
        const QPointF at(gravel.next(4, s.width() - 4), gravel.next(4, s.height() - 4));
        disc(p, at, gravel.next(0.8, 2.5), gravel.next(0.8, 2.0), QColor(170, 150, 115));
    }
}

// `kind` chooses the drawing: 0 axe, 1 knife, 2 needle, 3 grinder. Any other value draws the
// hammer.
struct Tool {
    const char* name;
    int kind; // the drawing below
};

void drawToolCard(QPainter& p, QSizeF s, const Tool& tool, bool stoneAge)
{
    // Stone-age cards are beige with a brown ring; modern cards are pale blue with a blue ring.
    // The ring colour, darkened, is also the name's colour.
    const QColor card = stoneAge ? QColor(238, 226, 200) : QColor(225, 236, 245);
    const QColor edge = stoneAge ? QColor(150, 120, 80) : QColor(90, 120, 150);
    // The ring is the edge disc with the card disc drawn 4 smaller over it.
    disc(p, QPointF(s.width() / 2, s.height() / 2), s.width() / 2 - 2, s.height() / 2 - 2, edge);
    disc(p, QPointF(s.width() / 2, s.height() / 2), s.width() / 2 - 6, s.height() / 2 - 6, card);
    const QColor stone(130, 125, 115);
    const QColor steel(160, 170, 185);
    const QColor wood(165, 110, 60);
    // The tool centre is 10 above the middle, to leave room for the name at the bottom.
    const QPointF c(s.width() / 2, s.height() / 2 - 10);
    p.save();
    switch (tool.kind) {
    case 0: // axe
        p.fillRect(QRectF(c.x() - 4, c.y() - 30, 8, 62), wood);
        p.setPen(Qt::NoPen);
        p.setBrush(stoneAge ? stone : steel);
        p.drawPolygon(QPolygonF({c + QPointF(-2, -32), c + QPointF(-32, -40), c + QPointF(-36, -4),
                                 c + QPointF(-2, -12)}));
        break;
    case 1: // knife
        p.setPen(Qt::NoPen);
        p.setBrush(stoneAge ? stone : steel);
        p.drawPolygon(QPolygonF({c + QPointF(-36, 10), c + QPointF(20, -16), c + QPointF(22, 2), c + QPointF(-30, 18)}));
        if (!stoneAge)
            p.fillRect(QRectF(c.x() + 18, c.y() - 10, 24, 12), QColor(40, 40, 40));
        break;
    case 2: // needle
        // A stone-age needle is a thick bone-coloured stroke; a modern one is a thinner steel
        // stroke.
        p.setPen(QPen(stoneAge ? QColor(235, 225, 190).darker(130) : steel.darker(120), stoneAge ? 5 : 3,
                      Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-30, 28), c + QPointF(30, -28));
        p.setPen(QPen(QColor(200, 60, 60), 2));
        // The thread is a 300° arc, leaving a gap near the needle's eye.
        p.drawArc(QRectF(c.x() + 14, c.y() - 40, 36, 30), 0, 300 * 16);
        break;
    case 3: // grinder: a quern, or a mill
        if (stoneAge) {
            // A stone-age grinder is a flat quern with a darker stone on it. The modern one is a
            // machine body on a dark base.
            disc(p, c + QPointF(0, 14), 38, 14, stone);
            disc(p, c + QPointF(6, 0), 16, 10, stone.darker(120));
        } else {
            guidepictures::roundedBox(p, QRectF(c.x() - 18, c.y() - 38, 36, 38), 8, QColor(230, 235, 240),
                                      QColor(120, 130, 140), 2);
            p.fillRect(QRectF(c.x() - 22, c.y(), 44, 14), QColor(60, 60, 70));
        }
        break;
    default: // 4, hammer
        p.fillRect(QRectF(c.x() - 4, c.y() - 16, 8, 50), wood);
        // The stone-age hammer has an oval stone head; the modern one has a steel box.
        if (stoneAge)
            disc(p, c + QPointF(0, -22), 24, 14, stone);
        else
            guidepictures::roundedBox(p, QRectF(c.x() - 26, c.y() - 32, 52, 18), 4, steel);
        break;
    }
    p.restore();
    // The name strip is 26 high, 46 above the bottom of the card.
    centredText(p, QRectF(0, s.height() - 46, s.width(), 26), QString::fromUtf8(tool.name), 17, edge.darker(130),
                true);
}

// Top column c is linked with the bottom column of its modern match.
const Tool kStoneTools[] = {{"石斧", 0}, {"石刀", 1}, {"骨针", 2}, {"石磨盘", 3}, {"石锤", 4}};
// Columns are matched by `kind`, not by position. Stone column 1, the axe (kind 0), matches modern
// column 4, the only modern entry of kind 0. Reordering either table changes which columns pair.
const Tool kModernTools[] = {{"缝衣针", 2}, {"磨粉机", 3}, {"铁锤", 4}, {"斧头", 0}, {"菜刀", 1}};


// ---- the look-and-study page ----

// The emblem of a game's study cards, drawn in a box of about 240 x 240
// centred on `c`.
void drawStudyEmblem(QPainter& p, QPointF c, int game)
{
    // Games 0 to 2 are cold, bear and egg. Any other number draws the stone tools' axe card.
    switch (game) {
    case 0: // cold: a penguin
        // This is the same figure as the specimens' penguin emblem, with fixed colours instead of
        // an accent.
        disc(p, c + QPointF(0, 20), 70, 100, QColor(30, 35, 45));
        disc(p, c + QPointF(0, 35), 48, 78, QColor(250, 250, 250));
        disc(p, c + QPointF(0, -70), 48, 42, QColor(30, 35, 45));
        disc(p, c + QPointF(-16, -76), 7, 8, QColor(250, 250, 250));
        disc(p, c + QPointF(16, -76), 7, 8, QColor(250, 250, 250));
        disc(p, c + QPointF(0, -56), 14, 8, QColor(245, 170, 40));
        disc(p, c + QPointF(-26, 118), 22, 9, QColor(245, 170, 40));
        disc(p, c + QPointF(26, 118), 22, 9, QColor(245, 170, 40));
        break;
    case 1: // bear
        p.save();
        // The full-size bear is scaled to 0.45 about a point 10 below `c`, to fit the emblem box.
        p.translate(c + QPointF(0, 10));
        p.scale(0.45, 0.45);
        drawBear(p, QPointF(0, 0), QColor(120, 80, 50), QColor(200, 160, 120));
        p.restore();
        break;
    case 2: { // egg: a cracked egg
        disc(p, c, 75, 100, QColor(245, 235, 210));
        p.save();
        p.setPen(QPen(QColor(120, 90, 60), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({c + QPointF(-70, -5), c + QPointF(-40, -25), c + QPointF(-15, 5),
                                  c + QPointF(15, -25), c + QPointF(40, 5), c + QPointF(70, -15)}));
        p.restore();
        break;
    }
    default: { // stone: an axe card
        p.save();
        // A 125-wide card scaled by 1.44 is 180 wide. Moving back by 90 centres it on `c`.
        p.translate(c - QPointF(90, 90));
        p.scale(1.44, 1.44);
        drawToolCard(p, QSizeF(125, 125), kStoneTools[0], true);
        p.restore();
        break;
    }
    }
}

// The texts of one game's question, answer and detail cards. `prefix` starts its picture names.
struct StudyCards {
    const char* prefix;
    QColor accent;
    const char* question;
    const char* answer;
    const char* detailTitle;
    const char* detail;
};

// The order must match the game numbers of `drawStudyEmblem`: 0 cold, 1 bear, 2 egg, 3 stone.
const StudyCards kStudyCards[] = {
    {"cold", QColor(60, 130, 190), "企鹅生活在冰天雪地里，\n为什么不怕冷？",
     "厚厚的脂肪层和\n密实的羽毛帮它们保暖。", "企鹅小知识",
     "企鹅的羽毛短而密，\n像鱼鳞一样层层叠叠，\n冷风和海水都钻不进去。\n\n"
     "皮下的脂肪层\n厚达两三厘米，\n是一件天然的棉衣。\n\n"
     "冬天，帝企鹅挤成一团，\n轮流站到外圈挡风，\n一起熬过南极的暴风雪。"},
    {"bear", QColor(140, 95, 55), "熊只吃肉吗？", "熊是杂食动物：\n鱼、浆果、蜂蜜\n和竹子都吃。", "熊的食谱",
     "棕熊在河边捕捉洄游的鲑鱼，\n也吃大量的浆果和草根。\n\n"
     "黑熊爱吃蜂蜜和橡子，\n秋天要吃胖了才冬眠。\n\n"
     "北极熊是熊里最爱吃肉的，\n主要捕食海豹。\n\n"
     "大熊猫也是熊，\n却几乎只吃竹子。"},
    {"egg", QColor(200, 120, 60), "哪些动物是\n从蛋里孵出来的？", "鸟类、爬行动物，\n还有鸭嘴兽！", "谁家的宝宝",
     "鸟类都是卵生的，\n鸵鸟蛋是现存最大的鸟蛋。\n\n"
     "龟、蛇、鳄鱼等爬行动物\n也产卵，\n许多恐龙同样会下蛋。\n\n"
     "鸭嘴兽是哺乳动物，\n却从蛋里孵出来，\n再吃妈妈的乳汁长大。"},
    {"stone", QColor(120, 110, 90), "远古人类\n用什么做工具？", "石头、骨头和木头，\n打磨成斧、刀和针。", "石器与现代工具",
     "旧石器时代的人类\n敲打石块，做出锋利的刃口。\n\n"
     "新石器时代的人类\n把石器磨得光滑，\n还用骨头磨出缝衣的针。\n\n"
     "今天的斧头、菜刀、铁锤，\n做的还是同样的事情。"},
};

// A question or answer card: a coloured band with its heading, the text and
// the game's emblem.
void drawStudyCard(QPainter& p, QSizeF s, const StudyCards& cards, int game, bool answer)
{
    // The layout is made for 800 × 500, like the specimens' cards, but without the pale disc
    // behind the emblem. The text box runs from x 340 to width − 30 and from y 110 to height − 30.
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(250, 247, 238));
    p.fillRect(QRectF(0, 0, s.width(), 80), cards.accent);
    centredText(p, QRectF(0, 0, s.width(), 80), answer ? QStringLiteral("答案") : QStringLiteral("想一想"), 40,
                Qt::white, true);
    drawStudyEmblem(p, QPointF(190, 300), game);
    centredText(p, QRectF(340, 110, s.width() - 370, s.height() - 140),
                QString::fromUtf8(answer ? cards.answer : cards.question), 36, QColor(60, 50, 40), true);
}

// The detail card: a rounded card with a title and a few short paragraphs.
void drawStudyDetail(QPainter& p, QSizeF s, const StudyCards& cards, int game)
{
    // The border colour is the accent. The box is inset 4 so the 8-wide border stays inside the
    // picture.
    guidepictures::roundedBox(p, QRectF(QPointF(4, 4), s - QSizeF(8, 8)), 30, QColor(250, 247, 238), cards.accent,
                              8);
    centredText(p, QRectF(0, 40, s.width(), 90), QString::fromUtf8(cards.detailTitle), 60, cards.accent, true);
    drawStudyEmblem(p, QPointF(s.width() / 2, 300), game);
    // The paragraphs fill from y 460 to 40 above the bottom, inset 40 at the sides.
    centredText(p, QRectF(40, 460, s.width() - 80, s.height() - 500), QString::fromUtf8(cards.detail), 40,
                QColor(60, 50, 40));
}

void drawArrow(QPainter& p, QSizeF s, bool down)
{
    // The chevron points down or up. Its ends are inset 6 and its point 10 from the opposite edge.
    const double w = s.width(), h = s.height();
    const QPolygonF chevron = down ? QPolygonF({QPointF(6, 6), QPointF(w / 2, h - 10), QPointF(w - 6, 6)})
                                   : QPolygonF({QPointF(6, h - 6), QPointF(w / 2, 10), QPointF(w - 6, h - 6)});
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 90), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A wider, translucent black copy, 2 lower, is drawn first as a shadow under the white stroke.
    p.drawPolyline(chevron.translated(0, 2));
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(chevron);
    p.restore();
}

// The extinct-species map, dark so that the yellow markers show: an ocean with land where the museum's extinct
// species lived, in map points of 1/3 of the map view (the view stretches
// it threefold).
void drawExtinctionMap(QPainter& p, QSizeF s)
{
    QLinearGradient sea(0, 0, 0, s.height());
    sea.setColorAt(0, QColor(28, 48, 78));
    sea.setColorAt(1, QColor(14, 28, 52));
    p.fillRect(QRectF(QPointF(0, 0), s), sea);
    // Latitude and longitude lines.
    p.setPen(QPen(QColor(255, 255, 255, 28), 1.5));
    // Grid lines every 100 points, leaving out the edges.
    for (double x = 100; x < s.width(); x += 100)
        p.drawLine(QPointF(x, 0), QPointF(x, s.height()));
    for (double y = 100; y < s.height(); y += 100)
        p.drawLine(QPointF(0, y), QPointF(s.width(), y));
    // Land masses: blobs of a few overlapping discs each.
    struct Blob {
        double x, y, rx, ry;
    };
    // Each land is a list of overlapping ellipses, as centre and radii.
    const std::vector<std::vector<Blob>> lands = {
        {{200, 300, 150, 110}, {300, 250, 120, 80}, {160, 380, 80, 70}},           // north-west
        {{420, 370, 140, 90}, {520, 330, 90, 70}, {600, 260, 110, 70}},            // north
        {{870, 430, 110, 90}, {960, 500, 80, 70}, {800, 520, 70, 60}},             // north-east
        {{1080, 560, 120, 100}, {1180, 700, 90, 110}, {1150, 820, 60, 60}},        // east
        {{720, 860, 130, 90}, {640, 940, 90, 70}, {790, 960, 60, 50}},             // south-east isles
        {{470, 1000, 120, 80}, {380, 1060, 70, 50}},                               // south
        {{1000, 1050, 80, 60}, {1080, 1100, 50, 40}},                              // far south
    };
    // Tree spots come from a fixed seed, so the map is the same on every run.
    Scatter trees(5);
    for (const auto& land : lands) {
        // Each land's shores are drawn before any of its land. The 6-wide shore then shows only
        // round the outside of the overlapping discs, not between them.
        for (const Blob& b : land)
            disc(p, QPointF(b.x, b.y), b.rx + 6, b.ry + 6, QColor(120, 108, 78)); // shore
        for (const Blob& b : land)
            disc(p, QPointF(b.x, b.y), b.rx, b.ry, QColor(72, 90, 62));
        for (const Blob& b : land) {
            // Six darker spots per blob, their centres within half the blob's radii of its centre.
            for (int i = 0; i < 6; ++i)
                disc(p, QPointF(b.x + trees.next(-b.rx / 2, b.rx / 2), b.y + trees.next(-b.ry / 2, b.ry / 2)),
                     trees.next(6, 14), trees.next(5, 10), QColor(58, 74, 50));
        }
    }
    // The title is translucent white across the top, in y 20 to 90.
    centredText(p, QRectF(0, 20, s.width(), 70), QStringLiteral("百年灭绝物种"), 48, QColor(255, 255, 255, 220),
                true);
}
} // namespace

GUIDE_PICTURES(study)
{
    using guidepictures::add;
    using guidepictures::addOpaque;

    // The bear's diet.
    const BearScene scenes[] = {
        {QColor(150, 200, 240), QColor(220, 240, 250), QColor(120, 170, 80), QColor(120, 80, 50),
         QColor(200, 160, 120), QStringLiteral("棕熊爱吃什么？")},
        {QColor(160, 210, 230), QColor(230, 240, 230), QColor(140, 180, 90), QColor(90, 60, 40),
         QColor(180, 140, 100), QStringLiteral("黑熊爱吃什么？")},
        {QColor(240, 200, 150), QColor(250, 235, 210), QColor(170, 160, 80), QColor(150, 100, 60),
         QColor(220, 180, 140), QStringLiteral("秋天，熊吃什么？")},
        {QColor(130, 170, 220), QColor(220, 235, 250), QColor(235, 245, 252), QColor(245, 245, 235),
         QColor(230, 225, 210), QStringLiteral("北极熊爱吃什么？")},
    };
    // Each page copies its scene into the lambda and gets its own scatter seed, 17 to 20, so each
    // has its own grass.
    for (int i = 0; i < 4; ++i) {
        const BearScene scene = scenes[i];
        addOpaque(QStringLiteral("bear_back%1.jpg").arg(i + 1), {1024, 658},
                  [scene, i](QPainter& p, QSizeF s) { drawBearScene(p, s, scene, quint32(17 + i)); });
    }
    for (int n = 1; n <= 15; ++n) {
        // Foods 2 and 11 lie in the wide slot (the second of their pages).
        const QSizeF size = (n == 2 || n == 11) ? QSizeF(120, 95) : QSizeF(95, 95);
        // `n` is captured by value, so each picture keeps its own food number.
        add(QStringLiteral("bear_food%1.png").arg(n), size, [n](QPainter& p, QSizeF s) { drawFood(p, s, n); });
    }
    add(QStringLiteral("bear_plate_big.png"), {131, 658}, drawPlate);
    add(QStringLiteral("bear_hand.png"), {50, 50}, drawHand);
    add(QStringLiteral("bear_right.png"), {59, 59}, drawRightBadge);

    // The cold penguin. Track, thumb and cap are drawn upright; the slider
    // turns them to its own direction.
    add(QStringLiteral("cold_back.png"), {1024, 658}, drawColdBack);
    // The two track pictures differ only in colour: red for `cold_max`, pale blue-grey for
    // `cold_min`.
    add(QStringLiteral("cold_max.png"), {14, 296},
        [](QPainter& p, QSizeF s) { drawColdTrack(p, s, QColor(225, 50, 40)); });
    add(QStringLiteral("cold_min.png"), {14, 296},
        [](QPainter& p, QSizeF s) { drawColdTrack(p, s, QColor(200, 215, 230)); });
    add(QStringLiteral("cold_thumb.png"), {34, 22}, drawColdThumb);
    // The mask is a short piece of the same red track, 10 long.
    add(QStringLiteral("cold_mask.png"), {14, 10},
        [](QPainter& p, QSizeF s) { drawColdTrack(p, s, QColor(225, 50, 40)); });
    add(QStringLiteral("cold_arrow.png"), {320, 150}, drawColdArrow);

    // The smash-egg game.
    addOpaque(QStringLiteral("egg_back.jpg"), {1024, 658}, drawEggBack);
    // The picture numbers start at 1; the egg indices start at 0.
    for (int i = 0; i < 3; ++i)
        addOpaque(QStringLiteral("egg_chick%1.jpg").arg(i + 1), {1024, 658},
                  [i](QPainter& p, QSizeF s) { drawEggChick(p, s, i); });
    add(QStringLiteral("egg_hammer.png"), {200, 86}, drawHammer);

    // The stone tools.
    addOpaque(QStringLiteral("stone_back.jpg"), {64, 64}, drawStoneTile);
    // Column c takes entry c − 1 of each tool table. The top card is the stone tool; the bottom
    // card is the modern tool in the same column.
    for (int c = 1; c <= 5; ++c) {
        const Tool top = kStoneTools[c - 1];
        const Tool bottom = kModernTools[c - 1];
        add(QStringLiteral("stone_top%1.png").arg(c), {125, 125},
            [top](QPainter& p, QSizeF s) { drawToolCard(p, s, top, true); });
        add(QStringLiteral("stone_bottom%1.png").arg(c), {125, 125},
            [bottom](QPainter& p, QSizeF s) { drawToolCard(p, s, bottom, false); });
    }

    // The look-and-study page: page arrows, the study cards of the four
    // games (question, answer, detail) and the extinct-species map.
    add(QStringLiteral("arrowDown.png"), {60, 36}, [](QPainter& p, QSizeF s) { drawArrow(p, s, true); });
    add(QStringLiteral("arrowUp.png"), {60, 36}, [](QPainter& p, QSizeF s) { drawArrow(p, s, false); });
    for (int game = 0; game < 4; ++game) {
        const StudyCards& cards = kStudyCards[game];
        // Picture names are like `cold_study1.jpg`, `cold_study2.jpg` and `cold_study3.png`.
        const QString prefix = QString::fromLatin1(cards.prefix);
        // The lambdas capture only the game number and look up `kStudyCards` when they draw.
        addOpaque(prefix + QStringLiteral("_study1.jpg"), {800, 500},
                  [game](QPainter& p, QSizeF s) { drawStudyCard(p, s, kStudyCards[game], game, false); });
        addOpaque(prefix + QStringLiteral("_study2.jpg"), {800, 500},
                  [game](QPainter& p, QSizeF s) { drawStudyCard(p, s, kStudyCards[game], game, true); });
        // Shown at half its size, the detail fits the study detail's
        // specimen area above its tabs (566 points high).
        add(prefix + QStringLiteral("_study3.png"), {900, 1132},
            [game](QPainter& p, QSizeF s) { drawStudyDetail(p, s, kStudyCards[game], game); });
    }
    // The map is 1200 × 1200. Its land positions assume that size.
    addOpaque(QStringLiteral("extinction_map.jpg"), {1200, 1200}, drawExtinctionMap);
}
