/*
 * Shows a forum post with its replies: a top bar with back and reply buttons sits over a
 * collection whose header is the post (text, paged pictures, praise, share, counts) and whose
 * items are the replies, paged in through a refresh control. The controller is the collection's
 * data source and delegate and the picture strip's scroll delegate. The number of replies of type
 * 1 or 2 among the first two rows (0 to 2) is held in firstUserReplyIndex_; that many leading rows
 * get the best-row cell kinds and sizes, so it is recomputed whenever datas_ changes. Every
 * request callback captures a weak pointer, so a closed screen ignores late answers.
 */
#include "community/ReplyViewController.h"

#include "app/NoArrowPopoverBackgroundView.h"
#include "app/PublicMethod.h"
#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"
#include "community/AddCommentViewController.h"
#include "community/CommentCell.h"
#include "community/CommentHeaderView.h"
#include "community/Forum.h"
#include "community/ReplyDeleteButton.h"
#include "community/ScreenRootView.h"
#include "service/DataManager.h"

#include "platform/DateFormat.h"
#include "platform/Image.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/Window.h"

#include <cmath>

namespace {

// The post detail, in points.
struct ReplyViewControllerStyle {
    // Also the collection's background, so the list and the page show as one surface.
    QColor background = QColor::fromRgbF(247 / 255.0, 247 / 255.0, 247 / 255.0);
    double topBar = 56;
    QRectF backBt{10, 8, 40, 40};
    QSizeF replyBt{56, 40};
    platform::Font titleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 20);
    QColor title{60, 60, 60};
    QString backImage = QStringLiteral("community_back.png");
    QString replyImage = QStringLiteral("community_reply.png");
    double lineSpacing = 4;
    platform::EdgeInsets listInset{0, 0, 20, 0};

    // Rows and header.
    double itemWidth = 700;
    double headerWidth = 714;
    // %1 is the number of rows after the best rows, shown on the last best cell.
    QString otherReplies = QStringLiteral("其他 %1 条回复");
    // Formats each reply's date as month.day hour:minute.
    QString replyDateFormat = QStringLiteral("MM.dd HH:mm");
    // Filled with the strip's current page and the picture count after a swipe;
    // pictureCounterFirst gives the same text for page 1 each time the header is filled.
    QString pictureCounter = QStringLiteral("%1/%2");
    QString pictureCounterFirst = QStringLiteral("1/%1");
    QString from = QStringLiteral("来自 %1");
    // praiseTitle takes the post's praise count when the header is filled; praisedTitle takes the
    // shown count plus one after a successful praise.
    QString praiseTitle = QStringLiteral("  %1 喜欢");
    QString praisedTitle = QStringLiteral(" %1 喜欢");
    // %1 is the number of replies loaded so far, not a server total; %2 is the post's browse
    // count.
    QString counts = QStringLiteral("目前已有%1人回复 浏览%2次");
    QString picturePlaceholder = QStringLiteral("loading720.png");
    QColor pictureBack = QColor::fromRgbF(178 / 255.0, 178 / 255.0, 178 / 255.0);

    // Messages.
    QString signIn = QStringLiteral("请先登入");
    double signInDuration = 2.0;
    QString joinGroup = QStringLiteral("请先加入兴趣小组");
    double joinGroupDuration = 1.5;
    QString thanks = QStringLiteral("谢谢您的参与!");
    double thanksDuration = 1.5;

    // The writer's popover, pointed at a band under the top bar.
    QSizeF writer{600, 200};
    // A fixed band that writerAnchor converts into this view; the writer's popover is placed as
    // pointing up from it.
    QRectF writerBand{0, 110, 1024, 20};
};

// Built once on first use and shared by every later call.
const ReplyViewControllerStyle& replyViewControllerStyle()
{
    static const ReplyViewControllerStyle s;
    return s;
}

// headerView finds the post header among the collection's subviews by this tag, so no other view
// in the collection may carry it.
constexpr int kHeaderTag = 999;

// A user with a nil sid counts as signed out, like no user at all.
bool isSignedIn(const UserPtr& user) { return user && !user->sid.isNil(); }

} // namespace

