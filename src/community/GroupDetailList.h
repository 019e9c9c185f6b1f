#pragma once

#include "model/ExpertItem.h"
#include "model/InterestGroupItem.h"
#include "model/PostItem.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/PopoverController.h"
#include "platform/PullToRefresh.h"
#include "platform/TableView.h"
#include "platform/ViewController.h"

#include "app/RemoteImageView.h"

#include <QList>
#include <QString>

#include <memory>

// The posts of one interest group (layout "GroupDetailList", pushed by the
// catalog container with the group: a header with the group and its join /
// quit button, and a way back), or the experts page (layout
// "ExpertDetailList", the container's third panel, no group: a subject
// button instead of the header). Both page through the posts of the chosen
// catalog (all, essence, hot), show a nothing-found view while empty, open a
// tapped post with its replies and let a visitor delete their own posts with
// a swipe. A guest who wants to join is told to sign in, and the community
// home is asked to open the personal screen.
class GroupDetailList : public platform::ViewController,
                        public platform::TableViewDataSource,
                        public platform::TableViewDelegate {
public:
    GroupDetailList(QString nibName, InterestGroupItemPtr groupItem);

    static constexpr long kPageSize = 30;
    // The catalogs sent to the museum; 1 is its list of pinned posts.
    static constexpr int kCatalogAll = 0;
    static constexpr int kCatalogEssence = 2;
    static constexpr int kCatalogHot = 3;

    const InterestGroupItemPtr& groupItem() const { return groupItem_; }
    int currentCatalogType() const { return currentCatalogType_; }
    qint64 currentPage() const { return currentPage_; }
    const QList<PostItemPtr>& datas() const { return datas_; }

    // Reloads the first page of the catalog shown.
    void refresh();

    // Layout views (those of the other layout are null).
    std::shared_ptr<QVRemoteImageView> groupThumb() const { return groupThumb_; }
    std::shared_ptr<platform::Label> groupTitle() const { return groupTitle_; }
    std::shared_ptr<platform::Label> groupDetail() const { return groupDetail_; }
    std::shared_ptr<platform::Button> addBt() const { return addBt_; }
    std::shared_ptr<platform::Button> backBt() const { return backBt_; }
    std::shared_ptr<platform::View> sortBar() const { return sortBar_; }
    std::shared_ptr<platform::View> noFoundView() const { return noFoundView_; }
    std::shared_ptr<platform::Button> subjectBtItem() const { return subjectBtItem_; }
    std::shared_ptr<platform::Button> allBtItem() const { return allBtItem_; }
    std::shared_ptr<platform::Button> essenceBtItem() const { return essenceBtItem_; }
    std::shared_ptr<platform::Button> hotBtItem() const { return hotBtItem_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::PullToRefresh> refreshControl() const { return refresh_; }
    std::shared_ptr<platform::PopoverController> popover() const { return popover_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Layout actions.
    void onBackBt();
    void onAddBt();
    void onCatalogSubjectBt(platform::Button& sender);
    void onCatalogAllBt(platform::Button& sender);
    void onCatalogEssenceBt(platform::Button& sender);
    void onCatalogHotBt(platform::Button& sender);

    void showAddBt();
    void showQuitBt();

    // platform::TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    platform::TableViewCellEditingStyle editingStyleForRowAtIndexPath(platform::TableView& tableView,
                                                                      const platform::IndexPath& indexPath) override;
    void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle style,
                            const platform::IndexPath& indexPath) override;

private:
    void layout();
    void initializeUI();
    void initializeAddBt();
    void updateAddBt();
    void initializeRefresh();
    void deSelectedAll();
    void selectCatalog(platform::Button& sender, int catalog);
    void isFound();
    void loadFirstPage();
    void loadNextPage();
    void openPost(const PostItemPtr& post);

    InterestGroupItemPtr groupItem_;
    ExpertSubjectItemPtr subjectItem_;
    int currentCatalogType_ = -1;
    qint64 currentPage_ = 1;
    QList<PostItemPtr> datas_;
    // Each first page counts up; answers of an older one are dropped.
    quint64 pageGeneration_ = 0;

    std::shared_ptr<platform::View> header_;
    std::shared_ptr<QVRemoteImageView> groupThumb_;
    std::shared_ptr<platform::Label> groupTitle_;
    std::shared_ptr<platform::Label> groupDetail_;
    std::shared_ptr<platform::Button> addBt_;
    std::shared_ptr<platform::Button> backBt_;
    std::shared_ptr<platform::View> sortBar_;
    std::shared_ptr<platform::View> noFoundView_;
    std::shared_ptr<platform::Button> subjectBtItem_;
    std::shared_ptr<platform::Button> allBtItem_;
    std::shared_ptr<platform::Button> essenceBtItem_;
    std::shared_ptr<platform::Button> hotBtItem_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::PullToRefresh> refresh_;
    std::shared_ptr<platform::PopoverController> popover_;
    DataRequestPtr requestGroup_;
    DataRequestPtr requestDelete_;
};
