#pragma once

#include "platform/TableViewCell.h"

// One of the visitor's own posts or replies: the title (tag 1), a second
// line (tag 4: the reply count of a post, the text of a reply) and the date
// (tag 5).
class PostCell : public platform::TableViewCell {
public:
    explicit PostCell(const QString& reuseIdentifier = QStringLiteral("PostCell"));

    static constexpr double kHeight = 84;

    void layoutSubviews() override;
};
