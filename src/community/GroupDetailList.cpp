/*
 * Builds and runs one controller in one of two layouts, picked by nib name: the group page has a
 * header, and the experts page has a subject button instead. loadView gives a root view whose
 * layout callback calls layout(). viewDidLoad builds the views and then picks the "all" catalog,
 * which starts the first page load. Page answers fill datas_, which feeds the table's data source
 * and delegate methods. Each asynchronous answer captures only a weak pointer to the controller,
 * so an answer that arrives after the controller is gone does nothing.
 */
#include "community/GroupDetailList.h"

#include "community/DetailCell.h"
#include "community/ForumLists.h"
#include "community/ReplyViewController.h"
#include "community/ScreenRootView.h"
#include "community/SubjectList.h"
#include "service/DataManager.h"

#include "app/CustomPopoverBackgroundView.h"
#include "app/GuideLook.h"
#include "app/RemoteImageLoader.h"

#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace {

// The group page fills the home's result area (754 x 658); the experts page
// is a panel of the catalog container (754 x 585).
struct GroupDetailListStyle {
    QColor headerColour = guidelook::kBrand;
    // The list starts below the header and the sort bar, so on the group page it begins at y 130 +
    // 44 = 174.
    double headerHeight = 130;
    QRectF backBt{10, 13, 84, 37};
    QString backPicture = QStringLiteral("discuss_back.png");
    QString backTitle = QStringLiteral(" 返回");
    QRectF groupThumb{24, 56, 64, 64};
    QRectF groupTitle{104, 56, 520, 28};
    platform::Font groupTitleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 20);
    QRectF groupDetail{104, 86, 630, 40};
    platform::Font groupDetailFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 13);
    // joinFrame ends at x 734 and quitFrame at x 733, so the wider quit button grows to the left
    // and keeps its right edge in place.
    QRectF joinFrame{634, 13, 100, 37};
    QRectF quitFrame{581, 13, 152, 37};
    QString joinTitle = QStringLiteral(" 加入");
    QString joinPicture = QStringLiteral("addIcon.png");
    QString quitTitle = QStringLiteral(" 已加入 | 退出 ");
    double addBorderWidth = 1.0;
    double addCornerRadius = 4;
    platform::Font buttonFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 16);
    double sortBarHeight = 44;
    QColor sortBarLine{224, 224, 224};
    QRectF catalogBt{16, 4, 72, 36};
    // Catalog button i is moved right by 80 * i, so "all", "essence" and "hot" start at x 16, 96
    // and 176.
    double catalogStep = 80;
    QColor catalogColour{60, 60, 60};
    // Catalog selection is shown only through alpha: 1.0 for the chosen button and 0.5 for the
    // others.
    double selectedAlpha = 1.0;
    double deselectedAlpha = 0.5;
    QRectF subjectBt{574, 4, 170, 36};
    QString subjectTitle = QStringLiteral("    选择学科");
    QString subjectFormat = QStringLiteral("    %1");
    QColor subjectColour = guidelook::kBrand;
    QSizeF subjectPopover{140, 247.5};
    QString noFound = QStringLiteral("暂无帖子");
    QString signIn = QStringLiteral("请先登录");
    double fade = 0.25;
};

// Built once on first use, so the fonts and strings are shared by every call.
const GroupDetailListStyle& groupDetailListStyle()
{
    static const GroupDetailListStyle s;
    return s;
}

// Makes catalog button number `index` in the sort bar. It starts out deselected, and selectCatalog
// raises its alpha when it is chosen.
std::shared_ptr<platform::Button> catalogButton(const QString& title, int index)
{
    const GroupDetailListStyle& s = groupDetailListStyle();
    auto button = std::make_shared<platform::Button>(s.catalogBt.translated(s.catalogStep * index, 0));
    button->setTitle(title);
    button->setTitleColor(s.catalogColour);
    button->titleLabel()->setFont(s.buttonFont);
    button->setAlpha(s.deselectedAlpha);
    return button;
}

} // namespace

GroupDetailList::GroupDetailList(QString nibName, InterestGroupItemPtr groupItem)
    : platform::ViewController(std::move(nibName))
    , groupItem_(std::move(groupItem))
{}

