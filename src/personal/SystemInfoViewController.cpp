/*
 * Drives the personal summary panel: a horizontally scrolling bar of six round tab buttons that
 * show counts, above a content area that shows one tab's content at a time. loadData fetches the
 * user's summary, fills the counts and opens a tab chosen from the alert item.
 * switchToMenuWithMenuItem colours the chosen button, fades its content in and asks every other
 * tab to fade out. Tours, bookings and games are child view controllers, posts and replies are
 * lists inside navigation controllers, and routes are a plain view of shaking cards whose deletion
 * first rechecks the server's saved routes. Tabs are matched by title throughout, so the titles in
 * kTabs must stay distinct.
 */
#include "personal/SystemInfoViewController.h"

#include "personal/GameStatisticalViewController.h"
#include "personal/PersonalLook.h"
#include "personal/TourViewController.h"

#include "account/AccountManagerViewController.h"
#include "booking/OrderViewController.h"
#include "community/PostList.h"

#include "model/LearnBookItem.h" // model::sameId

#include "app/GuideLook.h"
#include "app/Help.h"
#include "app/PublicMethod.h"
#include "service/DataManager.h"

#include "platform/Font.h"
#include "platform/NavigationController.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using personallook::kTabs;

// The summary fills the personal screen's panel area: the tab bar at the top
// leaves upwards, the content area below it downwards.
struct SystemInfoViewControllerStyle {
    // The bar's 195 plus the content's 463 make the view's 658. barSlide and contentSlide equal
    // those heights, so each part slides wholly out of the clipped view.
    QRectF view{0, 0, 754, 658};
    QRectF navSV{0, 0, 754, 195};
    QColor barColour{250, 250, 250};
    QRectF contentView{0, 195, 754, 463};
    QColor contentColour = guidelook::kPanelGrey;
    // Over the hidden show buttons of the wiggling route cards.
    QRectF doneButton{349, 598, 56, 56};
    QString donePicture = QStringLiteral("system_done_bt.png");
    // Tab i: its button at (first + step * i, top), its name below it.
    double firstButtonX = 50;
    // With six tabs the buttons sit at x = 50, 211, … 855, so the last one ends at 966 and the bar
    // has to scroll inside the 754-wide panel.
    double buttonStep = 161;
    double buttonTop = 25;
    double buttonSize = 111;
    double borderWidth = 1.0;
    platform::Font count = platform::Font::fontWithName(platform::facenames::kDINCondensedBold, 44);
    platform::Font name = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);
    double nameGap = 20;
    double barSlide = 195;
    double contentSlide = 463;
    double slide = 0.5; // seconds, when animated
    double fade = 0.25; // seconds
    // Route cards in the route tab.
    double cardLeft = 8;
    // Cards start 241 apart but are 247 wide, so neighbours overlap by 6. The third card ends at 8
    // + 2 × 241 + 247 = 737, inside the panel.
    double cardStep = 241;
    double cardTop = 8;
    double cardWidth = 247;
    int shownRoutes = 3;
    // A removed card is moved up this far, well past the panel's height, before it is taken out.
    double cardFlight = 1000;
    double cardMove = 0.25; // seconds
    QString noStops = QStringLiteral("不存在目标点，无法显示线路");
};

const SystemInfoViewControllerStyle& systemInfoViewControllerStyle()
{
    // Built once, on first use, and shared by every call.
    static const SystemInfoViewControllerStyle s;
    return s;
}

// The bar's and the content's positions while they are off screen; the identity transform is their
// place on screen.
QTransform barAway() { return QTransform::fromTranslate(0, -systemInfoViewControllerStyle().barSlide); }
QTransform contentAway() { return QTransform::fromTranslate(0, systemInfoViewControllerStyle().contentSlide); }

// tab must be 0 to 5, because std::array's [] does not check its index.
QString tabTitle(int tab) { return kTabs[size_t(tab)].title.toString(); }

// The tab of a title, or -1.
int tabOf(const QString& title)
{
    for (size_t i = 0; i < kTabs.size(); ++i) {
        if (kTabs[i].title == title)
            return int(i);
    }
    return -1;
}