// groupItem may be null; replyGroupWithUser builds one from the post's typeId when it needs it.
ReplyViewController::ReplyViewController(QString nibName, PostItemPtr postItem, InterestGroupItemPtr groupItem)
    : platform::ViewController(std::move(nibName))
    , postItem_(std::move(postItem))
    , groupItem_(std::move(groupItem))
{}

// ---- loading ----

void ReplyViewController::loadView()
{
    // The root view holds only a weak pointer back, so it does not keep the controller alive.
    const std::weak_ptr<ReplyViewController> weak = sharedAs<ReplyViewController>();
    setView(ScreenRootView::laidOutBy(weak, &ReplyViewController::layoutViews));
}

void ReplyViewController::layoutViews()
{
    // The root view can be laid out before viewDidLoad builds the subviews; until the collection
    // exists there is nothing to place.
    if (!collectionView_)
        return;
    const ReplyViewControllerStyle& s = replyViewControllerStyle();
    const QRectF b = view()->bounds();
    // The title is centred between 70-point margins; max clamps a view narrower than 140 points to
    // zero width. E.g. a width of 1024 gives an 884-wide title.
    titleLabel_->setFrame(QRectF(70, 8, std::max(0.0, b.width() - 140), 40));
    // Right-aligned 10 points from the edge and centred in the 56-point bar: (56 - 40) / 2 = 8
    // from the top.
    replyBt_->setFrame(
        QRectF(QPointF(b.width() - s.replyBt.width() - 10, (s.topBar - s.replyBt.height()) / 2), s.replyBt));
    collectionView_->setFrame(QRectF(0, s.topBar, b.width(), std::max(0.0, b.height() - s.topBar)));
}

void ReplyViewController::viewDidLoad()
{
    // The browse is recorded before anything is built; no callback is given, so its answer is not
    // read.
    postRecorderWithPost(postItem_);
    view()->setBackgroundColor(replyViewControllerStyle().background);
    buildTopBar();
    buildCollection();
    // Posts of the community exhibit channel get an invisible reply button.
    if (postItem_->postType() == PostItem::CommunityExhibitChannel)
        replyBt_->setAlpha(0);
    // Must follow buildCollection: the refresh control is attached to collectionView_.
    initializeRefresh();
}

void ReplyViewController::buildTopBar()
{
    const ReplyViewControllerStyle& s = replyViewControllerStyle();
    auto root = view();
    const double w = root->bounds().width();
    const std::weak_ptr<ReplyViewController> weak = sharedAs<ReplyViewController>();

    backBt_ = std::make_shared<platform::Button>(s.backBt);
    backBt_->setImage(platform::Image::named(s.backImage));
    // Each action captures a weak pointer, so the button does not keep the controller alive and a
    // tap after it is gone does nothing.
    backBt_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onBackBt();
    });
    root->addSubview(backBt_);

    // Same frame rule as layoutViews, which sets it again on every layout.
    titleLabel_ = std::make_shared<platform::Label>(QRectF(70, 8, w - 140, 40));
    titleLabel_->setFont(s.titleFont);
    titleLabel_->setTextColor(s.title);
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    titleLabel_->setText(postItem_->title());
    root->addSubview(titleLabel_);

    replyBt_ = std::make_shared<platform::Button>(
        QRectF(QPointF(w - s.replyBt.width() - 10, (s.topBar - s.replyBt.height()) / 2), s.replyBt));
    replyBt_->setImage(platform::Image::named(s.replyImage));
    replyBt_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onCommentBt();
    });
    root->addSubview(replyBt_);
}

