/*
 * Runs the route screen, which holds the most-popular card on the left, a horizontal strip of
 * recommended cards followed by the visitor's own cards, the embedded route builder, and a done
 * button for the wiggle mode. On load it starts two requests. The recommended answer fills the
 * strip, sets the strip's limit and then asks for the signed-in visitor's own routes, which go
 * after the recommended ones. myRouteDataArray_ holds one stop list per strip card in card order,
 * and each card's tag is its index in that list; saving, deleting and removeCard all keep that
 * pairing. Showing a route hands the stops to the weakly held delegate_ and pops the screen, and
 * touches are fenced off during the wiggle mode and during deletes.
 */
#include "routes/VisitRouteViewController.h"

#include "app/CustomNavigationController.h"
#include "app/PublicMethod.h"
#include "app/SignIn.h"
#include "model/CustomRouteItem.h"
#include "model/LearnBookItem.h" // model::sameId
#include "model/User.h"
#include "service/DataManager.h"

#include "platform/Font.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"

#include <utility>

namespace {

// The route screen, in points; the content lies under the 110-point top bar.
struct VisitRouteViewControllerStyle {
    // Starts at y 110 and is 658 tall, so it ends at y 768.
    QRectF content{0, 110, 1024, 658};
    QColor contentBackground{242, 242, 242};
    QRectF leftView{0, 0, 290, 658};
    // Two whole cards wide (a card per 241 points, and the 6 the first one
    // stands in), so that a turn to an added card, by half the strip, shows
    // two whole cards; its cards keep the gap they keep between them from
    // the most popular one. The first card's title then ends left of x 476,
    // where the top bar's area icon hangs when it shows (over the map).
    QRectF strip{258, 0, 482, 658};
    // Hidden except in the wiggle mode; see disableTouch and enableTouch.
    QRectF doneButton{469, 598, 100, 40};
    QString doneTitle = QStringLiteral("完成");
    platform::Font doneFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);

    // Cards.
    QRectF mostPopular{21, 0, 247, -10}; // height: the left panel's less 10
    QString mostPopularTitle = QStringLiteral("最热门\n参观路线");
    // For example, card 0 stands at x 6, card 1 at 247 and card 2 at 488. Each is 247 wide, so
    // card 0 ends at 253, 6 points past card 1's start.
    double stripStep = 241; // card i stands at 6 + 241 i, overlapping its neighbour by 6
    double stripFirst = 6;
    double cardWidth = 247;
    double cardBottomSpace = 10;
    // With two cards the content is 247 + 247 - 11 = 483 wide, one point more than the 482-point
    // strip.
    double contentTail = 11; // the content ends this far inside the last card
    int ownRouteLimit = 3;
    QString ownMark = QStringLiteral("我的");
    double slide = 0.25; // cards fly off and close up, show buttons fade

    // Saving.
    QStringList ownNames{QStringLiteral("我的路线1"), QStringLiteral("我的路线2"), QStringLiteral("我的路线3")};
    // A deleted card moves up by 1000 points, far enough to leave the screen, before it is
    // removed.
    double flyAway = 1000;

    // Messages.
    QString noStops = QStringLiteral("不存在目标点，无法显示线路");
    QString noTarget = QStringLiteral("请至少添加一个目标");
    QString stripFull = QStringLiteral("您已保存3条自定义路线，请删除至少一条来保存新的路线。");
    QString uploadFailed = QStringLiteral("无法上传自定义线路，请稍后再试");
    QString notSaved = QStringLiteral("无法生成线路，获取的数据为空");
};

const VisitRouteViewControllerStyle& visitRouteViewControllerStyle()
{
    static const VisitRouteViewControllerStyle s;
    return s;
}

// The same name is used for the observer and for the post made after a sign-in.
const QString kDidLoginMyRoute = QStringLiteral("didLoginMyRoute");

// Removes a route without stops from the server; the answer is not needed.
void deleteQuietly(const CustomRouteItemPtr& route)
{
    // Both result flags are ignored.
    DataManager::deleteCustomRoute(route, [](bool, bool) {});
}

} // namespace

