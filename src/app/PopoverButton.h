/*
 * Declares the drop-down button and the interface its owner implements to hear a choice. The
 * button stands between two delegate roles: it receives the list's choice and the popover's
 * dismissal, and forwards the chosen text to its PopoverButtonDelegate.
 */
#pragma once

#include "app/PopoverContentTableViewController.h"

#include "platform/Button.h"
#include "platform/PopoverController.h"

#include <QStringList>

#include <memory>

class PopoverButtonDelegate {
public:
    virtual ~PopoverButtonDelegate() = default;
    // Called with the chosen row's text after the popover has been asked to close.
    virtual void didSelectPopoverButtonForItem(const QString& item) = 0;
};

// A drop-down button: a tap opens a list of choices under it, a choice
// closes the list and is passed on to the delegate.
class PopoverButton : public platform::Button,
                      public PopoverContentTableViewControllerDelegate,
                      public platform::PopoverControllerDelegate {
public:
    // Build through create(): the button is its list's delegate.
    PopoverButton(const QRectF& frame, const QString& title, const QStringList& data);
    static std::shared_ptr<PopoverButton> create(const QRectF& frame, const QString& title, const QStringList& data);

    // The choices given to the constructor; setUp() hands them to the list once.
    QStringList dataArray() const { return dataArray_; }
    QString selectedItem() const { return selectedItem_; }
    PopoverButtonDelegate* delegate() const { return delegate_.get(); }
    // Two setters, a plain pointer or a weak reference, both kept in the same DelegateRef.
    void setDelegate(PopoverButtonDelegate* delegate) { delegate_.set(delegate); }
    void setDelegate(const std::weak_ptr<PopoverButtonDelegate>& delegate) { delegate_.set(delegate); }
    const std::shared_ptr<platform::PopoverController>& popover() const { return popover_; }
    const std::shared_ptr<PopoverContentTableViewController>& contentViewController() const { return content_; }

    void clickBtn();
    void didSelectContentForItem(const QString& item) override;
    void popoverControllerDidDismissPopover(platform::PopoverController& popover) override;

private:
    void setUp();

    QStringList dataArray_;
    // Empty until the first choice; a popover closed without a choice leaves it as it was.
    QString selectedItem_;
    platform::DelegateRef<PopoverButtonDelegate> delegate_;
    std::shared_ptr<PopoverContentTableViewController> content_;
    // Both are made in setUp(); clickBtn() returns at once while popover_ is null.
    std::shared_ptr<platform::PopoverController> popover_;
};
