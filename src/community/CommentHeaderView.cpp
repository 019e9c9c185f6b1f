/*
 * Builds the post's card at the head of the detail and lays it out from its bounds. The
 * constructor makes every part once and gives each its tag. setShowsPictures decides whether a
 * 300-point band at the top of the card holds the picture strip and its counter, then asks for a
 * new layout. layoutSubviews places the text from the top and the bottom row from the card's
 * bottom, so the text gets whatever height lies between them, and the header's height decides how
 * much of the text shows.
 */
#include "community/CommentHeaderView.h"

#include "app/RemoteImageView.h"
#include "community/Forum.h"

#include "platform/Image.h"

namespace {

// The post's card at the head of the detail, in points, 714 wide.
struct CommentHeaderViewStyle {
    double width = 714;
    double cardInset = 7;
    double padding = 20;
    double bottomRow = 40;
    QColor card{255, 255, 255};
    QColor text{50, 50, 50};
    QColor from = Forum::kNameColour;
    QColor counts{150, 150, 150};
    QColor counterText{255, 255, 255};
    QColor counterBack = QColor::fromRgbF(0, 0, 0, 0.45);
    QColor praiseTitle{232, 90, 90};
    platform::Font textFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    platform::Font fromFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 15);
    platform::Font smallFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 13);
    platform::Font praiseFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);
    QSizeF portrait{36, 36};
    QSizeF counter{64, 24};
    QSizeF praise{100, 32};
    QSizeF share{40, 32};
    QString praiseImage = QStringLiteral("community_praise.png");
    QString shareImage = QStringLiteral("community_share.png");
};

const CommentHeaderViewStyle& commentHeaderViewStyle()
{
    static const CommentHeaderViewStyle s;
    return s;
}

} // namespace

platform::Font CommentHeaderView::textFont() { return commentHeaderViewStyle().textFont; }

// The 714 x 127 frame holds only until the list sizes the header. showsPictures_ starts false, so
// until setShowsPictures is called, layout gives the strip and the counter no frame and the text
// starts right under the top padding.
CommentHeaderView::CommentHeaderView()
    : platform::CollectionReusableView(QRectF(0, 0, 714, 127))
{
    const CommentHeaderViewStyle& s = commentHeaderViewStyle();
    card_ = std::make_shared<platform::View>();
    card_->setTag(20);
    card_->setBackgroundColor(s.card);
    Forum::styleCard(*card_);
    addSubview(card_);

    strip_ = std::make_shared<platform::ScrollView>();
    strip_->setTag(10);
    addSubview(strip_);
    counter_ = Forum::label(s.smallFont, s.counterText, 11);
    counter_->setTextAlignment(platform::TextAlignment::Center);
    counter_->setBackgroundColor(s.counterBack);
    // Half the height, 12 on a 24-point counter, makes a pill shape. Clipping makes the background
    // follow the rounded corners.
    counter_->setCornerRadius(s.counter.height() / 2);
    counter_->setClipsToBounds(true);
    addSubview(counter_);

    text_ = Forum::label(s.textFont, s.text, 1);
    text_->setNumberOfLines(0);
    addSubview(text_);

    portrait_ = std::make_shared<QVRemoteImageView>(QRectF(QPointF(0, 0), s.portrait));
    portrait_->setTag(2);
    portrait_->setContentMode(platform::ContentMode::ScaleAspectFill);
    addSubview(portrait_);
    from_ = Forum::label(s.fromFont, s.from, 3);
    counts_ = Forum::label(s.smallFont, s.counts, 4);
    addSubview(from_);
    addSubview(counts_);

    praise_ = std::make_shared<platform::Button>();
    praise_->setTag(5);
    praise_->setImage(platform::Image::named(s.praiseImage));
    praise_->setTitleColor(s.praiseTitle);
    praise_->titleLabel()->setFont(s.praiseFont);
    addSubview(praise_);
    share_ = std::make_shared<platform::Button>();
    share_->setTag(6);
    share_->setImage(platform::Image::named(s.shareImage));
    addSubview(share_);
}

void CommentHeaderView::setShowsPictures(bool shows)
{
    showsPictures_ = shows;
    // The counter belongs to the strip: "1/0" of a post without pictures
    // is not shown.
    strip_->setHidden(!shows);
    counter_->setHidden(!shows);
    setNeedsLayout();
}

void CommentHeaderView::layoutSubviews()
{
    const CommentHeaderViewStyle& s = commentHeaderViewStyle();
    const double w = bounds().width();
    const double h = bounds().height();
    // The card keeps the post's 714-point width, centred in a wider list.
    const double width = std::min(w, s.width);
    // In an 800-point list, width is 714 and the card starts at 43 + 7 = 50 and is 700 wide. In a
    // list narrower than 714, the card fills it less 7 on each side.
    const QRectF card((w - width) / 2 + s.cardInset, 8, width - 2 * s.cardInset, h - 16);
    card_->setFrame(card);
    const double left = card.left() + s.padding;
    double y = card.top() + s.padding;
    if (showsPictures_) {
        // The strip is 20 less than the band, 280 high, which leaves a 20-point gap above the
        // text. It spans the card less its padding on both sides.
        const QRectF strip(left, y, card.width() - 2 * s.padding, kPictureBand - s.padding);
        strip_->setFrame(strip);
        // The counter sits 10 in from the strip's bottom-right corner.
        counter_->setFrame(QRectF(strip.right() - s.counter.width() - 10, strip.bottom() - s.counter.height() - 10,
                                  s.counter.width(), s.counter.height()));
        y += kPictureBand;
    }
    // The bottom row is 40 high and ends 8 above the card's bottom. At a height of 127, the card
    // ends at 119 and rowTop is 71. Without pictures, the text starts at 28 and is 71 - 8 - 28 =
    // 35 high.
    const double rowTop = card.bottom() - 8 - s.bottomRow;
    text_->setFrame(QRectF(left, y, kTextWidth, std::max(0.0, rowTop - 8 - y)));
    portrait_->setFrame(QRectF(QPointF(left, rowTop + (s.bottomRow - s.portrait.height()) / 2), s.portrait));
    from_->setFrame(QRectF(left + s.portrait.width() + 10, rowTop, 200, s.bottomRow));
    share_->setFrame(QRectF(
        QPointF(card.right() - s.padding - s.share.width(), rowTop + (s.bottomRow - s.share.height()) / 2), s.share));
    // The row is laid out right to left: share sits at the right padding and praise 10 to its left
    // at the same top. The counts then fill the space from 10 after the "from" line to 10 before
    // praise.
    praise_->setFrame(QRectF(QPointF(share_->frame().left() - 10 - s.praise.width(), share_->frame().top()), s.praise));
    counts_->setFrame(QRectF(from_->frame().right() + 10, rowTop, praise_->frame().left() - from_->frame().right() - 20,
                             s.bottomRow));
}
