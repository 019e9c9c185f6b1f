#pragma once

#include "model/PostItem.h"

#include "platform/TableViewCell.h"

#include <memory>

// One post in the group and expert post lists and in the forum search: the
// author's portrait and nickname, the title, the text, up to four pictures
// and a line about the replies. The lists reach the views by tag: 1 title,
// 2 text, 4 reply line, 5 nickname, 6 portrait, 7 hot mark, 8 essence mark
// (both hidden until a list shows them), 10 to 13 the pictures.
class DetailCell : public platform::TableViewCell {
public:
    explicit DetailCell(const QString& reuseIdentifier = QStringLiteral("DetailCell"));

    static constexpr int kMaxPictures = 4;
    // Rows with pictures are taller.
    static double heightForPost(const PostItem& post);

    // Everything but the marks.
    void fillWithPost(const PostItem& post);
    // The essence mark takes the hot mark's place when the post is not hot.
    void showMarks(bool hot, bool essence);

    void layoutSubviews() override;
};
