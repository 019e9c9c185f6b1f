/*
 * Shows the comments on one info item as a vertical list of alternating cards under a top bar that
 * holds the comment count, a reply button and, in the pushed look only, a back button. viewDidLoad
 * builds the bar and the list and attaches the pull-to-refresh control. Its two callbacks,
 * loadFirstPage and loadNextPage, fetch pages of kPageSize through DataManager and replace or
 * extend datas_. The data-source and flow-layout methods read datas_ to count, size and fill the
 * cells. onReplyBt opens the writer in a popover; when the writer reports a reply, the list
 * refreshes and the popover closes. Every callback holds the controller weakly, so a reply that
 * arrives after the screen is gone is ignored.
 */
#include "community/CommentViewController.h"

#include "app/NoArrowPopoverBackgroundView.h"
#include "community/AddCommentViewController.h"
#include "community/CommentCell.h"
#include "community/Forum.h"
#include "community/ReplyDeleteButton.h"
#include "community/ScreenRootView.h"
#include "service/DataManager.h"

#include "platform/DateFormat.h"
#include "platform/Image.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"

namespace {

// The comment list, in points.
struct CommentViewControllerStyle {
    // The embedded look's background, a light grey equal to QColor(245, 245, 245) but written as
    // fractions.
    QColor embeddedBackground = QColor::fromRgbF(245 / 255.0, 245 / 255.0, 245 / 255.0);
    // Width of the white border that viewDidLoad gives the root view in the embedded look only.
    double embeddedBorder = 5.0;
    QColor pageBackground{247, 247, 247};
    QColor count = Forum::kNameColour;
    platform::Font countFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 22);
    QSizeF countIcon{36, 36};
    // Back button frame in the root view. buildTopBar starts the count icon 20 points past its
    // right edge: 10 + 40 + 20 = 70.
    QRectF backBt{10, 16, 40, 40};
    // The reply button sits 20 points from the right edge and is centred in the 73-point bar, so
    // its top is (73 - 40) / 2 = 16.5.
    QSizeF replyBt{56, 40};
    QString backImage = QStringLiteral("community_back.png");
    QString countImage = QStringLiteral("community_comments.png");
    QString replyImage = QStringLiteral("community_comment.png");
    // Every card has this width whatever its text; only the height varies.
    double itemWidth = 700;
    double lineSpacing = 4;
    platform::EdgeInsets listInset{4, 0, 16, 0};
    // Format for each card's reply date.
    QString dateFormat = QStringLiteral("yyyy.MM.dd hh:mm");
    QString signIn = QStringLiteral("请先登录");
    double signInDuration = 2.0;
    // Content size of the popover that holds AddCommentViewController.
    QSizeF writer{600, 200};
    // Height of the full-width band at the top of the root view that the writer popover hangs
    // from.
    double writerBand = 20;
};

// The local static is built on the first call and shared by every controller from then on.
const CommentViewControllerStyle& commentViewControllerStyle()
{
    static const CommentViewControllerStyle s;
    return s;
}

// The layout name that selects the embedded look; any other name gets the back button and the
// plain page background.
const QString kEmbeddedLook = QStringLiteral("CommentViewController");

} // namespace

// Nothing is built here; the views appear in loadView and viewDidLoad.
CommentViewController::CommentViewController(QString nibName, InfoItemPtr infoItem)
    : platform::ViewController(std::move(nibName))
    , infoItem_(std::move(infoItem))
{}

bool CommentViewController::isEmbedded() const { return nibName() == kEmbeddedLook; }

void CommentViewController::loadView()
{
    // The root view calls layoutViews through a weak pointer, so the view does not keep its
    // controller alive.
    const std::weak_ptr<CommentViewController> weak = sharedAs<CommentViewController>();
    setView(ScreenRootView::laidOutBy(weak, &CommentViewController::layoutViews));
}

void CommentViewController::layoutViews()
{
    // Layout can run before viewDidLoad has created the list; there is nothing to place then.
    if (!collectionView_)
        return;
    const QRectF b = view()->bounds();
    // The height is clamped so that a view shorter than the bar gives the list zero height instead
    // of a negative one.
    collectionView_->setFrame(QRectF(0, kTopBarHeight, b.width(), std::max(0.0, b.height() - kTopBarHeight)));
    const QRectF reply = replyBt_->frame();
    // Keeps the reply button 20 points from the right edge as the width changes; its top stays
    // where buildTopBar put it.
    replyBt_->setFrame(QRectF(QPointF(b.width() - reply.width() - 20, reply.top()), reply.size()));
}

