#pragma once

#include "app/GuideLook.h"
#include "model/InfoItem.h"
#include "platform/ShapeView.h"
#include "platform/View.h"

#include <QColor>
#include <QList>
#include <QPointF>

#include <memory>
#include <vector>

// The line of a visit route on one floor, over the floor view in map points:
// a white edge under an orange line through the floor's path points in order.
// Animated, both lines draw themselves along their length half a second
// after the view is made; the line runs 9 points above the points.
class RoutePathView : public platform::View {
public:
    static constexpr double kLineDelay = 0.5;
    // The line's orange, also the stop list's last row.
    static QColor lineColor() { return guidelook::kOrange; }
    // How long a line of `count` points takes to draw (and the markers to drop).
    static double drawingDuration(int count);
    // The frame a line through the points takes on the floor view.
    static QRectF frameOf(const QList<InfoItemPtr>& points);

    RoutePathView(QList<InfoItemPtr> dataArray, bool animated);
    ~RoutePathView() override;

    bool canAnimated() const { return canAnimated_; }
    const QList<InfoItemPtr>& dataArray() const { return dataArray_; }
    // The points in the view's own coordinates (animated lines only).
    const std::vector<QPointF>& points() const { return points_; }
    // The animated lines made so far, white first.
    const std::vector<std::shared_ptr<platform::ShapeView>>& lines() const { return lines_; }

    // One animated line in that colour (white: the wide shadowed edge).
    void showLinesAnimation(const QColor& colour);
    // Without animation the view draws both lines itself.
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    QPointF inView(const InfoItem& item) const;

    bool canAnimated_ = false;
    QList<InfoItemPtr> dataArray_;
    std::vector<QPointF> points_;
    std::vector<std::shared_ptr<platform::ShapeView>> lines_;
    QPointF origin_; // the smallest x and y of the points
    // Dies with the view: the delayed start of the lines is skipped then.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
