/*
 * Static helpers for progress overlays, keyboard dismissal and view snapshots; each does nothing
 * for a null view. The text-only overlay replaces any overlay already on the view, the busy
 * overlay is added only when none is shown, and HUDHideForView hides all of them.
 */
#include "app/PublicMethod.h"

#include "platform/ProgressHUD.h"
#include "platform/TextField.h"
#include "platform/TextView.h"
#include "platform/View.h"

using platform::ProgressHUD;

void PublicMethod::HUDOnlyLabelForView(const std::shared_ptr<platform::View>& view, const QString& message,
                                       double seconds)
{
    if (!view)
        return;
    // Earlier overlays go without animation, so only the new message shows.
    ProgressHUD::hideAllHUDsForView(view.get(), false);
    auto hud = ProgressHUD::showHUDAddedTo(view, true);
    hud->setMode(ProgressHUD::Text);
    hud->setLabelText(message);
    hud->setRemoveFromSuperViewOnHide(true);
    // Hides itself after `seconds` and then leaves its superview.
    hud->hide(true, seconds);
}

void PublicMethod::HUDForView(const std::shared_ptr<platform::View>& view, const QString& message)
{
    // One busy overlay at a time: calls made while one is shown are ignored.
    if (!view || !ProgressHUD::allHUDsForView(view.get()).empty())
        return;
    auto hud = ProgressHUD::showHUDAddedTo(view, true);
    if (!message.isEmpty())
        hud->setLabelText(message);
    hud->setRemoveFromSuperViewOnHide(true);
}

void PublicMethod::HUDHideForView(const std::shared_ptr<platform::View>& view, bool animated)
{
    if (!view)
        return;
    ProgressHUD::hideAllHUDsForView(view.get(), animated);
}

void PublicMethod::resignKeyBoardInView(const std::shared_ptr<platform::View>& view)
{
    if (!view)
        return;
    // A copy: resigning may change the tree under us.
    const auto subviews = view->subviews();
    for (const auto& subview : subviews) {
        // Depth first: a subview's own descendants are handled before the subview itself is
        // checked.
        if (!subview->subviews().empty())
            resignKeyBoardInView(subview);
        if (dynamic_cast<platform::TextView*>(subview.get()) || dynamic_cast<platform::TextField*>(subview.get()))
            subview->resignFirstResponder();
    }
}

QImage PublicMethod::getImageForView(const std::shared_ptr<platform::View>& view)
{
    if (!view)
        return {};
    // Rendered at kScreenScale and tagged with that ratio, so the image draws at the view's size
    // in points.
    QImage image = view->snapshotImage(kScreenScale);
    image.setDevicePixelRatio(kScreenScale);
    return image;
}
