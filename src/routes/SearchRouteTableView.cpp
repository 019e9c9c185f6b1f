/*
 * Serves the route builder's suggestion list, acting as the list's own data source and delegate.
 * The rows are the items in dataArray_, plus one trailing row that asks for more results when
 * needShowMoreBtn_ is set. Every cell comes from one reuse identifier, and each row sets its text
 * and colour afresh, so a reused cell does not keep the look of its last row. A tap becomes one of
 * two calls on the weakly held delegate1_, chosen by whether it fell on an item or past the end of
 * the data.
 */
#include "routes/SearchRouteTableView.h"

#include "app/GuideLook.h"

#include "platform/Font.h"
#include "platform/Label.h"

namespace {

// The suggestion list of the route builder.
struct SearchRouteTableViewStyle {
    QSizeF header{253, 102};
    // The heading fills the lower 50 points of the 102-point header (52 + 50 = 102), which leaves
    // 52 blank points above it.
    QRectF heading{14, 52, 253, 50};
    QString headingText = QStringLiteral("你是否想找");
    QColor orange = guidelook::kOrange;
    // One font serves both the heading and every row's label.
    platform::Font font = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    // An empty white strip of 44 points below the last row.
    QSizeF footer{253, 44};
    double rowHeight = 50;
    QString identifier = QStringLiteral("SearchRouteTableViewCell");
    QColor grey = Qt::gray;
    QString moreText = QStringLiteral("点击加载更多");
};

const SearchRouteTableViewStyle& searchRouteTableViewStyle()
{
    // Built on the first call and then shared by every instance.
    static const SearchRouteTableViewStyle s;
    return s;
}

} // namespace

SearchRouteTableView::SearchRouteTableView(const QRectF& frame)
    : platform::TableView(frame)
{
    const SearchRouteTableViewStyle& s = searchRouteTableViewStyle();
    // The view inherits both interfaces, so the casts pick which base pointer each setter
    // receives.
    setDataSource(static_cast<platform::TableViewDataSource*>(this));
    setDelegate(static_cast<platform::TableViewDelegate*>(this));
    setBackgroundColor(Qt::white);
    setShowsVerticalScrollIndicator(true);
    setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    setRowHeight(s.rowHeight);

    auto header = std::make_shared<platform::View>(QRectF(QPointF(0, 0), s.header));
    header->setBackgroundColor(Qt::white);
    auto heading = std::make_shared<platform::Label>(s.heading);
    heading->setBackgroundColor(Qt::transparent);
    heading->setTextColor(s.orange);
    heading->setFont(s.font);
    heading->setText(s.headingText);
    header->addSubview(heading);
    setTableHeaderView(header);
    auto footer = std::make_shared<platform::View>(QRectF(QPointF(0, 0), s.footer));
    footer->setBackgroundColor(Qt::white);
    setTableFooterView(footer);
}

int SearchRouteTableView::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    // The section is ignored. For example, 4 items with the flag on give 5 rows, and row 4 is the
    // "more" row. Empty data with the flag on gives a single "more" row.
    return int(dataArray_.size()) + (needShowMoreBtn_ ? 1 : 0);
}

std::shared_ptr<platform::TableViewCell>
SearchRouteTableView::cellForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    const SearchRouteTableViewStyle& s = searchRouteTableViewStyle();
    auto cell = dequeueReusableCell(s.identifier);
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, s.identifier);
        cell->textLabel()->setFont(s.font);
    }
    // Any row at or past the item count is the "more" row. didSelectRowAtIndexPath uses the same
    // test, so a tap matches what the row shows.
    const bool more = indexPath.row >= dataArray_.size();
    cell->textLabel()->setText(more ? s.moreText : dataArray_.at(indexPath.row)->title());
    cell->textLabel()->setTextColor(more ? s.orange : s.grey);
    return cell;
}

bool SearchRouteTableView::canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    // No row offers editing or deletion.
    return false;
}

void SearchRouteTableView::didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    // The row is deselected at once so it does not stay highlighted after the callback.
    tableView.deselectRowAtIndexPath(indexPath, true);
    // The lock keeps the delegate alive for the call. If it is already gone, d is null and the tap
    // is dropped.
    auto hold = delegate1_.lock();
    auto* d = delegate1_.get();
    if (!d)
        return;
    if (indexPath.row >= dataArray_.size())
        d->didSelectShowMoreWithTableView(*this);
    else
        d->didSelectPlaceWithTableView(*this, InfoItemPtr(dataArray_.at(indexPath.row)));
}
