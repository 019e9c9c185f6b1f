#pragma once

#include "booking/BookingShared.h"
#include "booking/OrderHeaderView.h"
#include "booking/RightTableView.h"

#include "app/Help.h"
#include "model/InfoItem.h"
#include "model/OrderItem.h"
#include "model/ScheduleItem.h"
#include "service/DataManager.h"
#include "service/DataRequest.h"

#include "platform/AlertView.h"
#include "platform/Clock.h"
#include "platform/Label.h"
#include "platform/TableView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class EmptyDataView;
class EventTableViewCell;
class MyOrderTableViewCell;
class OrderDetailViewController;
class ZuDatepicker;

// The booking screen. Full form (pushed by the map): a left column with three
// tabs (theatre films, educational activities, the visitor's bookings), the
// 365-day date strip and one list; a right column with the coming bookings
// counting down. A film or activity opens the paged booking detail over the
// left column; after a booking the visitor's bookings open on the new one.
// Embedded form (the personal summary's "我的预约" tab): only the list of
// the visitor's bookings, whose details open over the summary.
//
// Places go back to the map through showInMap; the summary hears of every
// cancelled booking through didDeleteOneOrder. A reply for a tab or a day
// that is no longer shown is dropped.
class OrderViewController : public platform::ViewController,
                            public NavigationBarConfiguring,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate,
                            public OrderHeaderViewDelegate,
                            public RightTableViewDelegate,
                            public platform::AlertViewDelegate {
public:
    // What reloadTableViewForTag loads.
    enum ListTag { FilmsTag = 0, ActivitiesTag = 1, MyOrdersTag = 2 };

    explicit OrderViewController(QString nibName = QStringLiteral("OrderViewController"), bool hideSegmentBar = false);
    ~OrderViewController() override;

    // ---- inputs ----
    bool hideSegmentBar() const { return hideSegmentBar_; }
    // A booking whose map bubble was tapped: its film or activity opens on
    // the day's list. Forgotten when the screen goes.
    OrderItemPtr selectedOrderItem() const { return selectedOrderItem_; }
    void setSelectedOrderItem(OrderItemPtr order) { selectedOrderItem_ = std::move(order); }
    // Set when a booking reminder opened the guide: the visitor's bookings
    // show once the screen is in view.
    QString notiOrderId() const { return notiOrderId_; }
    void setNotiOrderId(const QString& id) { notiOrderId_ = id; }
    const std::function<void(InfoItemPtr)>& showInMap() const { return showInMap_; }
    void setShowInMap(std::function<void(InfoItemPtr)> f) { showInMap_ = std::move(f); }
    void setDidDeleteOneOrder(std::function<void()> f) { didDeleteOneOrder_ = std::move(f); }

    // ---- state and views tests reach ----
    QList<DataManager::BookingItem> orderDataArray() const { return orderDataArray_; }
    QMap<QString, QString> clientDic() const { return clientDic_; }
    QList<booking::OrderDetail> myOrderTimeArray() const { return myOrderTimeArray_; }
    std::shared_ptr<OrderHeaderView> headerView() const { return headerView_; }
    std::shared_ptr<RightTableView> rightTable() const { return rightTable_; }
    std::shared_ptr<EmptyDataView> orderEmptyView() const { return orderEmptyView_; }
    std::shared_ptr<platform::TableView> orderTableView() const { return orderTableView_; }
    std::shared_ptr<ZuDatepicker> datepicker() const { return datepicker_.lock(); }
    std::shared_ptr<platform::View> contentView() const { return contentView_.lock(); }
    std::shared_ptr<platform::View> leftContainerView() const { return leftContainerView_; }
    std::shared_ptr<platform::View> rightContainerView() const { return rightContainerView_; }
    std::shared_ptr<platform::Label> noUserLabel() const { return noUserLabel_; }
    std::shared_ptr<OrderDetailViewController> orderDetailVC1() const { return orderDetailVC1_; }
    // The tab the header shows (MyOrdersTag in the embedded form).
    ListTag currentTag() const;

    // ---- operations ----
    void reloadTableViewForTag(int tag);
    void clickedheaderView();
    void finishRefresh();
    void finishLoadMore();
    void hideOrShowDatepicker();
    void reloadRight();
    void loadRightFinished(QList<OrderItemPtr> orders);
    void showDetailViewControllerForData(const QList<DataManager::BookingItem>& records, int index);
    // The row's shown count of views goes up by one (the list keeps the
    // server's count).
    void plusbrowswNumberForIndex(int index);
    // The names of visitor types; none when the table is shorter than the list.
    std::optional<QStringList> typeStringsForTypes(const QJsonArray& types) const;
    void continueCancel();
    void onMenuBt();

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
    // platform::TableViewDataSource
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    // OrderHeaderViewDelegate
    void didSelectHeaderViewForItem(const QString& item) override;
    // RightTableViewDelegate
    void didSelectRightTable(RightTableView& table, const platform::IndexPath& indexPath) override;
    // platform::AlertViewDelegate
    void clickedButtonAtIndex(platform::AlertView& alertView, int buttonIndex) override;

private:
    void buildLayout();
    void buildRightColumn();
    void layoutEmbedded();
    void personTypesArrived(const QJsonValue& result);
    void showLoginView();
    void didLogin();
    void loadMyOrders(quint64 load);
    void myOrderFailed(quint64 load);
    void myOrderDetailArrived(quint64 load, const booking::OrderDetail& detail, const model::Value& slotCid);
    void openBubbleBooking();
    void afterOrder(const ScheduleItemPtr& schedule, const OrderItemPtr& booked);
    void showPlace(const InfoItemPtr& item, const std::shared_ptr<platform::View>& messageView);
    void openDetail(const QList<DataManager::BookingItem>& records, int index,
                    std::optional<QList<OrderItemPtr>> orders, bool fromSideList);
    void fillEventCell(EventTableViewCell& cell, const DataManager::BookingItem& record);
    void fillOrderCell(MyOrderTableViewCell& cell, const OrderItemPtr& order);
    void placeOfOrder(const OrderItemPtr& order, const booking::OrderDetail& detail);
    bool isCurrentLoad(quint64 load) const { return load == listLoad_; }
    template <class T> std::weak_ptr<T> weakAs()
    {
        return std::shared_ptr<T>(sharedAs<OrderViewController>(), static_cast<T*>(this));
    }

    bool hideSegmentBar_ = false;
    OrderItemPtr selectedOrderItem_;
    QString notiOrderId_;
    std::function<void(InfoItemPtr)> showInMap_;
    std::function<void()> didDeleteOneOrder_;

    QList<DataManager::BookingItem> orderDataArray_;
    QMap<QString, QString> clientDic_;
    QList<booking::OrderDetail> myOrderTimeArray_;
    int schduleIndex_ = 0;
    ScheduleItemPtr currentOrderedScheduleItem_;
    // The booking just made of that slot: its day and the museum's code for it.
    OrderItemPtr currentOrderedBooking_;
    OrderItemPtr needCancelItem_;
    ListTag startTag_ = FilmsTag;
    // Each list load has a number; replies of an older load are dropped.
    quint64 listLoad_ = 0;
    int completedDetails_ = 0;
    // The last load of the visitor's bookings failed somewhere on its way.
    bool loadFailed_ = false;
    platform::Clock::Id pendingLoadMore_ = 0;
    std::shared_ptr<platform::AlertView> cancelAlert_;

    std::shared_ptr<platform::View> leftContainerView_;
    std::shared_ptr<platform::View> rightContainerView_;
    std::shared_ptr<platform::TableView> orderTableView_;
    std::weak_ptr<ZuDatepicker> datepicker_;
    std::weak_ptr<platform::View> contentView_;
    std::shared_ptr<platform::Label> rightLabel1_;
    std::shared_ptr<platform::Label> rightLabel2_;
    std::shared_ptr<platform::Label> rightLabel3_;
    std::shared_ptr<platform::Label> rightLabel4_;
    std::shared_ptr<platform::Label> noUserLabel_;
    std::shared_ptr<OrderHeaderView> headerView_;
    std::shared_ptr<RightTableView> rightTable_;
    std::shared_ptr<EmptyDataView> orderEmptyView_;
    std::shared_ptr<OrderDetailViewController> orderDetailVC1_;
    std::shared_ptr<OrderDetailViewController> currentDetailVC_;

    DataRequestPtr requestPersonTypes_;
    DataRequestPtr requestAppointment_;
    DataRequestPtr requestFilmsPerson_;
    DataRequestPtr requestActivitesPerson_;
    DataRequestPtr requestSchedules_;
    DataRequestPtr requestFilmsSchdule_;
    DataRequestPtr requestActivitesSchdule_;
    DataRequestPtr requestPointInfo_;
};
