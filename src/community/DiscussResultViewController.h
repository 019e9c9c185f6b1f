#pragma once

#include "community/ComplainMenuItem.h"
#include "model/InterestGroupItem.h"

#include "platform/Button.h"
#include "platform/PopoverController.h"
#include "platform/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

class GroupDetailList;
class GroupList;
class WaterfallCollection;

// The lower part of the community home, the root of a navigation controller
// the home embeds: the catalog bar (interest groups, activity party, the
// experts, snapshots, and the menu of complaint catalogs), a sort bar, and a
// window onto a strip of four panels, one per catalog. Choosing a catalog
// slides its panel into the window (building it the first time) and tells
// the home through `onChangeCatalog`. A group's post list is pushed onto the
// container's navigation controller, so it shows in the same area.
class DiscussResultViewController : public platform::ViewController {
public:
    explicit DiscussResultViewController(QString nibName = QStringLiteral("DiscussResultViewController"));

    // The strip holds four panels of the post view's size.
    static constexpr int kCatalogs = 4;
    static constexpr double kSlide = 0.25; // seconds

    // Set by the home before the view loads; called with the tag (1 to 4)
    // of every catalog shown, the first time while the view loads.
    void setOnChangeCatalog(std::function<void(int)> onChangeCatalog) { onChangeCatalog_ = std::move(onChangeCatalog); }

    // The group whose post list is open; none otherwise.
    const InterestGroupItemPtr& groupItem() const { return groupItem_; }
    // The panel made current last: a group's post list, the experts page or
    // the complaint grid; the home refreshes it after a search changed posts.
    std::shared_ptr<platform::ViewController> currentVC() const { return currentVC_.lock(); }
    // The complaint type of the snapshot panel; 999 until it is shown.
    int complainType() const { return complainType_; }

    std::shared_ptr<platform::View> groupBar() const { return groupBar_; }
    std::shared_ptr<platform::Button> interestBarItem() const { return interestBarItem_; }
    std::shared_ptr<platform::Button> activityBarItem() const { return activityBarItem_; }
    std::shared_ptr<platform::Button> expertBarItem() const { return expertBarItem_; }
    std::shared_ptr<platform::Button> allBarItem() const { return allBarItem_; }
    // Opens the complaint-catalog menu.
    std::shared_ptr<platform::Button> complainBarItem() const { return complainBarItem_; }
    std::shared_ptr<platform::View> sortBar() const { return sortBar_; }
    std::shared_ptr<platform::Button> allSortBarItem() const { return allSortBarItem_; }
    std::shared_ptr<platform::Button> hotSortBarItem() const { return hotSortBarItem_; }
    std::shared_ptr<platform::View> postView() const { return postView_; }
    std::shared_ptr<platform::View> containView() const { return containView_; }
    std::shared_ptr<GroupList> interestGroupList() const { return interestGroupList_; }
    std::shared_ptr<WaterfallCollection> activityCollection() const { return activityCollection_; }
    std::shared_ptr<GroupDetailList> expertList() const { return expertList_; }
    std::shared_ptr<WaterfallCollection> complainCollection() const { return complainCollection_; }
    std::shared_ptr<platform::PopoverController> popover() const { return popover_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void onBarItem(platform::Button& sender);
    void onSortBarItem(platform::Button& sender);
    void showComplainCatalog(platform::Button& sender);
    void showPostListWithBarItem(platform::Button& sender);
    void showInterestGroup();
    void showActivityParty();
    void showExpert();
    void showComplainWithComplainType(int complainType);
    void allBarItemUnSelected();
    void allSortBarItemUnSelected();

private:
    void buildBars();
    std::vector<std::shared_ptr<platform::Button>> catalogButtons() const;
    std::vector<std::shared_ptr<platform::Button>> sortButtons() const;
    // Puts a panel into the strip at its catalog's place.
    void attachPanel(const std::shared_ptr<platform::ViewController>& panel, int tag);
    void slideToCatalog(int tag);
    std::shared_ptr<WaterfallCollection> makeGrid(int sourceType, int complainType);
    void chooseComplainType(const ComplainMenuItemPtr& item, platform::Button& sender);

    std::function<void(int)> onChangeCatalog_;
    InterestGroupItemPtr groupItem_;
    std::weak_ptr<platform::ViewController> currentVC_;
    int complainType_ = 999;

    std::shared_ptr<platform::View> groupBar_;
    std::shared_ptr<platform::Button> interestBarItem_;
    std::shared_ptr<platform::Button> activityBarItem_;
    std::shared_ptr<platform::Button> expertBarItem_;
    std::shared_ptr<platform::Button> allBarItem_;
    std::shared_ptr<platform::Button> complainBarItem_;
    std::shared_ptr<platform::View> sortBar_;
    std::shared_ptr<platform::Button> allSortBarItem_;
    std::shared_ptr<platform::Button> hotSortBarItem_;
    std::shared_ptr<platform::Button> recommendBarItem_;
    std::shared_ptr<platform::Button> recentlyBarItem_;
    std::shared_ptr<platform::View> postView_;
    std::shared_ptr<platform::View> containView_;
    std::shared_ptr<GroupList> interestGroupList_;
    std::shared_ptr<WaterfallCollection> activityCollection_;
    std::shared_ptr<GroupDetailList> expertList_;
    std::shared_ptr<WaterfallCollection> complainCollection_;
    std::shared_ptr<platform::PopoverController> popover_;
};
