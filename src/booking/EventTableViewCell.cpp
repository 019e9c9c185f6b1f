/*
 * Builds an event row once, at construction. The title, picture and separator come from the shared
 * row helpers; the cell adds two DetailTextViews, a horizontal scroll strip for tag labels and a
 * light bar at the bottom for the people line. All frames and colours come from one style struct
 * made on first use. setTagsArray can run again on a reused cell, because it removes its earlier
 * labels before adding new ones.
 */
#include "booking/EventTableViewCell.h"

#include "booking/BookingShared.h"

namespace {

struct EventTableViewCellStyle {
    QRectF contentLabel{190, 60, 561, 25};
    QRectF filmTimeLabel{190, 90, 561, 25};
    // This is the same frame as filmTimeLabel, so the film length and the tag strip share one
    // slot.
    QRectF tagScrollView{190, 90, 561, 25};
    QRectF bottomBar{0, 120, 751, 49};
    QColor bottomBarColour{250, 250, 250};
    double peopleLabelX = 190;
    double separatorTop = 170;
    QSizeF tag{73, 25};
    double tagStep = 90;
    QColor tagColour{241, 241, 241};
};

const EventTableViewCellStyle& eventTableViewCellStyle()
{
    static const EventTableViewCellStyle s;
    return s;
}

} // namespace

EventTableViewCell::EventTableViewCell(platform::TableViewCellStyle cellStyle, const QString& reuseIdentifier)
    : platform::TableViewCell(cellStyle, reuseIdentifier)
{
    const EventTableViewCellStyle& s = eventTableViewCellStyle();
    auto content = contentView();

    titleLabel_ = booking::addRowTitle(*content);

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
    peopleLabel_ =
        std::make_shared<platform::Label>(QRectF(s.peopleLabelX, 0, s.bottomBar.width(), s.bottomBar.height()));
    peopleLabel_->setTextColor(booking::kGrey);
    peopleLabel_->setBackgroundColor(Qt::transparent);
    peopleLabel_->setFont(booking::lightFont(18));
    bar->addSubview(peopleLabel_);
    content->addSubview(bar);

    iconImageView_ = booking::addRowPicture(*content);
    booking::addRowSeparator(*content, s.separatorTop);
}

void EventTableViewCell::setTagsArray(const QStringList& tags)
{
    const EventTableViewCellStyle& s = eventTableViewCellStyle();
    // Taken by value, so removing views inside the loop does not change the list being iterated.
    const auto subviews = tagScrollView_->subviews();
    for (const auto& view : subviews) {
        // Only labels with tag 111 are removed; any other subview of the strip stays.
        if (view->tag() == kTagLabelTag && dynamic_cast<platform::Label*>(view.get()))
            view->removeFromSuperview();
    }
    // An empty list leaves the strip bare and its content size as it was before.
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
    // The content width ends at the last label: three tags give 2 × 90 + 73 = 253, and anything
    // wider than the strip's 561 points scrolls.
    tagScrollView_->setContentSize(QSizeF(right, tagScrollView_->bounds().height()));
}
