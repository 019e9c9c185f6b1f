#pragma once

#include "model/AlertItem.h"

#include "platform/TableViewController.h"

#include <QList>

#include <functional>

// The notification menu the map shows in a popover from its notification
// button: the visitor's bookings, posts, replies and the system messages,
// one row each. A chosen row goes to `onClickMenu`; the map opens the
// personal screen on that row's summary tab.
class AlertList : public platform::TableViewController {
public:
    // The cell's picture and title, by tag.
    static constexpr int kIconTag = 1;
    static constexpr int kTitleTag = 2;

    AlertList();

    // The four rows, in menu order.
    static QList<AlertItemPtr> loadData();

    const QList<AlertItemPtr>& datas() const { return datas_; }
    const std::function<void(AlertItemPtr)>& onClickMenu() const { return onClickMenu_; }
    void setOnClickMenu(std::function<void(AlertItemPtr)> onClickMenu) { onClickMenu_ = std::move(onClickMenu); }

    // platform::ViewController
    void viewDidLoad() override;
    // platform::TableViewDataSource
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

private:
    QList<AlertItemPtr> datas_;
    std::function<void(AlertItemPtr)> onClickMenu_;
};