void fadeIn(const std::shared_ptr<platform::View>& content)
{
    platform::View::animate(systemInfoViewControllerStyle().fade, [content] { content->setAlpha(1); });
}

void fadeOut(const std::shared_ptr<platform::View>& content, std::function<void(bool)> done = {})
{
    platform::View::animate(
        systemInfoViewControllerStyle().fade, [content] { content->setAlpha(0); }, std::move(done));
}

// A missing page, a nil total or a total that cannot be read all count as 0.
qint64 pageTotal(const PostPageItemPtr& page)
{
    if (!page || page->total().isNil())
        return 0;
    try {
        return page->total().longLongValue();
    } catch (const model::ReadError&) {
        return 0;
    }
}

} // namespace

SystemInfoViewController::SystemInfoViewController(QString nibName, UserPtr user, AlertItemPtr alertItem)
    : platform::ViewController(std::move(nibName))
    , user_(std::move(user))
    , alertItem_(std::move(alertItem))
{}

SystemInfoViewController::~SystemInfoViewController()
{
    // Pending loads are cancelled so that their answers do not arrive after the controller is
    // gone.
    if (queue_)
        queue_->cancelAllOperations();
    if (requestDelete_)
        requestDelete_->cancel();
}

void SystemInfoViewController::loadView()
{
    setView(std::make_shared<platform::View>(systemInfoViewControllerStyle().view));
}

void SystemInfoViewController::viewDidLoad()
{
    const SystemInfoViewControllerStyle& s = systemInfoViewControllerStyle();
    auto root = view();
    root->setClipsToBounds(true);

    navSV_ = std::make_shared<platform::ScrollView>(s.navSV);
    navSV_->setBackgroundColor(s.barColour);
    navSV_->setShowsHorizontalScrollIndicator(false);
    root->addSubview(navSV_);

    contentView_ = std::make_shared<platform::View>(s.contentView);
    contentView_->setBackgroundColor(s.contentColour);
    contentView_->setClipsToBounds(true);
    root->addSubview(contentView_);

    doneButton_ = std::make_shared<platform::Button>(s.doneButton);
    doneButton_->setImage(platform::Image::named(s.donePicture));
    doneButton_->setHidden(true);
    // The handlers hold only a weak pointer, so the views the controller owns do not keep it alive
    // through their targets.
    const std::weak_ptr<SystemInfoViewController> weak = sharedAs<SystemInfoViewController>();
    doneButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->clickDone();
    });
    root->addSubview(doneButton_);

    // navSV_ must already exist, because buildMenus adds the tab buttons to it.
    buildMenus();
}

void SystemInfoViewController::buildMenus()
{
    const SystemInfoViewControllerStyle& s = systemInfoViewControllerStyle();
    const std::weak_ptr<SystemInfoViewController> weak = sharedAs<SystemInfoViewController>();
    for (size_t i = 0; i < kTabs.size(); ++i) {
        auto item = std::make_shared<SystemMenuItem>(kTabs[i].title.toString(), kTabs[i].color);
        menus_.push_back(item);

        auto button = std::make_shared<SystemMenuButton>(
            QRectF(s.firstButtonX + s.buttonStep * double(i), s.buttonTop, s.buttonSize, s.buttonSize));
        button->setMenuItem(item);
        button->setBorderWidth(s.borderWidth);
        button->setCornerRadius(s.buttonSize / 2);
        button->titleLabel()->setFont(s.count);
        // Each count shows "0" until a load succeeds.
        button->setTitle(QStringLiteral("0"));
        const std::weak_ptr<SystemMenuButton> weakButton = button;
        // The tapped button is also held weakly; a tap is handled only while both the button and
        // the controller still exist.
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak, weakButton](platform::Control&) {
            auto self = weak.lock();
            auto tapped = weakButton.lock();
            if (self && tapped)
                self->onNavBt(*tapped);
        });
        navSV_->addSubview(button);
        menuButtons_.push_back(button);

        auto name = std::make_shared<platform::Label>();
        name->setBackgroundColor(Qt::transparent);
        name->setFont(s.name);
        name->setText(item->title());
        name->setTextColor(item->color());
        name->sizeToFit();
        const QPointF middle = button->center();
        // With a 111 button at top 25, its centre lies at y 80.5, so the name is centred at 80.5 +
        // 55.5 + 20 + h/2 = 156 + h/2, just below the button.
        name->setCenter(QPointF(middle.x(), middle.y() + s.buttonSize / 2 + s.nameGap + name->bounds().height() / 2));
        navSV_->addSubview(name);
    }
    // A zero height keeps the bar from scrolling vertically; the width, 6 × 161 + 50 = 1016,
    // matches the margin on the left.
    navSV_->setContentSize(QSizeF(double(kTabs.size()) * s.buttonStep + s.firstButtonX, 0));
    // Every tab starts unselected, and no content is shown until loadData opens one.
    resetNavUI();
}

