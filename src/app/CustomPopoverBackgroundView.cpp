/*
 * Makes the arrowless popover background fully transparent from construction on.
 */
#include "app/CustomPopoverBackgroundView.h"

CustomPopoverBackgroundView::CustomPopoverBackgroundView(const QRectF& frame)
    : NoArrowPopoverBackgroundView(frame)
{
    setAlpha(0);
}
