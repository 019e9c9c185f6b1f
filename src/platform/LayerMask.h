#pragma once

#include "platform/View.h"

#include <memory>

namespace platform {

// Masks a view by a picture: the view shows only where the mask view's
// content (its `contents` picture, or its background colour, placed by its
// frame and transform in the masked view's bounds) is opaque. Sets the
// view's maskView and applies it to what the window draws; a null mask
// removes it. Changes of the mask view's geometry show on the next frame.
void setLayerMask(View& view, std::shared_ptr<View> mask);

} // namespace platform