void GroupDetailList::loadView()
{
    // The root view's layout callback holds only a weak pointer, so the view that this controller
    // owns does not keep the controller alive. The height is 658 for the group page and 585 for
    // the experts panel.
    const std::weak_ptr<GroupDetailList> weak = sharedAs<GroupDetailList>();
    const bool groupPage = nibName() == QLatin1String("GroupDetailList");
    setView(std::make_shared<ScreenRootView>(QRectF(0, 0, 754, groupPage ? 658 : 585), [weak] {
        if (auto self = weak.lock())
            self->layout();
    }));
}

void GroupDetailList::viewDidLoad()
{
    initializeUI();
    // -1 matches no catalog, so selectCatalog sees a change and calls refresh(). This must come
    // after initializeUI, because refresh() needs refresh_.
    currentCatalogType_ = -1;
    onCatalogAllBt(*allBtItem_);
}

void GroupDetailList::initializeUI()
{
    const GroupDetailListStyle& s = groupDetailListStyle();
    auto root = view();
    root->setBackgroundColor(Qt::white);
    const std::weak_ptr<GroupDetailList> weak = sharedAs<GroupDetailList>();
    // Wraps a member action as a control target. The cast to Button holds because act is only used
    // on buttons.
    auto act = [weak](void (GroupDetailList::*action)(platform::Button&)) {
        return [weak, action](platform::Control& sender) {
            if (auto self = weak.lock())
                ((*self).*action)(static_cast<platform::Button&>(sender));
        };
    };

    // The header exists only on the group page. On the other layout header_ and its child views
    // stay null, and layout() checks for that.
    if (nibName() == QLatin1String("GroupDetailList")) {
        header_ = std::make_shared<platform::View>();
        header_->setBackgroundColor(s.headerColour);
        root->addSubview(header_);
        backBt_ = std::make_shared<platform::Button>(s.backBt);
        backBt_->setImage(platform::Image::named(s.backPicture));
        backBt_->setTitle(s.backTitle);
        backBt_->setTitleColor(Qt::white);
        backBt_->titleLabel()->setFont(s.buttonFont);
        backBt_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onBackBt();
        });
        header_->addSubview(backBt_);
        groupThumb_ = std::make_shared<QVRemoteImageView>(s.groupThumb);
        groupThumb_->setContentMode(platform::ContentMode::ScaleAspectFill);
        groupThumb_->setClipsToBounds(true);
        groupThumb_->setImage(platform::Image::named(QStringLiteral("loading100.png")));
        header_->addSubview(groupThumb_);
        groupTitle_ = std::make_shared<platform::Label>(s.groupTitle);
        groupTitle_->setFont(s.groupTitleFont);
        groupTitle_->setTextColor(Qt::white);
        header_->addSubview(groupTitle_);
        groupDetail_ = std::make_shared<platform::Label>(s.groupDetail);
        groupDetail_->setFont(s.groupDetailFont);
        groupDetail_->setTextColor(Qt::white);
        groupDetail_->setNumberOfLines(2);
        groupDetail_->setLineBreakMode(platform::LineBreakMode::TruncateTail);
        header_->addSubview(groupDetail_);
        // The join button gets its border, action and title only in initializeAddBt, which runs
        // only when a group is known.
        addBt_ = std::make_shared<platform::Button>(s.joinFrame);
        addBt_->setTitleColor(Qt::white);
        addBt_->titleLabel()->setFont(s.buttonFont);
        header_->addSubview(addBt_);
    }

    sortBar_ = std::make_shared<platform::View>();
    sortBar_->setBackgroundColor(Qt::white);
    root->addSubview(sortBar_);
    auto line = std::make_shared<platform::View>(QRectF(0, s.sortBarHeight - 1, 754, 1));
    line->setBackgroundColor(s.sortBarLine);
    // layout() finds this separator again by tag 99 so it can stretch it to the view's width.
    line->setTag(99);
    sortBar_->addSubview(line);
    allBtItem_ = catalogButton(QStringLiteral("全部"), 0);
    allBtItem_->addTarget(platform::ControlEvent::TouchUpInside, act(&GroupDetailList::onCatalogAllBt));
    essenceBtItem_ = catalogButton(QStringLiteral("精华"), 1);
    essenceBtItem_->addTarget(platform::ControlEvent::TouchUpInside, act(&GroupDetailList::onCatalogEssenceBt));
    hotBtItem_ = catalogButton(QStringLiteral("热门"), 2);
    hotBtItem_->addTarget(platform::ControlEvent::TouchUpInside, act(&GroupDetailList::onCatalogHotBt));
    for (const auto& button : {allBtItem_, essenceBtItem_, hotBtItem_})
        sortBar_->addSubview(button);
    if (nibName() == QLatin1String("ExpertDetailList")) {
        subjectBtItem_ = std::make_shared<platform::Button>(s.subjectBt);
        subjectBtItem_->setTitle(s.subjectTitle);
        subjectBtItem_->setTitleColor(s.subjectColour);
        subjectBtItem_->titleLabel()->setFont(s.buttonFont);
        subjectBtItem_->addTarget(platform::ControlEvent::TouchUpInside, act(&GroupDetailList::onCatalogSubjectBt));
        sortBar_->addSubview(subjectBtItem_);
    }

    tableView_ = std::make_shared<platform::TableView>();
    // The table is given weak references to this controller, cast from shared_from_this to its
    // data-source and delegate interfaces.
    auto self = shared_from_this();
    tableView_->setDataSource(
        std::weak_ptr<platform::TableViewDataSource>(std::dynamic_pointer_cast<platform::TableViewDataSource>(self)));
    tableView_->setDelegate(
        std::weak_ptr<platform::TableViewDelegate>(std::dynamic_pointer_cast<platform::TableViewDelegate>(self)));
    tableView_->registerCell(QStringLiteral("DetailCell"),
                             [](const QString& id) { return std::make_shared<DetailCell>(id); });
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    // Swipes are turned on for every row, but editingStyleForRowAtIndexPath offers Delete only on
    // the visitor's own posts.
    tableView_->setSwipeToDeleteEnabled(true);
    root->addSubview(tableView_);
    // The nothing-found view starts with an empty frame. layout() places it exactly over the list.
    noFoundView_ = forumlists::makeNoFoundView(QRectF(), s.noFound);
    root->addSubview(noFoundView_);
    // Places the views right away, using the bounds the root view has now. The root view's
    // callback runs layout() again later.
    layout();

    if (groupItem_) {
        // Half of the 64-point width gives a 32-point radius, which makes the thumbnail a circle.
        // Any earlier load aimed at this view is cancelled, and an empty path leaves the
        // placeholder in place.
        groupThumb_->setCornerRadius(groupThumb_->bounds().width() / 2);
        QVRemoteImageLoader::sharedLoader()->cancelLoadingImagesForTarget(groupThumb_.get());
        if (!groupItem_->thumb().isEmpty())
            groupThumb_->setImageURL(QUrl(DataManager::getImageURLWithPath(groupItem_->thumb())));
        groupTitle_->setText(groupItem_->name());
        groupDetail_->setText(groupItem_->introduce());
        initializeAddBt();
    }
    // Must run before viewDidLoad selects the first catalog, because refresh() works through
    // refresh_.
    initializeRefresh();
}

