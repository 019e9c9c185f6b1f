/*
 * Provides the shared base of the paged post lists. `loadView` gives a 754 x 658 root that calls
 * `layout` whenever it lays out. `viewDidLoad` builds the heading, the table and the nothing-found
 * view, then attaches the pull-to-refresh header and footer. A load goes from
 * `loadDataWithPullDown` through the subclass's `pageRequest` to `updateTableViewWithPageItem`,
 * and the `load_` counter drops answers from loads given up. A swipe-delete goes through
 * `deleteRequest`, and on success lowers `total_` and calls `needRefresh_`. `viewWillDisappear`
 * cancels both requests.
 */
#include "community/PagedPostList.h"

#include "community/ForumLists.h"
#include "community/ScreenRootView.h"
#include "service/DataManager.h"

#include "platform/Font.h"
#include "platform/NavigationController.h"

#include <algorithm>

namespace {

// Sizes, fonts, colours and texts of the list. `found` takes the count at %1.
struct PagedPostListStyle {
    QSizeF area{754, 658};
    QRectF heading{24, 0, 560, 54};
    platform::Font headingFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    QColor headingColour{60, 60, 60};
    QColor headingLine{224, 224, 224};
    QString found = QStringLiteral("一共为您找到 %1 条记录");
    QString noFound = QStringLiteral("没有找到相关内容");
    double fade = 0.25;
};

const PagedPostListStyle& pagedPostListStyle()
{
    static const PagedPostListStyle s;
    return s;
}

} // namespace

PagedPostList::PagedPostList(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

void PagedPostList::loadView()
{
    // The root holds the controller only weakly, so the view does not keep its controller alive. A
    // layout after the controller is gone does nothing.
    const std::weak_ptr<PagedPostList> weak = sharedAs<PagedPostList>();
    setView(std::make_shared<ScreenRootView>(QRectF(QPointF(0, 0), pagedPostListStyle().area), [weak] {
        if (auto self = weak.lock())
            self->layout();
    }));
}

void PagedPostList::viewDidLoad()
{
    const PagedPostListStyle& s = pagedPostListStyle();
    auto root = view();
    root->setBackgroundColor(Qt::white);
    titleLabel_ = std::make_shared<platform::Label>(s.heading);
    titleLabel_->setFont(s.headingFont);
    titleLabel_->setTextColor(s.headingColour);
    root->addSubview(titleLabel_);
    auto line = std::make_shared<platform::View>();
    line->setBackgroundColor(s.headingLine);
    // `layout` finds the heading line by this tag, so both places must use the same tag.
    line->setTag(99);
    root->addSubview(line);
    buildHeading(*root);

    tableView_ = std::make_shared<platform::TableView>();
    auto self = shared_from_this();
    // The controller serves as the table's data source and delegate through its own base classes,
    // handed over as weak pointers.
    tableView_->setDataSource(
        std::weak_ptr<platform::TableViewDataSource>(std::dynamic_pointer_cast<platform::TableViewDataSource>(self)));
    tableView_->setDelegate(
        std::weak_ptr<platform::TableViewDelegate>(std::dynamic_pointer_cast<platform::TableViewDelegate>(self)));
    registerCells(*tableView_);
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    tableView_->setSwipeToDeleteEnabled(true);
    root->addSubview(tableView_);
    noFoundView_ = forumlists::makeNoFoundView(QRectF(), s.noFound);
    root->addSubview(noFoundView_);
    // Gives the table and the nothing-found view their frames before any data arrives.
    layout();

    currentPage_ = 1;
    const std::weak_ptr<PagedPostList> weak = std::static_pointer_cast<PagedPostList>(self);
    // `load(true)` gives the closure of a pull-down and `load(false)` gives that of a load-more.
    // Each closure calls the list only while the list still exists.
    auto load = [weak](bool pullDown) {
        return [weak, pullDown] {
            if (auto list = weak.lock())
                list->loadDataWithPullDown(pullDown);
        };
    };
    // The third closure is the cancel action of the refresh control. It cancels only the page
    // request, not a running delete.
    refresh_ = forumlists::attachRefresh(tableView_, load(true), load(false), [weak] {
        if (auto list = weak.lock())
            list->cancel(list->request_);
    });
    // No page is requested directly here. The first page is left to starting the refresh control.
    refresh_->startRefresh();
}

void PagedPostList::buildHeading(platform::View& root) { (void)root; }

void PagedPostList::layout()
{
    const PagedPostListStyle& s = pagedPostListStyle();
    const QRectF b = view()->bounds();
    // The line is the heading's last point. With the heading 54 high, it is 1 high at y 53, and
    // the table starts at 54. On the 658-high root that leaves the table 604 high. A root shorter
    // than the heading gives the table height 0 rather than a negative one.
    view()->viewWithTag(99)->setFrame(QRectF(0, s.heading.bottom() - 1, b.width(), 1));
    const QRectF list(0, s.heading.bottom(), b.width(), std::max(0.0, b.height() - s.heading.bottom()));
    tableView_->setFrame(list);
    noFoundView_->setFrame(list);
}

void PagedPostList::viewWillAppear(bool animated)
{
    (void)animated;
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true);
}

