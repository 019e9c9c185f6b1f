#pragma once

#include "routes/ZoomTableView.h"

#include "model/InfoItem.h"

#include <QList>
#include <QString>

// The stops of a route card under the route's name, ending in the route's end
// mark. Its rows zoom in one after another; the scroll indicator shows once
// the visitor drags the list.
class VisitRouteTableView : public ZoomTableView, public platform::TableViewDataSource {
public:
    VisitRouteTableView(const QRectF& frame, const QString& headerName);

    QString title() const { return title_; }
    const QList<InfoItemPtr>& tableDataArray() const { return tableDataArray_; }
    void setTableDataArray(const QList<InfoItemPtr>& stops);

    // The table's own row questions stay reachable beside the data source's.
    using platform::TableView::cellForRowAtIndexPath;
    using platform::TableView::numberOfRowsInSection;

    // platform::TableViewDataSource
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;

private:
    QString title_;
    QList<InfoItemPtr> tableDataArray_;
};