// Lays the views out from top to bottom. On the group page the list runs from y 174 with height
// 658 - 174 = 484. On the experts page it runs from y 44 with height 585 - 44 = 541. The height is
// clamped at 0 when the view is too short.
void GroupDetailList::layout()
{
    const GroupDetailListStyle& s = groupDetailListStyle();
    const QRectF b = view()->bounds();
    double top = 0;
    if (header_) {
        header_->setFrame(QRectF(0, 0, b.width(), s.headerHeight));
        top = s.headerHeight;
    }
    sortBar_->setFrame(QRectF(0, top, b.width(), s.sortBarHeight));
    sortBar_->viewWithTag(99)->setFrame(QRectF(0, s.sortBarHeight - 1, b.width(), 1));
    top += s.sortBarHeight;
    const QRectF list(0, top, b.width(), std::max(0.0, b.height() - top));
    tableView_->setFrame(list);
    noFoundView_->setFrame(list);
}

// Adds the border and the single tap action, then shows "join" until updateAddBt learns whether
// the visitor is a member.
void GroupDetailList::initializeAddBt()
{
    const GroupDetailListStyle& s = groupDetailListStyle();
    addBt_->setBorderColor(Qt::white);
    addBt_->setBorderWidth(s.addBorderWidth);
    addBt_->setCornerRadius(s.addCornerRadius);
    const std::weak_ptr<GroupDetailList> weak = sharedAs<GroupDetailList>();
    addBt_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onAddBt();
    });
    showAddBt();
}

void GroupDetailList::showAddBt()
{
    const GroupDetailListStyle& s = groupDetailListStyle();
    addBt_->setTitle(s.joinTitle);
    addBt_->setImage(platform::Image::named(s.joinPicture));
    addBt_->setFrame(s.joinFrame);
    // The selected flag holds what the next tap does: selected means join. onAddBt reads it back
    // through isSelected.
    addBt_->setSelected(true);
    addBt_->setUserInteractionEnabled(true);
}

