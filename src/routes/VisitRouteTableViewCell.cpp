/*
 * Builds the 58-point stop row of a route card from fixed frames. The row holds a vertical line
 * image, a round remote picture with a mask image over it, a title label, and a like pill made of
 * a stretching background, a heart and a right-aligned count label. setLikedCount widens the pill
 * to fit the count's length and resizes the pill's background and label to match. prepareForReuse
 * only puts the placeholder picture back; the table rewrites the title and count each time it
 * fills the row.
 */
#include "routes/VisitRouteTableViewCell.h"

#include "app/RemoteImageView.h"

#include "platform/Font.h"
#include "platform/Image.h"

#include <algorithm>

namespace {

// A 58-point stop row of a route card.
struct VisitRouteTableViewCellStyle {
    // The 7-point line runs from x 51 to 58, inside the icon's 32–76 span, and covers the whole
    // 58-point row height, so it passes behind the picture.
    QRectF line{51, 0, 7, 58};
    QString linePicture = QStringLiteral("route_vertivcal_line.png");
    // The icon and the mask share this 44-point square, so the mask sits exactly over the picture.
    QRectF icon{32, 0, 44, 44};
    QString placeholder = QStringLiteral("loading150.png");
    QString maskPicture = QStringLiteral("route_mask.png");
    // The title is 130 points wide from x 95 and reaches down to y 43, overlapping the top of the
    // pill, which starts at y 35.
    QRectF title{95, -2, 130, 45};
    int titleLines = 3;
    QColor grey = Qt::gray;
    platform::Font titleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);
    QRectF likeView{95, 35, 77, 22};
    QString likeBackPicture = QStringLiteral("route_like_back.png");
    // This frame is in the pill's own coordinates, at its left end.
    QRectF heart{5, 5, 15, 12};
    QString heartPicture = QStringLiteral("route_like_icon");
    // The count label stops 8 points short of the pill's right edge.
    double likeLabelRightInset = 8;
    platform::Font likeFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 9);
    QString firstLikeText = QStringLiteral("0人点赞");
    QString likeFormat = QStringLiteral("%1人赞");
    double pillWidth = 77;
    int pillChars = 3;           // characters that fit the narrowest pill
    double pillGrowthParts = 15; // a further character adds pillWidth / this
};

const VisitRouteTableViewCellStyle& visitRouteTableViewCellStyle()
{
    static const VisitRouteTableViewCellStyle s;
    return s;
}

} // namespace

// The table dequeues with this same identifier, and the constructor uses it by default.
const QString VisitRouteTableViewCell::kReuseIdentifier = QStringLiteral("VisitRouteTableViewCell");

VisitRouteTableViewCell::VisitRouteTableViewCell(platform::TableViewCellStyle cellStyle, const QString& reuseIdentifier)
    : platform::TableViewCell(cellStyle, reuseIdentifier)
{
    const VisitRouteTableViewCellStyle& s = visitRouteTableViewCellStyle();
    auto content = contentView();

    auto line = std::make_shared<platform::ImageView>(s.line);
    line->setImage(platform::Image::named(s.linePicture));
    content->addSubview(line);

    // Subviews stack in the order they are added: line, picture, mask, title, then pill. The mask
    // therefore draws over the picture.
    iconImageView_ = std::make_shared<QVRemoteImageView>(s.icon);
    iconImageView_->setBackgroundColor(Qt::white);
    // A radius of half the 44-point width (22) makes a circle. Clipping is what makes the corner
    // radius cut the picture.
    iconImageView_->setCornerRadius(s.icon.width() / 2);
    iconImageView_->setClipsToBounds(true);
    // The placeholder shows until a stop's picture is set.
    iconImageView_->setImage(platform::Image::named(s.placeholder));
    content->addSubview(iconImageView_);

    auto mask = std::make_shared<platform::ImageView>(s.icon);
    mask->setImage(platform::Image::named(s.maskPicture));
    content->addSubview(mask);

    titleLabel_ = std::make_shared<platform::Label>(s.title);
    titleLabel_->setBackgroundColor(Qt::transparent);
    titleLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
    titleLabel_->setNumberOfLines(s.titleLines);
    titleLabel_->setTextColor(s.grey);
    titleLabel_->setFont(s.titleFont);
    content->addSubview(titleLabel_);

    likeView_ = std::make_shared<platform::View>(s.likeView);
    // The background starts at the pill's origin and fills it. setLikedCount resizes it together
    // with the pill.
    likeBack_ = std::make_shared<platform::ImageView>(QRectF(QPointF(0, 0), s.likeView.size()));
    likeBack_->setImage(platform::Image::named(s.likeBackPicture));
    likeView_->addSubview(likeBack_);
    auto heart = std::make_shared<platform::ImageView>(s.heart);
    heart->setImage(platform::Image::named(s.heartPicture));
    likeView_->addSubview(heart);
    likeLabel_ = std::make_shared<platform::Label>(
        QRectF(0, 0, s.likeView.width() - s.likeLabelRightInset, s.likeView.height()));
    likeLabel_->setBackgroundColor(Qt::transparent);
    likeLabel_->setTextColor(Qt::white);
    likeLabel_->setTextAlignment(platform::TextAlignment::Right);
    likeLabel_->setFont(s.likeFont);
    // The count shown until setLikedCount is first called.
    likeLabel_->setText(s.firstLikeText);
    likeView_->addSubview(likeLabel_);
    content->addSubview(likeView_);
}

void VisitRouteTableViewCell::setLikedCount(const QString& likedCount)
{
    const VisitRouteTableViewCellStyle& s = visitRouteTableViewCellStyle();
    likedCount_ = likedCount;
    // For example, "12" gives no extra characters and keeps 77 points, while "12345" gives 2 extra
    // and 77 + 77 × 2 / 15 ≈ 87.3 points. An empty string also counts as 0 extra.
    const int extra = std::max<int>(int(likedCount.size()) - s.pillChars, 0);
    QRectF pill = likeView_->frame();
    // Only the width changes; x, y and height stay, so the pill grows to the right.
    pill.setWidth(s.pillWidth + s.pillWidth * extra / s.pillGrowthParts);
    likeView_->setFrame(pill);
    // The background and the label stretch with the pill.
    likeBack_->setFrame(QRectF(0, 0, pill.width(), pill.height()));
    likeLabel_->setFrame(QRectF(0, 0, pill.width() - s.likeLabelRightInset, pill.height()));
    // The raw count goes into the format, and likedCount_ keeps it unformatted.
    likeLabel_->setText(s.likeFormat.arg(likedCount));
}

void VisitRouteTableViewCell::prepareForReuse()
{
    // The base reset runs first, then the picture goes back to the placeholder.
    platform::TableViewCell::prepareForReuse();
    iconImageView_->setImage(platform::Image::named(visitRouteTableViewCellStyle().placeholder));
}