void ReplyViewController::buildCollection()
{
    const ReplyViewControllerStyle& s = replyViewControllerStyle();
    auto root = view();
    auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(s.lineSpacing);
    layout->setSectionInset(s.listInset);
    const QRectF b = root->bounds();
    collectionView_ =
        std::make_shared<platform::CollectionView>(QRectF(0, s.topBar, b.width(), b.height() - s.topBar), layout);
    collectionView_->setBackgroundColor(s.background);
    // Bounces even when the replies are shorter than the view, so a short list can still be
    // pulled.
    collectionView_->setAlwaysBounceVertical(true);
    auto self = sharedAs<ReplyViewController>();
    // Data source and delegate are handed over as weak pointers; the collection does not own the
    // controller.
    collectionView_->setDataSource(std::weak_ptr<platform::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::weak_ptr<platform::CollectionViewDelegate>(self));
    collectionView_->registerSupplementaryClass<CommentHeaderView>(platform::CollectionView::elementKindSectionHeader(),
                                                                   QStringLiteral("CommentHeaderView"));
    // CommentCell registers its own kinds, which must cover every identifier cellIdentifierForRow
    // gives.
    CommentCell::registerKinds(*collectionView_);
    root->addSubview(collectionView_);
}

void ReplyViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    // Cancels and drops the browse, praise and delete requests when the view goes; page loads are
    // not held here and finish through their weak pointer.
    for (DataRequestPtr* request : {&requestRecord_, &requestPraise_, &requestDelete_}) {
        if (*request)
            (*request)->cancel();
        request->reset();
    }
}

void ReplyViewController::postRecorderWithPost(const PostItemPtr& post)
{
    // A browse request still running is cancelled first, so only one is held.
    if (requestRecord_)
        requestRecord_->cancel();
    requestRecord_ = DataManager::postBrowseWithPost(post, nullptr);
    if (requestRecord_)
        requestRecord_->startAsynchronous();
}

// ---- the list ----

void ReplyViewController::initializeRefresh()
{
    // Pages count from 1; loadNextPage asks for currentPage_ + 1.
    currentPage_ = 1;
    const std::weak_ptr<ReplyViewController> weak = sharedAs<ReplyViewController>();
    // The refresh control calls loadFirstPage on pull-down and loadNextPage on pull-up, both
    // through the weak pointer.
    refresh_ = Forum::attachRefresh(collectionView_, weak, &ReplyViewController::loadFirstPage,
                                    &ReplyViewController::loadNextPage);
}

void ReplyViewController::loadFirstPage()
{
    const std::weak_ptr<ReplyViewController> weak = sharedAs<ReplyViewController>();
    auto request = DataManager::loadReplyWithPost(postItem_, 1, kPageSize, [weak](PostPageItemPtr page, bool ok) {
        auto self = weak.lock();
        if (!self)
            return;
        // A failed or malformed answer leaves the shown list as it was, but the refresh is still
        // ended.
        if (ok && Forum::isPage(page)) {
            self->currentPage_ = 1;
            // The first page replaces the whole list, so the best-row count is recomputed before
            // the reload.
            self->datas_ = page->datas();
            self->firstUserReplyIndex_ = getFirstUserReplyIndexWithDatas(self->datas_);
            self->collectionView_->reloadData();
        }
        self->refresh_->finishRefresh();
    });
    if (!request) {
        // A post of no known channel has no replies to load.
        refresh_->finishRefresh();
        return;
    }
    request->setShowHUD(false);
    request->startAsynchronous();
}

void ReplyViewController::loadNextPage()
{
    const std::weak_ptr<ReplyViewController> weak = sharedAs<ReplyViewController>();
    // Asks for the page after the last one loaded; e.g. after the first page it asks for page 2
    // with the same page size.
    auto request = DataManager::loadReplyWithPost(
        postItem_, long(currentPage_ + 1), kPageSize, [weak](PostPageItemPtr page, bool ok) {
            auto self = weak.lock();
            if (!self)
                return;
            if (ok && Forum::isPage(page)) {
                // appendPage extends datas_ from the page and gives the new rows' index paths,
                // which are inserted instead of reloading the list.
                const auto added = Forum::appendPage(self->datas_, *page, self->currentPage_);
                self->firstUserReplyIndex_ = getFirstUserReplyIndexWithDatas(self->datas_);
                self->collectionView_->insertItemsAtIndexPaths(added);
            }
            self->refresh_->finishLoadMore();
        });
    if (!request) {
        // Without a request the load-more state is ended at once.
        refresh_->finishLoadMore();
        return;
    }
    request->setShowHUD(false);
    request->startAsynchronous();
}