void GroupDetailList::showQuitBt()
{
    const GroupDetailListStyle& s = groupDetailListStyle();
    addBt_->setTitle(s.quitTitle);
    addBt_->setFrame(s.quitFrame);
    // Deselected means the next tap on the button will quit the group.
    addBt_->setSelected(false);
    addBt_->setUserInteractionEnabled(true);
}

// Pulling down reloads the first page, and pulling up loads the next one.
void GroupDetailList::initializeRefresh()
{
    currentPage_ = 1;
    const std::weak_ptr<GroupDetailList> weak = sharedAs<GroupDetailList>();
    // Page requests run to their end; an answer of an older choice is dropped.
    refresh_ = forumlists::attachRefresh(
        tableView_,
        [weak] {
            if (auto self = weak.lock())
                self->loadFirstPage();
        },
        [weak] {
            if (auto self = weak.lock())
                self->loadNextPage();
        });
}

void GroupDetailList::viewWillAppear(bool animated)
{
    (void)animated;
    // Checks membership again each time the page appears, because a sign-in or a join may have
    // happened elsewhere.
    updateAddBt();
}

// Guests always see "join". A signed-in visitor's membership is asked of the server. This request
// is not kept in requestGroup_, so viewDidDisappear does not cancel it.
void GroupDetailList::updateAddBt()
{
    if (!groupItem_)
        return;
    const UserPtr user = DataManager::getUser();
    if (!user || user->sid.isNil()) {
        showAddBt();
        return;
    }
    const std::weak_ptr<GroupDetailList> weak = sharedAs<GroupDetailList>();
    auto request = DataManager::loadInterestGroupIsJoinedWithUser(user, groupItem_, [weak](bool member, bool ok) {
        auto self = weak.lock();
        if (!self)
            return;
        if (ok)
            platform::View::animate(groupDetailListStyle().fade, [&] { self->addBt_->setAlpha(1.0); });
        // The member flag picks the button even when ok is false.
        if (member)
            self->showQuitBt();
        else
            self->showAddBt();
    });
    request->setHudSuperView(view());
    request->setShowError(false);
    request->startAsynchronous();
}

void GroupDetailList::viewDidDisappear(bool animated)
{
    (void)animated;
    // Each tracked request is moved out before it is cancelled, which leaves its member null. Page
    // requests are not tracked here and keep running.
    for (DataRequestPtr* request : {&requestGroup_, &requestDelete_}) {
        if (auto running = std::move(*request))
            running->cancel();
    }
}

void GroupDetailList::onBackBt()
{
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void GroupDetailList::onAddBt()
{
    // The button stays disabled until the answer arrives, so repeated taps cannot send a second
    // join or quit. The guest path below turns it back on at once.
    addBt_->setUserInteractionEnabled(false);
    const UserPtr user = DataManager::getUser();
    if (!user || user->sid.isNil()) {
        DataManager::showMessage(groupDetailListStyle().signIn, 2.0);
        addBt_->setUserInteractionEnabled(true);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("SystemManagementLoginNotification"));
        return;
    }
    // Only one join or quit request runs at a time, and a newer tap cancels the older one.
    if (requestGroup_) {
        auto running = std::move(requestGroup_);
        running->cancel();
    }
    const bool joining = addBt_->isSelected();
    const std::weak_ptr<GroupDetailList> weak = sharedAs<GroupDetailList>();
    auto answer = [weak, joining](bool done, bool ok) {
        auto self = weak.lock();
        if (!self)
            return;
        // The button changes only when the server both answered and did the work. In every case
        // the button is turned back on.
        if (done && ok) {
            if (joining)
                self->showQuitBt();
            else
                self->showAddBt();
        }
        self->addBt_->setUserInteractionEnabled(true);
    };
    requestGroup_ = joining ? DataManager::joinInterestGroup(groupItem_, user, answer)
                            : DataManager::quitInterestGroup(groupItem_, user, answer);
    requestGroup_->setHudSuperView(view());
    requestGroup_->startAsynchronous();
}

// Dims the three catalog buttons only. The subject button is left as it is.
void GroupDetailList::deSelectedAll()
{
    for (const auto& button : {allBtItem_, essenceBtItem_, hotBtItem_})
        button->setAlpha(groupDetailListStyle().deselectedAlpha);
}

