#pragma once

#include "model/InfoItem.h"
#include "model/InterestGroupItem.h"
#include "model/PostItem.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/Label.h"
#include "platform/PopoverController.h"
#include "platform/PullToRefresh.h"
#include "platform/ViewController.h"

#include <QList>

#include <memory>

class AddCommentViewController;
class CommentCell;
class ReplyDeleteButton;

// The page of one forum post: a header card with the post's text, pictures,
// author, praise and share buttons and counts, and below it the replies, the
// best ones first and the others alternating left and right. A signed-in
// visitor replies (in the writer, shown in a popover), praises, shares and
// deletes replies of their own. Opening the page records one view of the
// post. The screen that lists the post pushes it with the post's channel set
// (and the group, when it knows it); its back button pops it.
class ReplyViewController : public platform::ViewController,
                            public platform::CollectionViewDataSource,
                            public platform::CollectionViewDelegateFlowLayout {
public:
    ReplyViewController(QString nibName, PostItemPtr postItem, InterestGroupItemPtr groupItem);

    static constexpr long kPageSize = 30;

    PostItemPtr postItem() const { return postItem_; }
    InterestGroupItemPtr groupItem() const { return groupItem_; }
    const QList<PostItemPtr>& datas() const { return datas_; }
    qint64 currentPage() const { return currentPage_; }
    qint64 firstUserReplyIndex() const { return firstUserReplyIndex_; }
    std::shared_ptr<platform::PopoverController> popover() const { return popover_; }

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Button> replyBt() const { return replyBt_; }
    std::shared_ptr<platform::Button> backBt() const { return backBt_; }
    std::shared_ptr<platform::CollectionView> collectionView() const { return collectionView_; }
    std::shared_ptr<platform::PullToRefresh> refreshControl() const { return refresh_; }

    // How many of the first rows show as best replies: of the first two
    // replies, those whose replyType is 1 or 2.
    static qint64 getFirstUserReplyIndexWithDatas(const QList<PostItemPtr>& datas);
    // The reuse identifier of row `row` with `bestRows` best rows.
    static QString cellIdentifierForRow(qint64 row, qint64 bestRows);
    QSizeF getCommentSizeWithIndexPath(const platform::IndexPath& indexPath) const;
    // The size of row `row` whose text measures `textHeight`.
    static QSizeF commentSize(double textHeight, qint64 row, qint64 bestRows);
    static QSizeF getPostSizeWithPostItem(const PostItem& post);

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // platform::CollectionViewDataSource
    int numberOfItemsInSection(platform::CollectionView& collectionView, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(platform::CollectionView& collectionView,
                                                                         const platform::IndexPath& indexPath) override;
    std::shared_ptr<platform::CollectionReusableView>
    viewForSupplementaryElementOfKind(platform::CollectionView& collectionView, const QString& kind,
                                      const platform::IndexPath& indexPath) override;
    // platform::CollectionViewDelegateFlowLayout
    std::optional<QSizeF> sizeForItemAtIndexPath(platform::CollectionView& collectionView,
                                                 platform::CollectionViewLayout& layout,
                                                 const platform::IndexPath& indexPath) override;
    std::optional<QSizeF> referenceSizeForHeaderInSection(platform::CollectionView& collectionView,
                                                          platform::CollectionViewLayout& layout, int section) override;
    // The picture strip coming to rest.
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

    // Actions.
    void onBackBt();
    void onCommentBt();
    void onPraiseBt();
    void onShareBt(const std::shared_ptr<platform::View>& sender);
    void onDeleteBt(ReplyDeleteButton& sender);

    void postRecorderWithPost(const PostItemPtr& post);
    void initializeRefresh();
    void replyWithUser(const UserPtr& user);
    void replyWithInfoItem(const InfoItemPtr& info);
    void replyGroupWithUser(const UserPtr& user);
    void showCommentVC(const std::shared_ptr<AddCommentViewController>& writer);

private:
    void buildTopBar();
    void buildCollection();
    void layoutViews();
    void loadFirstPage();
    void loadNextPage();
    void configCommentCell(CommentCell& cell, const platform::IndexPath& indexPath);
    std::shared_ptr<platform::View> headerView() const;
    // Where the writer's popover points: a band across the screen under
    // the top bar.
    QRectF writerAnchor() const;

    PostItemPtr postItem_;
    InterestGroupItemPtr groupItem_;
    QList<PostItemPtr> datas_;
    qint64 currentPage_ = 1;
    qint64 firstUserReplyIndex_ = 0;
    std::shared_ptr<platform::PopoverController> popover_;
    DataRequestPtr requestRecord_;
    DataRequestPtr requestPraise_;
    DataRequestPtr requestDelete_;

    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Button> replyBt_;
    std::shared_ptr<platform::Button> backBt_;
    std::shared_ptr<platform::CollectionView> collectionView_;
    std::shared_ptr<platform::PullToRefresh> refresh_;
};
