#pragma once

#include "personal/SystemMenuButton.h"
#include "personal/SystemMenuItem.h"

#include "booking/MyOrderView.h"
#include "routes/MyVisitRouteView.h"
#include "routes/ShakeAndDeleteView.h"

#include "model/AlertItem.h"
#include "model/CustomRouteItem.h"
#include "model/InfoItem.h"
#include "model/MessageItem.h"
#include "model/OrderItem.h"
#include "model/SystemInfoItem.h"
#include "model/User.h"
#include "service/DataQueue.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AccountManagerViewController;
namespace platform {
class NavigationController;
}
class GameStatisticalViewController;
class OrderViewController;
class TourViewController;

// The summary of the signed-in visitor's own data, which the personal screen
// shows beside the visitor's portrait: a bar of six round tabs, each with its
// count, over the chosen tab's content (the visits of a day, the saved
// routes, the bookings, the posts, the replies, the treasure-hunt records).
//
// Every time it comes into view it loads the six counts in one batch and
// then opens the tab the notification menu asked for (bookings, posts or
// replies), else the visits; the tab the visitor chose before is not kept.
// Saved routes can be drawn on the map (`showMyRoute`) or deleted; a booked
// place goes to the map through `showInMap`, and a booking cancelled in the
// bookings tab lowers that tab's count at once. It opens the account editor
// over itself and hands the saved visitor back through `onUpdate`.
class SystemInfoViewController : public platform::ViewController,
                                 public MyVisitRouteViewDelegate,
                                 public ShakeAndDeleteViewDelegate,
                                 public MyOrderViewDelegate {
public:
    SystemInfoViewController(QString nibName, UserPtr user, AlertItemPtr alertItem);
    ~SystemInfoViewController() override;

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
    // Called with the saved visitor after the account editor saved.
    std::function<void(UserPtr)> onUpdate() const { return onUpdate_; }
    void setOnUpdate(std::function<void(UserPtr)> f) { onUpdate_ = std::move(f); }

    // What the last successful load brought; null before the first.
    SystemInfoItemPtr systemInfoItem() const { return systemInfoItem_; }
    // The saved routes the route tab shows: the first three loaded.
    const QList<CustomRouteItemPtr>& myRouteDataArray() const { return myRouteDataArray_; }
    // The batch of the running load, if any.
    DataQueuePtr queue() const { return queue_; }

    std::shared_ptr<platform::ScrollView> navSV() const { return navSV_; }
    std::shared_ptr<platform::View> contentView() const { return contentView_; }
    std::shared_ptr<platform::Button> doneButton() const { return doneButton_; }
    // The tab contents while they exist.
    std::shared_ptr<TourViewController> tourVC() const { return tourVC_; }
    std::shared_ptr<platform::View> routeView() const { return routeView_; }
    std::shared_ptr<OrderViewController> orderViewController() const { return orderViewController_; }
    std::shared_ptr<GameStatisticalViewController> gameVC() const { return gameVC_; }
    // The visitor's posts and replies, each a list at the root of its own
    // navigation controller (a tapped entry opens there).
    std::shared_ptr<platform::NavigationController> postNav() const { return postNav_; }
    std::shared_ptr<platform::NavigationController> replyNav() const { return replyNav_; }
    std::shared_ptr<AccountManagerViewController> accountManagerVC() const { return accountManagerVC_; }

    // Loads the six counts and then opens the tab of `alertItem`.
    void loadData();
    // Sets the count of every button of the tab titled `menuTitle`.
    void updateMenuTitleWithMenuTitle(const QString& menuTitle, const QString& title);
    // The first button of the tab titled `title`, or none.
    std::shared_ptr<SystemMenuButton> getMenuButtonWithTitle(const QString& title) const;
    // Selects the tab with the item's title and shows its content.
    void switchToMenuWithMenuItem(const SystemMenuItem& item);
    // Opens the account editor over the summary, unless one is showing.
    void showAccountManager();

    void showTour();
    void hideTour();
    void showRoute();
    void hideRoute();
    void showOrder();
    void hideOrder();
    void showPost();
    void hidePost();
    void showReply();
    void hideReply();
    void showGame();
    void hideGame();

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willMoveToParentViewController(platform::ViewController* parent) override;
    void didMoveToParentViewController(platform::ViewController* parent) override;
    // ShakeAndDeleteViewDelegate
    void didStartShake(ShakeAndDeleteView& view) override;
    void willDeleteView(ShakeAndDeleteView& view) override;
    // MyVisitRouteViewDelegate
    void willShowRouteForData(const QList<InfoItemPtr>& stops, MyVisitRouteView& routeView) override;
    // MyOrderViewDelegate: a booking's session has begun: it leaves the
    // bookings, whose tab opens.
    void eventDidStartForItem(const OrderItemPtr& item) override;

    void onNavBt(SystemMenuButton& button);
    // Ends the route cards' delete mode; also every tab switch does.
    void clickDone();

private:
    void buildMenus();
    void resetNavUI();
    void showCounts();
    void setCount(int tab, qint64 count);
    // One less than the tab shows, never below nothing.
    void lowerCount(int tab);
    // Attaches a tab's content over the content area, invisible.
    void attach(const std::shared_ptr<platform::ViewController>& content);
    void detach(const std::shared_ptr<platform::ViewController>& content);
    // Fades a dropped content out, then detaches and drops it unless it
    // was shown again meanwhile.
    template <class Content> void hideAndDrop(std::shared_ptr<Content> SystemInfoViewController::*slot);
    void showPostList(std::shared_ptr<platform::NavigationController> SystemInfoViewController::*slot, int type);
    void deleteRoute(const std::shared_ptr<MyVisitRouteView>& card, const QList<CustomRouteItemPtr>& routes);
    void removeCard(const std::shared_ptr<MyVisitRouteView>& card);
    void setInputEnabled(bool enabled);

    UserPtr user_;
    AlertItemPtr alertItem_;
    bool animated_ = false;
    QList<MessageItemPtr> messages_;
    std::function<void(InfoItemPtr)> showInMap_;
    std::function<void(QString, QList<InfoItemPtr>)> showMyRoute_;
    std::function<void(UserPtr)> onUpdate_;

    SystemInfoItemPtr systemInfoItem_;
    QList<CustomRouteItemPtr> myRouteDataArray_;
    DataQueuePtr queue_;
    int loads_ = 0;
    DataRequestPtr requestDelete_;
    std::vector<SystemMenuItemPtr> menus_;
    std::vector<std::shared_ptr<SystemMenuButton>> menuButtons_;

    std::shared_ptr<platform::ScrollView> navSV_;
    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::Button> doneButton_;

    std::shared_ptr<TourViewController> tourVC_;
    std::shared_ptr<platform::View> routeView_;
    std::shared_ptr<OrderViewController> orderViewController_;
    std::shared_ptr<GameStatisticalViewController> gameVC_;
    std::shared_ptr<platform::NavigationController> postNav_;
    std::shared_ptr<platform::NavigationController> replyNav_;
    std::shared_ptr<AccountManagerViewController> accountManagerVC_;
};
