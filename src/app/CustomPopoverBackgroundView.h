#pragma once

#include "app/NoArrowPopoverBackgroundView.h"

// A popover background that shows nothing at all: the arrowless background
// with a fully transparent layer, so only the content's own look shows.
class CustomPopoverBackgroundView : public NoArrowPopoverBackgroundView {
public:
    explicit CustomPopoverBackgroundView(const QRectF& frame = {});
};