VisitRouteViewController::VisitRouteViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
    , builder_(std::make_shared<RouteBuilderViewController>())
{
    // From creation on: the personal screen posts it after a sign-in that this
    // screen asked for, possibly before the screen's view has been shown again.
    platform::NotificationCenter::defaultCenter().addObserver(
        kDidLoginMyRoute, [this](const platform::Notification&) { loadMyRouteFromUserDefault(); }, this);
}

VisitRouteViewController::~VisitRouteViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- set-up ----

void VisitRouteViewController::viewDidLoad()
{
    // The content comes first because the requests below put their progress display over
    // contentView_.
    buildContent();
    // Each callback locks this weak pointer, so an answer that arrives after the screen is gone
    // does nothing.
    const std::weak_ptr<VisitRouteViewController> weak = sharedAs<VisitRouteViewController>();

    requestPraise_ = DataManager::loadPraiseRoute([weak](QList<InfoItemPtr> stops, bool ok) {
        auto self = weak.lock();
        if (self && ok)
            self->showMostPopular(stops);
    });
    requestPraise_->setHudSuperView(contentView_);
    requestPraise_->startAsynchronous();

    // Cleared so that showRecommended inserts the recommended lists from index 0, ahead of any own
    // routes.
    myRouteDataArray_.clear();
    twoRecommendRouteItems_.clear();
    requestRecommend_ = DataManager::loadRecommendRoutes([weak](QList<RecommendRouteItemPtr> routes, bool ok) {
        auto self = weak.lock();
        if (self && ok)
            self->showRecommended(routes);
    });
    // Only the most-popular request shows a progress display.
    requestRecommend_->setShowHUD(false);
    requestRecommend_->startAsynchronous();
}

void VisitRouteViewController::buildContent()
{
    const VisitRouteViewControllerStyle& s = visitRouteViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(Qt::white);
    contentView_ = std::make_shared<platform::View>(s.content);
    contentView_->setBackgroundColor(s.contentBackground);
    root->addSubview(contentView_);

    leftView_ = std::make_shared<platform::View>(s.leftView);
    leftView_->setBackgroundColor(Qt::transparent);
    contentView_->addSubview(leftView_);

    myRouteScrollView_ = std::make_shared<platform::ScrollView>(s.strip);
    myRouteScrollView_->setBackgroundColor(Qt::transparent);
    myRouteScrollView_->setShowsVerticalScrollIndicator(false);
    // The width starts at 0; each addStripCard widens it to its card.
    myRouteScrollView_->setContentSize(QSizeF(0, s.strip.height()));
    myRouteScrollView_->setAlwaysBounceHorizontal(true);
    contentView_->addSubview(myRouteScrollView_);

    // The builder goes in before the done button, so the done button stacks above the builder's
    // panel.
    addBuilder();

    doneButton_ = routeActionButton(s.doneButton, kDoneButtonTag, s.doneTitle, s.doneFont);
    wireButton(*doneButton_);
    doneButton_->setHidden(true);
    contentView_->addSubview(doneButton_);
}

void VisitRouteViewController::wireButton(platform::Button& button)
{
    const std::weak_ptr<VisitRouteViewController> weak = sharedAs<VisitRouteViewController>();
    button.addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
        if (auto self = weak.lock())
            self->didClickBtn(sender);
    });
}

void VisitRouteViewController::addBuilder()
{
    // The builder's panel stands between the strip and the done button; its
    // suggestion list goes behind the content when the builder has moved in.
    addChildViewController(builder_);
    contentView_->addSubview(builder_->view());
    // The builder's create button goes to didClickBtn, which acts on the button's tag.
    wireButton(*builder_->createRouteBtn());
    builder_->didMoveToParentViewController(this);
}

void VisitRouteViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
    // Keyboard handling is set up each time the screen shows and removed in viewWillDisappear.
    builder_->addKeyboard();
}

void VisitRouteViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    builder_->removeKeyboard();
}

void VisitRouteViewController::viewDidDisappear(bool animated)
{
    (void)animated;
    // Also when the personal screen is pushed over it for a sign-in: nothing
    // reloads on return but "didLoginMyRoute".
    for (DataRequestPtr* slot :
         {&request_, &requestRecommend_, &requestPraise_, &requestInfoPraise_, &requestInfoRecommend_})
        cancelRouteRequest(*slot);
    builder_->cancelRequests();
}

void VisitRouteViewController::configNavigationBar()
{
    // The closure captures a raw this.
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void VisitRouteViewController::onMenuBt()
{
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void VisitRouteViewController::message(const QString& text) { PublicMethod::HUDOnlyLabelForView(contentView_, text); }

// ---- the three kinds of routes ----

void VisitRouteViewController::showMostPopular(const QList<InfoItemPtr>& stops)
{
    const VisitRouteViewControllerStyle& s = visitRouteViewControllerStyle();
    // Example: x 21, y 0, width 247 and height 658 - 10 = 648.
    const QRectF frame(s.mostPopular.x(), s.mostPopular.y(), s.mostPopular.width(),
                       leftView_->frame().height() + s.mostPopular.height());
    auto card = MyVisitRouteView::create(frame, s.mostPopularTitle, stops, 1, model::Value());
    // This tag lets willShowRouteForData ask for the most-popular path instead of a recommended
    // one.
    card->setTag(kMostPopularTag);
    // It never wiggles and gets no ShakeAndDeleteView delegate.
    card->setCanShake(false);
    card->setDelegate1(std::weak_ptr<MyVisitRouteViewDelegate>(sharedAs<VisitRouteViewController>()));
    leftView_->addSubview(card);
}

void VisitRouteViewController::showRecommended(const QList<RecommendRouteItemPtr>& routes)
{
    // For example, 2 recommended routes allow 2 + 3 = 5 strip cards. This value stays 0 until the
    // recommended answer arrives.
    allowedRouteCount_ = routes.size() + visitRouteViewControllerStyle().ownRouteLimit;
    QStringList titles;
    for (int i = 0; i < routes.size(); ++i) {
        // Inserting at i into the list cleared in viewDidLoad puts the recommended lists first, in
        // answer order.
        myRouteDataArray_.insert(i, routes.at(i)->routesRooms());
        titles.append(routes.at(i)->title());
        // The card with tag i stands for twoRecommendRouteItems_[i]; willShowRouteForData relies
        // on that.
        twoRecommendRouteItems_.append(routes.at(i));
    }
    for (int i = 0; i < routes.size(); ++i)
        addStripCard(i, titles.at(i), myRouteDataArray_.at(i), model::Value(), false);
    // Own routes are loaded only now, so they are appended after the recommended ones.
    loadMyRouteFromUserDefault();
}

std::shared_ptr<MyVisitRouteView> VisitRouteViewController::addStripCard(int index, const QString& title,
                                                                         const QList<InfoItemPtr>& stops,
                                                                         const model::Value& routeId, bool own)
{
    const VisitRouteViewControllerStyle& s = visitRouteViewControllerStyle();
    const double height = myRouteScrollView_->frame().height();
    // The card's x comes from its index: index 3 stands at 6 + 241 × 3 = 729.
    const double x = s.stripFirst + s.stripStep * index;
    auto card =
        MyVisitRouteView::create(QRectF(x, 0, s.cardWidth, height - s.cardBottomSpace), title, stops, 1, routeId);
    // The tag is the card's index in myRouteDataArray_. removeCard lowers the later tags to keep
    // it that way.
    card->setTag(index);
    card->setDelegate1(std::weak_ptr<MyVisitRouteViewDelegate>(sharedAs<VisitRouteViewController>()));
    // Only own cards can wiggle and report deletes; recommended cards are kept still.
    if (own)
        card->setDelegate(std::weak_ptr<ShakeAndDeleteViewDelegate>(sharedAs<VisitRouteViewController>()));
    else
        card->setCanShake(false);
    myRouteScrollView_->addSubview(card);
    // The content ends at the card just added. With index 4 at x 970 it is 970 + 247 - 11 = 1206
    // wide.
    myRouteScrollView_->setContentSize(QSizeF(x + s.cardWidth - s.contentTail, height));
    return card;
}

std::vector<std::shared_ptr<MyVisitRouteView>> VisitRouteViewController::stripCards() const
{
    std::vector<std::shared_ptr<MyVisitRouteView>> cards;
    for (const auto& view : myRouteScrollView_->subviews()) {
        if (auto card = std::dynamic_pointer_cast<MyVisitRouteView>(view))
            cards.push_back(card);
    }
    return cards;
}

void VisitRouteViewController::loadMyRouteFromUserDefault()
{
    const UserPtr user = DataManager::getUser();
    // The notification can arrive before the view is loaded, and then nothing happens. A visitor
    // who is not signed in has no own routes.
    if (!user || !isViewLoaded())
        return;
    // An earlier own-routes request is cancelled first, so its answer cannot append the cards a
    // second time.
    cancelRouteRequest(request_);
    const std::weak_ptr<VisitRouteViewController> weak = sharedAs<VisitRouteViewController>();
    request_ = DataManager::loadUserCustomRouteWithUser(user, [weak](QList<CustomRouteItemPtr> routes, bool ok) {
        auto self = weak.lock();
        if (self && ok)
            self->showOwnRoutes(routes);
    });
    startOnContent(request_);
}

void VisitRouteViewController::showOwnRoutes(const QList<CustomRouteItemPtr>& routes)
{
    QList<CustomRouteItemPtr> kept;
    for (const auto& route : routes) {
        // Routes without stops are removed from the server and not shown.
        if (route->routes().isEmpty())
            deleteQuietly(route);
        else
            kept.append(route);
    }
    // At most 3 own routes are shown. Appending first makes size - 1 the new card's index and tag.
    for (int i = 0; i < kept.size() && i < visitRouteViewControllerStyle().ownRouteLimit; ++i) {
        const CustomRouteItemPtr& route = kept.at(i);
        myRouteDataArray_.append(route->routes());
        addStripCard(int(myRouteDataArray_.size()) - 1, route->title(), route->routes(), route->sid(), true);
    }
}

// ---- showing a route ----

void VisitRouteViewController::willShowRouteForData(const QList<InfoItemPtr>& stops, MyVisitRouteView& routeView)
{
    const VisitRouteViewControllerStyle& s = visitRouteViewControllerStyle();
    // A route without stops only shows a message.
    if (stops.isEmpty()) {
        message(s.noStops);
        return;
    }
    const QString title = routeView.title();
    const std::weak_ptr<VisitRouteViewController> weak = sharedAs<VisitRouteViewController>();
    // Passes the requested path, the card's title and its stops to the delegate, then leaves the
    // screen.
    auto handOver = [weak, title, stops](QList<InfoItemPtr> path, bool ok) {
        auto self = weak.lock();
        if (!self || !ok)
            return;
        if (auto delegate = self->delegate_.lock())
            delegate->needShowRoute(path, title, stops);
        self->onMenuBt();
    };
    // The most-popular card fetches its path with the praise request.
    if (routeView.tag() == kMostPopularTag) {
        cancelRouteRequest(requestInfoPraise_);
        requestInfoPraise_ = DataManager::loadPraiseRouteInfoItems(handOver);
        startOnContent(requestInfoPraise_);
        return;
    }
    // Only a card that stands for a recommended route asks for its path; any
    // other is drawn from the visitor's position.
    const int tag = routeView.tag();
    // A card whose title holds the own mark, or whose tag is outside the recommended list, falls
    // through to the custom-route call below.
    if (!title.contains(s.ownMark) && tag >= 0 && tag < twoRecommendRouteItems_.size()) {
        cancelRouteRequest(requestInfoRecommend_);
        requestInfoRecommend_ = DataManager::loadInfoItemsWithRecommendRoute(twoRecommendRouteItems_.at(tag), handOver);
        startOnContent(requestInfoRecommend_);
        return;
    }
    // Own routes need no request; the delegate receives the stops and the title directly.
    if (auto delegate = delegate_.lock())
        delegate->needShowCustomRouteTitle(title, stops);
    onMenuBt();
}

void VisitRouteViewController::startOnContent(const DataRequestPtr& request)
{
    request->setHudSuperView(contentView_);
    request->startAsynchronous();
}

// ---- saving ----

void VisitRouteViewController::didClickBtn(platform::Control& sender)
{
    // Any other tag is ignored.
    if (sender.tag() == kDoneButtonTag)
        endWiggle();
    else if (sender.tag() == kSaveButtonTag)
        saveRoute();
}

void VisitRouteViewController::saveRoute()
{
    const VisitRouteViewControllerStyle& s = visitRouteViewControllerStyle();
    const UserPtr user = DataManager::getUser();
    if (!user) {
        // Signed in, the personal screen comes back here after posting
        // "didLoginMyRoute"; the visitor then saves again.
        app::signin::present(*this, [] { platform::NotificationCenter::defaultCenter().post(kDidLoginMyRoute); });
        return;
    }

    const QList<InfoItemPtr> stops = builder_->targets();
    if (stops.isEmpty()) {
        BackgroundTaped();
        message(s.noTarget);
        return;
    }
    // Reached only when there are stops to save.
    builder_->showKeywordMode();

    // Without the recommended routes the strip's limit is unknown.
    if (allowedRouteCount_ == 0) {
        message(s.uploadFailed);
        return;
    }
    // For example, 2 recommended and 3 own routes fill a limit of 5. The strip then scrolls to its
    // end and enters the wiggle mode so a card can be deleted.
    if (myRouteDataArray_.size() >= allowedRouteCount_) {
        BackgroundTaped();
        message(s.stripFull);
        // This offset lines the content's right end up with the strip's right edge.
        const double end = myRouteScrollView_->contentSize().width() - myRouteScrollView_->frame().width();
        myRouteScrollView_->setContentOffset(QPointF(end, 0), true);
        // Every card is asked, but recommended cards have canShake_ false, so only own cards
        // wiggle.
        for (const auto& card : stripCards())
            card->startShake();
        disableTouch();
        return;
    }

    // Disabled until postRoute's answer re-enables it, so a second tap cannot post twice.
    createRouteBtn()->setEnabled(false);
    QStringList titles;
    for (const auto& card : stripCards())
        titles.append(card->title());
    QString name;
    for (const QString& candidate : s.ownNames) {
        if (!titles.contains(candidate)) {
            name = candidate;
            break;
        }
    }
    postRoute(stops, name);
}

void VisitRouteViewController::postRoute(const QList<InfoItemPtr>& stops, const QString& name)
{
    const std::weak_ptr<VisitRouteViewController> weak = sharedAs<VisitRouteViewController>();
    DataManager::postCustomRoutes(stops, DataManager::getUser(), name, [weak, name](bool success, bool ok) {
        auto self = weak.lock();
        if (!self)
            return;
        const UserPtr user = DataManager::getUser();
        // Saving counts only when both flags are true and the visitor is still signed in.
        if (ok && success && user) {
            cancelRouteRequest(self->request_);
            // The routes are reloaded to learn the saved route's id and stops from the server.
            self->request_ =
                DataManager::loadUserCustomRouteWithUser(user, [weak, name](QList<CustomRouteItemPtr> routes, bool ok) {
                    auto self = weak.lock();
                    if (self && ok)
                        self->addSavedRoute(routes, name);
                });
            self->startOnContent(self->request_);
        } else {
            self->message(visitRouteViewControllerStyle().uploadFailed);
        }
        // Re-enabled whatever the outcome.
        self->createRouteBtn()->setEnabled(true);
    });
}

void VisitRouteViewController::addSavedRoute(const QList<CustomRouteItemPtr>& routes, const QString& name)
{
    const VisitRouteViewControllerStyle& s = visitRouteViewControllerStyle();
    // Rebuilt from scratch: the recommended lists first, then every own route with stops. The new
    // route's list is thus expected last.
    myRouteDataArray_.clear();
    for (const auto& recommended : twoRecommendRouteItems_)
        myRouteDataArray_.append(recommended->routesRooms());
    for (const auto& route : routes) {
        if (!route->routes().isEmpty())
            myRouteDataArray_.append(route->routes());
    }
    // The last route of that name decides; one stored without stops is
    // removed again.
    CustomRouteItemPtr saved;
    // For example, routes named A, A (no stops) and A leave the third; if the last one has no
    // stops, saved ends empty.
    for (const auto& route : routes) {
        if (route->title() != name)
            continue;
        if (route->routes().isEmpty()) {
            deleteQuietly(route);
            saved.reset();
        } else {
            saved = route;
        }
    }
    if (!saved) {
        message(s.notSaved);
        return;
    }
    // The card carries the saved route's own id and stops, so that deleting
    // it deletes that route.
    const int index = int(myRouteDataArray_.size()) - 1;
    addStripCard(index, name, saved->routes(), saved->sid(), true);
    // For example, 2 recommended and 1 own route give a size of 3, so x = 1 × 482 × 0.5 = 241, one
    // card step; the last two cards then fill the strip.
    const double x = (myRouteDataArray_.size() - 2) * myRouteScrollView_->frame().width() * 0.5;
    myRouteScrollView_->setContentOffset(QPointF(x, 0), true);
}

// ---- the wiggle mode and deleting ----

void VisitRouteViewController::didStartShake(ShakeAndDeleteView& view)
{
    (void)view;
    // A long press on an own card enters the wiggle mode.
    disableTouch();
}

void VisitRouteViewController::endWiggle()
{
    // Touches come back first, then every strip card stops; cards that never started return early.
    enableTouch();
    for (const auto& card : stripCards())
        card->stopShake();
}

void VisitRouteViewController::disableTouch()
{
    doneButton_->setHidden(false);
    // Raised above the builder and the strip so it stays tappable.
    contentView_->bringSubviewToFront(doneButton_.get());
    builder_->setInteractive(false);
    // The show-route buttons of every card fade out, so no route can be opened while the cards
    // wiggle.
    fadeShowButtons(0);
}

void VisitRouteViewController::enableTouch()
{
    doneButton_->setHidden(true);
    builder_->setInteractive(true);
    fadeShowButtons(1);
}

void VisitRouteViewController::fadeShowButtons(double alpha)
{
    std::vector<std::shared_ptr<platform::Button>> buttons;
    // leftView_ holds the most-popular card, so its button fades along with the strip cards'
    // buttons.
    for (const auto* holder : {leftView_.get(), static_cast<platform::View*>(myRouteScrollView_.get())}) {
        for (const auto& view : holder->subviews()) {
            if (auto card = std::dynamic_pointer_cast<MyVisitRouteView>(view))
                buttons.push_back(card->showRouteBtn());
        }
    }
    // The buttons are captured by value, so the closure does not depend on the local vector
    // outliving this call.
    platform::View::animate(visitRouteViewControllerStyle().slide, [buttons, alpha] {
        for (const auto& button : buttons)
            button->setAlpha(alpha);
    });
}

void VisitRouteViewController::willDeleteView(ShakeAndDeleteView& shakeView)
{
    // Only route cards are deleted; any other view is ignored.
    auto card = std::dynamic_pointer_cast<MyVisitRouteView>(shakeView.sharedView());
    if (!card)
        return;
    // One deletion at a time: touches come back with the answer.
    view()->setUserInteractionEnabled(false);
    const UserPtr user = DataManager::getUser();
    if (!user) {
        view()->setUserInteractionEnabled(true);
        return;
    }
    // Shares its slot with the own-routes load, so a pending load is cancelled here.
    cancelRouteRequest(request_);
    const std::weak_ptr<VisitRouteViewController> weak = sharedAs<VisitRouteViewController>();
    const std::weak_ptr<MyVisitRouteView> weakCard = card;
    request_ =
        DataManager::loadUserCustomRouteWithUser(user, [weak, weakCard](QList<CustomRouteItemPtr> routes, bool ok) {
            auto self = weak.lock();
            if (!self)
                return;
            auto card = weakCard.lock();
            if (ok && card)
                self->deleteCard(card, routes);
            else
                self->view()->setUserInteractionEnabled(true);
        });
    startOnContent(request_);
}

void VisitRouteViewController::deleteCard(const std::shared_ptr<MyVisitRouteView>& card,
                                          const QList<CustomRouteItemPtr>& routes)
{
    QList<CustomRouteItemPtr> withStops;
    for (const auto& route : routes) {
        if (route->routes().isEmpty())
            deleteQuietly(route);
        else
            withStops.append(route);
    }
    CustomRouteItemPtr target;
    // Only the first 3 routes with stops count, matching the cards that showOwnRoutes would show.
    for (int i = 0; i < withStops.size() && i < visitRouteViewControllerStyle().ownRouteLimit; ++i) {
        if (model::sameId(withStops.at(i)->sid(), card->routeId())) {
            target = withStops.at(i);
            break;
        }
    }
    if (!target) {
        // The card's route is not (or no longer) among the visitor's routes.
        view()->setUserInteractionEnabled(true);
        return;
    }
    const std::weak_ptr<VisitRouteViewController> weak = sharedAs<VisitRouteViewController>();
    const std::weak_ptr<MyVisitRouteView> weakCard = card;
    DataManager::deleteCustomRoute(target, [weak, weakCard](bool success, bool ok) {
        auto self = weak.lock();
        if (!self)
            return;
        // Touches come back before the card is removed, whether the deletion succeeded or not.
        self->view()->setUserInteractionEnabled(true);
        auto card = weakCard.lock();
        if (ok && success && card)
            self->removeCard(card);
    });
}

void VisitRouteViewController::removeCard(const std::shared_ptr<MyVisitRouteView>& card)
{
    const VisitRouteViewControllerStyle& s = visitRouteViewControllerStyle();
    const int tag = card->tag();
    std::vector<std::shared_ptr<MyVisitRouteView>> later;
    for (const auto& other : stripCards()) {
        // Cards with a higher tag stand to the right and slide one step left.
        if (other->tag() > tag)
            later.push_back(other);
    }
    const std::weak_ptr<VisitRouteViewController> weak = sharedAs<VisitRouteViewController>();
    platform::View::animate(
        s.slide,
        [&] {
            // The deleted card flies up 1000 points while the later cards close the gap by 241
            // each.
            card->setCenter(card->center() - QPointF(0, s.flyAway));
            for (const auto& other : later)
                other->setCenter(other->center() - QPointF(s.stripStep, 0));
        },
        [weak, card, later, tag](bool) {
            auto self = weak.lock();
            if (!self)
                return;
            card->removeFromSuperview();
            // The card's stop list is removed at its tag. Lowering the later tags by one keeps
            // each tag equal to its index.
            if (tag >= 0 && tag < self->myRouteDataArray_.size())
                self->myRouteDataArray_.removeAt(tag);
            for (const auto& other : later)
                other->setTag(other->tag() - 1);
            QSizeF size = self->myRouteScrollView_->contentSize();
            // The content shrinks by one step, matching the cards' shift.
            size.setWidth(size.width() - visitRouteViewControllerStyle().stripStep);
            self->myRouteScrollView_->setContentSize(size);
            // When no own route remains, there is nothing left to delete, so the wiggle mode ends
            // by itself.
            if (self->myRouteDataArray_.size() <= self->twoRecommendRouteItems_.size())
                self->enableTouch();
        });
}