// A count, not a position: e.g. reply types [2, 0, 1] give 1, because only the first two rows are
// looked at, and [0, 1] also give 1, so row 0 becomes the last best row.
qint64 ReplyViewController::getFirstUserReplyIndexWithDatas(const QList<PostItemPtr>& datas)
{
    const qsizetype n = std::min<qsizetype>(datas.size(), 2);
    qint64 best = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const int type = datas.at(i)->replyType();
        best += type == 1 || type == 2 ? 1 : 0;
    }
    return best;
}

// With bestRows 2: row 0 is Best, row 1 LastBest, rows 2, 3, 4 Left, Right, Left. With bestRows 0,
// row 0 is Left, since neither best test can hold.
QString ReplyViewController::cellIdentifierForRow(qint64 row, qint64 bestRows)
{
    if (row < bestRows - 1)
        return CommentCell::identifierFor(CommentCell::Kind::Best);
    if (row == bestRows - 1)
        return CommentCell::identifierFor(CommentCell::Kind::LastBest);
    // Left and right alternate from the first plain row.
    return CommentCell::identifierFor((row - bestRows) % 2 == 0 ? CommentCell::Kind::Left : CommentCell::Kind::Right);
}

QSizeF ReplyViewController::getCommentSizeWithIndexPath(const platform::IndexPath& indexPath) const
{
    // The text is measured with the cell's own font and width, so the size matches what the cell
    // draws.
    const double t =
        Forum::heightOfText(datas_.at(indexPath.item())->content(), CommentCell::textFont(), CommentCell::kTextWidth);
    return commentSize(t, indexPath.item(), firstUserReplyIndex_);
}

// Best rows are 166 high for text under 110, otherwise t + 56, and the last best row adds 98. E.g.
// t = 120 on the last best row: 176 + 98 = 274. Plain rows are 88 for text under 18, otherwise t +
// 70; t = 30 gives 100.
QSizeF ReplyViewController::commentSize(double t, qint64 row, qint64 bestRows)
{
    const double width = replyViewControllerStyle().itemWidth;
    if (row < bestRows) {
        double height = t < 110 ? 166 : t + 34 + 8 + 14;
        if (row == bestRows - 1)
            height += 8 + 30 + 20 + 40;
        return QSizeF(width, height);
    }
    return QSizeF(width, t < 18 ? 88 : t + 42 + 8 + 18 + 2);
}

QSizeF ReplyViewController::getPostSizeWithPostItem(const PostItem& post)
{
    // Posts from the exhibit comment source have no header: zero size here and no view from
    // viewForSupplementaryElementOfKind.
    if (post.postSourceType() == Forum::kExhibitCommentSource)
        return QSizeF(0, 0);
    const double h = Forum::heightOfText(post.content(), CommentHeaderView::textFont(), CommentHeaderView::kTextWidth);
    // Text under 27 high keeps 63, longer text gets h + 36; pictures add the strip band and 64 is
    // added to all. E.g. h = 40 without pictures: 76 + 64 = 140.
    double b = h < 27 ? 63 : h + 28 + 8;
    if (!post.picPaths().isEmpty())
        b += CommentHeaderView::kPictureBand;
    return QSizeF(replyViewControllerStyle().headerWidth, b + 8 + 40 + 8 + 8);
}

int ReplyViewController::numberOfItemsInSection(platform::CollectionView&, int) { return int(datas_.size()); }

std::optional<QSizeF> ReplyViewController::sizeForItemAtIndexPath(platform::CollectionView&,
                                                                  platform::CollectionViewLayout&,
                                                                  const platform::IndexPath& indexPath)
{
    // An index outside datas_ gets no size from here.
    if (indexPath.item() < 0 || indexPath.item() >= datas_.size())
        return std::nullopt;
    return getCommentSizeWithIndexPath(indexPath);
}

std::optional<QSizeF> ReplyViewController::referenceSizeForHeaderInSection(platform::CollectionView&,
                                                                           platform::CollectionViewLayout&, int)
{
    return getPostSizeWithPostItem(*postItem_);
}

