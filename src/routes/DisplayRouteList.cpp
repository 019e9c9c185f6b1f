/*
 * Shows a finished route as a read-only list controller beside the map, with one fixed-height row
 * for each entry of datas_. viewDidLoad gives the table a white, shadowed background with a left
 * border and a title block as its header. It also registers the cell identifier that
 * cellForRowAtIndexPath later dequeues with. Each row gets its title, a hairline at its bottom,
 * and a marker and colour for the first, middle or last stop. Selecting a row passes its item to
 * selectedRoute_ when that is set.
 */
#include "routes/DisplayRouteList.h"

#include "app/GuideLook.h"
#include "app/Help.h"

#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

namespace {

// The route-detail panel beside the map.
struct DisplayRouteListStyle {
    // Registered in viewDidLoad and used for every dequeue, so both places depend on this one
    // value.
    QString identifier = QStringLiteral("DisplayRouteList");
    double rowHeight = 50;
    platform::Font rowFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);
    // A 1-point line at y 49 lies on the bottom edge of a 50-point row.
    QRectF rowLine{45, 49, 175, 1};
    QColor rowLineColour{244, 244, 244};
    QColor first = Qt::black;
    QColor middle = Qt::gray;
    QColor last = guidelook::kOrange;
    QString firstMarker = QStringLiteral("display_route_up.png");
    QString middleMarker = QStringLiteral("display_route_middle.png");
    QString lastMarker = QStringLiteral("display_route_bottom.png");
    double shadowOpacity = 0.05;
    // The negative x offset throws the shadow to the left, which is why viewDidLoad turns clipping
    // off.
    QPointF shadowOffset{-3, 0};
    QColor border = QColor::fromRgbF(0, 0, 0, 0.25);
    QSizeF titleBlock{220, 154};
    QRectF title{32, 57, 180, 30};
    QString titleText = QStringLiteral("路线详情");
    platform::Font titleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 24);
    QRectF note{32, 97, 180, 30};
    QString noteText = QStringLiteral("该路线已显示于左侧地图。");
    QColor noteColour = Qt::lightGray;
    platform::Font noteFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);
};

const DisplayRouteListStyle& displayRouteListStyle()
{
    static const DisplayRouteListStyle s;
    return s;
}

// Tags of the row's own line, so that a reused cell keeps one.
constexpr int kRowLineTag = 45;

} // namespace

DisplayRouteList::DisplayRouteList()
    : platform::TableViewController(platform::TableViewStyle::Plain)
{}

void DisplayRouteList::viewDidLoad()
{
    const DisplayRouteListStyle& s = displayRouteListStyle();
    auto table = tableView();
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    // The shadow falls outside the table, to the left.
    table->setClipsToBounds(false);

    // Background and border get fixed frames taken from the table's size at load.
    const QSizeF size = Help::viewSize(table.get());
    auto background = std::make_shared<platform::View>(QRectF(QPointF(0, 0), size));
    background->setShadowColor(Qt::black);
    background->setShadowOpacity(s.shadowOpacity);
    background->setShadowOffset(s.shadowOffset);
    background->setBackgroundColor(Qt::white);
    // A 1-point strip running the full height marks the left edge.
    auto border = std::make_shared<platform::View>(QRectF(0, 0, 1, size.height()));
    border->setBackgroundColor(s.border);
    background->addSubview(border);
    table->setBackgroundView(background);

    // cellForRowAtIndexPath dequeues with this identifier and uses the result without a null
    // check.
    table->registerClass<platform::TableViewCell>(s.identifier);
    table->setTableHeaderView(buildTitleBlock());
}

std::shared_ptr<platform::View> DisplayRouteList::buildTitleBlock() const
{
    const DisplayRouteListStyle& s = displayRouteListStyle();
    auto block = std::make_shared<platform::View>(QRectF(QPointF(0, 0), s.titleBlock));
    block->setBackgroundColor(Qt::transparent);
    auto title = std::make_shared<platform::Label>(s.title);
    title->setBackgroundColor(Qt::transparent);
    title->setTextColor(Qt::black);
    title->setFont(s.titleFont);
    title->setText(s.titleText);
    block->addSubview(title);
    auto note = std::make_shared<platform::Label>(s.note);
    note->setBackgroundColor(Qt::transparent);
    note->setTextColor(s.noteColour);
    note->setFont(s.noteFont);
    note->setText(s.noteText);
    block->addSubview(note);
    return block;
}

int DisplayRouteList::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    return int(datas_.size());
}

std::shared_ptr<platform::TableViewCell> DisplayRouteList::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                                 const platform::IndexPath& indexPath)
{
    const DisplayRouteListStyle& s = displayRouteListStyle();
    auto cell = tableView.dequeueReusableCell(s.identifier, indexPath);
    cell->setBackgroundColor(Qt::transparent);
    // A reused cell already carries its line, found by tag, so only new cells get one added.
    if (!cell->contentView()->viewWithTag(kRowLineTag)) {
        auto line = std::make_shared<platform::View>(s.rowLine);
        line->setBackgroundColor(s.rowLineColour);
        line->setTag(kRowLineTag);
        cell->contentView()->addSubview(line);
    }
    auto label = cell->textLabel();
    label->setFont(s.rowFont);
    label->setBackgroundColor(Qt::transparent);
    label->setText(datas_.at(indexPath.row)->title());

    // The marker shows the row's place in the route; a one-stop route has none.
    const int last = int(datas_.size()) - 1;
    QColor colour = s.middle;
    QString marker = s.middleMarker;
    // Example: three stops give row 0 black with the up marker, row 1 gray with the middle marker
    // and row 2 orange with the bottom marker, while a single stop is black with no marker.
    if (last == 0) {
        colour = s.first;
        marker.clear();
    } else if (indexPath.row == 0) {
        colour = s.first;
        marker = s.firstMarker;
    } else if (indexPath.row == last) {
        colour = s.last;
        marker = s.lastMarker;
    }
    label->setTextColor(colour);
    // An empty Image clears any marker left from the cell's previous use.
    cell->imageView()->setImage(marker.isEmpty() ? platform::Image() : platform::Image::named(marker));
    cell->setNeedsLayout();
    return cell;
}

bool DisplayRouteList::canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    // Rows cannot be edited, since the list only shows the route.
    return false;
}

double DisplayRouteList::heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    // Every row uses the style's height, which matches the row line placed at y 49.
    return displayRouteListStyle().rowHeight;
}

void DisplayRouteList::didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    // Cleared at once, without animation.
    tableView.deselectRowAtIndexPath(indexPath, false);
    // The callback is skipped when it is unset or when the row lies past the end of datas_.
    if (selectedRoute_ && indexPath.row < datas_.size())
        selectedRoute_(datas_.at(indexPath.row));
}
