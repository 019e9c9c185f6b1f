#pragma once

#include "model/AlertItem.h"
#include "model/InfoItem.h"
#include "model/MessageItem.h"
#include "model/User.h"

#include "platform/Label.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class AccountManagerViewController;

// The summary of the signed-in visitor's own data, shown by the personal
// screen as a child panel beside the visitor's portrait; it opens the account
// editor over itself and hands the saved visitor back through `onUpdate`.
//
// Stand-in until the summary itself is built: it keeps what the personal
// screen gives it, slides in and out, opens the account editor and shows a
// titled page.
class SystemInfoViewController : public platform::ViewController {
public:
    SystemInfoViewController(QString nibName, UserPtr user, AlertItemPtr alertItem);

    UserPtr user() const { return user_; }
    AlertItemPtr alertItem() const { return alertItem_; }
    // Whether attaching and detaching slide (0.5 s) or happen at once.
    bool animated() const { return animated_; }
    void setAnimated(bool animated) { animated_ = animated; }
    // The area messages handed on by the personal screen; only kept.
    QList<MessageItemPtr> messages() const { return messages_; }
    void setMessages(const QList<MessageItemPtr>& messages) { messages_ = messages; }
    // Shows a booked place on the map; called only when set.
    std::function<void(InfoItemPtr)> showInMap() const { return showInMap_; }
    void setShowInMap(std::function<void(InfoItemPtr)> f) { showInMap_ = std::move(f); }
    // Draws a saved route (title, stops) on the map; called only when set.
    std::function<void(QString, QList<InfoItemPtr>)> showMyRoute() const { return showMyRoute_; }
    void setShowMyRoute(std::function<void(QString, QList<InfoItemPtr>)> f) { showMyRoute_ = std::move(f); }
    // Called with the saved visitor after the account editor saved; the
    // host always sets it.
    std::function<void(UserPtr)> onUpdate() const { return onUpdate_; }
    void setOnUpdate(std::function<void(UserPtr)> f) { onUpdate_ = std::move(f); }

    // Opens the account editor over the summary, unless one is showing.
    void showAccountManager();
    std::shared_ptr<AccountManagerViewController> accountManagerVC() const { return accountManagerVC_; }

    std::shared_ptr<platform::View> navSV() const { return navSV_; }
    std::shared_ptr<platform::View> contentView() const { return contentView_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void willMoveToParentViewController(platform::ViewController* parent) override;
    void didMoveToParentViewController(platform::ViewController* parent) override;

private:
    UserPtr user_;
    AlertItemPtr alertItem_;
    bool animated_ = false;
    QList<MessageItemPtr> messages_;
    std::function<void(InfoItemPtr)> showInMap_;
    std::function<void(QString, QList<InfoItemPtr>)> showMyRoute_;
    std::function<void(UserPtr)> onUpdate_;
    std::shared_ptr<AccountManagerViewController> accountManagerVC_;
    std::shared_ptr<platform::View> navSV_;
    std::shared_ptr<platform::View> contentView_;
};
