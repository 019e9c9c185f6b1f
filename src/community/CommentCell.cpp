/*
 * Builds and lays out the four looks of the reply and comment card. The constructor makes each
 * part once, tags it, and picks the card tint and portrait size from the kind; only LastBest also
 * gets the rule and the caption. layoutSubviews places every part from the cell's current bounds,
 * so the height the screens give the cell decides how tall the text label is. The mark and the
 * delete button start fully transparent.
 */
#include "community/CommentCell.h"

#include "app/RemoteImageView.h"
#include "community/Forum.h"
#include "community/ReplyDeleteButton.h"

#include "platform/Image.h"

namespace {

// The reply and comment cards, in points, for items 700 wide.
struct CommentCellStyle {
    double width = 700;
    QColor page{247, 247, 247};
    QColor card{255, 255, 255};
    QColor bestCard{236, 246, 252};
    QColor nickname = Forum::kNameColour;
    QColor date{150, 150, 150};
    QColor text{60, 60, 60};
    QColor caption{130, 130, 130};
    QColor rule{215, 215, 215};
    platform::Font nicknameFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 16);
    platform::Font dateFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 13);
    platform::Font textFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    platform::Font captionFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 15);
    // Plain replies: portrait beside a card; the text from y 42.
    double plainTextTop = 42;
    QSizeF portrait{50, 50};
    double cardGap = 64;
    // Best replies: one wide tinted card; the text from y 34.
    double bestTextTop = 34;
    QSizeF bestPortrait{60, 60};
    double textLeftInCard = 20;
    // The caption that counts the other replies, under the last best one.
    double captionBand = 98;
    QSizeF captionSize{200, 30};
    QSizeF deleteButton{52, 24};
    QSizeF mark{36, 36};
    QString deleteImage = QStringLiteral("community_delete.png");
    QString markImage = QStringLiteral("community_mark.png");
};

const CommentCellStyle& commentCellStyle()
{
    static const CommentCellStyle s;
    return s;
}

} // namespace

// Each identifier must match the one registerKinds uses for the same kind. A value outside the
// four kinds gets an empty string.
QString CommentCell::identifierFor(Kind kind)
{
    switch (kind) {
    case Kind::Best:
        return QStringLiteral("BestCell");
    case Kind::LastBest:
        return QStringLiteral("LastBestCell");
    case Kind::Left:
        return QStringLiteral("Cell");
    case Kind::Right:
        return QStringLiteral("RightCell");
    }
    return {};
}

void CommentCell::registerKinds(platform::CollectionView& collectionView)
{
    // Each factory captures its own kind, so a cell taken from the queue for an identifier always
    // has the matching look.
    for (Kind kind : {Kind::Best, Kind::LastBest, Kind::Left, Kind::Right})
        collectionView.registerCell(identifierFor(kind), [kind] { return std::make_shared<CommentCell>(kind); });
}

// Best and LastBest cards start their text at 34, plain ones at 42, because the best cards put the
// name and date in a shorter top row.
double CommentCell::textTop(Kind kind)
{
    return kind == Kind::Best || kind == Kind::LastBest ? commentCellStyle().bestTextTop
                                                        : commentCellStyle().plainTextTop;
}

platform::Font CommentCell::textFont() { return commentCellStyle().textFont; }

// The 700 x 88 frame holds only until the collection view sizes the cell.
CommentCell::CommentCell(Kind kind)
    : platform::CollectionViewCell(QRectF(0, 0, commentCellStyle().width, 88))
    , kind_(kind)
{
    const CommentCellStyle& s = commentCellStyle();
    auto content = contentView();
    card_ = std::make_shared<platform::View>();
    card_->setTag(4);
    const bool best = kind == Kind::Best || kind == Kind::LastBest;
    card_->setBackgroundColor(best ? s.bestCard : s.card);
    Forum::styleCard(*card_);
    content->addSubview(card_);

    portrait_ = std::make_shared<QVRemoteImageView>();
    portrait_->setTag(2);
    portrait_->setContentMode(platform::ContentMode::ScaleAspectFill);
    portrait_->setFrame(QRectF(QPointF(0, 0), best ? s.bestPortrait : s.portrait));
    content->addSubview(portrait_);

    nickname_ = Forum::label(s.nicknameFont, s.nickname, 1);
    date_ = Forum::label(s.dateFont, s.date, 5);
    date_->setTextAlignment(platform::TextAlignment::Right);
    text_ = Forum::label(s.textFont, s.text, 3);
    // Zero lines lets the text wrap without limit inside its fixed width.
    text_->setNumberOfLines(0);
    for (const auto& l : {nickname_, date_, text_})
        content->addSubview(l);

    mark_ = std::make_shared<platform::ImageView>(platform::Image::named(s.markImage));
    mark_->setTag(14);
    mark_->setAlpha(0);
    content->addSubview(mark_);

    delete_ = std::make_shared<ReplyDeleteButton>();
    delete_->setTag(15);
    delete_->setImage(platform::Image::named(s.deleteImage));
    delete_->setAlpha(0);
    content->addSubview(delete_);

    // Only LastBest cells have these two parts; for the other kinds captionLabel and captionRule
    // return null.
    if (kind == Kind::LastBest) {
        rule_ = std::make_shared<platform::View>();
        rule_->setTag(13);
        rule_->setBackgroundColor(s.rule);
        content->addSubview(rule_);
        caption_ = Forum::label(s.captionFont, s.caption, 12);
        caption_->setTextAlignment(platform::TextAlignment::Center);
        caption_->setBackgroundColor(s.page);
        content->addSubview(caption_);
    }
}

