#pragma once

#include "routes/CreateRouteTableView.h"
#include "routes/SearchRouteTableView.h"

#include "model/InfoItem.h"
#include "model/LocateItem.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/Font.h"
#include "platform/Label.h"
#include "platform/SegmentedControl.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

// Cancels the request kept in `slot`. The slot is empty while the cancelled
// request calls back, so that its handler can tell it was let go.
inline void cancelRouteRequest(DataRequestPtr& slot)
{
    if (auto request = std::exchange(slot, nullptr))
        request->cancel();
}

// An orange button of the route screen, styled alike wherever it stands; the
// caller gives it its action.
std::shared_ptr<platform::Button> routeActionButton(const QRectF& frame, int tag, const QString& title,
                                                    const platform::Font& font);

// The right panel of the route screen, in which the visitor composes a route
// from keyword targets or one public facility near them. Its view is the
// panel; its suggestion list slides out from under the panel, so it lives in
// the parent's content beside the panel (placed there when the builder moves
// to its parent). Messages and progress overlays go onto that content too.
// Saving is the parent's: it wires the save button and reads targets().
class RouteBuilderViewController : public platform::ViewController,
                                   public CreateRouteTableViewDelegate,
                                   public SearchRouteTableViewDelegate {
public:
    // What the builder reads of the map's visitor marker: its latest fix
    // (none before the first).
    using LocateUser = std::function<LocateItemPtr()>;

    static constexpr int kSaveButtonTag = 2;

    RouteBuilderViewController();
    ~RouteBuilderViewController() override;

    const LocateUser& locateUser() const { return locateUser_; }
    void setLocateUser(LocateUser locateUser) { locateUser_ = std::move(locateUser); }

    const std::shared_ptr<platform::Label>& rightLabel1() const { return rightLabel1_; }
    const std::shared_ptr<platform::Label>& rightLabel2() const { return rightLabel2_; }
    const std::shared_ptr<platform::SegmentedControl>& segment() const { return segment_; }
    const std::shared_ptr<platform::Button>& createRouteBtn() const { return createRouteBtn_; }
    const std::shared_ptr<CreateRouteTableView>& crTableView() const { return crTableView_; }
    const std::shared_ptr<CreateRouteTableView>& facilityTableView() const { return facilityTableView_; }
    const std::shared_ptr<SearchRouteTableView>& srTableView() const { return srTableView_; }

    // The targets of the list shown, without the start and input rows.
    QList<InfoItemPtr> targets() const;
    // Back to the keyword mode, its list shown and the suggestions away.
    void showKeywordMode();
    // Off while the parent's cards wiggle.
    void setInteractive(bool interactive);
    // Lets go of the running searches.
    void cancelRequests();

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void didMoveToParentViewController(platform::ViewController* parent) override;

    void didClickSegment(platform::Control& sender);
    // Hides the keyboard and brings the panel back.
    void BackgroundTaped();
    // Moves the panel to y = height - 3 in 0.25 s.
    void moveInputBarWithKeyboardHeight(int height);
    void showTipList();
    void hideTipListWithAnimaition(bool animated);
    int getUserCurrentFloor() const;
    QPointF getUserCurrentPoint() const;
    void addKeyboard();
    void removeKeyboard();

    // CreateRouteTableViewDelegate
    void nameTextFieldDidBeginEditing(platform::TextField& textField) override;
    void nameTextFieldDidEndEditing(platform::TextField& textField) override;
    void nameTextFieldDidInput(platform::TextField& textField) override;
    // SearchRouteTableViewDelegate
    void didSelectPlaceWithTableView(SearchRouteTableView& tableView, const InfoItemPtr& infoItem) override;
    void didSelectShowMoreWithTableView(SearchRouteTableView& tableView) override;

private:
    // The parent's content, which holds the panel and the suggestion list.
    std::shared_ptr<platform::View> hostView() const;
    void message(const QString& text);
    void buildPanel();
    void buildLists();
    void searchKeyword(const QString& keyword, bool typing);
    void searchFacilities(bool more);
    void showFacilities(const QList<InfoItemPtr>& points, bool ok, bool more);
    void onKeyboardShow(const QRectF& keyboardBounds);
    void onKeyboardHide();
    void showKeywordList();
    void showFacilityList();

    std::shared_ptr<platform::Button> createRouteBtn_;
    std::shared_ptr<platform::Label> rightLabel1_;
    std::shared_ptr<platform::Label> rightLabel2_;
    std::shared_ptr<platform::SegmentedControl> segment_;
    std::shared_ptr<CreateRouteTableView> facilityTableView_;
    std::shared_ptr<CreateRouteTableView> crTableView_;
    std::shared_ptr<SearchRouteTableView> srTableView_;
    LocateUser locateUser_;
    DataRequestPtr requestFacility_;
    DataRequestPtr requestKeyWord_;
};
