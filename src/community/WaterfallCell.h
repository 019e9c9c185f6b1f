#pragma once

#include "platform/CollectionView.h"
#include "platform/Label.h"

#include <memory>

class QVRemoteImageView;

// A card of the forum's post grid. Three looks, one per reuse identifier: a
// post with pictures ("WaterfallCell": its first picture fills the top), a
// post without ("WaterfallCellNoPic") and a comment on an exhibit
// ("ExhibitCell": title and counts only, 70 points high). The grid finds the
// parts by tag:
//   1 picture, 2 portrait, 3 nickname, 4 date, 5 title, 6 text, 8 replies,
//   9 likes.
// Below the picture a card has a fixed 135 points for its title, author and
// counts, plus the height of its text.
class WaterfallCell : public platform::CollectionViewCell {
public:
    enum class Kind { Picture, NoPicture, Exhibit };

    static QString identifierFor(Kind kind);
    static void registerKinds(platform::CollectionView& collectionView);

    explicit WaterfallCell(Kind kind = Kind::NoPicture);

    static constexpr double kFixedHeight = 135;
    static constexpr double kExhibitHeight = 70;
    static constexpr double kTextWidth = 171;
    static constexpr double kTextBoxHeight = 58;
    static platform::Font textFont();

    Kind kind() const { return kind_; }
    // The height of the card's text, which the grid measured.
    void setTextHeight(double height);

    std::shared_ptr<QVRemoteImageView> pictureView() const { return picture_; }
    std::shared_ptr<QVRemoteImageView> portraitView() const { return portrait_; }
    std::shared_ptr<platform::Label> nicknameLabel() const { return nickname_; }
    std::shared_ptr<platform::Label> dateLabel() const { return date_; }
    std::shared_ptr<platform::Label> titleLabel() const { return title_; }
    std::shared_ptr<platform::Label> textLabel() const { return text_; }
    std::shared_ptr<platform::Label> repliesLabel() const { return replies_; }
    std::shared_ptr<platform::Label> likesLabel() const { return likes_; }

    void layoutSubviews() override;

private:
    Kind kind_;
    double textHeight_ = 0;
    std::shared_ptr<QVRemoteImageView> picture_;
    std::shared_ptr<QVRemoteImageView> portrait_;
    std::shared_ptr<platform::Label> nickname_;
    std::shared_ptr<platform::Label> date_;
    std::shared_ptr<platform::Label> title_;
    std::shared_ptr<platform::Label> text_;
    std::shared_ptr<platform::Label> replies_;
    std::shared_ptr<platform::Label> likes_;
};
