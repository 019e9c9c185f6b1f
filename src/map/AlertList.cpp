/*
 * Builds the map's notification menu as a plain table of four fixed rows. loadData turns the
 * static row table into AlertItem objects, and viewDidLoad stores them in datas_ and registers
 * AlertCell. cellForRowAtIndexPath finds the cell's picture and title views again by tag and fills
 * them from that row's item. A selected row's item goes to the onClickMenu_ callback, if one is
 * set.
 */
#include "map/AlertList.h"

#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/TableViewCell.h"

namespace {

// One menu entry: the alert type stored on the item, its title text and the name of its picture
// resource.
struct Row {
    int alertType;
    const char* title;
    const char* icon;
};

// The notification menu, in points.
struct AlertListStyle {
    // The order here is the menu order, and alertType equals the row index, 0 to 3.
    Row rows[4] = {
        {0, "我的预约", "alertBookingIcon.png"},
        {1, "我的帖子", "alertPostIcon.png"},
        {2, "我的回复", "alertReplyIcon.png"},
        {3, "系统消息", "alertMessageIcon.png"},
    };
    QString identifier = QStringLiteral("AlertCell");
    double rowHeight = 77;
    double cornerRadius = 10;
    // The "AlertCell" layout.
    QRectF icon{24, 16, 45, 45};
    QRectF title{88, 0, 190, 77};
    platform::Font titleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    QColor titleColour{80, 80, 80};
};

// Built once, on the first call, and shared by the controller and every cell.
const AlertListStyle& alertListStyle()
{
    static const AlertListStyle s;
    return s;
}

// The "AlertCell" layout: a picture (tag 1) and a title (tag 2).
class AlertCell : public platform::TableViewCell {
public:
    AlertCell(platform::TableViewCellStyle cellStyle, const QString& identifier)
        : platform::TableViewCell(cellStyle, identifier)
    {
        const AlertListStyle& s = alertListStyle();
        setBackgroundColor(Qt::transparent);
        auto icon = std::make_shared<platform::ImageView>(s.icon);
        // The tags are the only link between this cell and cellForRowAtIndexPath, so they must
        // match the constants in AlertList.
        icon->setTag(AlertList::kIconTag);
        icon->setContentMode(platform::ContentMode::ScaleAspectFit);
        contentView()->addSubview(icon);
        auto title = std::make_shared<platform::Label>(s.title);
        title->setTag(AlertList::kTitleTag);
        title->setFont(s.titleFont);
        title->setTextColor(s.titleColour);
        title->setBackgroundColor(Qt::transparent);
        contentView()->addSubview(title);
    }
};

} // namespace

AlertList::AlertList()
    : platform::TableViewController(platform::TableViewStyle::Plain)
{}

QList<AlertItemPtr> AlertList::loadData()
{
    QList<AlertItemPtr> rows;
    for (const Row& row : alertListStyle().rows) {
        auto item = std::make_shared<AlertItem>();
        item->setAlertType(row.alertType);
        item->setTitle(QString::fromUtf8(row.title));
        item->setIconImage(platform::Image::named(QString::fromUtf8(row.icon)));
        rows.append(item);
    }
    return rows;
}

void AlertList::viewDidLoad()
{
    const AlertListStyle& s = alertListStyle();
    // datas_ has to be filled before the table asks for its row count.
    datas_ = loadData();
    auto table = tableView();
    // Registering under the identifier later passed to dequeueReusableCell ties that identifier to
    // AlertCell.
    table->registerClass<AlertCell>(s.identifier);
    table->setBackgroundColor(Qt::white);
    table->setCornerRadius(s.cornerRadius);
    // Clipping makes the 10-point corner radius cut the rows as well as the table background.
    table->setClipsToBounds(true);
    // No empty rows below the four.
    table->setTableFooterView(std::make_shared<platform::View>());
}

int AlertList::numberOfRowsInSection(platform::TableView&, int) { return int(datas_.size()); }

std::shared_ptr<platform::TableViewCell> AlertList::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                          const platform::IndexPath& indexPath)
{
    auto cell = tableView.dequeueReusableCell(alertListStyle().identifier, indexPath);
    const AlertItemPtr& item = datas_.at(indexPath.row);
    // The casts leave a part unfilled if the tagged view is missing or of another type, instead of
    // failing.
    if (auto icon = std::dynamic_pointer_cast<platform::ImageView>(cell->viewWithTag(kIconTag)))
        icon->setImage(item->iconImage());
    if (auto title = std::dynamic_pointer_cast<platform::Label>(cell->viewWithTag(kTitleTag)))
        title->setText(item->title());
    return cell;
}

double AlertList::heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&)
{
    // Every row is 77 points, the same height the title frame spans.
    return alertListStyle().rowHeight;
}

void AlertList::didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath)
{
    // A row index outside datas_ is ignored rather than reaching at(), and with no callback set a
    // tap does nothing.
    if (onClickMenu_ && indexPath.row >= 0 && indexPath.row < datas_.size())
        onClickMenu_(datas_.at(indexPath.row));
}
