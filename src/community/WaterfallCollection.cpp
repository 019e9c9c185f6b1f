/*
 * Drives the post grid. loadView builds the collection view with this controller as its data
 * source and delegate. viewDidLoad registers the card kinds and attaches pull-to-refresh, whose
 * header and footer call loadWithPullDown. Each page request answers through answerFor, which
 * drops answers of outdated first pages. The posts' first pictures are then measured through
 * loadPicsWithPosts and their sizes copied into the posts, and only then does showPage reload or
 * append. itemSizeForPost and cellForItemAtIndexPath use the same text measure and fixed height as
 * the card's layout, so the size the grid gives a card matches what the card draws.
 */
#include "community/WaterfallCollection.h"

#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"
#include "community/CommentViewController.h"
#include "community/Forum.h"
#include "community/ForumLists.h"
#include "community/ReplyViewController.h"
#include "community/WaterfallCell.h"
#include "service/DataManager.h"
#include "service/Endpoint.h"

#include "platform/DateFormat.h"
#include "platform/Image.h"
#include "platform/NavigationController.h"

namespace {

// The post grid, in points.
struct WaterfallCollectionStyle {
    QColor background{240, 240, 240};
    double cardWidth = 197;
    QString guest = QStringLiteral("游客");
    QString noText = QStringLiteral("...");
    QString dateFormat = QStringLiteral("yyyy.MM.dd");
    QString replies = QStringLiteral("%1 评论");
    QString likes = QStringLiteral("%1 喜欢");
};

const WaterfallCollectionStyle& waterfallCollectionStyle()
{
    static const WaterfallCollectionStyle s;
    return s;
}

QString textOf(const PostItem& post)
{
    // Empty content is replaced by the placeholder both when measuring and when showing, so the
    // card's height and its text agree.
    return post.content().isEmpty() ? waterfallCollectionStyle().noText : post.content();
}

double textHeightOf(const PostItem& post)
{
    // Both the size computation and the card's setTextHeight go through this, so the grid's card
    // height and the card's own layout use the same number.
    return Forum::heightOfText(textOf(post), WaterfallCell::textFont(), WaterfallCell::kTextWidth,
                               WaterfallCell::kTextBoxHeight);
}

// The path of the address the first picture of a post is measured at: the
// sizes come back under it.
QString measuredPath(const PostItem& post)
{
    // The caller must pass a post with at least one picture path; configPostItem skips posts
    // without one.
    return endpoint::makeURL(DataManager::getImageURLWithPath(post.picPaths().first())).path();
}

} // namespace

WaterfallCollection::WaterfallCollection(std::shared_ptr<QVWaterfallLayout> layout, int sourceType, int complainType)
    : platform::ViewController(QString())
    , layout_(std::move(layout))
    , sourceType_(sourceType)
    , complainType_(complainType)
{}

std::shared_ptr<platform::CollectionView> WaterfallCollection::collectionView()
{
    // This is null when the view is not a collection view.
    return std::dynamic_pointer_cast<platform::CollectionView>(view());
}

void WaterfallCollection::loadView()
{
    auto collection = std::make_shared<platform::CollectionView>(QRectF(0, 0, 1024, 768), layout_);
    auto self = shared_from_this();
    // The view holds the controller only weakly. shared_from_this requires that the controller is
    // already owned by a shared_ptr when the view loads.
    collection->setDataSource(
        std::weak_ptr<platform::CollectionViewDataSource>(std::dynamic_pointer_cast<WaterfallCollection>(self)));
    collection->setDelegate(
        std::weak_ptr<platform::CollectionViewDelegate>(std::dynamic_pointer_cast<WaterfallCollection>(self)));
    setView(collection);
}

void WaterfallCollection::viewDidLoad()
{
    auto collection = collectionView();
    WaterfallCell::registerKinds(*collection);
    collection->setBackgroundColor(waterfallCollectionStyle().background);
    initializeRefresh();
}

