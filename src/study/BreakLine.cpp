/*
 * Draws the crack of one egg from fixed coordinates. Each of the egg's three polylines starts with
 * some leading points of the shared trunk and continues with its own points, in the crack view's
 * coordinates. The constructor stores the three point lists for the accessors. It gives each list
 * a transparent shape view whose layer strokes it in black, one point wide, with a strokeEnd
 * animation from 0 to 1 lasting kDrawing seconds, so all three draw together.
 */
#include "study/BreakLine.h"

#include <array>

namespace {

// Every polyline starts on this trunk, running down from the crack's top edge.
constexpr std::array<QPointF, 16> kTrunk{{{133, 0},
                                          {127, 10},
                                          {131, 17},
                                          {126, 30},
                                          {128, 40},
                                          {132, 43},
                                          {126, 47},
                                          {133, 54},
                                          {128, 60},
                                          {130, 65},
                                          {131, 70},
                                          {127, 78},
                                          {131, 90},
                                          {127, 93},
                                          {130, 96},
                                          {133, 100}}};

// The first `trunkPoints` of the trunk, then the polyline's own points.
struct Polyline {
    // How many of the 16 trunk points lead the polyline, counted from the top; it must lie between
    // 0 and 16.
    int trunkPoints;
    std::vector<QPointF> own;
};

struct Crack {
    QRectF frame;
    // Always three per egg, stored in points_, points2_ and points3_ in this order.
    Polyline lines[3];
};

const Crack& crack(int eggIndex)
{
    // Egg 2's first polyline is just the first 12 trunk points, since its own list is empty. Egg
    // 0's third polyline leaves the trunk after 5 points, at (128, 40), and turns right towards
    // (214, 93).
    static const Crack cracks[3] = {
        {QRectF(132, 129, 250, 200),
         {{16,
           {{127, 110},
            {131, 117},
            {126, 130},
            {128, 140},
            {132, 143},
            {126, 147},
            {133, 154},
            {128, 160},
            {130, 165}}},
          {16,
           {{123, 112},
            {119, 114},
            {114, 119},
            {109, 121},
            {105, 123},
            {100, 129},
            {92, 127},
            {88, 131},
            {83, 133},
            {77, 135},
            {73, 143},
            {67, 142},
            {62, 139},
            {58, 137},
            {54, 131},
            {50, 129},
            {45, 128},
            {40, 124},
            {36, 123}}},
          {5,
           {{136, 45},
            {140, 47},
            {145, 52},
            {150, 54},
            {154, 56},
            {159, 62},
            {167, 60},
            {171, 64},
            {176, 66},
            {182, 68},
            {186, 76},
            {192, 75},
            {197, 77},
            {201, 79},
            {205, 83},
            {209, 87},
            {214, 93}}}}},
        {QRectF(382, 215, 250, 200),
         {{16, {{127, 106}}},
          {9,
           {{124, 62},
            {120, 64},
            {115, 69},
            {110, 71},
            {106, 73},
            {101, 79},
            {93, 77},
            {89, 81},
            {84, 83},
            {78, 85},
            {74, 93},
            {68, 92},
            {63, 89},
            {59, 87},
            {55, 81}}},
          {3,
           {{135, 19},
            {139, 21},
            {144, 26},
            {149, 28},
            {153, 30},
            {158, 36},
            {166, 34},
            {170, 38},
            {175, 40},
            {181, 42},
            {185, 50},
            {191, 49},
            {193, 51}}}}},
        {QRectF(630, 249, 250, 200),
         {{12, {}},
          {2,
           {{127, 19},
            {123, 21},
            {118, 26},
            {113, 28},
            {109, 30},
            {104, 36},
            {96, 34},
            {92, 38},
            {87, 40},
            {81, 42},
            {77, 50},
            {71, 49},
            {66, 46},
            {62, 44},
            {58, 38},
            {54, 36}}},
          {8,
           {{137, 52},
            {141, 50},
            {146, 45},
            {151, 43},
            {155, 41},
            {160, 35},
            {168, 37},
            {172, 33},
            {177, 31},
            {183, 29}}}}},
    };
    // Any index other than 0 or 1, negative ones included, falls to egg 2, so the table is never
    // read out of range.
    return cracks[(eggIndex == 0 || eggIndex == 1) ? eggIndex : 2];
}

std::vector<QPointF> pointsOf(const Polyline& line)
{
    // Copies the leading trunk points, then appends the polyline's own: trunkPoints 16 with one
    // own point gives 17 points.
    std::vector<QPointF> points(kTrunk.begin(), kTrunk.begin() + line.trunkPoints);
    points.insert(points.end(), line.own.begin(), line.own.end());
    return points;
}

} // namespace

QRectF BreakLine::frameForEggIndex(int eggIndex) { return crack(eggIndex).frame; }

BreakLine::BreakLine(int eggIndex)
    : platform::View(frameForEggIndex(eggIndex))
{
    // Clear and not opaque, so only the strokes show over the egg.
    setBackgroundColor(Qt::transparent);
    setOpaque(false);
    const Crack& c = crack(eggIndex);
    points_ = pointsOf(c.lines[0]);
    points2_ = pointsOf(c.lines[1]);
    points3_ = pointsOf(c.lines[2]);
    for (const std::vector<QPointF>* polyline : {&points_, &points2_, &points3_}) {
        // A zero frame: the layer draws outside its bounds.
        auto line = std::make_shared<platform::ShapeView>(QRectF());
        line->setBackgroundColor(Qt::transparent);
        line->setOpaque(false);
        addSubview(line);
        platform::ShapeLayer* layer = line->shapeLayer();
        layer->setStrokeColor(Qt::black);
        layer->setFillColor(QColor());
        layer->setLineWidth(1.0);
        layer->setFillRule(Qt::OddEvenFill);
        platform::BasicAnimation drawing(QStringLiteral("strokeEnd"));
        drawing.setFromValue(0.0);
        drawing.setToValue(1.0);
        drawing.setDuration(kDrawing);
        layer->addAnimation(drawing, QStringLiteral("strokeEnd"));
        layer->setPath(platform::ShapeLayer::polyline(*polyline));
        lines_.push_back(line);
    }
}
