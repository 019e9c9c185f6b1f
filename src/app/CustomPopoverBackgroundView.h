#pragma once

#include "platform/PopoverController.h"

// A popover background that shows nothing at all: no arrow, no insets and a
// fully transparent layer, so only the content's own look shows. Arrow
// offset and direction are taken and ignored.
class CustomPopoverBackgroundView : public platform::PopoverBackgroundView {
public:
    explicit CustomPopoverBackgroundView(const QRectF& frame = {});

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