void WaterfallCollection::initializeRefresh()
{
    // Starts page counting again from the first page.
    currentPage_ = 1;
    const std::weak_ptr<WaterfallCollection> weak = sharedAs<WaterfallCollection>();
    // The callbacks capture a weak pointer, so the refresh control does not keep the grid alive
    // and does nothing once the grid is gone.
    refresh_ = Forum::attachRefresh(
        collectionView(),
        [weak] {
            if (auto self = weak.lock())
                self->loadWithPullDown(true);
        },
        [weak] {
            if (auto self = weak.lock())
                self->loadWithPullDown(false);
        });
}

void WaterfallCollection::refresh()
{
    // Before viewDidLoad has attached the refresh control this does nothing.
    if (!refresh_)
        return;
    const std::weak_ptr<WaterfallCollection> weak = sharedAs<WaterfallCollection>();
    forumlists::startFirstPage(*refresh_, [weak] {
        if (auto self = weak.lock())
            self->loadWithPullDown(true);
    });
}

void WaterfallCollection::loadWithPullDown(bool isPullDown)
{
    // Any source type other than ActivitySource loads complaints.
    if (sourceType_ == ActivitySource)
        loadActivityWithPullDown(isPullDown);
    else
        loadComplainWithPullDown(isPullDown);
}

WaterfallCollection::PageCallback WaterfallCollection::answerFor(bool isPullDown)
{
    // A new first page outdates every load before it; a next page belongs to
    // the first page it follows.
    const quint64 generation = isPullDown ? ++pageGeneration_ : pageGeneration_;
    const std::weak_ptr<WaterfallCollection> weak = sharedAs<WaterfallCollection>();
    return [weak, generation, isPullDown](PostPageItemPtr result, bool ok) {
        auto self = weak.lock();
        if (!self || !self->answerCounts(generation, isPullDown))
            return;
        // Only the current first page clears the kept request, because a stale answer returns
        // earlier.
        if (isPullDown)
            self->firstPageRequest_.reset();
        self->updateCollectinWithPageItem(result, ok, isPullDown);
    };
}

bool WaterfallCollection::answerCounts(quint64 generation, bool isPullDown)
{
    if (isCurrent(generation))
        return true;
    // A dropped next page ends the footer itself, since nothing newer will. A dropped first page
    // leaves the header to the newer first page that outdated it.
    if (!isPullDown)
        endRefreshing(false);
    return false;
}

void WaterfallCollection::startPage(const DataRequestPtr& request, bool isPullDown)
{
    request->setShowHUD(false);
    if (isPullDown) {
        // Kept only to end it when a newer first page is asked for.
        if (firstPageRequest_)
            firstPageRequest_->cancel();
        firstPageRequest_ = request;
    }
    // Otherwise not kept: an answer for a grid that is gone finds nobody.
    request->startAsynchronous();
}

void WaterfallCollection::loadActivityWithPullDown(bool isPullDown)
{
    // A pull down asks for page 1, and a pull up asks for the page after currentPage_, which
    // showPage resets to 1 on each first page.
    const long page = isPullDown ? 1 : long(currentPage_ + 1);
    startPage(DataManager::loadActivityPostWithStick(false, page, kPageSize, answerFor(isPullDown)), isPullDown);
}

void WaterfallCollection::loadComplainWithPullDown(bool isPullDown)
{
    const long page = isPullDown ? 1 : long(currentPage_ + 1);
    startPage(DataManager::loadComplainWithType(complainType_, page, kPageSize, answerFor(isPullDown)), isPullDown);
}

