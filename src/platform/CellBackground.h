#pragma once

#include "platform/View.h"

#include <memory>

namespace platform {

// The backgrounds of a list's cells (and of the list itself): a plain one
// that always lies behind everything, and a selected one that shows while the
// cell is selected or highlighted.

// Puts `view` into `slot` in place of the view the slot held, behind all of
// `owner`'s subviews and as large as the owner.
void setBackgroundViewOf(View& owner, std::shared_ptr<View>& slot, std::shared_ptr<View> view);

// Shows `view` as large as `owner`, above the plain background and below
// `content`, while `on`; takes it away otherwise.
void showSelectedBackgroundView(View& owner, const std::shared_ptr<View>& view, View* content, bool on);

} // namespace platform