void SystemInfoViewController::resetNavUI()
{
    // The unselected look: white fill with the tab's colour on the border and the count. onNavBt
    // takes a non-white fill to mean the chosen tab.
    for (const auto& button : menuButtons_) {
        const QColor colour = button->menuItem()->color();
        button->setBorderColor(colour);
        button->setBackgroundColor(Qt::white);
        button->setTitleColor(colour);
    }
}

void SystemInfoViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // The summary is fetched again each time the panel is about to appear.
    loadData();
}

void SystemInfoViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    // Dropped before they are cancelled: their answers are no longer wanted.
    if (auto running = std::exchange(queue_, nullptr))
        running->cancelAllOperations();
    // Any route-delete recheck still running is dropped as well, so its callback never deletes a
    // card of a hidden panel.
    if (auto running = std::exchange(requestDelete_, nullptr))
        running->cancel();
}

void SystemInfoViewController::willMoveToParentViewController(platform::ViewController* parent)
{
    if (!parent)
        return;
    // Forces the view to load so that navSV_ and contentView_ exist before their transforms are
    // set.
    view();
    // Both parts start off screen and slide in. When animated_ is false the duration is 0, so they
    // are placed at once.
    navSV_->setTransform(barAway());
    contentView_->setTransform(contentAway());
    auto bar = navSV_;
    auto content = contentView_;
    platform::View::animate(animated_ ? systemInfoViewControllerStyle().slide : 0, [bar, content] {
        bar->setTransform(QTransform());
        content->setTransform(QTransform());
    });
}

void SystemInfoViewController::didMoveToParentViewController(platform::ViewController* parent)
{
    // Only removal from a parent slides the parts out; being attached is handled in
    // willMoveToParentViewController.
    if (parent)
        return;
    auto root = view();
    auto bar = navSV_;
    auto content = contentView_;
    platform::View::animate(
        animated_ ? systemInfoViewControllerStyle().slide : 0,
        [bar, content] {
            bar->setTransform(barAway());
            content->setTransform(contentAway());
        },
        [root](bool) { root->removeFromSuperview(); });
}

void SystemInfoViewController::loadData()
{
    if (auto running = std::exchange(queue_, nullptr))
        running->cancelAllOperations();
    // Each load gets its own number. A callback is accepted only while its number is still the
    // latest and queue_ is set, so stale replies are ignored.
    const int load = ++loads_;
    const std::weak_ptr<SystemInfoViewController> weak = sharedAs<SystemInfoViewController>();
    // A batch that failed keeps what the summary had, also when it goes on
    // to report what did arrive.
    auto failed = std::make_shared<bool>(false);
    queue_ = DataManager::loadMySystemInfoWithUser(user_, [weak, load, failed](SystemInfoItemPtr info, bool ok) {
        auto self = weak.lock();
        // A batch given up (a newer load, the summary gone) shows nothing.
        if (!self || !self->queue_ || self->loads_ != load || *failed)
            return;
        *failed = !ok;
        if (ok && info) {
            self->systemInfoItem_ = info;
            // At most the first three saved routes are kept, one per route card.
            self->myRouteDataArray_ = info->routes().mid(0, systemInfoViewControllerStyle().shownRoutes);
            self->showCounts();
        }
        // Failed or not, the notification menu's tab opens.
        SystemMenuItem tab(tabTitle(personallook::Visits));
        if (const AlertItemPtr& alert = self->alertItem_) {
            switch (alert->alertType()) {
            case 0:
                tab.setTitle(tabTitle(personallook::Bookings));
                break;
            case 1:
                tab.setTitle(tabTitle(personallook::Posts));
                break;
            case 2:
                tab.setTitle(tabTitle(personallook::Replies));
                break;
            default:
                break;
            }
        }
        self->switchToMenuWithMenuItem(tab);
    });
    // The queue's progress display is placed over this panel.
    queue_->setHudSuperView(view());
    queue_->go();
}

