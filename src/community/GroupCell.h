#pragma once

#include "platform/TableViewCell.h"

#include <memory>

// One row of the interest-group list: the group's picture and name, its
// introduction, its number of topics and its creator. The list fills the
// views by tag: 1 picture, 2 name, 3 introduction, 4 topic count, 6 creator,
// 7 creator's portrait (1 and 7 are remote image views).
class GroupCell : public platform::TableViewCell {
public:
    explicit GroupCell(const QString& reuseIdentifier = QStringLiteral("GroupCell"));

    // The parts of a row around its introduction, and the least room the
    // introduction is given.
    static constexpr double kRowExtra = 64 + 8 + 40 + 12 + 2;
    static constexpr double kMinimumIntroductionHeight = 85;

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::View> card_;
};
