/*
 * Builds each row of an exhibit table from one shared style. The registered cell class lays out a
 * round remote picture (tag 1) and a name label (tag 2) once, and the data source finds them again
 * by tag to fill them with the exhibit at that row. The table always has one section with one row
 * per entry of `datas_`, each kRowHeight tall. Tapping a row passes that row's exhibit to the
 * click callback. A row past the end of the list gets the placeholder picture and an empty name
 * instead of failing.
 */
#include "exhibits/ExhibitList.h"

#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"
#include "service/DataManager.h"

#include "platform/Font.h"
#include "platform/Label.h"
#include "platform/TableViewCell.h"

namespace {

// One row: the round picture (tag 1) and the name (tag 2).
struct ExhibitListStyle {
    QString identifier = QStringLiteral("Cell");
    QRectF picture{20, 20, 120, 120};
    double border = 4;
    QString placeholder = QStringLiteral("loading150.png");
    QRectF name{164, 60, 400, 40};
    platform::Font nameFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 22);
    QColor nameColour = QColor::fromRgbF(0.4, 0.4, 0.4);
};

// One style is built on first use and shared by every cell and by the table.
const ExhibitListStyle& look()
{
    static const ExhibitListStyle s;
    return s;
}

// The "ExhibitCell" layout.
class ExhibitCell : public platform::TableViewCell {
public:
    ExhibitCell(platform::TableViewCellStyle cellStyle, const QString& identifier)
        : platform::TableViewCell(cellStyle, identifier)
    {
        const ExhibitListStyle& s = look();
        setBackgroundColor(Qt::transparent);
        setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        auto picture = std::make_shared<QVRemoteImageView>(s.picture);
        picture->setTag(ExhibitList::kPictureTag);
        picture->setBackgroundColor(Qt::white);
        // A corner radius of half the 120-point width turns the square picture into a circle.
        picture->setCornerRadius(s.picture.width() / 2);
        picture->setClipsToBounds(true);
        picture->setBorderColor(Qt::white);
        picture->setBorderWidth(s.border);
        picture->setContentMode(platform::ContentMode::ScaleAspectFill);
        contentView()->addSubview(picture);
        auto name = std::make_shared<platform::Label>(s.name);
        name->setTag(ExhibitList::kNameTag);
        name->setFont(s.nameFont);
        name->setTextColor(s.nameColour);
        contentView()->addSubview(name);
    }
};

} // namespace

ExhibitList::ExhibitList(platform::TableViewStyle style, QList<ExhibitItemPtr> exhibits)
    : platform::TableViewController(style)
    , datas_(std::move(exhibits))
{}

void ExhibitList::viewDidLoad()
{
    auto table = tableView();
    // Registering the cell class under the style's identifier lets cellForRowAtIndexPath dequeue
    // an ExhibitCell whose tagged subviews are already in place.
    table->registerClass<ExhibitCell>(look().identifier);
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setBackgroundColor(Qt::transparent);
    table->setRowHeight(kRowHeight);
}

int ExhibitList::numberOfSectionsInTableView(platform::TableView& tableView)
{
    (void)tableView;
    return 1;
}

int ExhibitList::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    return int(datas_.size());
}

std::shared_ptr<platform::TableViewCell> ExhibitList::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                            const platform::IndexPath& indexPath)
{
    auto cell = tableView.dequeueReusableCell(look().identifier, indexPath);
    // Guards against a row past the end of `datas_`, for example after setDatas shortened the list
    // without a reload. Such a row gets a null exhibit and an empty name.
    const ExhibitItemPtr exhibit = indexPath.row < datas_.size() ? datas_[indexPath.row] : nullptr;
    // The placeholder goes in first so that a reused cell never shows the picture of the row it
    // last held. Any load still pending for this view is cancelled. The loader is keyed by the
    // address of the platform::ImageView base, so the pointer is cast to that base before use.
    if (auto picture = std::dynamic_pointer_cast<QVRemoteImageView>(cell->viewWithTag(kPictureTag))) {
        picture->setImage(platform::Image::named(look().placeholder));
        // The previous exhibit's picture must not land in this row later.
        QVRemoteImageLoader::sharedLoader()->cancelLoadingImagesForTarget(
            static_cast<const void*>(static_cast<platform::ImageView*>(picture.get())));
        // A missing exhibit still gets a URL, built from an empty icon path.
        picture->setImageURL(QUrl(DataManager::getImageURLWithPath(exhibit ? exhibit->iconPath() : QString())));
    }
    if (auto name = std::dynamic_pointer_cast<platform::Label>(cell->viewWithTag(kNameTag)))
        name->setText(exhibit ? exhibit->name() : QString());
    return cell;
}

double ExhibitList::heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    return kRowHeight;
}

void ExhibitList::didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    // A tap does nothing when no callback is set or when the row is past the end of the list.
    if (onClick_ && indexPath.row < datas_.size())
        onClick_(datas_[indexPath.row]);
}