void SystemInfoViewController::setCount(int tab, qint64 count)
{
    updateMenuTitleWithMenuTitle(tabTitle(tab), QString::number(count));
}

void SystemInfoViewController::lowerCount(int tab)
{
    // After a first load that failed a tab shows 0 while its own list (the
    // bookings) holds entries: a count never goes below nothing.
    const QString title = tabTitle(tab);
    if (auto button = getMenuButtonWithTitle(title))
        setCount(tab, std::max(0, button->titleForState(platform::ControlState::Normal).toInt() - 1));
}

void SystemInfoViewController::showCounts()
{
    // Called only after systemInfoItem_ has been set by a successful load.
    const SystemInfoItem& info = *systemInfoItem_;
    setCount(personallook::Visits, info.tours().size());
    setCount(personallook::Routes, myRouteDataArray_.size());
    setCount(personallook::Bookings, info.orders().size());
    // Posts and replies show the server's page total rather than the length of a fetched list.
    setCount(personallook::Posts, pageTotal(info.postPageItem()));
    setCount(personallook::Replies, pageTotal(info.replyPageItem()));
    setCount(personallook::Games, info.games().size());
}

void SystemInfoViewController::updateMenuTitleWithMenuTitle(const QString& menuTitle, const QString& title)
{
    for (const auto& button : menuButtons_) {
        if (button->menuItem()->title() == menuTitle)
            button->setTitle(title);
    }
}

std::shared_ptr<SystemMenuButton> SystemInfoViewController::getMenuButtonWithTitle(const QString& title) const
{
    for (const auto& button : menuButtons_) {
        if (button->menuItem()->title() == title)
            return button;
    }
    return nullptr;
}

void SystemInfoViewController::switchToMenuWithMenuItem(const SystemMenuItem& item)
{
    view();
    // All buttons are reset first, so at most one tab stays coloured after the loop below.
    resetNavUI();
    const SystemInfoViewControllerStyle& s = systemInfoViewControllerStyle();
    for (const auto& button : menuButtons_) {
        if (button->menuItem()->title() != item.title())
            continue;
        button->setBackgroundColor(button->borderColor());
        button->setTitleColor(Qt::white);
        // The bar is wider than the panel: the chosen tab scrolls into sight
        // whole, with half a gap to spare on either side.
        const double spare = (s.buttonStep - s.buttonSize) / 2;
        navSV_->scrollRectToVisible(button->frame().adjusted(-spare, 0, spare, 0), true);
    }
    // Any route cards still wiggling stop, and the done button hides, on every tab switch.
    clickDone();

    using Content = void (SystemInfoViewController::*)();
    // The entries must follow the order of kTabs and TabIndex, because a tab's index in kTabs
    // picks its pair of show and hide routines.
    static constexpr std::array<std::pair<Content, Content>, 6> contents{{
        {&SystemInfoViewController::showTour, &SystemInfoViewController::hideTour},
        {&SystemInfoViewController::showRoute, &SystemInfoViewController::hideRoute},
        {&SystemInfoViewController::showOrder, &SystemInfoViewController::hideOrder},
        {&SystemInfoViewController::showPost, &SystemInfoViewController::hidePost},
        {&SystemInfoViewController::showReply, &SystemInfoViewController::hideReply},
        {&SystemInfoViewController::showGame, &SystemInfoViewController::hideGame},
    }};
    const int chosen = tabOf(item.title());
    // A title that is not a tab leaves every content as it was; only the bar's colours and the
    // done button have changed.
    if (chosen < 0)
        return;
    // The chosen content first, then the others make way.
    (this->*contents[size_t(chosen)].first)();
    for (int tab = 0; tab < int(contents.size()); ++tab) {
        if (tab != chosen)
            (this->*contents[size_t(tab)].second)();
    }
}

