#pragma once

#include "platform/PopoverController.h"

// A popover background without an arrow and without insets: the content
// fills the whole panel. Arrow offset and direction are taken and ignored.
class NoArrowPopoverBackgroundView : public platform::PopoverBackgroundView {
public:
    explicit NoArrowPopoverBackgroundView(const QRectF& frame = {});

    static platform::EdgeInsets contentViewInsetsForClass() { return {0, 0, 0, 0}; }
    static double arrowHeightForClass() { return 0; }
    static double arrowBaseForClass() { return 0; }

    double arrowHeight() const override { return arrowHeightForClass(); }
    double arrowBase() const override { return arrowBaseForClass(); }
    platform::EdgeInsets contentViewInsets() const override { return contentViewInsetsForClass(); }
    double arrowOffset() const override { return 0; }
    void setArrowOffset(double offset) override;
    platform::PopoverArrowDirection arrowDirection() const override { return platform::PopoverArrowDirection::Any; }
    void setArrowDirection(platform::PopoverArrowDirection direction) override;
};
