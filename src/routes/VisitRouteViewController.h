#pragma once

#include "routes/CreateRouteTableView.h"
#include "routes/MyVisitRouteView.h"
#include "routes/SearchRouteTableView.h"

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
// visitor as cards in a strip, and on the right the builder in which the
// visitor composes a route from keyword targets or one public facility and
// saves it. "显示线路" on a card hands the route to the delegate and pops the
// screen. Own cards are deleted in a wiggle mode that a long press, or an
// attempt to save a fourth route, starts and the done button ends.
class VisitRouteViewController : public platform::ViewController,
                                 public NavigationBarConfiguring,
                                 public CreateRouteTableViewDelegate,
                                 public SearchRouteTableViewDelegate,
                                 public ShakeAndDeleteViewDelegate,
                                 public MyVisitRouteViewDelegate {
public:
    // What the screen reads of the map's visitor marker: its latest fix
    // (none before the first). The map hands over an accessor of its marker.
    using LocateUser = std::function<LocateItemPtr()>;

    // Strip cards are tagged by their index; the most-popular card by this.
    static constexpr int kMostPopularTag = 111;
    // Tags of the two buttons that share didClickBtn.
    static constexpr int kDoneButtonTag = 1;
    static constexpr int kSaveButtonTag = 2;

    explicit VisitRouteViewController(QString nibName = QStringLiteral("VisitRouteViewController"));
    ~VisitRouteViewController() override;

    // Set by the map before the push.
    VisitRouteViewControllerDelegate* delegate() const { return delegate_.lock().get(); }
    void setDelegate(const std::weak_ptr<VisitRouteViewControllerDelegate>& delegate) { delegate_ = delegate; }
    const LocateUser& locateUser() const { return locateUser_; }
    void setLocateUser(LocateUser locateUser) { locateUser_ = std::move(locateUser); }

    // Views tests and hosts reach.
    const std::shared_ptr<platform::View>& contentView() const { return contentView_; }
    const std::shared_ptr<platform::View>& leftView() const { return leftView_; }
    const std::shared_ptr<platform::ScrollView>& myRouteScrollView() const { return myRouteScrollView_; }
    const std::shared_ptr<platform::View>& rightView() const { return rightView_; }
    const std::shared_ptr<platform::Label>& rightLabel1() const { return rightLabel1_; }
    const std::shared_ptr<platform::Label>& rightLabel2() const { return rightLabel2_; }
    const std::shared_ptr<platform::SegmentedControl>& segment() const { return segment_; }
    const std::shared_ptr<platform::Button>& createRouteBtn() const { return createRouteBtn_; }
    const std::shared_ptr<platform::Button>& doneButton() const { return doneButton_; }
    const std::shared_ptr<CreateRouteTableView>& crTableView() const { return crTableView_; }
    const std::shared_ptr<CreateRouteTableView>& facilityTableView() const { return facilityTableView_; }
    const std::shared_ptr<SearchRouteTableView>& srTableView() const { return srTableView_; }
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

    // Actions: the save and done buttons (told apart by tag), the segment.
    void didClickBtn(platform::Control& sender);
    void didClickSegment(platform::Control& sender);
    // Hides the keyboard and brings the right panel back.
    void BackgroundTaped();
    // Moves the right panel to y = height - 3 in 0.25 s.
    void moveInputBarWithKeyboardHeight(int height);
    void showTipList();
    void hideTipListWithAnimaition(bool animated);
    int getUserCurrentFloor() const;
    QPointF getUserCurrentPoint() const;
    void addKeyboard();
    void removeKeyboard();
    // The wiggle mode, on the screen's side.
    void disableTouch();
    void enableTouch();

    // CreateRouteTableViewDelegate
    void nameTextFieldDidBeginEditing(platform::TextField& textField) override;
    void nameTextFieldDidEndEditing(platform::TextField& textField) override;
    void nameTextFieldDidInput(platform::TextField& textField) override;
    // SearchRouteTableViewDelegate
    void didSelectPlaceWithTableView(SearchRouteTableView& tableView, const InfoItemPtr& infoItem) override;
    void didSelectShowMoreWithTableView(SearchRouteTableView& tableView) override;
    // ShakeAndDeleteViewDelegate
    void didStartShake(ShakeAndDeleteView& view) override;
    void willDeleteView(ShakeAndDeleteView& view) override;
    // MyVisitRouteViewDelegate
    void willShowRouteForData(const QList<InfoItemPtr>& stops, MyVisitRouteView& routeView) override;

private:
    std::shared_ptr<VisitRouteViewController> self();
    void buildContent();
    void buildRightPanel();
    // An orange button of the screen whose action is didClickBtn.
    std::shared_ptr<platform::Button> actionButton(const QRectF& frame, int tag, const QString& title,
                                                   const platform::Font& font);
    void buildBuilder();
    void showMostPopular(const QList<InfoItemPtr>& stops);
    void showRecommended(const QList<RecommendRouteItemPtr>& routes);
    void showOwnRoutes(const QList<CustomRouteItemPtr>& routes);
    std::shared_ptr<MyVisitRouteView> addStripCard(int index, const QString& title, const QList<InfoItemPtr>& stops,
                                                   const model::Value& routeId, bool own);
    std::vector<std::shared_ptr<MyVisitRouteView>> stripCards() const;
    // Starts a request with its progress overlay on the content.
    void startOnContent(const DataRequestPtr& request);
    void searchKeyword(const QString& keyword, bool typing);
    void searchFacilities(bool more);
    void showFacilities(const QList<InfoItemPtr>& points, bool ok, bool more);
    void onKeyboardShow(const QRectF& keyboardBounds);
    void onKeyboardHide();
    void fadeShowButtons(double alpha);
    void showKeywordList();
    void showFacilityList();
    void saveRoute();
    void postRoute(const QList<InfoItemPtr>& stops, const QString& name);
    void addSavedRoute(const QList<CustomRouteItemPtr>& routes, const QString& name);
    void endWiggle();
    void deleteCard(const std::shared_ptr<MyVisitRouteView>& card, const QList<CustomRouteItemPtr>& routes);
    void removeCard(const std::shared_ptr<MyVisitRouteView>& card);
    void message(const QString& text);

    std::shared_ptr<platform::Button> createRouteBtn_;
    std::shared_ptr<platform::View> rightView_;
    std::shared_ptr<platform::View> leftView_;
    std::shared_ptr<platform::ScrollView> myRouteScrollView_;
    std::shared_ptr<platform::Label> rightLabel1_;
    std::shared_ptr<platform::Label> rightLabel2_;
    std::shared_ptr<platform::SegmentedControl> segment_;
    std::shared_ptr<platform::Button> doneButton_;
    std::shared_ptr<CreateRouteTableView> facilityTableView_;
    std::shared_ptr<CreateRouteTableView> crTableView_;
    std::shared_ptr<SearchRouteTableView> srTableView_;
    QList<QList<InfoItemPtr>> myRouteDataArray_;
    QList<RecommendRouteItemPtr> twoRecommendRouteItems_;
    qint64 allowedRouteCount_ = 0;
    std::weak_ptr<VisitRouteViewControllerDelegate> delegate_;
    std::shared_ptr<platform::View> contentView_;
    LocateUser locateUser_;
    DataRequestPtr request_;
    DataRequestPtr requestRecommend_;
    DataRequestPtr requestFacility_;
    DataRequestPtr requestKeyWord_;
    DataRequestPtr requestPraise_;
    DataRequestPtr requestInfoPraise_;
    DataRequestPtr requestInfoRecommend_;
};