// The tapped button is highlighted even when it is already chosen, but the list reloads only when
// the catalog actually changes. Tapping "hot" twice reloads once.
void GroupDetailList::selectCatalog(platform::Button& sender, int catalog)
{
    deSelectedAll();
    sender.setAlpha(groupDetailListStyle().selectedAlpha);
    if (currentCatalogType_ == catalog)
        return;
    currentCatalogType_ = catalog;
    refresh();
}

// The catalog values sent are 0, 2 and 3.
void GroupDetailList::onCatalogAllBt(platform::Button& sender) { selectCatalog(sender, kCatalogAll); }
void GroupDetailList::onCatalogEssenceBt(platform::Button& sender) { selectCatalog(sender, kCatalogEssence); }
void GroupDetailList::onCatalogHotBt(platform::Button& sender) { selectCatalog(sender, kCatalogHot); }

// Shows a new subject list, with an "all" entry, in a popover under the tapped button. Choosing a
// subject renames the button to the subject's name, closes the popover, stores the subject and
// reloads the first page. A null subject is ignored.
void GroupDetailList::onCatalogSubjectBt(platform::Button& sender)
{
    const GroupDetailListStyle& s = groupDetailListStyle();
    auto list = std::make_shared<SubjectList>(platform::TableViewStyle::Plain);
    list->setHasAll(true);
    const std::weak_ptr<GroupDetailList> weak = sharedAs<GroupDetailList>();
    const std::weak_ptr<platform::View> button = sender.sharedView();
    list->setOnSelect([weak, button](ExpertSubjectItemPtr subject) {
        auto self = weak.lock();
        if (!self || !subject)
            return;
        if (auto tapped = std::static_pointer_cast<platform::Button>(button.lock()))
            tapped->setTitle(groupDetailListStyle().subjectFormat.arg(subject->name()));
        if (self->popover_)
            self->popover_->dismissPopoverAnimated(true);
        self->subjectItem_ = subject;
        self->refresh();
    });
    popover_ = std::make_shared<platform::PopoverController>(list);
    popover_->setPopoverContentSize(s.subjectPopover);
    popover_->setPopoverBackgroundViewClass<CustomPopoverBackgroundView>();
    // The button's frame is in sort-bar coordinates, so it is converted into the root view before
    // the popover points up at it.
    popover_->presentPopoverFromRect(sortBar_->convertRect(sender.frame(), view().get()), view().get(),
                                     platform::PopoverArrowDirection::Up, true);
}

// Goes through the refresh control, so the pull-down header shows while the first page loads.
void GroupDetailList::refresh()
{
    const std::weak_ptr<GroupDetailList> weak = sharedAs<GroupDetailList>();
    forumlists::startFirstPage(*refresh_, [weak] {
        if (auto self = weak.lock())
            self->loadFirstPage();
    });
}

void GroupDetailList::loadFirstPage()
{
    // Each first-page load takes a new generation number. If "essence" and then "hot" are tapped
    // quickly, generations 2 and 3 are sent, and the answer for 2 is dropped. The catalog and the
    // subject are read when the request is sent.
    const quint64 generation = ++pageGeneration_;
    const std::weak_ptr<GroupDetailList> weak = sharedAs<GroupDetailList>();
    auto answer = [weak, generation](PostPageItemPtr page, bool ok) {
        auto self = weak.lock();
        // A newer first page is on its way; it stops the header.
        if (!self || generation != self->pageGeneration_)
            return;
        // A failed load keeps the rows already shown, but the nothing-found view and the header
        // are still updated.
        if (ok && forumlists::isPage(page)) {
            self->currentPage_ = 1;
            self->datas_ = page->datas();
            self->tableView_->reloadData();
        }
        self->isFound();
        self->refresh_->finishRefresh();
    };
    // With a group, the group's posts are loaded; without one, the expert posts of subjectItem_
    // are loaded.
    auto request =
        groupItem_ ? DataManager::loadPostsWithInterestGroup(groupItem_, currentCatalogType_, 1, kPageSize, answer)
                   : DataManager::loadExpertPostWithSubject(subjectItem_, currentCatalogType_, 1, kPageSize, answer);
    request->setShowHUD(false);
    request->startAsynchronous();
}