void CommentCell::layoutSubviews()
{
    platform::CollectionViewCell::layoutSubviews();
    const CommentCellStyle& s = commentCellStyle();
    const double w = bounds().width();
    double h = bounds().height();
    if (kind_ == Kind::LastBest) {
        // The caption band is taken off the bottom first. At a height of 300, h becomes 202 and
        // captionTop becomes 230, so the caption spans 230 to 260. The rule is added before the
        // caption, so the caption, on the page colour, covers its middle.
        h -= s.captionBand;
        const double captionTop = h + 8 + 20;
        rule_->setFrame(QRectF(40, captionTop + s.captionSize.height() / 2, w - 80, 1));
        caption_->setFrame(
            QRectF((w - s.captionSize.width()) / 2, captionTop, s.captionSize.width(), s.captionSize.height()));
    }
    const double top = textTop(kind_);
    QRectF card;
    if (kind_ == Kind::Best || kind_ == Kind::LastBest) {
        // At a height of 210, the card is 202 high, ending 8 above the cell bottom. The portrait
        // sits 4 above the text top, at y 30.
        card = QRectF(0, 0, w, h - 8);
        portrait_->setFrame(QRectF(QPointF(s.textLeftInCard, top - 4), s.bestPortrait));
        const double x = s.textLeftInCard + s.bestPortrait.width() + 20;
        nickname_->setFrame(QRectF(x, 8, 300, 22));
        // With h = 202, the text height is 202 - 8 - 34 - 14 = 146. Very short cells clamp it to
        // 0.
        text_->setFrame(QRectF(x, top, kTextWidth, std::max(0.0, h - 8 - top - 14)));
        date_->setFrame(QRectF(w - 216, 8, 200, 22));
        // The mark sits left of the date: at a width of 700, the date starts at 484 and the mark
        // at 484 - 36 - 8 = 440.
        mark_->setFrame(QRectF(QPointF(w - 216 - s.mark.width() - 8, 2), s.mark));
    } else {
        const bool left = kind_ == Kind::Left;
        // A left cell leaves a 64-point gap on the left for the portrait at x 6. A right cell
        // leaves it on the right: at a width of 700, the card ends at 636 and the portrait starts
        // at 644.
        card = left ? QRectF(s.cardGap, 4, w - s.cardGap, h - 8) : QRectF(0, 4, w - s.cardGap, h - 8);
        portrait_->setFrame(QRectF(QPointF(left ? 6 : w - s.portrait.width() - 6, 8), s.portrait));
        const double x = card.left() + s.textLeftInCard;
        nickname_->setFrame(QRectF(x, 12, 300, 22));
        date_->setFrame(QRectF(card.right() - 216, 12, 200, 22));
        // A 120-point cell gives a text height of 120 - 42 - 28 = 50, clamped to 0 when negative.
        text_->setFrame(QRectF(x, top, kTextWidth, std::max(0.0, h - top - 28)));
        mark_->setFrame(QRectF(QPointF(card.right() - s.mark.width() - 4, card.top()), s.mark));
    }
    card_->setFrame(card);
    // The delete button is 12 in from the card's right and 6 up from its bottom: a card ending at
    // x 700 and y 112 puts it at (636, 82).
    delete_->setFrame(
        QRectF(QPointF(card.right() - s.deleteButton.width() - 12, card.bottom() - s.deleteButton.height() - 6),
               s.deleteButton));
}