void WaterfallCollection::updateCollectinWithPageItem(const PostPageItemPtr& page, bool success, bool isPullDown)
{
    // On failure, or when the answer is not a page, only the matching refresh control ends and the
    // shown posts stay.
    if (!success || !Forum::isPage(page)) {
        endRefreshing(isPullDown);
        return;
    }
    // This is the generation at the time of the answer, so the picture sizes are dropped if a
    // newer first page is asked for while they are being measured.
    const quint64 generation = pageGeneration_;
    const std::weak_ptr<WaterfallCollection> weak = sharedAs<WaterfallCollection>();
    // Every card gets its final height before the page shows.
    DataManager::loadPicsWithPosts(page->datas(),
                                   [weak, page, isPullDown, generation](QList<QVariantMap> infos, bool ok) {
                                       auto self = weak.lock();
                                       if (!self || !self->answerCounts(generation, isPullDown))
                                           return;
                                       // When measuring fails the page still shows. Posts without
                                       // a measured size get cards with no picture height, because
                                       // itemSizeForPost adds it only for a positive width.
                                       if (ok)
                                           configPostItem(page->datas(), infos);
                                       self->showPage(page, isPullDown);
                                   });
}

void WaterfallCollection::showPage(const PostPageItemPtr& page, bool isPullDown)
{
    auto collection = collectionView();
    if (isPullDown) {
        // A first page replaces the whole list and reloads, rather than inserting.
        currentPage_ = 1;
        datas_ = page->datas();
        collection->reloadData();
        endRefreshing(true);
        return;
    }
    // appendPage adds the page's posts to datas_ and returns the index paths to insert.
    collection->insertItemsAtIndexPaths(Forum::appendPage(datas_, *page, currentPage_));
    endRefreshing(false);
}

void WaterfallCollection::endRefreshing(bool isPullDown)
{
    if (!refresh_)
        return;
    if (isPullDown)
        refresh_->finishRefresh();
    else
        refresh_->finishLoadMore();
}

void WaterfallCollection::configPostItem(const QList<PostItemPtr>& posts, const QList<QVariantMap>& imageInfos)
{
    for (const PostItemPtr& post : posts) {
        // Null posts and posts without pictures have nothing to measure.
        if (!post || post->picPaths().isEmpty())
            continue;
        const QString key = measuredPath(*post);
        // Records are matched by the path of the first picture's address. Every match overwrites
        // the size, so the last matching record wins.
        for (const QVariantMap& info : imageInfos) {
            // The last record of the address wins.
            if (info.value(QStringLiteral("imageUrl")).toString() == key)
                post->setImageSize(info.value(QStringLiteral("imageSize")).toSizeF());
        }
    }
}

QSizeF WaterfallCollection::itemSizeForPost(const PostItem& post)
{
    const double width = waterfallCollectionStyle().cardWidth;
    // Exhibit comments are always 197 x 70, whatever their text or pictures.
    if (post.postSourceType() == Forum::kExhibitCommentSource)
        return QSizeF(width, WaterfallCell::kExhibitHeight);
    double height = textHeightOf(post) + WaterfallCell::kFixedHeight;
    const QSizeF picture = post.imageSize();
    // For example, 40 points of text and an 800 x 600 picture give 40 + 135 + 197 * 600 / 800 =
    // 322.75. A zero width, meaning the picture was never measured, adds nothing and avoids
    // dividing by zero.
    if (!post.picPaths().isEmpty() && picture.width() > 0)
        height += width * picture.height() / picture.width();
    return QSizeF(width, height);
}

int WaterfallCollection::numberOfItemsInSection(platform::CollectionView&, int) { return int(datas_.size()); }

std::optional<QSizeF> WaterfallCollection::sizeForItemAtIndexPath(platform::CollectionView&,
                                                                  platform::CollectionViewLayout&,
                                                                  const platform::IndexPath& indexPath)
{
    // Out-of-range items get no size from this method.
    if (indexPath.item() < 0 || indexPath.item() >= datas_.size())
        return std::nullopt;
    return itemSizeForPost(*datas_.at(indexPath.item()));
}

