/*
 * Builds the reply delete button on a plain button; the index path stays default until a cell sets
 * it.
 */
#include "community/ReplyDeleteButton.h"

ReplyDeleteButton::ReplyDeleteButton(const QRectF& frame)
    : platform::Button(frame)
{}
