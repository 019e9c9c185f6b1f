/*
 * Acts as its own data source and delegate. It turns rightDataArray_ into one section of countdown
 * cards, all the same height, and registers itself as the delegate of each new card.
 * setRightDataArray only replaces the list, so the owner has to reload afterwards. A tap is
 * deselected and handed to the weakly held delegate1_. When a card reaches zero, its booking is
 * removed, the table reloads and needReloadTableView_ is called.
 */
#include "booking/RightTableView.h"

#include "booking/BookingShared.h"

RightTableView::RightTableView(const QRectF& frame)
    : platform::TableView(frame)
{
    // The casts choose which of this object's bases each setter registers.
    setDataSource(static_cast<platform::TableViewDataSource*>(this));
    setDelegate(static_cast<platform::TableViewDelegate*>(this));
    setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    setBackgroundColor(Qt::transparent);
    setRowHeight(kRowHeight);
}

RightTableView::~RightTableView()
{
    // Unhooked here so the table base makes no calls into a half-destroyed object.
    setDataSource(static_cast<platform::TableViewDataSource*>(nullptr));
    setDelegate(static_cast<platform::TableViewDelegate*>(nullptr));
}

int RightTableView::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    return int(rightDataArray_.size());
}

std::shared_ptr<platform::TableViewCell> RightTableView::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                               const platform::IndexPath& indexPath)
{
    // value() gives a null pointer for a row past the end, and that row gets a blank card.
    const OrderItemPtr order = rightDataArray_.value(indexPath.row);
    auto reused =
        std::dynamic_pointer_cast<RightTableViewCell>(tableView.dequeueReusableCell(RightTableViewCell::identifier()));
    // Only a new cell is styled and wired. A reused one keeps what it was given when it was
    // created.
    auto cell = reused ? reused : std::make_shared<RightTableViewCell>();
    if (!reused) {
        cell->setBackgroundColor(Qt::transparent);
        cell->setDelegate(this);
    }
    // The row set here is what the card hands back when its countdown ends.
    cell->setTag(indexPath.row);
    if (!order)
        return cell;
    cell->setOrder(order);
    cell->nameLabel()->setText(order->name());
    // "9:30" is counted down to and shown as 09:30.
    if (order->beginTime().size() != 5)
        order->setBeginTime(booking::fill(QStringLiteral("0%@"), {booking::text(order->beginTime())}));
    cell->setStartTimeString(booking::startTextOf(*order));
    return cell;
}

bool RightTableView::canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    return false;
}

double RightTableView::heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    return kRowHeight;
}

void RightTableView::didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    tableView.deselectRowAtIndexPath(indexPath, false);
    if (auto delegate = delegate1_.lock())
        delegate->didSelectRightTable(*this, indexPath);
}

void RightTableView::eventDidStartForIndexPath(const platform::IndexPath& indexPath, const OrderItemPtr& order)
{
    (void)indexPath;
    // The booking the card counted for: its row may have moved since the
    // card was filled.
    const auto at = rightDataArray_.indexOf(order);
    // If the order is null or already gone from the list, nothing is done.
    if (!order || at < 0)
        return;
    rightDataArray_.removeAt(at);
    reloadData();
    if (needReloadTableView_)
        needReloadTableView_();
}
