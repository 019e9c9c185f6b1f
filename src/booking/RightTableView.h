#pragma once

#include "booking/RightTableViewCell.h"
#include "model/OrderItem.h"

#include "platform/TableView.h"

#include <QList>

#include <functional>
#include <memory>

class RightTableView;

class RightTableViewDelegate {
public:
    virtual ~RightTableViewDelegate() = default;
    virtual void didSelectRightTable(RightTableView& table, const platform::IndexPath& indexPath) = 0;
};

// The right column of the booking screen: the visitor's coming bookings as
// countdown cards, 159 points apart. A card whose countdown reaches zero
// takes its booking out of the list and the screen is told, so that it shows
// its current tab again; a tap is handed to the screen.
class RightTableView : public platform::TableView,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate,
                       public RightTableViewCellDelegate {
public:
    explicit RightTableView(const QRectF& frame = {});
    ~RightTableView() override;

    static constexpr double kRowHeight = 159;

    QList<OrderItemPtr> rightDataArray() const { return rightDataArray_; }
    void setRightDataArray(const QList<OrderItemPtr>& orders) { rightDataArray_ = orders; }
    void setDelegate1(const std::weak_ptr<RightTableViewDelegate>& delegate) { delegate1_ = delegate; }
    void setNeedReloadTableView(std::function<void()> callback) { needReloadTableView_ = std::move(callback); }

    // The table's own, besides the data source's below.
    using platform::TableView::cellForRowAtIndexPath;
    using platform::TableView::numberOfRowsInSection;

    // platform::TableViewDataSource
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    // RightTableViewCellDelegate
    void eventDidStartForIndexPath(const platform::IndexPath& indexPath, const OrderItemPtr& order) override;

private:
    QList<OrderItemPtr> rightDataArray_;
    std::weak_ptr<RightTableViewDelegate> delegate1_;
    std::function<void()> needReloadTableView_;
};
