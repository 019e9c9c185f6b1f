#pragma once

#include "model/InfoItem.h"

#include "platform/TableViewController.h"

#include <QList>

#include <functional>

// The narrow list of a route's stops that the map slides in at its right
// edge while it draws the route, from the start at the top to the
// destination at the bottom, under the title "路线详情". A tapped stop goes to
// `selectedRoute`, with which the map finds it on its floor. The map lays the
// view out (220 points wide) and reads `tableView()` to select a row.
class DisplayRouteList : public platform::TableViewController {
public:
    DisplayRouteList();

    // Set before the view is shown.
    const QList<InfoItemPtr>& datas() const { return datas_; }
    void setDatas(const QList<InfoItemPtr>& datas) { datas_ = datas; }
    const std::function<void(InfoItemPtr)>& selectedRoute() const { return selectedRoute_; }
    void setSelectedRoute(std::function<void(InfoItemPtr)> selectedRoute) { selectedRoute_ = std::move(selectedRoute); }

    // platform::ViewController
    void viewDidLoad() override;
    // platform::TableViewDataSource
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

private:
    std::shared_ptr<platform::View> buildTitleBlock() const;

    QList<InfoItemPtr> datas_;
    std::function<void(InfoItemPtr)> selectedRoute_;
};
