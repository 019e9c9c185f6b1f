/*
 * Builds one row of the route builder inside its content view: a line mark at the left, a
 * borderless white text field for the name, and an add button and a delete button that share one
 * frame at the right. The table view fills in and wires these parts through the accessors each
 * time it shows the cell.
 */
#include "routes/CreateRouteTableViewCell.h"

#include "platform/Font.h"
#include "platform/Image.h"

namespace {

// A 50-point builder row.
struct CreateRouteTableViewCellStyle {
    QRectF icon{17, 0, 15, 50};
    QRectF name{45, 10, 160, 29};
    platform::Font nameFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    QString placeholder = QStringLiteral("下一个目标");
    // Add and delete share this frame, and since add starts hidden, delete is the one seen.
    QRectF button{210, 9, 32, 32};
    QString addPicture = QStringLiteral("route_add_btn.png");
    QString deletePicture = QStringLiteral("route_delete_btn.png");
};

const CreateRouteTableViewCellStyle& createRouteTableViewCellStyle()
{
    static const CreateRouteTableViewCellStyle s;
    return s;
}

} // namespace

// Same value as the constructor's default, and the identifier the table dequeues with.
const QString CreateRouteTableViewCell::kReuseIdentifier = QStringLiteral("CreateRouteTableViewCell");

CreateRouteTableViewCell::CreateRouteTableViewCell(platform::TableViewCellStyle cellStyle,
                                                   const QString& reuseIdentifier)
    : platform::TableViewCell(cellStyle, reuseIdentifier)
{
    const CreateRouteTableViewCellStyle& s = createRouteTableViewCellStyle();
    auto content = contentView();
    iconImageView_ = std::make_shared<platform::ImageView>(s.icon);
    iconImageView_->setBackgroundColor(Qt::transparent);
    content->addSubview(iconImageView_);

    nameTextField_ = std::make_shared<platform::TextField>(s.name);
    nameTextField_->setBorderStyle(platform::TextBorderStyle::None);
    nameTextField_->setTextColor(Qt::white);
    nameTextField_->setFont(s.nameFont);
    // The placeholder shows whenever the text is empty, as it is in the input row.
    nameTextField_->setPlaceholder(s.placeholder);
    nameTextField_->setPlaceholderColor(Qt::white);
    content->addSubview(nameTextField_);

    addButton_ = std::make_shared<platform::Button>(s.button);
    addButton_->setImage(platform::Image::named(s.addPicture));
    addButton_->setHidden(true);
    content->addSubview(addButton_);

    deleteButton_ = std::make_shared<platform::Button>(s.button);
    deleteButton_->setImage(platform::Image::named(s.deletePicture));
    content->addSubview(deleteButton_);
}