std::shared_ptr<platform::CollectionViewCell>
WaterfallCollection::cellForItemAtIndexPath(platform::CollectionView& collectionView,
                                            const platform::IndexPath& indexPath)
{
    const WaterfallCollectionStyle& s = waterfallCollectionStyle();
    const PostItem& post = *datas_.at(indexPath.item());
    // Exhibit comments use the exhibit card, which has only title and counts labels, so nothing
    // else is set.
    if (post.postSourceType() == Forum::kExhibitCommentSource) {
        auto cell = std::static_pointer_cast<WaterfallCell>(
            collectionView.dequeueReusableCell(WaterfallCell::identifierFor(WaterfallCell::Kind::Exhibit), indexPath));
        cell->titleLabel()->setText(post.title());
        cell->likesLabel()->setText(s.likes.arg(post.praiseNum().longLongValue()));
        cell->repliesLabel()->setText(s.replies.arg(post.replyTotal().longLongValue()));
        return cell;
    }
    const bool pictured = !post.picPaths().isEmpty();
    // The static cast relies on registerKinds having registered WaterfallCell factories under
    // these identifiers.
    auto cell = std::static_pointer_cast<WaterfallCell>(collectionView.dequeueReusableCell(
        WaterfallCell::identifierFor(pictured ? WaterfallCell::Kind::Picture : WaterfallCell::Kind::NoPicture),
        indexPath));
    auto loader = QVRemoteImageLoader::sharedLoader();
    // A reused card's late picture must not land on its new post.
    if (auto picture = cell->pictureView()) {
        // Clearing the image and cancelling this view's pending loads keeps a picture still
        // loading for the card's previous post from appearing on its new one.
        picture->setImage(platform::Image());
        loader->cancelLoadingImagesForTarget(static_cast<platform::ImageView*>(picture.get()));
        if (pictured)
            picture->setImageURL(QUrl(DataManager::getImageURLWithPath(post.picPaths().first())));
    }
    const QString portraitPath = post.user() ? post.user()->portraitPath : QString();
    Forum::showPortrait(cell->portraitView(), portraitPath);
    const QString nickname = post.user() ? post.user()->nickname : QString();
    // A post with no user or an empty nickname shows the guest name.
    cell->nicknameLabel()->setText(nickname.isEmpty() ? s.guest : nickname);
    cell->dateLabel()->setText(platform::DateFormat::format(post.date(), s.dateFormat));
    cell->titleLabel()->setText(post.title());
    cell->textLabel()->setAttributedText(Forum::attributedText(textOf(post), WaterfallCell::textFont()));
    // This makes the card's layout give its picture the cell height minus 135 minus this text
    // height, which is the scaled height itemSizeForPost added.
    cell->setTextHeight(textHeightOf(post));
    cell->likesLabel()->setText(s.likes.arg(post.praiseNum().longLongValue()));
    cell->repliesLabel()->setText(s.replies.arg(post.replyTotal().longLongValue()));
    return cell;
}

void WaterfallCollection::didSelectItemAtIndexPath(platform::CollectionView&, const platform::IndexPath& indexPath)
{
    if (indexPath.item() < 0 || indexPath.item() >= datas_.size())
        return;
    const PostItemPtr post = datas_.at(indexPath.item());
    auto* navigation = navigationController();
    // Entity types 0 and 1 with a non-nil id open that entity's comments instead of the post's
    // replies.
    if ((post->postEntityType() == 0 || post->postEntityType() == 1) && !post->postEntityId().isNil()) {
        // The comments of the exhibit (1) or specimen (0) the post is about.
        auto info = std::make_shared<InfoItem>();
        info->setRelationId(post->postEntityId());
        info->setType(post->postEntityType());
        auto comments = std::make_shared<CommentViewController>(QStringLiteral("CommentNavViewController"), info);
        // Without a navigation controller the tap does nothing.
        if (navigation)
            navigation->pushViewController(comments, true);
        return;
    }
    // The reply page gets the post tagged with the channel of this grid's source.
    post->setPostType(sourceType_ != ActivitySource ? PostItem::TakePhotoChannel : PostItem::ActivityPartyChannel);
    auto replies = std::make_shared<ReplyViewController>(QStringLiteral("ReplyViewController"), post, groupItem_);
    if (navigation)
        navigation->pushViewController(replies, true);
}