void SystemInfoViewController::onNavBt(SystemMenuButton& button)
{
    // The chosen tab is the one coloured in.
    if (button.backgroundColor() != QColor(Qt::white))
        return;
    if (button.menuItem())
        switchToMenuWithMenuItem(*button.menuItem());
}

void SystemInfoViewController::attach(const std::shared_ptr<platform::ViewController>& content)
{
    // The content fills the content area and starts transparent, so the following fadeIn reveals
    // it. It is added as a child before its view is inserted and told of its parent last.
    content->view()->setFrame(contentView_->bounds());
    content->view()->setAlpha(0);
    addChildViewController(content);
    contentView_->addSubview(content->view());
    content->didMoveToParentViewController(this);
}

void SystemInfoViewController::detach(const std::shared_ptr<platform::ViewController>& content)
{
    // The reverse of attach: the child is warned first, then its view and the child itself are
    // removed.
    content->willMoveToParentViewController(nullptr);
    content->view()->removeFromSuperview();
    content->removeFromParentViewController();
}

void SystemInfoViewController::showTour()
{
    // Created afresh when there is none yet or when its view has left the content area.
    if (!tourVC_ || !tourVC_->view()->superview()) {
        const QList<TourItemPtr> tours = systemInfoItem_ ? systemInfoItem_->tours() : QList<TourItemPtr>();
        // The visits count is reset to the summary's tours, and TourViewController reports later
        // changes through the callback below.
        setCount(personallook::Visits, tours.size());
        tourVC_ = std::make_shared<TourViewController>(QStringLiteral("TourViewController"), tours, user_);
        const std::weak_ptr<SystemInfoViewController> weak = sharedAs<SystemInfoViewController>();
        tourVC_->setUpdateBrowseNum([weak](int count) {
            if (auto self = weak.lock())
                self->setCount(personallook::Visits, count);
        });
        attach(tourVC_);
    }
    fadeIn(tourVC_->view());
}

void SystemInfoViewController::hideTour()
{
    if (tourVC_)
        fadeOut(tourVC_->view());
}

void SystemInfoViewController::showRoute()
{
    const SystemInfoViewControllerStyle& s = systemInfoViewControllerStyle();
    if (!routeView_) {
        setCount(personallook::Routes, myRouteDataArray_.size());
        // The cards are built from myRouteDataArray_ only when the route view is created; card i
        // sits at x = 8 + 241 × i and carries tag i, its index in that list.
        routeView_ = std::make_shared<platform::View>(contentView_->bounds());
        routeView_->setAlpha(0);
        const double height = routeView_->bounds().height();
        const std::shared_ptr<SystemInfoViewController> self = sharedAs<SystemInfoViewController>();
        for (int i = 0; i < int(myRouteDataArray_.size()); ++i) {
            const CustomRouteItemPtr& route = myRouteDataArray_[i];
            auto card = MyVisitRouteView::create(
                QRectF(s.cardLeft + s.cardStep * i, s.cardTop, s.cardWidth, height - s.cardTop), route->title(),
                route->routes(), 0, route->sid());
            // The controller is both the card's route delegate and its shake-and-delete delegate,
            // held weakly in each role.
            card->setDelegate1(std::weak_ptr<MyVisitRouteViewDelegate>(self));
            card->setDelegate(std::weak_ptr<ShakeAndDeleteViewDelegate>(self));
            card->setTag(i);
            routeView_->addSubview(card);
        }
        contentView_->addSubview(routeView_);
    }
    fadeIn(routeView_);
}

