/*
 * Builds the map's side menu as a table controller. viewDidLoad turns the fixed style entries into
 * MenuItem rows, then gives the table a quarter-turned toolbar as its background and adds a bottom
 * view with two link buttons. The data source and delegate methods read datas_ and the shared
 * style, and a tapped row goes to selectedMenu_ if one is set. The web site button reads its
 * address from DataManager and opens it only when the scheme is a web scheme.
 */
#include "map/MenuList.h"

#include "app/Help.h"
#include "service/DataManager.h"

#include "platform/Application.h"
#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/TableViewCell.h"
#include "platform/Toolbar.h"
#include "platform/WebURL.h"

#include <QLoggingCategory>
#include <QUrl>

#include <cmath>

// Messages below warning level are off by default, so the info line logged on the about-us tap
// appears only when logging rules enable this category.
Q_LOGGING_CATEGORY(lcMenu, "museum.map.menu", QtWarningMsg)

namespace {

struct Entry {
    const char* title;
    const char* icon;
};

// The side menu, in points.
struct MenuListStyle {
    // The table shows these in order, one row per entry, because viewDidLoad copies each one into
    // a MenuItem.
    Entry entries[7] = {
        {"参观路线", "pathIcon.png"},     {"学习单", "studyIcon.png"},     {"互动社区", "interactIcon.png"},
        {"藏品零距离", "searchIcon.png"}, {"预约查询", "appointIcon.png"}, {"寻宝游戏", "gameIcon.png"},
        {"我的Velbo", "settingIcon.png"},
    };
    QString identifier = QStringLiteral("Cell");
    // Every row is this tall, so the seven rows take 350 points of content and end well above the
    // bottom view at y 438.
    double rowHeight = 50;
    double topInset = 50;
    platform::Font title = platform::Font::fontWithName(QStringLiteral("STHeitiTC-Light"), 15);
    QColor titleColour = QColor::fromRgbF(0.4, 0.4, 0.4);
    // The line along the panel's edge, on the turned toolbar.
    double lineY = 219;
    QColor line = QColor::fromRgbF(0, 0, 0, 0.25);

    QRectF bottomView{0, 438, 768, 130};
    QPointF aboutUs{20, 0};
    QString aboutUsTitle = QStringLiteral("关于我们");
    QPointF officeWeb{20, 32};
    QString officeWebTitle = QStringLiteral("博物馆官网");
    QColor linkColour{153, 153, 153};
    platform::Font link = platform::Font::fontWithName(QStringLiteral("STHeitiTC-Light"), 12);
};

const MenuListStyle& menuListStyle()
{
    // Built once, on first use, and shared by every caller, so fonts and colours are not made
    // again for each cell.
    static const MenuListStyle s;
    return s;
}

std::shared_ptr<platform::Button> linkButton(const QPointF& origin, const QString& title)
{
    const MenuListStyle& s = menuListStyle();
    // The 1-by-1 size is only a start: sizeToFit below resizes the button to its title.
    auto button = std::make_shared<platform::Button>(QRectF(origin, QSizeF(1, 1)));
    button->setTitle(title);
    button->setTitleColor(s.linkColour);
    button->titleLabel()->setFont(s.link);
    // This runs after the title and font are set because the fitted size comes from them.
    button->sizeToFit();
    return button;
}

// Holds the panel's turned toolbar. A view turned a quarter that is given
// the table's frame covers it: its bounds take the frame's size crosswise,
// so the bar's bottom edge (and the line along it) runs down the panel's
// left edge.
class TurnedBackground : public platform::View {
public:
    explicit TurnedBackground(std::shared_ptr<platform::View> bar)
        : bar_(std::move(bar))
    {
        setBackgroundColor(Qt::transparent);
        addSubview(bar_);
    }

    // For a background of W by H, the bar gets bounds of H by W and is centred. Once turned, it
    // covers exactly W by H. For example, a 220-by-600 background gives the bar 600-by-220 bounds
    // centred at (110, 300).
    void layoutSubviews() override
    {
        const QSizeF size = bounds().size();
        bar_->setBounds(QRectF(QPointF(0, 0), size.transposed()));
        bar_->setCenter(QPointF(size.width() / 2, size.height() / 2));
    }

private:
    std::shared_ptr<platform::View> bar_;
};

} // namespace

const QString MenuList::kWebSiteKey = QStringLiteral("MuseumWebSite");

MenuList::MenuList()
    : platform::TableViewController(platform::TableViewStyle::Plain)
{}

