/*
 * Opens the post composer in a popover, and runs the flow from the camera to the composer.
 * ComposerPopover::present wires the composer's submit and close callbacks to thank the visitor
 * and dismiss the popover, then presents it. SnapshotComposer::start shows the image picker; its
 * delegate methods either close the picker or turn the picked picture into a titled, typed
 * PostViewController that is handed to show_.
 */
#include "community/ComposerPopover.h"

#include "app/NoArrowPopoverBackgroundView.h"
#include "app/PublicMethod.h"

#include "service/DataManager.h"

#include "platform/Window.h"

std::shared_ptr<platform::PopoverController>
ComposerPopover::present(const std::shared_ptr<PostViewController>& composer, platform::View* from) const
{
    auto popover = std::make_shared<platform::PopoverController>(composer);
    const std::weak_ptr<platform::PopoverController> weakPopover = popover;
    // The key window is captured weakly when the composer opens; with no key window, the thanks
    // label gets a null view.
    std::weak_ptr<platform::View> window;
    if (auto* key = platform::Window::keyWindow())
        window = key->sharedView();
    composer->setOnSubmit(
        [weakPopover, window, thanks = thanks, duration = thanksDuration, asMessage = thanksAsMessage] {
            if (asMessage)
                DataManager::showMessage(thanks, duration);
            else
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

SnapshotComposer::SnapshotComposer(QString title, int postType, Show show)
    : title_(std::move(title))
    , postType_(postType)
    , show_(std::move(show))
{}

bool SnapshotComposer::start(platform::ViewController* presenter, platform::ImagePickerSourceType type)
{
    if (!presenter)
        return false;
    // Held weakly; if the presenter is gone when the picker finishes, the delegate methods do
    // nothing.
    presenter_ = presenter->weak_from_this();
    return platform::ImagePickerController::presentFrom(presenter, type, weak_from_this(),
                                                        PostViewController::pictureMaking());
}

void SnapshotComposer::didFinishPickingMediaWithInfo(platform::ImagePickerController&,
                                                     const platform::ImagePickerInfo& info)
{
    auto presenter = presenter_.lock();
    if (!presenter)
        return;
    // The picker closes without animation here before the composer is built, but with animation on
    // cancel.
    presenter->dismissViewController(false);
    auto composer = std::make_shared<PostViewController>(QStringLiteral("PostViewController"), info.toSend);
    composer->setTitle(title_);
    composer->setPostType(postType_);
    // With no show callback, the composer is built and then dropped.
    if (show_)
        show_(composer);
}

void SnapshotComposer::imagePickerControllerDidCancel(platform::ImagePickerController&)
{
    if (auto presenter = presenter_.lock())
        presenter->dismissViewController(true);
}