void PagedPostList::viewWillDisappear(bool animated)
{
    (void)animated;
    cancel(request_);
    cancel(requestDelete_);
}

void PagedPostList::cancel(DataRequestPtr& request)
{
    // Moving out of `request` empties the member before the old request is cancelled. A second
    // call then finds nothing and does nothing.
    if (auto running = std::move(request))
        running->cancel();
}

void PagedPostList::loadDataWithPullDown(bool pullDown)
{
    // A pull-down always asks for page 1. A load-more asks for the page after the last one taken:
    // with `currentPage_` 2 it asks for page 3.
    const long page = pullDown ? 1 : long(currentPage_ + 1);
    // The load's number travels in the callback. Only the answer whose number still equals `load_`
    // is taken.
    const quint64 load = ++load_;
    cancel(request_);
    const std::weak_ptr<PagedPostList> weak = sharedAs<PagedPostList>();
    request_ = pageRequest(page, [weak, pullDown, load](PostPageItemPtr result, bool ok) {
        if (auto self = weak.lock())
            self->updateTableViewWithPageItem(result, ok, pullDown, load);
    });
    // A subclass that asks for nothing still gets its header or footer stopped, through the
    // failure path.
    if (!request_) {
        // Nothing to ask for: the load ends as a failed one.
        updateTableViewWithPageItem(nullptr, false, pullDown, load);
        return;
    }
    // Page loads show no HUD.
    request_->setShowHUD(false);
    request_->startAsynchronous();
}

void PagedPostList::updateTableViewWithPageItem(const PostPageItemPtr& page, bool ok, bool pullDown, quint64 load)
{
    // An answer counts only if it succeeded, holds a page, and belongs to the latest load.
    const bool taken = ok && forumlists::isPage(page) && load == load_;
    if (pullDown) {
        // A taken pull-down replaces every row and resets the page to 1. The heading count comes
        // from the page's total.
        if (taken) {
            currentPage_ = 1;
            datas_ = page->datas();
            tableView_->reloadData();
            setFound(page->total().longLongValue());
        }
        // A newer load stops the header itself.
        if (load == load_)
            refresh_->finishRefresh();
        return;
    }
    // `appendPage` adds the rows and gives back the page number to ask after. A refused answer
    // leaves both the rows and the page as they were.
    if (taken)
        currentPage_ = forumlists::appendPage(datas_, *page, *tableView_);
    // The footer is stopped for every answer, taken or not.
    refresh_->finishLoadMore();
}

void PagedPostList::setFound(qint64 count)
{
    const PagedPostListStyle& s = pagedPostListStyle();
    // Kept so a successful delete can show one fewer without asking the server again.
    total_ = count;
    platform::View::animate(s.fade, [&] {
        // A count of 0 or less shows the nothing-found view and empties the heading. A count of 3
        // puts 3 into `found`. Both changes fade over `fade` seconds.
        if (count < 1) {
            noFoundView_->setAlpha(1);
            titleLabel_->setText(QString());
        } else {
            titleLabel_->setText(s.found.arg(count));
            noFoundView_->setAlpha(0);
        }
    });
}

int PagedPostList::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    return int(datas_.size());
}

void PagedPostList::didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    tableView.deselectRowAtIndexPath(indexPath, true);
    // The subclass decides what opening an entry means.
    openEntry(datas_[indexPath.row]);
}

platform::TableViewCellEditingStyle PagedPostList::editingStyleForRowAtIndexPath(platform::TableView& tableView,
                                                                                 const platform::IndexPath& indexPath)
{
    (void)tableView;
    // Only rows the subclass allows to be deleted offer the swipe.
    return canDelete(*datas_[indexPath.row]) ? platform::TableViewCellEditingStyle::Delete
                                             : platform::TableViewCellEditingStyle::None;
}

void PagedPostList::commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle editing,
                                       const platform::IndexPath& indexPath)
{
    (void)tableView;
    // Ignores other editing styles and rows no longer in the list.
    if (editing != platform::TableViewCellEditingStyle::Delete || indexPath.row >= datas_.size())
        return;
    // Only one delete runs at a time: a new swipe gives up the one before.
    cancel(requestDelete_);
    const PostItemPtr entry = datas_[indexPath.row];
    const std::weak_ptr<PagedPostList> weak = sharedAs<PagedPostList>();
    // The entry is held by the callback, so its row is found again even if the list has changed
    // meanwhile. When `removePost` no longer finds it, the count and `needRefresh_` are left
    // alone.
    requestDelete_ = deleteRequest(entry, DataManager::getUser(), [weak, entry](bool deleted, bool ok) {
        auto self = weak.lock();
        if (!self || !deleted || !ok || !forumlists::removePost(self->datas_, *entry, *self->tableView_))
            return;
        self->setFound(self->total_ - 1);
        if (self->needRefresh_)
            self->needRefresh_();
    });
    // A null request from the subclass means this entry is not deleted.
    if (!requestDelete_)
        return;
    // A delete, unlike a page load, shows its HUD over the list.
    requestDelete_->setHudSuperView(view());
    requestDelete_->startAsynchronous();
}
