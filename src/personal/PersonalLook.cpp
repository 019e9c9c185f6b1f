/*
 * Builds the shared pieces of the personal summary's rows: labels in the summary's face,
 * empty-safe text for numbers and days, see-through cells with no highlight, and round server
 * pictures. makeRowPicture creates a picture carrying a tag, and loadRowPicture later finds it in
 * a cell by that same tag. A row therefore gets its image only when both calls are given the same
 * tag and the picture is a subview of the cell.
 */
#include "personal/PersonalLook.h"

#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"
#include "service/DataManager.h"

#include "platform/DateFormat.h"
#include "platform/Font.h"

namespace personallook {

std::shared_ptr<platform::Label> makeLabel(const QRectF& frame, double size, const QColor& colour,
                                           platform::TextAlignment alignment)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setBackgroundColor(Qt::transparent);
    label->setFont(platform::Font::fontWithName(kFace.toString(), size));
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    return label;
}

QString numberText(const model::Value& value)
{
    if (value.isNil())
        return {};
    // Whatever kind the reply sent, a row shows it as text or not at all.
    try {
        // A value of a kind stringValue cannot turn into text raises ReadError; catching it here
        // makes that an empty cell instead of an exception leaving the table's data source.
        return value.stringValue();
    } catch (const model::ReadError&) {
        return {};
    }
}

QString dayText(const QDateTime& date)
{
    // A zero epoch instant is treated like an invalid date.
    if (!date.isValid() || date.toMSecsSinceEpoch() == 0)
        return {};
    return platform::DateFormat::format(date, QStringLiteral("yyyy-MM-dd"));
}

void makeClear(platform::TableViewCell& cell)
{
    cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    cell.setBackgroundColor(Qt::transparent);
    cell.contentView()->setBackgroundColor(Qt::transparent);
}

std::shared_ptr<platform::ImageView> makeRowPicture(const QRectF& frame, int tag)
{
    auto picture = std::make_shared<QVRemoteImageView>(frame);
    picture->setTag(tag);
    picture->setBackgroundColor(QColor(238, 238, 238));
    picture->setContentMode(platform::ContentMode::ScaleAspectFill);
    return picture;
}

void loadRowPicture(platform::TableViewCell& cell, int tag, const QString& path)
{
    // A cell whose tagged view is missing, or is not a remote image view, is left untouched.
    auto picture = std::dynamic_pointer_cast<QVRemoteImageView>(cell.viewWithTag(tag));
    if (!picture)
        return;
    // Half the width as the radius gives a circle only for a square frame; clipping keeps the
    // aspect-filled image inside that shape.
    picture->setCornerRadius(picture->frame().width() / 2);
    picture->setClipsToBounds(true);
    QVRemoteImageLoader::sharedLoader()->cancelLoadingImagesForTarget(picture.get());
    picture->setImageURL(QUrl(DataManager::getImageURLWithPath(path)));
}

} // namespace personallook
