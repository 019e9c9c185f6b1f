#pragma once

#include "platform/Clock.h"
#include "platform/ImageView.h"

#include <QPointF>

#include <memory>
#include <vector>

// The stone-tools matching game: five stone-age tools in an arc across the
// upper half, five modern tools in a mirrored arc below. The visitor draws a
// line with a finger from a tool to the one of the other row that does the
// same job; a right pair stays linked by a red line, a wrong pair leaves
// nothing. The game opens with a short help (a hand draws a line downwards)
// and takes no touches until it ends. No score, no end.
//
// The look-and-study page creates it with the frame (0, 0, 1024, 658) and adds
// it; it reads nothing back.
class StoneAgeView : public platform::View {
public:
    explicit StoneAgeView(const QRectF& frame);
    ~StoneAgeView() override;

    void showHelp();
    // The first picture, in `images` order, whose current frame holds the point.
    std::shared_ptr<platform::ImageView> imageViewContainsThePoint(const QPointF& point) const;
    // Whether two picture tags form a right pair, in either order.
    static bool isRightPair(int tag1, int tag2);

    // Top 1, bottom 1, top 2, bottom 2, ... (tags 1-5 top, 6-10 bottom).
    const std::vector<std::shared_ptr<platform::ImageView>>& images() const { return images_; }
    // The linked pairs: the centres of the start picture and of its match.
    const std::vector<std::pair<QPointF, QPointF>>& paths() const { return paths_; }
    // The line being drawn: the start picture's centre, then the finger.
    const std::vector<QPointF>& twoUsedPoints() const { return twoUsedPoints_; }
    const std::shared_ptr<platform::ImageView>& beginImageView() const { return beginImageView_; }
    const std::shared_ptr<platform::ImageView>& lastImageView() const { return lastImageView_; }

    // platform::View
    void touchesBegan(const platform::TouchList& touches) override;
    void touchesMoved(const platform::TouchList& touches) override;
    void touchesEnded(const platform::TouchList& touches) override;
    // A cancelled drag ends like a lift but links nothing.
    void touchesCancelled(const platform::TouchList& touches) override;
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    const platform::Touch* trackedTouch(const platform::TouchList& touches) const;
    void finishDrag(bool link);
    static void scale(const std::shared_ptr<platform::ImageView>& image, double factor);

    std::vector<std::shared_ptr<platform::ImageView>> images_;
    std::vector<std::pair<QPointF, QPointF>> paths_;
    std::vector<QPointF> twoUsedPoints_;
    std::shared_ptr<platform::ImageView> beginImageView_;
    std::shared_ptr<platform::ImageView> lastImageView_;
    // The one finger the game follows; others are ignored.
    int finger_ = -1;
    platform::Clock::Id help_ = 0;
};