std::shared_ptr<platform::CollectionViewCell>
ReplyViewController::cellForItemAtIndexPath(platform::CollectionView& collectionView,
                                            const platform::IndexPath& indexPath)
{
    const qint64 row = indexPath.item();
    // The static cast relies on every identifier from cellIdentifierForRow being registered as a
    // CommentCell kind.
    auto cell = std::static_pointer_cast<CommentCell>(
        collectionView.dequeueReusableCell(cellIdentifierForRow(row, firstUserReplyIndex_), indexPath));
    // Only the last best row carries the caption about the other replies, hidden when the best
    // rows are all there is. E.g. 5 replies with 2 best rows show 3.
    if (cell->kind() == CommentCell::Kind::LastBest) {
        const qint64 others = qint64(datas_.size()) - firstUserReplyIndex_;
        const double shown = others == 0 ? 0 : 1;
        cell->captionLabel()->setAlpha(shown);
        cell->captionRule()->setAlpha(shown);
        if (others != 0)
            cell->captionLabel()->setText(replyViewControllerStyle().otherReplies.arg(others));
    }
    configCommentCell(*cell, indexPath);
    return cell;
}

void ReplyViewController::configCommentCell(CommentCell& cell, const platform::IndexPath& indexPath)
{
    const ReplyViewControllerStyle& s = replyViewControllerStyle();
    const PostItem& reply = *datas_.at(indexPath.item());
    // Reused cells are overwritten field by field, so a reply without a user gets empty text and
    // an empty portrait path instead of the last reply's.
    cell.nicknameLabel()->setText(reply.user() ? reply.user()->nickname : QString());
    Forum::showPortrait(cell.portraitView(), reply.user() ? reply.user()->portraitPath : QString());
    cell.textLabel()->setAttributedText(Forum::attributedText(reply.content()));
    cell.dateLabel()->setText(platform::DateFormat::format(reply.replyDate(), s.replyDateFormat));
    // The mark shows only on replies of type 2.
    cell.markView()->setAlpha(reply.replyType() == 2 ? 1 : 0);

    auto button = cell.deleteButton();
    // Cleared first: the cell is reused, and an old target would otherwise act on a row it no
    // longer shows.
    button->removeAllTargets();
    // Replies in the exhibit channels never show a delete button.
    if (reply.postType() == PostItem::ExhibitCommentChannel || reply.postType() == PostItem::CommunityExhibitChannel) {
        button->setAlpha(0);
        return;
    }
    button->setIndexPath(indexPath);
    const UserPtr user = DataManager::getUser();
    // Delete is offered only on the signed-in user's own reply, with both sids set and equal as
    // numbers.
    const bool own = isSignedIn(user) && reply.user() && !reply.user()->sid.isNil() &&
                     user->sid.longLongValue() == reply.user()->sid.longLongValue();
    button->setAlpha(own ? 1 : 0);
    if (!own)
        return;
    const std::weak_ptr<ReplyViewController> weak = sharedAs<ReplyViewController>();
    // The button, not a captured row, is passed on: onDeleteBt works out the row when tapped.
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
        if (auto self = weak.lock())
            self->onDeleteBt(static_cast<ReplyDeleteButton&>(sender));
    });
}