void CommentViewController::viewDidLoad()
{
    const CommentViewControllerStyle& s = commentViewControllerStyle();
    auto root = view();
    if (isEmbedded()) {
        root->setBackgroundColor(s.embeddedBackground);
        root->setBorderWidth(s.embeddedBorder);
        root->setBorderColor(Qt::white);
    } else {
        root->setBackgroundColor(s.pageBackground);
    }
    buildTopBar();

    layout_ = std::make_shared<QVCollectionViewFlowLayout>();
    layout_->setMinimumLineSpacing(s.lineSpacing);
    layout_->setSectionInset(s.listInset);
    const QRectF b = root->bounds();
    collectionView_ = std::make_shared<platform::CollectionView>(
        QRectF(0, kTopBarHeight, b.width(), b.height() - kTopBarHeight), layout_);
    collectionView_->setBackgroundColor(QColor());
    auto self = sharedAs<CommentViewController>();
    // The controller is its own data source and delegate, handed over weakly so the list does not
    // own it.
    collectionView_->setDataSource(std::weak_ptr<platform::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::weak_ptr<platform::CollectionViewDelegate>(self));
    // The cell kinds must be registered before cellForItemAtIndexPath dequeues by identifier.
    CommentCell::registerKinds(*collectionView_);
    root->addSubview(collectionView_);
    // Must come after collectionView_ exists, because the refresh control is attached to it.
    initializeRefresh();
}

void CommentViewController::buildTopBar()
{
    const CommentViewControllerStyle& s = commentViewControllerStyle();
    auto root = view();
    const double w = root->bounds().width();
    const std::weak_ptr<CommentViewController> weak = sharedAs<CommentViewController>();
    // The count icon's x: 20 in the embedded look, 70 once the back button takes the left.
    double left = 20;
    if (!isEmbedded()) {
        backBt_ = std::make_shared<platform::Button>(s.backBt);
        backBt_->setImage(platform::Image::named(s.backImage));
        // Captures the controller weakly, so the button does not keep the controller alive.
        backBt_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onBackBt();
        });
        root->addSubview(backBt_);
        left = s.backBt.right() + 20;
    }
    auto icon = std::make_shared<platform::ImageView>(platform::Image::named(s.countImage));
    // Centred in the bar: (73 - 36) / 2 = 18.5.
    icon->setFrame(QRectF(QPointF(left, (kTopBarHeight - s.countIcon.height()) / 2), s.countIcon));
    root->addSubview(icon);
    // The label begins 10 points past the icon, at 66 in the embedded look (20 + 36 + 10).
    postNumberLabel_ = std::make_shared<platform::Label>(QRectF(icon->frame().right() + 10, 16, 200, 40));
    postNumberLabel_->setFont(s.countFont);
    postNumberLabel_->setTextColor(s.count);
    root->addSubview(postNumberLabel_);

    replyBt_ = std::make_shared<platform::Button>(
        QRectF(QPointF(w - s.replyBt.width() - 20, (kTopBarHeight - s.replyBt.height()) / 2), s.replyBt));
    replyBt_->setImage(platform::Image::named(s.replyImage));
    replyBt_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onReplyBt();
    });
    root->addSubview(replyBt_);
}

void CommentViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // A short list still scrolls by a point, so that it can be pulled.
    layout_->setScrollDirection(platform::CollectionViewScrollDirection::Vertical);
    const QRectF b = view()->bounds();
    // Recomputed on every appearance from the current bounds, minus the bar.
    layout_->setMinScrollSize(QSizeF(b.width(), b.height() - kTopBarHeight));
}

// ---- the list ----

void CommentViewController::initializeRefresh()
{
    // The next load-more after setup asks for page 2.
    currentPage_ = 1;
    // The first page waits until the list is on screen: an embedding host
    // sets the point after the list's view exists.
    const std::weak_ptr<CommentViewController> weak = sharedAs<CommentViewController>();
    // refresh_ keeps the control; both page loaders end its spinner through it.
    refresh_ = Forum::attachRefresh(collectionView_, weak, &CommentViewController::loadFirstPage,
                                    &CommentViewController::loadNextPage);
}

void CommentViewController::loadFirstPage()
{
    const std::weak_ptr<CommentViewController> weak = sharedAs<CommentViewController>();
    auto request = DataManager::loadCommentWithInfoItem(infoItem_, 1, kPageSize, [weak](PostPageItemPtr page, bool ok) {
        auto self = weak.lock();
        if (!self)
            return;
        // On failure, or on a reply that is not a page, the old list and count stay as they are.
        if (ok && Forum::isPage(page)) {
            self->currentPage_ = 1;
            // Replaces the whole list, so later pages loaded before the pull are dropped and the
            // next load-more asks for page 2 again.
            self->datas_ = page->datas();
            // Shows the server's total, not the number loaded: 45 comments read "45" while only 30
            // are listed.
            self->postNumberLabel_->setText(QString::number(page->total().longLongValue()));
            self->collectionView_->reloadData();
        }
        // Runs on every outcome; otherwise the pull spinner would never stop.
        self->refresh_->finishRefresh();
    });
    // No HUD, since the pull control already shows progress.
    request->setShowHUD(false);
    request->startAsynchronous();
}

