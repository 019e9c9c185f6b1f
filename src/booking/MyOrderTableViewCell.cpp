/*
 * Builds a booking row once: the title, picture and separator come from the shared row helpers,
 * with three DetailTextViews 30 points apart, a status picture at the top right and two picture
 * buttons at the lower right. Both buttons send TouchUpInside to clickBtn, which picks a callback
 * by the sender's tag, so the cell does nothing on a tap by itself.
 */
#include "booking/MyOrderTableViewCell.h"

#include "booking/BookingShared.h"

namespace {

struct MyOrderTableViewCellStyle {
    QRectF orderCodeLabel{190, 60, 561, 25};
    QRectF timeLabel{190, 90, 561, 25};
    QRectF peopleLabel{190, 120, 561, 25};
    QRectF cancelButton{418, 122, 163, 45};
    QString cancelPicture = QStringLiteral("order_cancel_btn.png");
    QRectF mapButton{588, 122, 163, 45};
    QString mapPicture = QStringLiteral("order_btn_map.png");
    QRectF statusImageView{581, 10, 164, 106};
    double separatorTop = 165;
};

const MyOrderTableViewCellStyle& myOrderTableViewCellStyle()
{
    static const MyOrderTableViewCellStyle s;
    return s;
}

} // namespace

MyOrderTableViewCell::MyOrderTableViewCell(platform::TableViewCellStyle cellStyle, const QString& reuseIdentifier)
    : platform::TableViewCell(cellStyle, reuseIdentifier)
{
    const MyOrderTableViewCellStyle& s = myOrderTableViewCellStyle();
    auto content = contentView();

    titleLabel_ = booking::addRowTitle(*content);

    for (auto* label : {&orderCodeLabel_, &timeLabel_, &peopleLabel_}) {
        // The frame is chosen by which member the loop is filling.
        const QRectF& frame = label == &orderCodeLabel_ ? s.orderCodeLabel
                              : label == &timeLabel_    ? s.timeLabel
                                                        : s.peopleLabel;
        *label = std::make_shared<DetailTextView>(frame);
        (*label)->setBackgroundColor(Qt::transparent);
        content->addSubview(*label);
    }

    iconImageView_ = booking::addRowPicture(*content);

    // Each button gets a picture, its ButtonTag and a tap handler into clickBtn, and is added to
    // the content view.
    const auto addButton = [this, &content](const QRectF& frame, const QString& picture, int tag) {
        auto button = std::make_shared<platform::Button>(frame);
        button->setImage(platform::Image::named(picture));
        button->setTag(tag);
        button->addTarget(platform::ControlEvent::TouchUpInside,
                          [this](platform::Control& sender) { clickBtn(sender); });
        content->addSubview(button);
        return button;
    };
    cancelButton_ = addButton(s.cancelButton, s.cancelPicture, CancelTag);
    // Hidden from creation until whoever fills the cell shows it.
    cancelButton_->setHidden(true);
    mapButton_ = addButton(s.mapButton, s.mapPicture, MapTag);

    statusImageView_ = std::make_shared<platform::ImageView>(s.statusImageView);
    statusImageView_->setBackgroundColor(Qt::transparent);
    content->addSubview(statusImageView_);

    booking::addRowSeparator(*content, s.separatorTop);
}

void MyOrderTableViewCell::clickBtn(const platform::Control& button)
{
    // Copied: the callback may reload the table and refill this cell.
    const auto callback = button.tag() == CancelTag ? clickCancel_ : clickMap_;
    // An unset callback makes the tap do nothing; any tag other than CancelTag takes the map
    // callback.
    if (callback)
        callback();
}
