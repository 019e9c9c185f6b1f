#pragma once

#include "community/QVWaterfallLayout.h"
#include "model/InterestGroupItem.h"
#include "model/PostItem.h"
#include "service/DataRequest.h"

#include "platform/CollectionView.h"
#include "platform/PullToRefresh.h"
#include "platform/ViewController.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <memory>

// A grid of forum posts in columns of cards as tall as their picture and
// text need: the activity-party posts (source type 0) or the snapshots and
// complaints of one complaint type (source type 1). The catalog container
// makes one of each with its waterfall layout set up. Pages of 30 load when
// the grid is first shown, again on a pull down, and the next page on a pull
// up; every page's first pictures are measured before it shows, so cards
// never change height. A tap opens the post's replies, or the comments of
// the exhibit or specimen a comment is about, on the grid's navigation
// controller.
class WaterfallCollection : public platform::ViewController,
                            public platform::CollectionViewDataSource,
                            public platform::CollectionViewDelegateFlowLayout {
public:
    enum SourceType { ActivitySource = 0, ComplainSource = 1 };
    static constexpr long kPageSize = 30;

    WaterfallCollection(std::shared_ptr<QVWaterfallLayout> layout, int sourceType, int complainType);

    int sourceType() const { return sourceType_; }
    // For the complaint grid the type sent with the next load: 0 all, 4
    // snapshots, 5 exhibit comments, 6 complaints.
    int complainType() const { return complainType_; }
    void setComplainType(int type) { complainType_ = type; }
    qint64 currentPage() const { return currentPage_; }
    const QList<PostItemPtr>& datas() const { return datas_; }
    // Handed to the reply page; the container never sets it.
    InterestGroupItemPtr groupItem() const { return groupItem_; }

    std::shared_ptr<platform::CollectionView> collectionView();
    std::shared_ptr<QVWaterfallLayout> layout() const { return layout_; }
    std::shared_ptr<platform::PullToRefresh> refreshControl() const { return refresh_; }

    // Reloads page 1 as if the visitor had pulled the grid down. While a first
    // page is still loading, that load ends (its answer is ignored) and page 1
    // is asked for again at once: only the newest answer shows.
    void refresh();
    // The first page on its way, until it has answered.
    DataRequestPtr firstPageRequest() const { return firstPageRequest_; }

    // The card of a post: 197 wide; its text height plus 135, plus the
    // first picture at that width when it was measured; 70 for an exhibit
    // comment.
    static QSizeF itemSizeForPost(const PostItem& post);
    // Copies measured sizes into the posts whose first picture they are.
    static void configPostItem(const QList<PostItemPtr>& posts, const QList<QVariantMap>& imageInfos);

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;

    // platform::CollectionViewDataSource
    int numberOfItemsInSection(platform::CollectionView& collectionView, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(platform::CollectionView& collectionView,
                                                                         const platform::IndexPath& indexPath) override;
    // platform::CollectionViewDelegateFlowLayout
    std::optional<QSizeF> sizeForItemAtIndexPath(platform::CollectionView& collectionView,
                                                 platform::CollectionViewLayout& layout,
                                                 const platform::IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(platform::CollectionView& collectionView,
                                  const platform::IndexPath& indexPath) override;

    void initializeRefresh();
    void loadActivityWithPullDown(bool isPullDown);
    void loadComplainWithPullDown(bool isPullDown);
    void updateCollectinWithPageItem(const PostPageItemPtr& page, bool success, bool isPullDown);

private:
    using PageCallback = std::function<void(PostPageItemPtr, bool)>;
    void loadWithPullDown(bool isPullDown);
    // The answer of a page load, dropped once a newer first page was asked for.
    PageCallback answerFor(bool isPullDown);
    void startPage(const DataRequestPtr& request, bool isPullDown);
    // Whether an answer of the load `generation` still counts.
    bool isCurrent(quint64 generation) const { return generation == pageGeneration_; }
    // Whether an answer of that load still counts; when not, a next page of an
    // earlier list ends its footer (the newer first page ends the header).
    bool answerCounts(quint64 generation, bool isPullDown);
    void showPage(const PostPageItemPtr& page, bool isPullDown);
    void endRefreshing(bool isPullDown);

    std::shared_ptr<QVWaterfallLayout> layout_;
    int sourceType_;
    int complainType_;
    qint64 currentPage_ = 1;
    QList<PostItemPtr> datas_;
    InterestGroupItemPtr groupItem_;
    std::shared_ptr<platform::PullToRefresh> refresh_;
    // Goes up with every first-page load: the answers and picture sizes of
    // an earlier one, and pages appended to it, are dropped.
    quint64 pageGeneration_ = 0;
    DataRequestPtr firstPageRequest_;
};
