#include "booking/EventTableViewCell.h"

#include "booking/BookingShared.h"

#include "platform/ImageView.h"

namespace {

struct Style {
    QRectF titleLabel{50, 22, 701, 25};
    QRectF contentLabel{190, 60, 561, 25};
    QRectF filmTimeLabel{190, 90, 561, 25};
    QRectF tagScrollView{190, 90, 561, 25};
    QRectF bottomBar{0, 120, 751, 49};
    QColor bottomBarColour{250, 250, 250};
    double peopleLabelX = 190;
    QRectF iconImageView{50, 58, 120, 85};
    QString placeholder = QStringLiteral("order_placeholder_image.jpg");
    QRectF separator{0, 170, 751, 3};
    QColor separatorColour{230, 230, 230};
    QSizeF tag{73, 25};
    double tagStep = 90;
    QColor tagColour{241, 241, 241};
};

const Style& style()
{
    static const Style s;
    return s;
}

} // namespace

EventTableViewCell::EventTableViewCell(platform::TableViewCellStyle cellStyle, const QString& reuseIdentifier)
    : platform::TableViewCell(cellStyle, reuseIdentifier)
{
    const Style& s = style();
    auto content = contentView();

    titleLabel_ = std::make_shared<platform::Label>(s.titleLabel);
    titleLabel_->setBackgroundColor(Qt::transparent);
    titleLabel_->setTextColor(booking::kGreen);
    titleLabel_->setFont(booking::lightFont(24));
    content->addSubview(titleLabel_);

    contentLabel_ = std::make_shared<DetailTextView>(s.contentLabel);
    contentLabel_->setBackgroundColor(Qt::transparent);
    content->addSubview(contentLabel_);

    filmTimeLabel_ = std::make_shared<DetailTextView>(s.filmTimeLabel);
    filmTimeLabel_->setBackgroundColor(Qt::transparent);
    content->addSubview(filmTimeLabel_);

    tagScrollView_ = std::make_shared<platform::ScrollView>(s.tagScrollView);
    tagScrollView_->setBackgroundColor(Qt::transparent);
    content->addSubview(tagScrollView_);

    auto bar = std::make_shared<platform::View>(s.bottomBar);
    bar->setBackgroundColor(s.bottomBarColour);
    peopleLabel_ = std::make_shared<platform::Label>(
        QRectF(s.peopleLabelX, 0, s.bottomBar.width(), s.bottomBar.height()));
    peopleLabel_->setTextColor(booking::kGrey);
    peopleLabel_->setBackgroundColor(Qt::transparent);
    peopleLabel_->setFont(booking::lightFont(18));
    bar->addSubview(peopleLabel_);
    content->addSubview(bar);

    iconImageView_ = std::make_shared<QVRemoteImageView>(s.iconImageView);
    iconImageView_->setImage(platform::Image::named(s.placeholder));
    iconImageView_->setBackgroundColor(Qt::transparent);
    content->addSubview(iconImageView_);

    auto separator = std::make_shared<platform::ImageView>(s.separator);
    separator->setBackgroundColor(s.separatorColour);
    content->addSubview(separator);
}

void EventTableViewCell::setTagsArray(const QStringList& tags)
{
    const Style& s = style();
    const auto subviews = tagScrollView_->subviews();
    for (const auto& view : subviews) {
        if (view->tag() == kTagLabelTag && dynamic_cast<platform::Label*>(view.get()))
            view->removeFromSuperview();
    }
    if (tags.isEmpty())
        return;
    double right = 0;
    for (int i = 0; i < tags.size(); ++i) {
        auto tag = std::make_shared<platform::Label>(QRectF(QPointF(s.tagStep * i, 0), s.tag));
        tag->setBackgroundColor(s.tagColour);
        tag->setTextColor(booking::kGreen);
        tag->setFont(booking::lightFont(12));
        tag->setTextAlignment(platform::TextAlignment::Center);
        tag->setTag(kTagLabelTag);
        tag->setText(tags[i]);
        tagScrollView_->addSubview(tag);
        right = tag->frame().right();
    }
    tagScrollView_->setContentSize(QSizeF(right, tagScrollView_->bounds().height()));
}
