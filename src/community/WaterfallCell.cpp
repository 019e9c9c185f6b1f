/*
 * Builds and lays out one card of the post grid in three kinds, each created by the factory that
 * registerKinds ties to its reuse identifier. The constructor creates only the subviews a kind
 * shows and tags them. layoutSubviews places them from one shared style. The grid must call
 * setTextHeight with the measured text height, because layoutSubviews gives the picture whatever
 * height the card's bounds leave after the fixed 135 points and that text.
 */
#include "community/WaterfallCell.h"

#include "app/RemoteImageView.h"
#include "community/Forum.h"

#include "platform/Image.h"

namespace {

// A grid card, in points: under the picture 12 + title 20 + 8 + text +
// 12 + author row 30 + 14 + counts 20 + 19 = text + 135.
struct WaterfallCellStyle {
    QColor card{255, 255, 255};
    QColor pictureBack{225, 225, 225};
    QColor title{40, 40, 40};
    QColor text{100, 100, 100};
    QColor author = Forum::kNameColour;
    QColor small{150, 150, 150};
    QColor rule{232, 232, 232};
    platform::Font titleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 15);
    platform::Font textFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 13);
    platform::Font nicknameFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 12);
    platform::Font smallFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 11);
    double side = 13;
    double titleTop = 12, titleHeight = 20;
    double textTop = 40;
    double authorGap = 12, authorHeight = 30;
    double countsGap = 14, countsHeight = 20;
    double cornerRadius = 4;
};

const WaterfallCellStyle& waterfallCellStyle()
{
    // Built on first use and then shared by every card, so all cards read the same fonts and
    // sizes.
    static const WaterfallCellStyle s;
    return s;
}

} // namespace

QString WaterfallCell::identifierFor(Kind kind)
{
    switch (kind) {
    case Kind::Picture:
        return QStringLiteral("WaterfallCell");
    case Kind::NoPicture:
        return QStringLiteral("WaterfallCellNoPic");
    case Kind::Exhibit:
        return QStringLiteral("ExhibitCell");
    }
    // Reached only for a value outside the three enumerators, which gets an empty identifier.
    return {};
}

void WaterfallCell::registerKinds(platform::CollectionView& collectionView)
{
    // Each factory captures its own kind by value, so a card dequeued under an identifier is
    // always built with the matching kind.
    for (Kind kind : {Kind::Picture, Kind::NoPicture, Kind::Exhibit})
        collectionView.registerCell(identifierFor(kind), [kind] { return std::make_shared<WaterfallCell>(kind); });
}

platform::Font WaterfallCell::textFont() { return waterfallCellStyle().textFont; }

// The starting frame is 197 wide and 70 or 135 high, and the grid later sets the real bounds. For
// example, a 400-high picture card with 50 points of text gets a picture of 400 - 135 - 50 = 215.
WaterfallCell::WaterfallCell(Kind kind)
    : platform::CollectionViewCell(QRectF(0, 0, 197, kind == Kind::Exhibit ? kExhibitHeight : kFixedHeight))
    , kind_(kind)
{
    const WaterfallCellStyle& s = waterfallCellStyle();
    setBackgroundColor(s.card);
    setCornerRadius(s.cornerRadius);
    setClipsToBounds(true);
    auto content = contentView();
    title_ = Forum::label(s.titleFont, s.title, 5);
    content->addSubview(title_);
    replies_ = Forum::label(s.smallFont, s.small, 8);
    likes_ = Forum::label(s.smallFont, s.small, 9);
    likes_->setTextAlignment(platform::TextAlignment::Right);
    content->addSubview(replies_);
    content->addSubview(likes_);
    // An exhibit card stops here, so its picture, text, portrait, nickname and date stay null, and
    // only its title and counts are ever laid out or filled.
    if (kind == Kind::Exhibit)
        return;
    if (kind == Kind::Picture) {
        picture_ = std::make_shared<QVRemoteImageView>();
        picture_->setTag(1);
        picture_->setBackgroundColor(s.pictureBack);
        picture_->setContentMode(platform::ContentMode::ScaleAspectFill);
        picture_->setClipsToBounds(true);
        content->addSubview(picture_);
    }
    text_ = Forum::label(s.textFont, s.text, 6);
    // Zero lines means no line limit, and the visible height comes from textHeight_ in
    // layoutSubviews.
    text_->setNumberOfLines(0);
    content->addSubview(text_);
    portrait_ = std::make_shared<QVRemoteImageView>(QRectF(0, 0, s.authorHeight, s.authorHeight));
    portrait_->setTag(2);
    portrait_->setContentMode(platform::ContentMode::ScaleAspectFill);
    content->addSubview(portrait_);
    nickname_ = Forum::label(s.nicknameFont, s.author, 3);
    date_ = Forum::label(s.smallFont, s.small, 4);
    content->addSubview(nickname_);
    content->addSubview(date_);
}

// This only records the height and marks the card for layout, so the frames change on the next
// layout pass.
void WaterfallCell::setTextHeight(double height)
{
    textHeight_ = height;
    setNeedsLayout();
}

void WaterfallCell::layoutSubviews()
{
    platform::CollectionViewCell::layoutSubviews();
    const WaterfallCellStyle& s = waterfallCellStyle();
    const double w = bounds().width();
    const double inner = w - 2 * s.side;
    if (kind_ == Kind::Exhibit) {
        title_->setFrame(QRectF(s.side, 10, inner, 26));
        // The exhibit rows are fixed: the title runs from y 10 to 36 and the counts from 42 to 62,
        // which fits the 70-point card.
        replies_->setFrame(QRectF(s.side, 42, inner / 2, s.countsHeight));
        likes_->setFrame(QRectF(s.side + inner / 2, 42, inner / 2, s.countsHeight));
        return;
    }
    // The picture takes what the fixed parts and the text leave.
    const double pictureHeight = std::max(0.0, bounds().height() - kFixedHeight - textHeight_);
    if (picture_)
        picture_->setFrame(QRectF(0, 0, w, pictureHeight));
    const double y = kind_ == Kind::Picture ? pictureHeight : 0;
    title_->setFrame(QRectF(s.side, y + s.titleTop, inner, s.titleHeight));
    // With a 197-wide card, inner is 197 - 26 = 171, the same as kTextWidth, the width the text
    // was measured at. A narrower card shrinks the frame but keeps the measured height.
    text_->setFrame(QRectF(s.side, y + s.textTop, std::min(inner, kTextWidth), textHeight_));
    // 40 + text + 12 puts the author row right under the text, matching the 135-point sum in the
    // style.
    const double authorTop = y + s.textTop + textHeight_ + s.authorGap;
    portrait_->setFrame(QRectF(s.side, authorTop, s.authorHeight, s.authorHeight));
    // The nickname (16) and the date (14) stack to the right of the 30-point portrait with an
    // 8-point gap, and together fill the author row.
    nickname_->setFrame(QRectF(s.side + s.authorHeight + 8, authorTop, inner - s.authorHeight - 8, 16));
    date_->setFrame(QRectF(s.side + s.authorHeight + 8, authorTop + 16, inner - s.authorHeight - 8, 14));
    const double countsTop = authorTop + s.authorHeight + s.countsGap;
    replies_->setFrame(QRectF(s.side, countsTop, inner / 2, s.countsHeight));
    likes_->setFrame(QRectF(s.side + inner / 2, countsTop, inner / 2, s.countsHeight));
}