void MenuList::viewDidLoad()
{
    for (const Entry& entry : menuListStyle().entries) {
        auto item = std::make_shared<MenuItem>();
        item->title = QString::fromUtf8(entry.title);
        item->iconName = QString::fromUtf8(entry.icon);
        datas_.append(item);
    }
    initializeTableView();
    initializeBottomView();
}

void MenuList::initializeTableView()
{
    const MenuListStyle& s = menuListStyle();
    auto table = tableView();
    table->setBackgroundColor(Qt::transparent);
    // The size the table has while it loads, before the map places it.
    const QSizeF size = Help::viewSize(table.get());
    auto bar = std::make_shared<platform::Toolbar>(QRectF(QPointF(0, 0), size));
    // The line is as long as the table is tall because, after the quarter turn, the bar's width
    // runs along the table's height.
    auto line = std::make_shared<platform::View>(QRectF(0, s.lineY, size.height(), 1));
    line->setBackgroundColor(s.line);
    bar->addSubview(line);
    // TurnedBackground gives the turned bar transposed bounds and re-centres it on each layout, so
    // it keeps covering whatever frame the map later gives the table.
    bar->setTransform(QTransform().rotateRadians(M_PI / 2));
    table->setBackgroundView(std::make_shared<TurnedBackground>(bar));
    // Rows start 50 points below the table's top.
    table->setContentInset(platform::EdgeInsets{s.topInset, 0, 0, 0});
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    // Registering the identifier lets cellForRowAtIndexPath dequeue cells of this class.
    table->registerClass<platform::TableViewCell>(s.identifier);
}

void MenuList::initializeBottomView()
{
    const MenuListStyle& s = menuListStyle();
    // It is added to the table itself, so it sits in the table's content at the style's frame,
    // below the rows.
    auto bottom = std::make_shared<platform::View>(s.bottomView);
    bottom->setBackgroundColor(Qt::transparent);
    aboutUsBt_ = linkButton(s.aboutUs, s.aboutUsTitle);
    // It is made and wired but hidden, so only the web site link shows.
    aboutUsBt_->setHidden(true);
    // The tap handlers capture only this weak pointer, because the menu owns the buttons. If the
    // menu is gone when a tap arrives, lock fails and nothing runs.
    const std::weak_ptr<MenuList> weak = sharedAs<MenuList>();
    aboutUsBt_->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto menu = weak.lock())
            menu->onAboutUsBt();
    });
    bottom->addSubview(aboutUsBt_);
    officeWebBt_ = linkButton(s.officeWeb, s.officeWebTitle);
    officeWebBt_->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto menu = weak.lock())
            menu->onOfficeWebBt();
    });
    bottom->addSubview(officeWebBt_);
    tableView()->addSubview(bottom);
}

void MenuList::onAboutUsBt() { qCInfo(lcMenu) << "on AboutUs"; }

void MenuList::onOfficeWebBt()
{
    // The address is a setting (on the museum's server while it keeps its
    // default): only a web address leaves the guide.
    const QUrl site(DataManager::museumPageForKey(kWebSiteKey));
    // Any address whose scheme is not a web scheme is logged and dropped instead of being handed
    // to the system.
    if (!platform::isWebScheme(site.scheme())) {
        qCWarning(lcMenu) << "the museum's web site is no web address:" << site.toString();
        return;
    }
    platform::Application::shared().openURL(site);
}

// The section is ignored: there is one list, and it stays empty until viewDidLoad fills it.
int MenuList::numberOfRowsInSection(platform::TableView&, int) { return int(datas_.size()); }

std::shared_ptr<platform::TableViewCell> MenuList::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                         const platform::IndexPath& indexPath)
{
    const MenuListStyle& s = menuListStyle();
    // A dequeued cell may have shown another row, so every property below is set again on each
    // call.
    auto cell = tableView.dequeueReusableCell(s.identifier, indexPath);
    const MenuItemPtr& item = datas_.at(indexPath.row);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->imageView()->setImage(platform::Image::named(item->iconName));
    auto label = cell->textLabel();
    label->setFont(s.title);
    label->setTextColor(s.titleColour);
    label->setBackgroundColor(Qt::transparent);
    label->setText(item->title);
    cell->setNeedsLayout();
    return cell;
}

double MenuList::heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&)
{
    return menuListStyle().rowHeight;
}

void MenuList::didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath)
{
    // A missing callback or a row outside datas_ is ignored. Otherwise the callback receives the
    // row's shared item.
    if (selectedMenu_ && indexPath.row >= 0 && indexPath.row < datas_.size())
        selectedMenu_(datas_.at(indexPath.row));
}
