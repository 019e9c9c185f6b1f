#pragma once

#include "booking/BookingShared.h"
#include "booking/OrderDetailView.h"

#include "model/InfoItem.h"
#include "model/OrderItem.h"
#include "model/ScheduleItem.h"
#include "service/DataManager.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The paged booking detail, a panel the booking screen lays over its list:
// one page per record (films, activities or the visitor's bookings), moved
// through by swiping or by the previous and next buttons. A film or activity
// page offers the day's time slots, the number of people and the booking,
// which goes through the booking notice; a successful booking is handed back
// through didOrderSuccess and the panel closes. A booking page shows its
// code, entry tip and status. Every page finds its place on the map through
// showInMap; nobody signed in gets a sign-in button there.
//
// Pages are recycled. Each page books, shows its place and counts its views
// with its own time slots; a reply that comes for a page since given to
// another record is dropped.
class OrderDetailViewController : public platform::ViewController, public platform::ScrollViewDelegate {
public:
    using Record = DataManager::BookingItem;
    enum ButtonTag { CloseTag = 1, PreviousTag = 2, NextTag = 3 };

    explicit OrderDetailViewController(QString nibName = QStringLiteral("OrderDetailViewController"));
    ~OrderDetailViewController() override;

    // ---- inputs, before the view loads ----
    QList<Record> detailDataArray() const { return detailDataArray_; }
    void setDetailDataArray(const QList<Record>& records) { detailDataArray_ = records; }
    // The page shown first; afterwards the page configured last.
    int originalIndex() const { return originalIndex_; }
    void setOriginalIndex(int index) { originalIndex_ = index; }
    // The time slot each film or activity page selects.
    int scheduleIndex() const { return scheduleIndex_; }
    void setScheduleIndex(int index) { scheduleIndex_ = index; }
    // The signed-in visitor's bookings (empty when nobody is signed in).
    QList<OrderItemPtr> myOrders() const { return myOrders_; }
    void setMyOrders(const QList<OrderItemPtr>& orders) { myOrders_ = orders; }
    QDateTime playDate() const { return playDate_; }
    void setPlayDate(const QDateTime& date) { playDate_ = date; }
    // Where the time-slot overlays and the panel's messages show.
    void setContentView(const std::shared_ptr<platform::View>& view) { contentView_ = view; }
    // Each booking page says "预约成功" once its detail has arrived.
    bool needShowSuccessHud() const { return needShowSuccessHud_; }
    void setNeedShowSuccessHud(bool yes) { needShowSuccessHud_ = yes; }
    // Called with the booked time slot and the booking just made: that slot on
    // the play date, with the code the museum answered (nil when it gave none).
    using OrderSuccess = std::function<void(ScheduleItemPtr slot, OrderItemPtr booked)>;
    void setDidOrderSuccess(OrderSuccess f) { didOrderSuccess_ = std::move(f); }
    void setShowInMap(std::function<void(InfoItemPtr)> f) { showInMap_ = std::move(f); }
    void setPlusBrowseNunberForIndex(std::function<void(int)> f) { plusBrowseNunberForIndex_ = std::move(f); }

    // ---- what tests and the booking screen reach ----
    std::shared_ptr<platform::ScrollView> detailScrollView() const { return detailScrollView_; }
    std::shared_ptr<platform::Button> closeButton() const { return closeButton_; }
    std::shared_ptr<platform::Button> previousButton() const { return previousButton_; }
    std::shared_ptr<platform::Button> nextButton() const { return nextButton_; }
    // The page showing that record, when it is in the scroll view.
    std::shared_ptr<OrderDetailView> pageForIndex(int index) const;
    // The page configured last.
    std::shared_ptr<OrderDetailView> currecntDetailView() const { return currecntDetailView_.lock(); }
    // The time slots a page shows.
    QList<ScheduleItemPtr> schedulesOfPage(const OrderDetailView& page) const;

    // "(null)" unless the visitor booked this time slot for today: then that
    // booking's code.
    QString getTrueBookCodeWithSchudule(const ScheduleItem& schedule) const;
    // The booking notice: title over the message, "一人一票" in red.
    static std::shared_ptr<platform::View> customViewForMessage(const QString& message, const QString& title);
    // Configures the page in view again (after a sign-in, with fresh myOrders).
    void reloadCurrentUI();

    // platform::ViewController
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    // platform::ScrollViewDelegate
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

    // Actions.
    void clickedBtn(int tag);
    void clickedOrderBtn(const std::shared_ptr<OrderDetailView>& page);
    void continueOrder(const std::shared_ptr<OrderDetailView>& page);
    void clickedLoginBtn();
    void clickedMapBtn(const std::shared_ptr<OrderDetailView>& page);

private:
    struct PageState {
        int index = -1;
        quint64 generation = 0;
        QList<ScheduleItemPtr> schedules;
    };

    void tilePages();
    std::shared_ptr<OrderDetailView> dequeueRecycledPage();
    bool isDisplayingPageForIndex(int index) const;
    std::shared_ptr<OrderDetailView> makePage();
    void configurePage(const std::shared_ptr<OrderDetailView>& page, int index);
    void showSchedules(const std::shared_ptr<OrderDetailView>& page, const Record& record,
                       const QList<ScheduleItemPtr>& schedules);
    void showBooking(const std::shared_ptr<OrderDetailView>& page, const OrderItemPtr& order,
                     const QList<ScheduleItemPtr>& schedules);
    void showBookingDetail(const std::shared_ptr<OrderDetailView>& page, const OrderItemPtr& order,
                           const booking::OrderDetail& detail);
    // The reply belongs to the page's present configuration.
    bool isCurrent(const OrderDetailView* page, quint64 generation) const;
    int pageInView() const;
    void closeAnimated();
    std::shared_ptr<platform::View> contentView() const { return contentView_.lock(); }

    QList<Record> detailDataArray_;
    int originalIndex_ = 0;
    int scheduleIndex_ = 0;
    QList<OrderItemPtr> myOrders_;
    QDateTime playDate_;
    std::weak_ptr<platform::View> contentView_;
    bool needShowSuccessHud_ = false;
    OrderSuccess didOrderSuccess_;
    std::function<void(InfoItemPtr)> showInMap_;
    std::function<void(int)> plusBrowseNunberForIndex_;

    std::shared_ptr<platform::ScrollView> detailScrollView_;
    std::shared_ptr<platform::Button> closeButton_;
    std::shared_ptr<platform::Button> previousButton_;
    std::shared_ptr<platform::Button> nextButton_;
    std::vector<std::shared_ptr<OrderDetailView>> visiblePages_;
    std::vector<std::shared_ptr<OrderDetailView>> recycledPages_;
    std::weak_ptr<OrderDetailView> currecntDetailView_;
    std::map<const OrderDetailView*, PageState> pageStates_;
    quint64 nextGeneration_ = 1;
    bool closing_ = false;

    DataRequestPtr requestSchedules_;
    DataRequestPtr requestFilmsSchdule_;
    DataRequestPtr requestActivitesSchdule_;
};
