#pragma once

#include "platform/View.h"

// A small spinner that turns while it is animating. Styles: 0 large white,
// 1 white, 2 grey.
class ActivityIndicatorView : public platform::View {
public:
    enum Style { WhiteLarge = 0, White = 1, Gray = 2 };

    explicit ActivityIndicatorView(int style = WhiteLarge);

    int activityIndicatorViewStyle() const { return style_; }
    // Hidden while stopped (the default) or always shown.
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    void draw(QPainter& painter, const QRectF& rect) override;

private:
    int style_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};
