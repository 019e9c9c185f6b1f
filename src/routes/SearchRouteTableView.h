#pragma once

#include "model/InfoItem.h"

#include "platform/ScrollView.h" // DelegateRef
#include "platform/TableView.h"

#include <QList>

class SearchRouteTableView;

// The route screen, which adds a chosen suggestion to the builder.
class SearchRouteTableViewDelegate {
public:
    virtual ~SearchRouteTableViewDelegate() = default;
    virtual void didSelectPlaceWithTableView(SearchRouteTableView& tableView, const InfoItemPtr& infoItem) = 0;
    virtual void didSelectShowMoreWithTableView(SearchRouteTableView& tableView) = 0;
};

// The builder's suggestions under "你是否想找": the points a keyword search or
// a facility search found, and optionally a last row "点击加载更多" that asks
// for more facilities.
class SearchRouteTableView : public platform::TableView,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
public:
    explicit SearchRouteTableView(const QRectF& frame = {});

    const QList<InfoItemPtr>& dataArray() const { return dataArray_; }
    void setDataArray(const QList<InfoItemPtr>& points) { dataArray_ = points; }
    bool needShowMoreBtn() const { return needShowMoreBtn_; }
    void setNeedShowMoreBtn(bool show) { needShowMoreBtn_ = show; }
    SearchRouteTableViewDelegate* delegate1() const { return delegate1_.get(); }
    void setDelegate1(const std::weak_ptr<SearchRouteTableViewDelegate>& delegate) { delegate1_.set(delegate); }

    // The table's own row questions stay reachable beside the data source's.
    using platform::TableView::cellForRowAtIndexPath;
    using platform::TableView::numberOfRowsInSection;

    // platform::TableViewDataSource
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

private:
    QList<InfoItemPtr> dataArray_;
    platform::DelegateRef<SearchRouteTableViewDelegate> delegate1_;
    bool needShowMoreBtn_ = false;
};
