#pragma once

#include "routes/MyVisitRouteView.h"
#include "routes/RouteBuilderViewController.h"

#include "app/Help.h"
#include "model/CustomRouteItem.h"
#include "model/InfoItem.h"
#include "model/LocateItem.h"
#include "model/RecommendRouteItem.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/Font.h"
#include "platform/Label.h"
#include "platform/NotificationCenter.h"
#include "platform/ScrollView.h"
#include "platform/SegmentedControl.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The map, which draws the route the visitor chose.
class VisitRouteViewControllerDelegate {
public:
    virtual ~VisitRouteViewControllerDelegate() = default;
    // A ready route: the path points the server gave, the card's title and
    // the stops to list beside the map.
    virtual void needShowRoute(const QList<InfoItemPtr>& path, const QString& title,
                               const QList<InfoItemPtr>& stops) = 0;
    // A route of the visitor's own: the map computes the path from the
    // visitor's position through the stops.
    virtual void needShowCustomRouteTitle(const QString& title, const QList<InfoItemPtr>& stops) = 0;
};

// The route screen, pushed by the map: the most popular route on the left,
// the museum's recommended routes and up to three routes of the signed-in
// visitor as cards in a strip, and on the right the builder (a child screen
// of its own) in which the visitor composes a route from keyword targets or
// one public facility and saves it. "显示线路" on a card hands the route to
// the delegate and pops the screen. Own cards are deleted in a wiggle mode
// that a long press, or an attempt to save a fourth route, starts and the
// done button ends.
class VisitRouteViewController : public platform::ViewController,
                                 public NavigationBarConfiguring,
                                 public ShakeAndDeleteViewDelegate,
                                 public MyVisitRouteViewDelegate {
public:
    // What the screen reads of the map's visitor marker: its latest fix
    // (none before the first). The map hands over an accessor of its marker.
    using LocateUser = RouteBuilderViewController::LocateUser;

    // Strip cards are tagged by their index; the most-popular card by this.
    static constexpr int kMostPopularTag = 111;
    // Tags of the two buttons that share didClickBtn.
    static constexpr int kDoneButtonTag = 1;
    static constexpr int kSaveButtonTag = RouteBuilderViewController::kSaveButtonTag;

    explicit VisitRouteViewController(QString nibName = QStringLiteral("VisitRouteViewController"));
    ~VisitRouteViewController() override;

    // Set by the map before the push.
    VisitRouteViewControllerDelegate* delegate() const { return delegate_.lock().get(); }
    void setDelegate(const std::weak_ptr<VisitRouteViewControllerDelegate>& delegate) { delegate_ = delegate; }
    // The builder searches facilities near the visitor.
    const LocateUser& locateUser() const { return builder_->locateUser(); }
    void setLocateUser(LocateUser locateUser) { builder_->setLocateUser(std::move(locateUser)); }

    // Views tests and hosts reach.
    const std::shared_ptr<platform::View>& contentView() const { return contentView_; }
    const std::shared_ptr<platform::View>& leftView() const { return leftView_; }
    const std::shared_ptr<platform::ScrollView>& myRouteScrollView() const { return myRouteScrollView_; }
    const std::shared_ptr<platform::Button>& doneButton() const { return doneButton_; }
    // The route builder, and its views as the screen's.
    const std::shared_ptr<RouteBuilderViewController>& routeBuilder() const { return builder_; }
    std::shared_ptr<platform::View> rightView() const { return builder_->view(); }
    const std::shared_ptr<platform::Label>& rightLabel1() const { return builder_->rightLabel1(); }
    const std::shared_ptr<platform::Label>& rightLabel2() const { return builder_->rightLabel2(); }
    const std::shared_ptr<platform::SegmentedControl>& segment() const { return builder_->segment(); }
    const std::shared_ptr<platform::Button>& createRouteBtn() const { return builder_->createRouteBtn(); }
    const std::shared_ptr<CreateRouteTableView>& crTableView() const { return builder_->crTableView(); }
    const std::shared_ptr<CreateRouteTableView>& facilityTableView() const { return builder_->facilityTableView(); }
    const std::shared_ptr<SearchRouteTableView>& srTableView() const { return builder_->srTableView(); }
    // One entry per strip card, in card order: that card's stops.
    const QList<QList<InfoItemPtr>>& myRouteDataArray() const { return myRouteDataArray_; }
    const QList<RecommendRouteItemPtr>& twoRecommendRouteItems() const { return twoRecommendRouteItems_; }
    // Recommended routes + 3: the strip is full at this many cards; 0 until
    // the recommended routes have loaded.
    qint64 allowedRouteCount() const { return allowedRouteCount_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
    void onMenuBt();

    // Loads the signed-in visitor's routes from the server and adds their
    // cards after the others.
    void loadMyRouteFromUserDefault();

    // Action of the save and done buttons, told apart by tag.
    void didClickBtn(platform::Control& sender);
    // Hides the keyboard and brings the builder's panel back.
    void BackgroundTaped() { builder_->BackgroundTaped(); }
    // The wiggle mode, on the screen's side.
    void disableTouch();
    void enableTouch();

    // ShakeAndDeleteViewDelegate
    void didStartShake(ShakeAndDeleteView& view) override;
    void willDeleteView(ShakeAndDeleteView& view) override;
    // MyVisitRouteViewDelegate
    void willShowRouteForData(const QList<InfoItemPtr>& stops, MyVisitRouteView& routeView) override;

private:
    void buildContent();
    void addBuilder();
    // Makes didClickBtn the button's action.
    void wireButton(platform::Button& button);
    void showMostPopular(const QList<InfoItemPtr>& stops);
    void showRecommended(const QList<RecommendRouteItemPtr>& routes);
    void showOwnRoutes(const QList<CustomRouteItemPtr>& routes);
    std::shared_ptr<MyVisitRouteView> addStripCard(int index, const QString& title, const QList<InfoItemPtr>& stops,
                                                   const model::Value& routeId, bool own);
    std::vector<std::shared_ptr<MyVisitRouteView>> stripCards() const;
    // Starts a request with its progress overlay on the content.
    void startOnContent(const DataRequestPtr& request);
    void fadeShowButtons(double alpha);
    void saveRoute();
    void postRoute(const QList<InfoItemPtr>& stops, const QString& name);
    void addSavedRoute(const QList<CustomRouteItemPtr>& routes, const QString& name);
    void endWiggle();
    void deleteCard(const std::shared_ptr<MyVisitRouteView>& card, const QList<CustomRouteItemPtr>& routes);
    void removeCard(const std::shared_ptr<MyVisitRouteView>& card);
    void message(const QString& text);

    // Made with the screen, so that the map's marker can be handed on before
    // the view loads; its panel joins the content when the view loads.
    std::shared_ptr<RouteBuilderViewController> builder_;
    std::shared_ptr<platform::View> leftView_;
    std::shared_ptr<platform::ScrollView> myRouteScrollView_;
    std::shared_ptr<platform::Button> doneButton_;
    QList<QList<InfoItemPtr>> myRouteDataArray_;
    QList<RecommendRouteItemPtr> twoRecommendRouteItems_;
    qint64 allowedRouteCount_ = 0;
    std::weak_ptr<VisitRouteViewControllerDelegate> delegate_;
    std::shared_ptr<platform::View> contentView_;
    DataRequestPtr request_;
    DataRequestPtr requestRecommend_;
    DataRequestPtr requestPraise_;
    DataRequestPtr requestInfoPraise_;
    DataRequestPtr requestInfoRecommend_;
};