void SystemInfoViewController::hideRoute()
{
    if (!routeView_)
        return;
    const std::weak_ptr<SystemInfoViewController> weak = sharedAs<SystemInfoViewController>();
    const std::weak_ptr<platform::View> hidden = routeView_;
    fadeOut(routeView_, [weak, hidden](bool finished) {
        auto self = weak.lock();
        // Shown again meanwhile, the cards stay.
        if (!self || !finished || !self->routeView_ || self->routeView_ != hidden.lock())
            return;
        self->routeView_->removeFromSuperview();
        // The next showRoute builds the cards again from the current myRouteDataArray_.
        self->routeView_.reset();
    });
}

void SystemInfoViewController::showOrder()
{
    if (!orderViewController_) {
        // hideOrder only fades this controller out and never detaches it, so it is made once and
        // kept with its list.
        orderViewController_ = std::make_shared<OrderViewController>(QStringLiteral("OrderViewController"), true);
        const std::weak_ptr<SystemInfoViewController> weak = sharedAs<SystemInfoViewController>();
        orderViewController_->setDidDeleteOneOrder([weak] {
            if (auto self = weak.lock())
                self->lowerCount(personallook::Bookings);
        });
        // Read when a place is asked for: the personal screen may set its
        // hand-off after this tab was first shown.
        orderViewController_->setShowInMap([weak](InfoItemPtr place) {
            auto self = weak.lock();
            if (self && self->showInMap_)
                self->showInMap_(place);
        });
        attach(orderViewController_);
        // The bookings count is set from the summary's orders; it is 0 before any load has
        // succeeded.
        setCount(personallook::Bookings, systemInfoItem_ ? systemInfoItem_->orders().size() : 0);
    }
    fadeIn(orderViewController_->view());
}

void SystemInfoViewController::hideOrder()
{
    if (orderViewController_)
        fadeOut(orderViewController_->view());
}

template <class Content>
void SystemInfoViewController::hideAndDrop(std::shared_ptr<Content> SystemInfoViewController::*slot)
{
    // A single routine serves postNav_, replyNav_ and gameVC_ through a pointer to the member.
    // After the fade, the slot is detached and cleared unless it was replaced or shown again in
    // the meantime.
    if (!(this->*slot))
        return;
    const std::weak_ptr<SystemInfoViewController> weak = sharedAs<SystemInfoViewController>();
    const std::weak_ptr<Content> hidden = this->*slot;
    fadeOut((this->*slot)->view(), [weak, hidden, slot](bool finished) {
        auto self = weak.lock();
        // Shown again meanwhile, the content stays.
        if (!self || !finished || !((*self).*slot) || (*self).*slot != hidden.lock())
            return;
        // The slot is cleared before detaching, so the next show routine builds a new content.
        self->detach(std::exchange((*self).*slot, nullptr));
    });
}

void SystemInfoViewController::showPostList(
    std::shared_ptr<platform::NavigationController> SystemInfoViewController::*slot, int type)
{
    // A reference to the member, so the assignment below fills the slot itself.
    auto& navigation = this->*slot;
    if (!navigation || !navigation->view()->superview()) {
        auto list = std::make_shared<PostList>(QStringLiteral("PostList"), user_, type);
        // The list gets the content area's size before it is wrapped in its navigation controller.
        list->view()->setFrame(contentView_->bounds());
        navigation = std::make_shared<platform::NavigationController>(list);
        attach(navigation);
    }
    fadeIn(navigation->view());
}

void SystemInfoViewController::showPost() { showPostList(&SystemInfoViewController::postNav_, PostList::kPosts); }

void SystemInfoViewController::hidePost() { hideAndDrop(&SystemInfoViewController::postNav_); }

void SystemInfoViewController::showReply() { showPostList(&SystemInfoViewController::replyNav_, PostList::kReplies); }