std::shared_ptr<platform::CollectionReusableView>
ReplyViewController::viewForSupplementaryElementOfKind(platform::CollectionView& collectionView, const QString& kind,
                                                       const platform::IndexPath& indexPath)
{
    // Matches the zero header size given for exhibit comment posts.
    if (postItem_->postSourceType() == Forum::kExhibitCommentSource)
        return nullptr;
    const ReplyViewControllerStyle& s = replyViewControllerStyle();
    auto header = std::static_pointer_cast<CommentHeaderView>(
        collectionView.dequeueReusableSupplementaryView(kind, QStringLiteral("CommentHeaderView"), indexPath));
    // Tagged so headerView can find it later for the counter and praise updates.
    header->setTag(kHeaderTag);
    const PostItem& post = *postItem_;
    header->textLabel()->setAttributedText(Forum::attributedText(post.content()));

    const QStringList pictures = post.picPaths();
    // Laid out at its place before the strip is filled: the pictures take
    // the strip's size.
    header->setFrame(QRectF(0, 0, collectionView.bounds().width(), getPostSizeWithPostItem(post).height()));
    header->setShowsPictures(!pictures.isEmpty());
    header->layoutIfNeeded();
    if (!pictures.isEmpty()) {
        auto strip = header->pictureStrip();
        // The controller is the strip's scroll delegate, which drives the page counter in
        // scrollViewDidEndDecelerating.
        strip->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(sharedAs<ReplyViewController>()));
        strip->setShowsHorizontalScrollIndicator(false);
        strip->setPagingEnabled(true);
        // A reused header still holds the last post's picture views; they are removed before new
        // ones are added.
        const auto old = strip->subviews();
        for (const auto& v : old)
            v->removeFromSuperview();
        const double w = strip->frame().width();
        const double h = strip->frame().height();
        for (int i = 0; i < pictures.size(); ++i) {
            // Each picture fills one page of the strip: picture i starts at w * i.
            auto picture = std::make_shared<QVRemoteImageView>(QRectF(w * i, 0, w, h));
            picture->setImage(platform::Image::named(s.picturePlaceholder));
            picture->setBackgroundColor(s.pictureBack);
            picture->setContentMode(platform::ContentMode::ScaleAspectFit);
            picture->setClipsToBounds(true);
            strip->addSubview(picture);
            picture->setImageURL(QUrl(DataManager::getImageURLWithPath(pictures.at(i))));
        }
        // One page of width per picture, so paging stops on each; the offset goes back to the
        // first picture to match the 1/n counter.
        strip->setContentSize(QSizeF(w * pictures.size(), 0));
        strip->setContentOffset(QPointF(0, 0));
    }
    // Set even without pictures, so the counter always starts at page 1 of the picture count.
    header->counterLabel()->setText(s.pictureCounterFirst.arg(pictures.size()));
    Forum::showPortrait(header->portraitView(), post.user() ? post.user()->portraitPath : QString());
    header->fromLabel()->setText(s.from.arg(post.user() ? post.user()->nickname : QString()));

    auto praise = header->praiseButton();
    // Shows the post's own praise count; onPraiseBt raises only the shown number.
    praise->setTitle(s.praiseTitle.arg(post.praiseNum().longLongValue()));
    praise->removeAllTargets();
    const std::weak_ptr<ReplyViewController> weak = sharedAs<ReplyViewController>();
    praise->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onPraiseBt();
    });
    header->countsLabel()->setText(s.counts.arg(datas_.size()).arg(post.browseNum().longLongValue()));
    auto share = header->shareButton();
    share->removeAllTargets();
    // The tapped button's view goes to onShareBt, which passes it on to
    // DataManager::shareWithTitle.
    share->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
        if (auto self = weak.lock())
            self->onShareBt(sender.sharedView());
    });
    return header;
}

std::shared_ptr<platform::View> ReplyViewController::headerView() const
{
    // Null before the collection exists or while no subview of it carries the header tag.
    return collectionView_ ? collectionView_->viewWithTag(kHeaderTag) : nullptr;
}

void ReplyViewController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    auto header = std::dynamic_pointer_cast<CommentHeaderView>(headerView());
    // Only the picture strip drives the counter.
    if (!header || &scrollView != header->pictureStrip().get())
        return;
    const double width = scrollView.bounds().width();
    // Page from the offset: width 700 and offset 1400 give trunc(2 + 1) = 3, shown as 3/n; max
    // keeps it at 1 or more.
    const qint64 page = std::max<qint64>(1, qint64(std::trunc(scrollView.contentOffset().x() / width + 1)));
    header->counterLabel()->setText(
        replyViewControllerStyle().pictureCounter.arg(page).arg(postItem_->picPaths().size()));
    header->setNeedsLayout();
}

// ---- actions ----

