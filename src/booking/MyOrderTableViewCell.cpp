#include "booking/MyOrderTableViewCell.h"

#include "booking/BookingShared.h"

namespace {

struct Style {
    QRectF titleLabel{50, 22, 701, 25};
    QRectF orderCodeLabel{190, 60, 561, 25};
    QRectF timeLabel{190, 90, 561, 25};
    QRectF peopleLabel{190, 120, 561, 25};
    QRectF iconImageView{50, 58, 120, 85};
    QString placeholder = QStringLiteral("order_placeholder_image.jpg");
    QRectF cancelButton{418, 122, 163, 45};
    QString cancelPicture = QStringLiteral("order_cancel_btn.png");
    QRectF mapButton{588, 122, 163, 45};
    QString mapPicture = QStringLiteral("order_btn_map.png");
    QRectF statusImageView{581, 10, 164, 106};
    QRectF separator{0, 165, 751, 3};
    QColor separatorColour{230, 230, 230};
};

const Style& style()
{
    static const Style s;
    return s;
}

} // namespace

MyOrderTableViewCell::MyOrderTableViewCell(platform::TableViewCellStyle cellStyle, const QString& reuseIdentifier)
    : platform::TableViewCell(cellStyle, reuseIdentifier)
{
    const Style& s = style();
    auto content = contentView();

    titleLabel_ = std::make_shared<platform::Label>(s.titleLabel);
    titleLabel_->setBackgroundColor(Qt::transparent);
    titleLabel_->setTextColor(booking::kGreen);
    titleLabel_->setFont(booking::lightFont(24));
    content->addSubview(titleLabel_);

    for (auto* label : {&orderCodeLabel_, &timeLabel_, &peopleLabel_}) {
        const QRectF& frame = label == &orderCodeLabel_ ? s.orderCodeLabel
                              : label == &timeLabel_    ? s.timeLabel
                                                        : s.peopleLabel;
        *label = std::make_shared<DetailTextView>(frame);
        (*label)->setBackgroundColor(Qt::transparent);
        content->addSubview(*label);
    }

    iconImageView_ = std::make_shared<QVRemoteImageView>(s.iconImageView);
    iconImageView_->setImage(platform::Image::named(s.placeholder));
    iconImageView_->setBackgroundColor(Qt::transparent);
    content->addSubview(iconImageView_);

    const auto addButton = [this, &content](const QRectF& frame, const QString& picture, int tag) {
        auto button = std::make_shared<platform::Button>(frame);
        button->setImage(platform::Image::named(picture));
        button->setTag(tag);
        button->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control& sender) { clickBtn(sender); });
        content->addSubview(button);
        return button;
    };
    cancelButton_ = addButton(s.cancelButton, s.cancelPicture, CancelTag);
    cancelButton_->setHidden(true);
    mapButton_ = addButton(s.mapButton, s.mapPicture, MapTag);

    statusImageView_ = std::make_shared<platform::ImageView>(s.statusImageView);
    statusImageView_->setBackgroundColor(Qt::transparent);
    content->addSubview(statusImageView_);

    auto separator = std::make_shared<platform::ImageView>(s.separator);
    separator->setBackgroundColor(s.separatorColour);
    content->addSubview(separator);
}

void MyOrderTableViewCell::clickBtn(const platform::Control& button)
{
    // Copied: the callback may reload the table and refill this cell.
    const auto callback = button.tag() == CancelTag ? clickCancel_ : clickMap_;
    if (callback)
        callback();
}
