#pragma once

#include "platform/Control.h"

#include <QColor>
#include <QLineF>

#include <array>

namespace platform {

// The signs the button can show, numbered as the button numbers its styles.
enum class BarButtonStyle {
    Menu = 0,         // three bars
    CircledClose = 4, // a cross in a circle
    Back = 9,         // a left-pointing arrow
};

// A button that draws its sign with a few lines and morphs from one sign to
// the next: every line moves to its place in the new sign while the circle
// fades in or out. The sign fills a square centred in the bounds, so it keeps
// its shape when the button is resized.
class AnimatedBarButton : public Control {
public:
    static constexpr double kMorphDuration = 0.3; // seconds

    explicit AnimatedBarButton(const QRectF& frame = {}, BarButtonStyle style = BarButtonStyle::Menu);
    ~AnimatedBarButton() override;

    // The style last set (the one the sign shows or is morphing to).
    BarButtonStyle buttonStyle() const { return style_; }
    // Animated, the sign morphs from what it shows now, even halfway through
    // another morph.
    void setButtonStyle(BarButtonStyle style, bool animated);

    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);
    QColor lineColor() const { return lineColor_; }
    void setLineColor(const QColor& color);

    bool isMorphing() const;

    void draw(QPainter& painter, const QRectF& rect) override;

    // A sign in a unit square centred on (0, 0): three lines and a circle of
    // radius 0.5 at the given opacity.
    struct Sign {
        std::array<QLineF, 3> lines;
        double circle = 0;
    };
    static Sign sign(BarButtonStyle style);

private:
    Sign shownSign() const;

    BarButtonStyle style_;
    Sign from_;
    double lineWidth_ = 2.0;
    QColor lineColor_ = Qt::white;
};

} // namespace platform
