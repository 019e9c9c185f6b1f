/*
 * Lays out a post cell's three labels, kept as tags 1, 4 and 5 of the content view. The
 * constructor creates single-line labels that cut their tail. `layoutSubviews` places them from
 * the cell's current width: the date sits at the right of the first row, the title fills the rest
 * of that row, and the second line spans the cell.
 */
#include "community/PostCell.h"

#include "platform/Font.h"
#include "platform/Label.h"

namespace {

struct PostCellStyle {
    double left = 24;
    double right = 20;
    QRectF title{24, 14, 0, 26}; // the width is what the date leaves
    platform::Font titleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 17);
    double dateWidth = 120;
    platform::Font dateFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 13);
    QRectF line{24, 48, 0, 22};
    platform::Font lineFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);
    QColor grey{130, 130, 130};
};

const PostCellStyle& postCellStyle()
{
    static const PostCellStyle s;
    return s;
}

// A one-line label with the given tag, font and colour, truncated at the tail.
std::shared_ptr<platform::Label> postLabel(int tag, const platform::Font& font, const QColor& colour)
{
    auto l = std::make_shared<platform::Label>();
    l->setTag(tag);
    l->setFont(font);
    l->setTextColor(colour);
    l->setLineBreakMode(platform::LineBreakMode::TruncateTail);
    l->setNumberOfLines(1);
    return l;
}

} // namespace

PostCell::PostCell(const QString& reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, reuseIdentifier)
{
    const PostCellStyle& s = postCellStyle();
    auto content = contentView();
    content->addSubview(postLabel(1, s.titleFont, Qt::black));
    content->addSubview(postLabel(4, s.lineFont, s.grey));
    auto date = postLabel(5, s.dateFont, s.grey);
    date->setTextAlignment(platform::TextAlignment::Right);
    content->addSubview(date);
}

void PostCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const PostCellStyle& s = postCellStyle();
    const double width = bounds().width();
    auto content = contentView();
    // With a 754-wide cell, the date starts at 754 − 20 − 120 = 614. The title is 614 − 24 − 8 =
    // 582 wide, leaving an 8-point gap. The second line is 754 − 24 − 20 = 710 wide.
    const double dateLeft = width - s.right - s.dateWidth;
    content->viewWithTag(1)->setFrame(QRectF(s.left, s.title.y(), dateLeft - s.left - 8, s.title.height()));
    content->viewWithTag(5)->setFrame(QRectF(dateLeft, s.title.y(), s.dateWidth, s.title.height()));
    content->viewWithTag(4)->setFrame(QRectF(s.left, s.line.y(), width - s.left - s.right, s.line.height()));
}
