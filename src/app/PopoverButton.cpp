/*
 * A drop-down button: create() builds the button, then setUp() wires its tap, its list controller
 * and its popover, and makes the button the delegate of both. A tap goes to clickBtn(), which
 * opens or closes the popover; a choice in the list comes back through didSelectContentForItem(),
 * which closes the popover, records the item and passes it on to the button's own delegate.
 */
#include "app/PopoverButton.h"

#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/Label.h"

PopoverButton::PopoverButton(const QRectF& frame, const QString& title, const QStringList& data)
    : platform::Button(frame)
    , dataArray_(data)
{
    using platform::ControlState;
    setTitle(title, ControlState::Normal);
    setBackgroundImage(platform::Image::named(QStringLiteral("order_arrow.png")), ControlState::Normal);
    // The arrow image is the normal background; the shadowed one shows while the button is
    // selected, with a light grey title.
    setBackgroundImage(platform::Image::named(QStringLiteral("order_arrow_shadow.png")), ControlState::Selected);
    titleLabel()->setFont(platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 20));
    setTitleColor(Qt::white, ControlState::Normal);
    setTitleColor(Qt::lightGray, ControlState::Selected);
    setBackgroundColor(Qt::transparent);
}

std::shared_ptr<PopoverButton> PopoverButton::create(const QRectF& frame, const QString& title, const QStringList& data)
{
    auto button = std::make_shared<PopoverButton>(frame, title, data);
    // setUp() runs only once make_shared has given the button an owner, since it takes weak
    // references to the button itself.
    button->setUp();
    return button;
}

void PopoverButton::setUp()
{
    const std::weak_ptr<PopoverButton> weakSelf = std::static_pointer_cast<PopoverButton>(sharedView());
    // The closure holds the button only weakly and does nothing once the button is gone.
    addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
        if (auto self = weakSelf.lock())
            self->clickBtn();
    });

    content_ = std::make_shared<PopoverContentTableViewController>(platform::TableViewStyle::Plain);
    content_->setDelegate(std::weak_ptr<PopoverContentTableViewControllerDelegate>(weakSelf.lock()));
    content_->setDataArray(dataArray_);
    popover_ = std::make_shared<platform::PopoverController>(content_);
    popover_->setDelegate(std::weak_ptr<platform::PopoverControllerDelegate>(weakSelf.lock()));
}

void PopoverButton::clickBtn()
{
    if (!popover_)
        return;
    if (popover_->isPopoverVisible()) {
        popover_->dismissPopoverAnimated(true);
        return;
    }
    // With no superview there is nothing to anchor the popover to.
    if (!superview())
        return;
    content_->view(); // loads the list, which gives its size
    popover_->setPopoverContentSize(content_->preferredContentSize());
    // Anchored to the button's frame in its superview's coordinates, with the arrow direction Up.
    popover_->presentPopoverFromRect(frame(), superview(), platform::PopoverArrowDirection::Up, true);
    if (auto background = popover_->backgroundView())
        background->setBackgroundColor(Qt::transparent);
}

void PopoverButton::didSelectContentForItem(const QString& item)
{
    if (popover_)
        popover_->dismissPopoverAnimated(true);
    // Recorded even when no delegate is set, so selectedItem() gives the last choice.
    selectedItem_ = item;
    if (auto* delegate = delegate_.get())
        delegate->didSelectPopoverButtonForItem(item);
}

void PopoverButton::popoverControllerDidDismissPopover(platform::PopoverController& popover) { (void)popover; }
