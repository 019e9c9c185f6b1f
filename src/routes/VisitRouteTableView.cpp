/*
 * Lists a route card's stops as a zooming table that is its own data source. It shows a header
 * with an icon and the route name, one VisitRouteTableViewCell per stop, and a final row with the
 * end mark. Each stop row is filled from tableDataArray_ and shows its like pill only when the
 * card's title holds the most-popular mark. The stop's picture comes from the shared remote image
 * loader: at once when it is cached, otherwise on the next turn of the event loop. A counter on
 * the cell tells a late request whether the row still shows the same stop. setTableDataArray
 * replaces the stops and reloads the rows.
 */
#include "routes/VisitRouteTableView.h"

#include "routes/VisitRouteTableViewCell.h"

#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"
#include "service/DataManager.h"

#include "platform/Font.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// The stop list of a route card.
struct VisitRouteTableViewStyle {
    double zoomDuration = 0.75;
    double rowHeight = 58;
    double headerHeight = 64;
    // The icon is 28 points wide at x 40 and spans the full 64-point header height.
    QRectF headerIcon{40, 0, 28, 64};
    QString headerPicture = QStringLiteral("route_header_icon.png");
    // The name label takes the rest of the width; on a 247-point card that is 247 - 90 = 157
    // points, wrapping to at most 2 lines.
    double headerLabelX = 90;
    int headerLines = 2;
    QColor darkGrey = Qt::darkGray;
    platform::Font headerFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 24);
    QString endIdentifier = QStringLiteral("UITableViewCell");
    QRectF endMark{40, 0, 28, 47};
    QString endPicture = QStringLiteral("route_footer_icon.png");
    // Only the most-popular card shows how often each stop was liked.
    QString likedRouteMark = QStringLiteral("最热门");
};

const VisitRouteTableViewStyle& visitRouteTableViewStyle()
{
    static const VisitRouteTableViewStyle s;
    return s;
}

// The like count as text; a stop without one counts none.
QString likesOf(const InfoItem& stop) { return stop.praise() ? stop.praise().description() : QStringLiteral("0"); }

} // namespace

VisitRouteTableView::VisitRouteTableView(const QRectF& frame, const QString& headerName)
    : ZoomTableView(frame)
    , title_(headerName)
{
    const VisitRouteTableViewStyle& s = visitRouteTableViewStyle();
    setDataSource(static_cast<platform::TableViewDataSource*>(this));
    // Each row's zoom-in lasts 0.75 seconds.
    setCellZoomAnimationDuration(s.zoomDuration);
    // The indicator stays hidden until the first drag; see scrollViewWillBeginDragging.
    setShowsVerticalScrollIndicator(false);
    setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    setBackgroundColor(Qt::transparent);
    setRowHeight(s.rowHeight);

    // The header, icon and label are built once here. Only the label's text comes from headerName,
    // so title_ and the header agree from the start.
    auto header = std::make_shared<platform::View>(QRectF(0, 0, frame.width(), s.headerHeight));
    header->setBackgroundColor(Qt::transparent);
    auto icon = std::make_shared<platform::ImageView>(s.headerIcon);
    icon->setImage(platform::Image::named(s.headerPicture));
    header->addSubview(icon);
    auto label =
        std::make_shared<platform::Label>(QRectF(s.headerLabelX, 0, frame.width() - s.headerLabelX, s.headerHeight));
    label->setBackgroundColor(Qt::transparent);
    label->setLineBreakMode(platform::LineBreakMode::WordWrap);
    label->setNumberOfLines(s.headerLines);
    label->setTextColor(s.darkGrey);
    label->setFont(s.headerFont);
    label->setText(headerName);
    header->addSubview(label);
    setTableHeaderView(header);
}

void VisitRouteTableView::setTableDataArray(const QList<InfoItemPtr>& stops)
{
    tableDataArray_ = stops;
    // Reloading makes the row count, stops plus one, follow the new list at once.
    reloadData();
}

int VisitRouteTableView::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    // For example, 3 stops give 4 rows, with row 3 as the end mark. An empty list still shows the
    // end-mark row.
    return int(tableDataArray_.size()) + 1; // the stops, then the end mark
}

std::shared_ptr<platform::TableViewCell>
VisitRouteTableView::cellForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    const VisitRouteTableViewStyle& s = visitRouteTableViewStyle();
    // Rows past the stops use their own identifier, so a stop cell is never handed out as the end
    // mark, or the other way round.
    if (indexPath.row >= tableDataArray_.size()) {
        auto cell = dequeueReusableCell(s.endIdentifier);
        if (!cell) {
            cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, s.endIdentifier);
            // The mark image is added only when the cell is first made; a reused end cell already
            // holds it.
            cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
            cell->setBackgroundColor(Qt::transparent);
            auto mark = std::make_shared<platform::ImageView>(s.endMark);
            mark->setImage(platform::Image::named(s.endPicture));
            cell->contentView()->addSubview(mark);
        }
        return cell;
    }

    // The cast yields null if the dequeued cell is of another type, and then a fresh stop cell is
    // made.
    auto cell = std::dynamic_pointer_cast<VisitRouteTableViewCell>(
        dequeueReusableCell(VisitRouteTableViewCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<VisitRouteTableViewCell>();
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell->setBackgroundColor(Qt::transparent);
    }
    const InfoItem& stop = *tableDataArray_.at(indexPath.row);
    // Set on every fill because a reused cell may come from a card with the other kind of title.
    cell->likeView()->setHidden(!title_.contains(s.likedRouteMark));
    cell->setLikedCount(likesOf(stop));
    cell->titleLabel()->setText(stop.title());
    auto icon = cell->iconImageView();
    auto loader = QVRemoteImageLoader::sharedLoader();
    // Cancels any load still pending for this icon view, so an earlier stop's picture cannot land
    // on the reused row.
    loader->cancelLoadingImagesForTarget(icon.get());
    // The counter is raised before any deferred request. Any request made for the row's previous
    // stop then compares unequal and is ignored.
    cell->showNextStop();
    // A stop without a picture keeps the placeholder that prepareForReuse or the constructor set.
    if (stop.iconPath().isEmpty())
        return cell;
    const QUrl url(DataManager::getImageURLWithPath(stop.iconPath()));
    // A cached picture is set right away with no deferral, since it needs no download.
    if (!loader->cache()->objectForKey(url).isNull()) {
        icon->setImageURL(url);
        return cell;
    }
    // A picture still to be downloaded is asked for in the next turn of the
    // loop, out of the frame in which the answers arrive and the cards are
    // built: a download costs up to a millisecond to set up, and the cards'
    // first rows ask for some 25 at once.
    const std::weak_ptr<VisitRouteTableViewCell> weakCell = cell;
    const unsigned stopShown = cell->stopShown();
    // Runs on the application object's event loop once the current work is done.
    QTimer::singleShot(0, qApp, [weakCell, stopShown, url] {
        auto row = weakCell.lock();
        // For example, a row asked for stop A with counter 5 and was reused for stop B (counter 6)
        // before the timer fired. The closure then sees 6 against 5 and leaves B's row alone. A
        // row destroyed in the meantime fails the lock.
        if (row && row->stopShown() == stopShown)
            row->iconImageView()->setImageURL(url);
    });
    return cell;
}

bool VisitRouteTableView::canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    // No stop row can be edited or deleted.
    return false;
}

void VisitRouteTableView::scrollViewWillBeginDragging(platform::ScrollView& scrollView)
{
    (void)scrollView;
    // Shown from the first drag on; nothing here hides it again.
    setShowsVerticalScrollIndicator(true);
}
