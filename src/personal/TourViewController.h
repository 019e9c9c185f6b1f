#pragma once

#include "model/TourItem.h"
#include "model/User.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/DatePicker.h"
#include "platform/Label.h"
#include "platform/TableView.h"
#include "platform/ViewController.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The points the visitor opened on one day, earliest first, drawn as a time
// line: each row the point's picture on the line, the time beside it and the
// point's name on a card. The date button slides a date panel up from the
// bottom; choosing another day (today at the latest) loads that day's visits,
// and the date and the count change with push transitions.
//
// The personal summary makes it once, with today's visits of its own load,
// and keeps it; `updateBrowseNum` tells the summary a new count. The row's
// parts are found by tag: 1 picture, 2 time, 3 card, 4 name, 5 and 6 the
// time line above and below the picture.
class TourViewController : public platform::ViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate {
public:
    TourViewController(QString nibName = QStringLiteral("TourViewController"), QList<TourItemPtr> datas = {},
                       UserPtr user = nullptr);

    // By the time of day of each visit ("HH:mm:ss"), earliest first; visits
    // whose time cannot be read come last, in their order.
    static QList<TourItemPtr> descendArray(const QList<TourItemPtr>& tours);

    UserPtr user() const { return user_; }
    const QList<TourItemPtr>& datas() const { return datas_; }
    // Told the number of visits of a newly loaded day when the count changed.
    void setUpdateBrowseNum(std::function<void(int)> f) { updateBrowseNum_ = std::move(f); }
    // The running request of a chosen day, if any.
    DataRequestPtr requestTour() const { return requestTour_; }

    std::shared_ptr<platform::View> dateView() const { return dateView_; }
    std::shared_ptr<platform::Button> dateBt() const { return dateBt_; }
    std::shared_ptr<platform::DatePicker> datePicker() const { return datePicker_; }
    std::shared_ptr<platform::Label> dateLabel() const { return dateLabel_; }
    std::shared_ptr<platform::Label> numLabel() const { return numLabel_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    // Whether the date panel is up (its transform is the identity).
    bool isDatePanelShown() const;

    // Loads the visits of `date` for `user` in place of the rows.
    void loadTourWithDate(const QDateTime& date, const UserPtr& user);
    void showDatePicker();
    void hideDatePickerWithAnimation(bool animated);

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void didMoveToParentViewController(platform::ViewController* parent) override;
    // platform::TableViewDataSource
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;

    void onDateBt();
    void onDateChange();

private:
    void buildHeader();
    void buildDateView();
    void slideDatePanel(const QTransform& from, const QTransform& to);
    void showTours(const QDateTime& date, const QList<TourItemPtr>& tours);

    UserPtr user_;
    QList<TourItemPtr> datas_;
    DataRequestPtr requestTour_;
    std::function<void(int)> updateBrowseNum_;
    std::optional<QDateTime> currentSelectedDate_;

    std::shared_ptr<platform::View> dateView_;
    std::shared_ptr<platform::Button> dateBt_;
    std::shared_ptr<platform::DatePicker> datePicker_;
    std::shared_ptr<platform::Label> dateLabel_;
    std::shared_ptr<platform::Label> numLabel_;
    std::shared_ptr<platform::TableView> tableView_;
};
