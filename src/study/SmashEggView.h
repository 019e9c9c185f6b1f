#pragma once

#include "study/BreakLine.h"

#include "platform/Clock.h"
#include "platform/GestureRecognizer.h"
#include "platform/ImageView.h"

#include <memory>
#include <vector>

// The smash-egg game: three eggs and a hammer resting in the top right
// corner. A tap on an egg swings the hammer onto it, a crack runs down the
// shell and a second later the picture of the hatched young fades in. The
// egg whose young is shown ignores taps; the others can always be struck.
//
// The look-and-study page creates it with the frame (0, 0, 1024, 658) and adds
// it; it reads nothing back.
class SmashEggView : public platform::View {
public:
    explicit SmashEggView(const QRectF& frame);
    ~SmashEggView() override;

    // The egg under the tap, if any, is struck.
    void smashEgg(platform::GestureRecognizer& recognizer);
    void animationForEggIndex(int eggIndex);
    // Eggs 0 and 1 by their index; any other index is egg 2.
    void showChickForEggIndex(int eggIndex);

    // The egg whose tap box holds the point (the box's edges excluded), or -1.
    static int eggIndexAtPoint(const QPointF& point);

    const std::shared_ptr<platform::ImageView>& hammerImageView() const { return hammerImageView_; }
    const std::shared_ptr<platform::ImageView>& chickImageView(int eggIndex) const;
    const std::shared_ptr<BreakLine>& line() const { return line_; }

private:
    std::shared_ptr<platform::ImageView> hammerImageView_;
    std::vector<std::shared_ptr<platform::ImageView>> chickImageViews_;
    std::shared_ptr<BreakLine> line_;
    platform::Clock::Id reveal_ = 0;
};