void ReplyViewController::onBackBt()
{
    // Does nothing when the controller is not inside a navigation controller.
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void ReplyViewController::onCommentBt()
{
    const UserPtr user = DataManager::getUser();
    // A signed-out user gets a message and a login notification is posted; no writer opens.
    if (!isSignedIn(user)) {
        DataManager::showMessage(replyViewControllerStyle().signIn, replyViewControllerStyle().signInDuration);
        platform::NotificationCenter::defaultCenter().post(Forum::kLoginNotification);
        return;
    }
    switch (postItem_->postType()) {
    // Group posts first check membership; the other listed channels open the writer on the post
    // directly.
    case PostItem::InterestGroupChannel:
        replyGroupWithUser(user);
        break;
    case PostItem::ActivityPartyChannel:
    case PostItem::ExpertChannel:
    case PostItem::TakePhotoChannel:
    case PostItem::ComplainChannel:
        replyWithUser(user);
        break;
    // An exhibit comment is answered as a comment on the post's entity: the info item carries the
    // entity's id and type.
    case PostItem::ExhibitCommentChannel: {
        auto info = std::make_shared<InfoItem>();
        info->setRelationId(postItem_->postEntityId());
        info->setType(postItem_->postEntityType());
        replyWithInfoItem(info);
        break;
    }
    // Any other channel, such as the community exhibit channel, opens nothing.
    default:
        break;
    }
}

void ReplyViewController::replyWithUser(const UserPtr& user)
{
    (void)user;
    showCommentVC(std::make_shared<AddCommentViewController>(QStringLiteral("AddCommentViewController"), postItem_));
}

void ReplyViewController::replyWithInfoItem(const InfoItemPtr& info)
{
    showCommentVC(std::make_shared<AddCommentViewController>(QStringLiteral("AddCommentViewController"), info));
}

void ReplyViewController::replyGroupWithUser(const UserPtr& user)
{
    // With no group but a typeId on the post, a group item is built from that id so membership can
    // be asked.
    if (!groupItem_ && !postItem_->typeId().isNil()) {
        groupItem_ = std::make_shared<InterestGroupItem>();
        groupItem_->setSid(postItem_->typeId());
    }
    const std::weak_ptr<ReplyViewController> weak = sharedAs<ReplyViewController>();
    auto request = DataManager::loadInterestGroupIsJoinedWithUser(user, groupItem_, [weak, user](bool member, bool ok) {
        auto self = weak.lock();
        if (!self)
            return;
        // Only a confirmed member gets the writer; a failed request and a non-member both see the
        // join message.
        if (ok && member) {
            self->replyWithUser(user);
            return;
        }
        PublicMethod::HUDOnlyLabelForView(self->view(), replyViewControllerStyle().joinGroup,
                                          replyViewControllerStyle().joinGroupDuration);
    });
    request->startAsynchronous();
}

QRectF ReplyViewController::writerAnchor() const
{
    // Converts the fixed band into this view's coordinates once the view is loaded; before that
    // the band is used as it stands.
    return viewIfLoaded() ? viewIfLoaded()->convertRectFromView(replyViewControllerStyle().writerBand, nullptr)
                          : replyViewControllerStyle().writerBand;
}

void ReplyViewController::showCommentVC(const std::shared_ptr<AddCommentViewController>& writer)
{
    const std::weak_ptr<ReplyViewController> weak = sharedAs<ReplyViewController>();
    // After a reply is sent, the popover closes, the list reloads from the first page so the new
    // reply shows, and a thanks message appears.
    writer->setOnRelpy([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->popover_)
            self->popover_->dismissPopoverAnimated(true);
        self->refresh_->startRefresh();
        PublicMethod::HUDOnlyLabelForView(self->view(), replyViewControllerStyle().thanks,
                                          replyViewControllerStyle().thanksDuration);
    });
    // Held in popover_ so it stays alive while shown and the reply callback can close it; each new
    // writer replaces it.
    popover_ = std::make_shared<platform::PopoverController>(writer);
    popover_->setPopoverContentSize(replyViewControllerStyle().writer);
    popover_->setPopoverBackgroundViewClass<NoArrowPopoverBackgroundView>();
    popover_->presentPopoverFromRect(writerAnchor(), view().get(), platform::PopoverArrowDirection::Up, true);
}

