#pragma once

#include "platform/ShapeView.h"

#include <QPointF>

#include <memory>
#include <vector>

// The crack of one egg of the smash-egg game: a clear view holding three
// fixed polylines that draw themselves, all together, in one second.
class BreakLine : public platform::View {
public:
    // Eggs 0 and 1 by their index; any other index is egg 2.
    explicit BreakLine(int eggIndex);

    // Where the crack of the egg lies in the game (250 x 200 at the egg).
    static QRectF frameForEggIndex(int eggIndex);

    const std::vector<QPointF>& points() const { return points_; }
    const std::vector<QPointF>& points2() const { return points2_; }
    const std::vector<QPointF>& points3() const { return points3_; }
    const std::vector<std::shared_ptr<platform::ShapeView>>& lines() const { return lines_; }

    // Seconds a crack takes to draw itself.
    static constexpr double kDrawing = 1.0;

private:
    std::vector<QPointF> points_, points2_, points3_;
    std::vector<std::shared_ptr<platform::ShapeView>> lines_;
};
