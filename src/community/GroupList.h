#pragma once

#include "model/InterestGroupItem.h"
#include "service/DataRequest.h"

#include "platform/Font.h"
#include "platform/PullToRefresh.h"
#include "platform/TableViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The museum's interest groups, the first panel of the forum's catalog
// container: a paged table whose rows show a group's picture, name,
// introduction, number of topics and creator. Pulling down reloads the first
// page, pulling up loads the next; only the latest pull answers into the
// table. A tapped group goes to `onSelected` (the container opens its posts).
class GroupList : public platform::TableViewController {
public:
    GroupList();

    static constexpr long kPageSize = 30;

    void setOnSelected(std::function<void(InterestGroupItemPtr)> onSelected) { onSelected_ = std::move(onSelected); }

    const QList<InterestGroupItemPtr>& datas() const { return datas_; }
    qint64 currentPage() const { return currentPage_; }
    DataRequestPtr request() const { return request_; }
    std::shared_ptr<platform::PullToRefresh> refreshControl() const { return refresh_; }

    // The row of a group whose introduction measures `introductionHeight`.
    static double rowHeightForIntroductionHeight(double introductionHeight);
    // The introduction's height as the row is laid out: 590 points wide,
    // 1.5 lines apart. Tests put a measurer of their own in place (null:
    // the real measurement again).
    static double introductionHeight(const QString& introduction);
    static void setMeasurerForTesting(std::function<double(const QString&)> measurer);

    // platform::ViewController
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    // platform::TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

private:
    void initializeRefresh();
    void loadPage(bool pullDown);
    void cancelRequest();
    void takePage(const GroupPageItemPtr& page, bool ok, bool pullDown);

    QList<InterestGroupItemPtr> datas_;
    qint64 currentPage_ = 1;
    DataRequestPtr request_;
    std::function<void(InterestGroupItemPtr)> onSelected_;
    std::shared_ptr<platform::PullToRefresh> refresh_;
};
