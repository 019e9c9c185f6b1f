#include "community/ComposerPopover.h"

#include "app/NoArrowPopoverBackgroundView.h"
#include "app/PublicMethod.h"

#include "platform/Window.h"

std::shared_ptr<platform::PopoverController> ComposerPopover::present(
    const std::shared_ptr<PostViewController>& composer, platform::View* from) const
{
    auto popover = std::make_shared<platform::PopoverController>(composer);
    const std::weak_ptr<platform::PopoverController> weakPopover = popover;
    std::weak_ptr<platform::View> window;
    if (auto* key = platform::Window::keyWindow())
        window = key->sharedView();
    composer->setOnSubmit([weakPopover, window, thanks = thanks, duration = thanksDuration] {
        PublicMethod::HUDOnlyLabelForView(window.lock(), thanks, duration);
        if (auto shown = weakPopover.lock())
            shown->dismissPopoverAnimated(true);
    });
    composer->setOnClose([weakPopover] {
        if (auto shown = weakPopover.lock())
            shown->dismissPopoverAnimated(true);
    });
    popover->setPopoverContentSize(contentSize);
    popover->setPopoverBackgroundViewClass<NoArrowPopoverBackgroundView>();
    popover->presentPopoverFromRect(anchor, from, platform::PopoverArrowDirection::Any, animated);
    return popover;
}
