/*
 * After the base layout, stretches the button's image view across its whole bounds.
 */
#include "community/ThumbButton.h"

ThumbButton::ThumbButton(const QRectF& frame)
    : platform::Button(frame)
{}

void ThumbButton::layoutSubviews()
{
    platform::Button::layoutSubviews();
    imageView()->setFrame(QRectF(QPointF(0, 0), bounds().size()));
}
