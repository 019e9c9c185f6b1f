/*
 * Swaps a cell's plain background in at the bottom of the owner's subviews, and adds or removes
 * the selected background just below the content.
 */
#include "platform/CellBackground.h"

namespace platform {

void setBackgroundViewOf(View& owner, std::shared_ptr<View>& slot, std::shared_ptr<View> view)
{
    if (slot) {
        slot->removeFromSuperview();
    }
    slot = std::move(view);
    if (slot) {
        slot->setFrame(owner.bounds());
        owner.insertSubview(slot, 0);
    }
}

void showSelectedBackgroundView(View& owner, const std::shared_ptr<View>& view, View* content, bool on)
{
    if (on) {
        view->setFrame(owner.bounds());
        // Reinsertion is skipped when it already shows; only the frame is refreshed.
        if (view->superview() != &owner) {
            owner.insertSubviewBelow(view, content);
        }
    } else {
        view->removeFromSuperview();
    }
}

} // namespace platform