void SystemInfoViewController::hideReply() { hideAndDrop(&SystemInfoViewController::replyNav_); }

void SystemInfoViewController::showGame()
{
    if (!gameVC_ || !gameVC_->view()->superview()) {
        // The game list is taken from the latest summary, or left empty before any successful
        // load.
        const QList<GameRecordItemPtr> games = systemInfoItem_ ? systemInfoItem_->games() : QList<GameRecordItemPtr>();
        gameVC_ =
            std::make_shared<GameStatisticalViewController>(QStringLiteral("GameStatisticalViewController"), games);
        attach(gameVC_);
    }
    fadeIn(gameVC_->view());
}

void SystemInfoViewController::hideGame() { hideAndDrop(&SystemInfoViewController::gameVC_); }

void SystemInfoViewController::setInputEnabled(bool enabled)
{
    // Nothing happens before the view is loaded; viewIfLoaded does not force it to load.
    if (auto* root = viewIfLoaded())
        root->setUserInteractionEnabled(enabled);
}

void SystemInfoViewController::clickDone()
{
    doneButton_->setHidden(true);
    setInputEnabled(true);
    if (!routeView_)
        return;
    const auto cards = routeView_->subviews();
    for (const auto& view : cards) {
        if (auto card = std::dynamic_pointer_cast<MyVisitRouteView>(view))
            card->stopShake();
    }
}

void SystemInfoViewController::didStartShake(ShakeAndDeleteView& view)
{
    (void)view;
    // The done button appears over the cards as soon as any card starts to shake; clickDone hides
    // it again.
    doneButton_->setHidden(false);
}

void SystemInfoViewController::willShowRouteForData(const QList<InfoItemPtr>& stops, MyVisitRouteView& routeView)
{
    if (stops.isEmpty()) {
        // A route without stops cannot be shown, so only a message appears.
        PublicMethod::HUDOnlyLabelForView(view(), systemInfoViewControllerStyle().noStops);
        return;
    }
    // The screen showing a route is optional; without it, a tap on a card with stops does nothing.
    if (showMyRoute_)
        showMyRoute_(routeView.title(), stops);
}

void SystemInfoViewController::willDeleteView(ShakeAndDeleteView& view)
{
    auto card = std::dynamic_pointer_cast<MyVisitRouteView>(view.sharedView());
    // Input stays off until the recheck and the deletion finish; every path that ends early turns
    // it back on.
    setInputEnabled(false);
    const UserPtr user = DataManager::getUser();
    if (!card || !user) {
        setInputEnabled(true);
        return;
    }
    // The saved routes are asked for again, so that only a route the server
    // still has is deleted.
    if (auto running = std::exchange(requestDelete_, nullptr))
        running->cancel();
    const std::weak_ptr<SystemInfoViewController> weak = sharedAs<SystemInfoViewController>();
    requestDelete_ =
        DataManager::loadUserCustomRouteWithUser(user, [weak, card](QList<CustomRouteItemPtr> routes, bool ok) {
            auto self = weak.lock();
            if (!self)
                return;
            // A failed recheck or an empty route list deletes nothing.
            if (!ok || routes.isEmpty()) {
                self->setInputEnabled(true);
                return;
            }
            self->deleteRoute(card, routes);
        });
    requestDelete_->setHudSuperView(this->view());
    requestDelete_->startAsynchronous();
}

void SystemInfoViewController::deleteRoute(const std::shared_ptr<MyVisitRouteView>& card,
                                           const QList<CustomRouteItemPtr>& routes)
{
    // Only the first three routes with stops have cards; the card's own id
    // names the one to delete.
    CustomRouteItemPtr target;
    // Only routes with stops are counted. For routes A (without stops), B, C, D and E, the routes
    // B, C and D are compared with the card, and the loop stops at E, when the count reaches 3.
    int withStops = 0;
    for (const CustomRouteItemPtr& route : routes) {
        if (!route || route->routes().isEmpty())
            continue;
        if (withStops++ == systemInfoViewControllerStyle().shownRoutes)
            break;
        if (model::sameId(route->sid(), card->routeId())) {
            target = route;
            break;
        }
    }
    if (!target) {
        setInputEnabled(true);
        return;
    }
    const std::weak_ptr<SystemInfoViewController> weak = sharedAs<SystemInfoViewController>();
    // The card is removed only when the server reports both success and a deletion.
    DataManager::deleteCustomRoute(target, [weak, card](bool deleted, bool ok) {
        auto self = weak.lock();
        if (!self)
            return;
        self->setInputEnabled(true);
        if (deleted && ok)
            self->removeCard(card);
    });
}

