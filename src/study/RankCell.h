#pragma once

#include "platform/Label.h"
#include "platform/TableViewCell.h"

#include <memory>

// One row of a study-sheet ranking: place, name, score and date, on a clear
// background. The ranking page fills it.
class RankCell : public platform::TableViewCell {
public:
    explicit RankCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                      const QString& reuseIdentifier = {});

    const std::shared_ptr<platform::Label>& indexLabel() const { return indexLabel_; }
    const std::shared_ptr<platform::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::Label>& scoreLabel() const { return scoreLabel_; }
    const std::shared_ptr<platform::Label>& dateLabel() const { return dateLabel_; }

    // The date in the date label's size, made smaller when the face here is
    // too wide for it (the label is narrow and December dates are long).
    void setDateText(const QString& text);

    // The last row of a table ends in two rounded corners.
    void setBottomCornersRounded(bool rounded);
    bool bottomCornersRounded() const;

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> indexLabel_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> scoreLabel_;
    std::shared_ptr<platform::Label> dateLabel_;
};