void ReplyViewController::onPraiseBt()
{
    const UserPtr user = DataManager::getUser();
    if (!isSignedIn(user)) {
        // Only the page hears of it: praise asks for no sign-in screen.
        PublicMethod::HUDOnlyLabelForView(view(), replyViewControllerStyle().signIn,
                                          replyViewControllerStyle().signInDuration);
        return;
    }
    // A praise still running is cancelled, so only the latest answer can change the header.
    if (requestPraise_)
        requestPraise_->cancel();
    const std::weak_ptr<ReplyViewController> weak = sharedAs<ReplyViewController>();
    requestPraise_ = DataManager::postPriaseWithPost(postItem_, user, [weak](bool praised, bool ok) {
        auto self = weak.lock();
        // Only a confirmed praise changes anything, and only while the header is found.
        if (!self || !ok || !praised)
            return;
        auto header = std::dynamic_pointer_cast<CommentHeaderView>(self->headerView());
        if (!header)
            return;
        // The post's own count stays: a header filled again shows it.
        auto button = header->praiseButton();
        // The count is read from the title now shown and written back plus one with praisedTitle.
        const int count = model::Value(button->titleForState(platform::ControlState::Normal)).intValue();
        button->setTitle(replyViewControllerStyle().praisedTitle.arg(count + 1));
    });
    requestPraise_->setShowHUD(false);
    requestPraise_->startAsynchronous();
}

void ReplyViewController::onShareBt(const std::shared_ptr<platform::View>& sender)
{
    const QStringList pictures = postItem_->picPaths();
    // Shares with the first picture's path, or a null text when the post has none.
    DataManager::shareWithTitle(postItem_->title(), postItem_->content(),
                                pictures.isEmpty() ? QString() : pictures.first(), sender);
}

void ReplyViewController::onDeleteBt(ReplyDeleteButton& sender)
{
    // A delete still running is cancelled and dropped before the new one starts.
    if (requestDelete_)
        requestDelete_->cancel();
    requestDelete_.reset();
    // The cell may have moved since it was filled (a reply above it went):
    // its place now says which reply it shows.
    qint64 row = sender.indexPath().item();
    // Walks up from the button to its cell and asks the collection for that cell's current place;
    // the stored index path stays if no cell or no place is found.
    for (platform::View* v = sender.superview(); v; v = v->superview()) {
        if (auto* cell = dynamic_cast<platform::CollectionViewCell*>(v)) {
            if (auto place = collectionView_->indexPathForCell(cell))
                row = place->item();
            break;
        }
    }
    // A row outside the list is ignored.
    if (row < 0 || row >= datas_.size())
        return;
    // The reply itself is captured, not its row, for the lookup in the callback.
    const PostItemPtr reply = datas_.at(row);
    const std::weak_ptr<ReplyViewController> weak = sharedAs<ReplyViewController>();
    requestDelete_ =
        DataManager::deleteReplyWithPostItem(reply, DataManager::getUser(), [weak, reply](bool deleted, bool ok) {
            auto self = weak.lock();
            if (!self || !ok || !deleted)
                return;
            // The list may have been reloaded meanwhile: the reply is looked up
            // again, by its id.
            qsizetype index = -1;
            // Compared by sid as numbers; if the reply is no longer in the list nothing is
            // removed.
            for (qsizetype i = 0; i < self->datas_.size(); ++i) {
                if (self->datas_.at(i)->sid().longLongValue() == reply->sid().longLongValue()) {
                    index = i;
                    break;
                }
            }
            if (index < 0)
                return;
            // The model row goes inside the batch, together with the item and the recomputed
            // best-row count, so datas_ and the collection agree when the update is applied.
            self->collectionView_->performBatchUpdates([&] {
                self->datas_.removeAt(index);
                self->firstUserReplyIndex_ = getFirstUserReplyIndexWithDatas(self->datas_);
                self->collectionView_->deleteItemsAtIndexPaths({platform::IndexPath::forItem(int(index), 0)});
            });
        });
    // Channels without a delete request give none: the tap does nothing.
    if (requestDelete_)
        requestDelete_->startAsynchronous();
}
