/*
 * A table row of four centred labels (place, name, score, date) set at fixed x positions in the
 * content view. setDateText shrinks the date's font a point at a time until it fits.
 * setBottomCornersRounded gives the content view a RoundedBottom mask, layoutSubviews keeps that
 * mask the size of the content view, and the mask's presence is what bottomCornersRounded reports.
 */
#include "study/RankCell.h"

#include "platform/Font.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Frames in the content view, each 28 high to match the ranking table's row height.
struct RankCellStyle {
    QRectF index{12, 0, 30, 28};
    QRectF name{70, 0, 100, 28};
    QRectF score{170, 0, 90, 28};
    QRectF date{255, 0, 70, 28};
    double font = 14;
    double dateFont = 13;
    // The lower bound of the shrinking loop in setDateText.
    double smallestDateFont = 10;
    double cornerRadius = 4;
};

const RankCellStyle& rankCellStyle()
{
    static const RankCellStyle s;
    return s;
}

std::shared_ptr<platform::Label> rowLabel(const QRectF& frame, double fontSize)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setBackgroundColor(Qt::transparent);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(platform::Font::systemFontOfSize(fontSize));
    return label;
}

// Covers the row but for its two bottom corners.
class RoundedBottom : public platform::View {
public:
    using View::View;
    // Traces the top edge straight, then runs down the right side to r above the bottom, makes a
    // quarter arc to the bottom edge, crosses it, and makes a quarter arc up the left side.
    // Example: with r = 4 and bounds 330 x 28, the arc boxes are (322, 20, 8, 8) and (0, 20, 8,
    // 8).
    void draw(QPainter& painter, const QRectF& rect) override
    {
        (void)rect;
        const QRectF b = bounds();
        const double r = rankCellStyle().cornerRadius;
        QPainterPath path;
        path.moveTo(b.topLeft());
        path.lineTo(b.topRight());
        path.lineTo(b.right(), b.bottom() - r);
        path.arcTo(QRectF(b.right() - 2 * r, b.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
        path.lineTo(b.left() + r, b.bottom());
        path.arcTo(QRectF(b.left(), b.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
        path.closeSubpath();
        painter.fillPath(path, Qt::black);
    }
};

} // namespace

RankCell::RankCell(platform::TableViewCellStyle cellStyle, const QString& reuseIdentifier)
    : platform::TableViewCell(cellStyle, reuseIdentifier)
{
    const RankCellStyle& s = rankCellStyle();
    setBackgroundColor(Qt::transparent);
    indexLabel_ = rowLabel(s.index, s.font);
    nameLabel_ = rowLabel(s.name, s.font);
    nameLabel_->setNumberOfLines(2);
    nameLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
    scoreLabel_ = rowLabel(s.score, s.font);
    dateLabel_ = rowLabel(s.date, s.dateFont);
    for (const auto& label : {indexLabel_, nameLabel_, scoreLabel_, dateLabel_})
        contentView()->addSubview(label);
}

void RankCell::setBottomCornersRounded(bool rounded)
{
    // The row's colour is the content view's own, which the mask shapes.
    if (!rounded) {
        contentView()->setMaskView(nullptr);
        return;
    }
    // Each call makes a new mask at the current bounds, replacing any earlier one.
    contentView()->setMaskView(std::make_shared<RoundedBottom>(contentView()->bounds()));
}

void RankCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    // The cell can be resized after the mask was made, so the mask is fitted again on each layout.
    if (auto mask = contentView()->maskView())
        mask->setFrame(contentView()->bounds());
}

void RankCell::setDateText(const QString& text)
{
    const RankCellStyle& s = rankCellStyle();
    // Starts at 13 and steps down while the text is wider than 70 and the size is above 10.
    // Example: too wide at 13 but fitting at 12 gives 12; text still too wide at 10 is set at 10.
    double size = s.dateFont;
    while (size > s.smallestDateFont &&
           platform::measureText(text, platform::Font::systemFontOfSize(size), QSizeF(0, 0), 1).size.width() >
               s.date.width()) {
        size -= 1; // faces come in whole points
    }
    dateLabel_->setFont(platform::Font::systemFontOfSize(size));
    dateLabel_->setText(text);
}

// Rounded exactly when a mask is set, so it needs no separate flag.
bool RankCell::bottomCornersRounded() const { return contentView()->maskView() != nullptr; }
