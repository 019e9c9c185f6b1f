#pragma once

#include "model/PostItem.h"
#include "model/User.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/PullToRefresh.h"
#include "platform/TableView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// What the forum search and the visitor's own posts and replies share: a
// heading with the number found, a paged table of posts with pull-to-refresh
// and load-more (a new load gives up the one running), a nothing-found view,
// and swipe-to-delete of the rows the subclass allows, after which the host
// hears `needRefresh`. Shown as the root of a navigation controller of its
// own, whose bar it hides; its requests end when it disappears.
class PagedPostList : public platform::ViewController,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate {
public:
    static constexpr long kPageSize = 30;

    const QList<PostItemPtr>& datas() const { return datas_; }
    qint64 currentPage() const { return currentPage_; }
    qint64 total() const { return total_; }
    DataRequestPtr request() const { return request_; }

    // Called after an entry was deleted, so the host can reload its lists.
    std::function<void()> needRefresh() const { return needRefresh_; }
    void setNeedRefresh(std::function<void()> needRefresh) { needRefresh_ = std::move(needRefresh); }

    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::View> noFoundView() const { return noFoundView_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::PullToRefresh> refreshControl() const { return refresh_; }

    // Loads page 1 (a refresh) or the page after the last one loaded.
    void loadDataWithPullDown(bool pullDown);
    // Sets the heading for `count` entries found.
    void setFound(qint64 count);

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // platform::TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    platform::TableViewCellEditingStyle editingStyleForRowAtIndexPath(platform::TableView& tableView,
                                                                      const platform::IndexPath& indexPath) override;
    void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle style,
                            const platform::IndexPath& indexPath) override;

protected:
    explicit PagedPostList(QString nibName);

    using PageCallback = std::function<void(PostPageItemPtr page, bool ok)>;
    using DeleteCallback = std::function<void(bool deleted, bool ok)>;
    // The request of a page for the list's query, unstarted; none when the
    // list asks for nothing.
    virtual DataRequestPtr pageRequest(long page, PageCallback callback) = 0;
    // The request that deletes the entry; none when it cannot be deleted.
    virtual DataRequestPtr deleteRequest(const PostItemPtr& entry, const UserPtr& user, DeleteCallback callback) = 0;
    virtual bool canDelete(const PostItem& entry) const = 0;
    virtual void registerCells(platform::TableView& tableView) = 0;
    virtual void openEntry(const PostItemPtr& entry) = 0;
    // Below the heading; the close button of the search, for instance.
    virtual void buildHeading(platform::View& root);

    // Lays the views out in the root's bounds.
    virtual void layout();

private:
    void updateTableViewWithPageItem(const PostPageItemPtr& page, bool ok, bool pullDown, quint64 load);
    void cancel(DataRequestPtr& request);

    QList<PostItemPtr> datas_;
    qint64 currentPage_ = 1;
    qint64 total_ = 0;
    DataRequestPtr request_;
    DataRequestPtr requestDelete_;
    // Each load counts up; answers of a load given up are dropped.
    quint64 load_ = 0;
    std::function<void()> needRefresh_;

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> noFoundView_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::PullToRefresh> refresh_;
};