void GroupDetailList::loadNextPage()
{
    // A next page keeps the current generation, so a first-page load sent after it makes its
    // answer stale.
    const quint64 generation = pageGeneration_;
    const std::weak_ptr<GroupDetailList> weak = sharedAs<GroupDetailList>();
    auto answer = [weak, generation](PostPageItemPtr page, bool ok) {
        auto self = weak.lock();
        if (!self)
            return;
        // Rows of a catalog or subject no longer shown are not added.
        if (ok && forumlists::isPage(page) && generation == self->pageGeneration_)
            self->currentPage_ = forumlists::appendPage(self->datas_, *page, *self->tableView_);
        self->refresh_->finishLoadMore();
    };
    // The request asks for the page after the last one taken. appendPage decides the new
    // currentPage_.
    const long page = long(currentPage_ + 1);
    auto request =
        groupItem_ ? DataManager::loadPostsWithInterestGroup(groupItem_, currentCatalogType_, page, kPageSize, answer)
                   : DataManager::loadExpertPostWithSubject(subjectItem_, currentCatalogType_, page, kPageSize, answer);
    request->setShowHUD(false);
    request->startAsynchronous();
}

// The nothing-found view fades in when there are no rows and fades out otherwise.
void GroupDetailList::isFound()
{
    const double alpha = datas_.isEmpty() ? 1.0 : 0.0;
    platform::View::animate(groupDetailListStyle().fade, [&] { noFoundView_->setAlpha(alpha); });
}

int GroupDetailList::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    return int(datas_.size());
}

double GroupDetailList::heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    // Each row's height comes from DetailCell's measure of its post.
    return DetailCell::heightForPost(*datas_[indexPath.row]);
}

std::shared_ptr<platform::TableViewCell> GroupDetailList::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                                const platform::IndexPath& indexPath)
{
    auto cell =
        std::static_pointer_cast<DetailCell>(tableView.dequeueReusableCell(QStringLiteral("DetailCell"), indexPath));
    const PostItem& post = *datas_[indexPath.row];
    cell->fillWithPost(post);
    // Marks the post as hot or essence, whichever catalog is showing.
    cell->showMarks(post.isHot(), post.isEssence());
    return cell;
}

void GroupDetailList::didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    // The row is deselected with animation, then the post is opened.
    tableView.deselectRowAtIndexPath(indexPath, true);
    openPost(datas_[indexPath.row]);
}

void GroupDetailList::openPost(const PostItemPtr& post)
{
    // Sets the channel on the shared post object before the reply screen is pushed. That screen
    // also gets groupItem_, which is null on the experts page.
    post->setPostType(groupItem_ ? PostItem::InterestGroupChannel : PostItem::ExpertChannel);
    if (auto* navigation = navigationController())
        navigation->pushViewController(
            std::make_shared<ReplyViewController>(QStringLiteral("ReplyViewController"), post, groupItem_), true);
}

platform::TableViewCellEditingStyle GroupDetailList::editingStyleForRowAtIndexPath(platform::TableView& tableView,
                                                                                   const platform::IndexPath& indexPath)
{
    (void)tableView;
    // Only posts that forumlists counts as the signed-in visitor's own and deletable can be swiped
    // to delete.
    return forumlists::isOwnDeletablePost(*datas_[indexPath.row], DataManager::getUser())
               ? platform::TableViewCellEditingStyle::Delete
               : platform::TableViewCellEditingStyle::None;
}

void GroupDetailList::commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle editing,
                                         const platform::IndexPath& indexPath)
{
    (void)tableView;
    // Ignores any style other than Delete, and any row past the end of datas_.
    if (editing != platform::TableViewCellEditingStyle::Delete || indexPath.row >= datas_.size())
        return;
    if (requestDelete_) {
        auto running = std::move(requestDelete_);
        running->cancel();
    }
    // The answer captures the post itself rather than its row, so removePost can look it up in
    // datas_ as it stands when the answer arrives.
    const PostItemPtr post = datas_[indexPath.row];
    const std::weak_ptr<GroupDetailList> weak = sharedAs<GroupDetailList>();
    requestDelete_ = DataManager::deleteWithPostItem(post, DataManager::getUser(), [weak, post](bool deleted, bool ok) {
        auto self = weak.lock();
        if (self && deleted && ok)
            forumlists::removePost(self->datas_, *post, *self->tableView_);
    });
    // If no request was made, there is nothing to start.
    if (!requestDelete_)
        return;
    requestDelete_->setHudSuperView(view());
    requestDelete_->startAsynchronous();
}