void CommentViewController::loadNextPage()
{
    const std::weak_ptr<CommentViewController> weak = sharedAs<CommentViewController>();
    auto request = DataManager::loadCommentWithInfoItem(
        infoItem_, long(currentPage_ + 1), kPageSize, [weak](PostPageItemPtr page, bool ok) {
            auto self = weak.lock();
            if (!self)
                return;
            if (ok && Forum::isPage(page))
                self->collectionView_->insertItemsAtIndexPaths(
                    Forum::appendPage(self->datas_, *page, self->currentPage_));
            // Ends the load-more spinner whether or not the page arrived.
            self->refresh_->finishLoadMore();
        });
    request->setShowHUD(false);
    request->startAsynchronous();
}

QSizeF CommentViewController::itemSizeForTextHeight(double textHeight)
{
    // Text under 18 points gives the minimum height of 86; otherwise the height is the text plus
    // 68, so 40 gives 108. At exactly 18 both rules give 86, so the height never jumps.
    return QSizeF(commentViewControllerStyle().itemWidth, textHeight < 18 ? 86 : textHeight + 42 + 8 + 18);
}

// There is one section; the section index is ignored.
int CommentViewController::numberOfItemsInSection(platform::CollectionView&, int) { return int(datas_.size()); }

std::optional<QSizeF> CommentViewController::sizeForItemAtIndexPath(platform::CollectionView&,
                                                                    platform::CollectionViewLayout&,
                                                                    const platform::IndexPath& indexPath)
{
    // An index outside datas_ yields no size instead of letting at() fail.
    if (indexPath.item() < 0 || indexPath.item() >= datas_.size())
        return std::nullopt;
    // Measured with the cell's own font and text width, so the card fits the text the cell draws.
    return itemSizeForTextHeight(
        Forum::heightOfText(datas_.at(indexPath.item())->content(), CommentCell::textFont(), CommentCell::kTextWidth));
}

std::shared_ptr<platform::CollectionViewCell>
CommentViewController::cellForItemAtIndexPath(platform::CollectionView& collectionView,
                                              const platform::IndexPath& indexPath)
{
    // Even items use the left card and odd items the right: item 0 is left, item 1 is right.
    const CommentCell::Kind kind = indexPath.item() % 2 == 1 ? CommentCell::Kind::Right : CommentCell::Kind::Left;
    // The cast relies on the identifiers registered by CommentCell::registerKinds producing
    // CommentCell objects.
    auto cell = std::static_pointer_cast<CommentCell>(
        collectionView.dequeueReusableCell(CommentCell::identifierFor(kind), indexPath));
    const PostItem& comment = *datas_.at(indexPath.item());
    // A comment with no user gets an empty nickname and an empty portrait path.
    cell->nicknameLabel()->setText(comment.user() ? comment.user()->nickname : QString());
    Forum::showPortrait(cell->portraitView(), comment.user() ? comment.user()->portraitPath : QString());
    cell->textLabel()->setAttributedText(Forum::attributedText(comment.content()));
    cell->dateLabel()->setText(
        platform::DateFormat::format(comment.replyDate(), commentViewControllerStyle().dateFormat));
    // Reused cells have the mark and the delete button hidden every time; this screen shows
    // neither.
    cell->markView()->setAlpha(0);
    cell->deleteButton()->setAlpha(0);
    return cell;
}

// ---- actions ----

void CommentViewController::onReplyBt()
{
    const UserPtr user = DataManager::getUser();
    // A user counts as signed in only with a non-nil sid; a guest gets the message and a login
    // notification, and no writer opens.
    if (!user || user->sid.isNil()) {
        DataManager::showMessage(commentViewControllerStyle().signIn, commentViewControllerStyle().signInDuration);
        platform::NotificationCenter::defaultCenter().post(Forum::kLoginNotification);
        return;
    }
    // A new writer and popover are made on each tap; assigning popover_ releases the previous one.
    auto writer = std::make_shared<AddCommentViewController>(QStringLiteral("AddCommentViewController"), infoItem_);
    const std::weak_ptr<CommentViewController> weak = sharedAs<CommentViewController>();
    // On a reply, the refresh restarts so page 1 reloads with the new comment, then the popover
    // closes if it is still held.
    writer->setOnRelpy([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->refresh_->startRefresh();
        if (self->popover_)
            self->popover_->dismissPopoverAnimated(true);
    });
    popover_ = std::make_shared<platform::PopoverController>(writer);
    popover_->setPopoverContentSize(commentViewControllerStyle().writer);
    popover_->setPopoverBackgroundViewClass<NoArrowPopoverBackgroundView>();
    auto root = view();
    // Hung from a band across the top of the root view, writerBand points tall, with any arrow
    // direction.
    popover_->presentPopoverFromRect(QRectF(0, 0, root->bounds().width(), commentViewControllerStyle().writerBand),
                                     root.get(), platform::PopoverArrowDirection::Any, true);
}

void CommentViewController::onBackBt()
{
    // Does nothing when the controller is not in a navigation stack.
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
