/*
 * Takes the popover's arrow offset and direction and discards them, only asking for a new layout,
 * so the panel stays without an arrow.
 */
#include "app/NoArrowPopoverBackgroundView.h"

NoArrowPopoverBackgroundView::NoArrowPopoverBackgroundView(const QRectF& frame)
    : platform::PopoverBackgroundView(frame)
{}

void NoArrowPopoverBackgroundView::setArrowOffset(double offset)
{
    (void)offset;
    setNeedsLayout();
}

void NoArrowPopoverBackgroundView::setArrowDirection(platform::PopoverArrowDirection direction)
{
    (void)direction;
    setNeedsLayout();
}