void SystemInfoViewController::removeCard(const std::shared_ptr<MyVisitRouteView>& card)
{
    const SystemInfoViewControllerStyle& s = systemInfoViewControllerStyle();
    // The route count drops even when the route tab has already been dropped.
    lowerCount(personallook::Routes);

    // The card flies off upwards and the cards after it close the gap; a
    // route tab dropped meanwhile has no cards to move.
    const std::shared_ptr<platform::View> cards =
        routeView_ && card->superview() == routeView_.get() ? routeView_ : nullptr;
    const std::weak_ptr<SystemInfoViewController> weak = sharedAs<SystemInfoViewController>();
    platform::View::animate(
        s.cardMove,
        [card, cards, &s] {
            card->setCenter(card->center() - QPointF(0, s.cardFlight));
            if (!cards)
                return;
            for (const auto& view : cards->subviews()) {
                // Cards to the right of the removed one move left by one step; with cards 0, 1 and
                // 2 and card 1 removed, card 2 moves to x = 249.
                if (view->tag() > card->tag())
                    view->setCenter(view->center() - QPointF(s.cardStep, 0));
            }
        },
        [weak, card, cards](bool) {
            auto self = weak.lock();
            // The card is removed from its superview even when the controller is gone.
            card->removeFromSuperview();
            if (!self)
                return;
            // Every card's tag stays its index among the saved routes.
            const int index = card->tag();
            if (index >= 0 && index < int(self->myRouteDataArray_.size()))
                self->myRouteDataArray_.removeAt(index);
            if (!cards)
                return;
            for (const auto& view : cards->subviews()) {
                // Tags after the removed card drop by one, so each tag matches its route's new
                // index in myRouteDataArray_.
                if (view->tag() > index)
                    view->setTag(view->tag() - 1);
            }
        });
}

void SystemInfoViewController::eventDidStartForItem(const OrderItemPtr& item)
{
    if (systemInfoItem_ && item) {
        QList<OrderItemPtr> left;
        for (const OrderItemPtr& order : systemInfoItem_->orders()) {
            // Every order whose id matches the item's is removed; null entries are kept.
            if (!order || !model::sameId(order->sid(), item->sid()))
                left.append(order);
        }
        systemInfoItem_->setOrders(left);
    }
    // Switching to the bookings tab shows the booking list.
    switchToMenuWithMenuItem(SystemMenuItem(tabTitle(personallook::Bookings)));
}

void SystemInfoViewController::showAccountManager()
{
    // An account manager already on screen is not opened a second time.
    if (accountManagerVC_ && accountManagerVC_->view()->superview())
        return;
    accountManagerVC_ = std::make_shared<AccountManagerViewController>(QStringLiteral("AccountManagerViewController"),
                                                                       DataManager::getUser());
    const std::weak_ptr<SystemInfoViewController> weak = sharedAs<SystemInfoViewController>();
    accountManagerVC_->setOnComplete([weak](UserPtr user) {
        auto self = weak.lock();
        if (!self)
            return;
        if (user && self->onUpdate_)
            self->onUpdate_(user);
        // Once the account manager completes, it is dismissed and released, whether or not a user
        // came back.
        Help::dismissViewController(self->accountManagerVC_);
        self->accountManagerVC_.reset();
    });
    // The view is added before the controller becomes a child, the opposite of the order attach
    // uses.
    view()->addSubview(accountManagerVC_->view());
    addChildViewController(accountManagerVC_);
}
