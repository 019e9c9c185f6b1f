/*
 * Lays out a forum group's row: a white rounded card over the row, the group's picture, name and
 * introduction, and a footer line with the topics, the creator's portrait and the creator's name.
 * The constructor adds each part once with a tag, and layoutSubviews finds the parts by tag and
 * sizes them from the row's height, which the table decides. The introduction takes the row's
 * spare height and the footer follows that room, so a taller row pushes the footer down.
 */
#include "community/GroupCell.h"

#include "app/GuideLook.h"
#include "app/RemoteImageView.h"

#include "platform/Font.h"
#include "platform/Label.h"

#include <algorithm>

namespace {

// A group row, 754 points wide: a white card on the list's grey.
struct GroupCellStyle {
    // A width of 730 at x 12 leaves 12 points on each side of the 754-point row.
    QRectF card{12, 6, 730, 0}; // its height follows the row's
    double cardBottomGap = 8;
    double cardRadius = 6;
    QRectF picture{28, 24, 100, 100};
    QRectF name{140, 22, 590, 30};
    platform::Font nameFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 20);
    QColor nameColor{40, 40, 40};
    QRectF introduction{140, 64, 590, 0}; // as tall as the row leaves it
    platform::Font introductionFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 12);
    QColor introductionColor{110, 110, 110};
    double footerGap = 8; // between the introduction and the footer line
    double footerHeight = 40;
    QRectF topics{140, 0, 250, 40};
    // At 36 points tall inside the 40-point footer, y 2 centres it.
    QRectF portrait{470, 2, 36, 36};
    QRectF creator{514, 0, 216, 40};
    platform::Font footerFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);
    QColor footerColor = guidelook::kBrand;
};

const GroupCellStyle& groupCellStyle()
{
    static const GroupCellStyle s;
    return s;
}

std::shared_ptr<platform::Label> groupLabel(int tag, const platform::Font& font, const QColor& color)
{
    auto l = std::make_shared<platform::Label>();
    l->setTag(tag);
    l->setFont(font);
    l->setTextColor(color);
    return l;
}

std::shared_ptr<QVRemoteImageView> circle(int tag, const QRectF& frame)
{
    auto view = std::make_shared<QVRemoteImageView>(frame);
    view->setTag(tag);
    // Half the width rounds a square frame into a circle; aspect fill with clipping fills that
    // circle without stretching the image.
    view->setCornerRadius(frame.width() / 2);
    view->setClipsToBounds(true);
    view->setContentMode(platform::ContentMode::ScaleAspectFill);
    return view;
}

} // namespace

GroupCell::GroupCell(const QString& reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, reuseIdentifier)
{
    const GroupCellStyle& s = groupCellStyle();
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto content = contentView();
    // The card is added first so the other parts lie over it; its zero height is replaced in
    // layoutSubviews.
    card_ = std::make_shared<platform::View>(s.card);
    card_->setBackgroundColor(Qt::white);
    card_->setCornerRadius(s.cardRadius);
    content->addSubview(card_);
    content->addSubview(circle(1, s.picture));
    content->addSubview(groupLabel(2, s.nameFont, s.nameColor));
    auto introduction = groupLabel(3, s.introductionFont, s.introductionColor);
    // No line limit is set, so the introduction's frame decides how much of it shows.
    introduction->setNumberOfLines(0);
    content->addSubview(introduction);
    content->addSubview(groupLabel(4, s.footerFont, s.footerColor));
    auto creator = groupLabel(6, s.footerFont, s.footerColor);
    creator->setTextAlignment(platform::TextAlignment::Left);
    content->addSubview(creator);
    content->addSubview(circle(7, s.portrait));
}

void GroupCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const GroupCellStyle& s = groupCellStyle();
    const double height = bounds().height();
    auto content = contentView();
    card_->setFrame(
        QRectF(s.card.x(), s.card.y(), s.card.width(), std::max(0.0, height - s.card.y() - s.cardBottomGap)));
    content->viewWithTag(2)->setFrame(s.name);
    // The room is whatever the row's height exceeds kRowExtra by, never below 0.
    const double introductionHeight = std::max(0.0, height - kRowExtra);
    // The text starts at the top of its room.
    auto introduction = content->viewWithTag(3);
    const double textHeight = introduction->sizeThatFits(QSizeF(s.introduction.width(), introductionHeight)).height();
    introduction->setFrame(QRectF(s.introduction.x(), s.introduction.y(), s.introduction.width(),
                                  std::min(textHeight, introductionHeight)));
    // The footer follows the room, not the text: with a room of 60 it sits at 64 + 60 + 8 = 132
    // even when the text uses only 20, and the portrait then goes to y 134.
    const double footer = s.introduction.y() + introductionHeight + s.footerGap;
    content->viewWithTag(4)->setFrame(s.topics.translated(0, footer));
    content->viewWithTag(6)->setFrame(s.creator.translated(0, footer));
    content->viewWithTag(7)->setFrame(s.portrait.translated(0, footer));
}
