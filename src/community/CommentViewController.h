#pragma once

#include "community/QVCollectionViewFlowLayout.h"
#include "model/InfoItem.h"
#include "model/PostItem.h"

#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/Label.h"
#include "platform/PopoverController.h"
#include "platform/PullToRefresh.h"
#include "platform/ViewController.h"

#include <QList>

#include <memory>

class CommentCell;

// The visitors' comments on one exhibit or specimen: cards alternating left
// and right, the total number of comments, pull-to-refresh and load-more,
// and a comment button that opens the writer in a popover for a signed-in
// visitor (a guest is asked to sign in). Two looks by layout name:
// "CommentViewController", a panel the exhibit panel and the study detail
// embed as a child screen (light grey, a white border), and
// "CommentNavViewController", a page the post grid pushes, with a back
// button. The first page loads once the list is on screen.
class CommentViewController : public platform::ViewController,
                              public platform::CollectionViewDataSource,
                              public platform::CollectionViewDelegateFlowLayout {
public:
    CommentViewController(QString nibName, InfoItemPtr infoItem);

    static constexpr long kPageSize = 30;
    // The bar above the list.
    static constexpr double kTopBarHeight = 73;

    InfoItemPtr infoItem() const { return infoItem_; }
    void setInfoItem(InfoItemPtr infoItem) { infoItem_ = std::move(infoItem); }
    const QList<PostItemPtr>& datas() const { return datas_; }
    qint64 currentPage() const { return currentPage_; }
    std::shared_ptr<platform::PopoverController> popover() const { return popover_; }

    // Hosts reach the list (the exhibit panel widens its bottom inset).
    std::shared_ptr<platform::CollectionView> collectionView() const { return collectionView_; }
    std::shared_ptr<QVCollectionViewFlowLayout> layout() const { return layout_; }
    std::shared_ptr<platform::Label> postNumberLabel() const { return postNumberLabel_; }
    std::shared_ptr<platform::Button> replyBt() const { return replyBt_; }
    // Only in the pushed look.
    std::shared_ptr<platform::Button> backBt() const { return backBt_; }
    std::shared_ptr<platform::PullToRefresh> refreshControl() const { return refresh_; }

    // The card of a comment whose text measures `textHeight`.
    static QSizeF itemSizeForTextHeight(double textHeight);

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // platform::CollectionViewDataSource
    int numberOfItemsInSection(platform::CollectionView& collectionView, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(platform::CollectionView& collectionView,
                                                                         const platform::IndexPath& indexPath) override;
    // platform::CollectionViewDelegateFlowLayout
    std::optional<QSizeF> sizeForItemAtIndexPath(platform::CollectionView& collectionView,
                                                 platform::CollectionViewLayout& layout,
                                                 const platform::IndexPath& indexPath) override;

    void onReplyBt();
    void onBackBt();
    void initializeRefresh();

private:
    bool isEmbedded() const;
    void buildTopBar();
    void layoutViews();
    void loadFirstPage();
    void loadNextPage();

    InfoItemPtr infoItem_;
    QList<PostItemPtr> datas_;
    qint64 currentPage_ = 1;
    std::shared_ptr<platform::PopoverController> popover_;
    std::shared_ptr<QVCollectionViewFlowLayout> layout_;
    std::shared_ptr<platform::CollectionView> collectionView_;
    std::shared_ptr<platform::Label> postNumberLabel_;
    std::shared_ptr<platform::Button> replyBt_;
    std::shared_ptr<platform::Button> backBt_;
    std::shared_ptr<platform::PullToRefresh> refresh_;
};
