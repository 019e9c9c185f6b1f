#pragma once

#include "platform/CollectionView.h"
#include "platform/Label.h"

#include <memory>

class QVRemoteImageView;
class ReplyDeleteButton;

// A reply of the post detail, or a comment of a point's comment list, as a
// card beside the author's portrait. Four looks, one per reuse identifier:
// the best replies ("BestCell"), the last best reply with the caption that
// counts the others below it ("LastBestCell"), and the plain replies, whose
// portrait is on the left ("Cell") or on the right ("RightCell"). The screens
// find the parts by tag:
//   1 nickname, 2 portrait, 3 text, 4 card, 5 date, 12 caption of the other
//   replies, 13 the rule behind that caption, 14 the best-reply mark,
//   15 the delete button.
// The text label uses the font the screens measure the texts in, at the
// width they measure them.
class CommentCell : public platform::CollectionViewCell {
public:
    enum class Kind { Best, LastBest, Left, Right };

    static QString identifierFor(Kind kind);
    // Registers the four looks on a collection view.
    static void registerKinds(platform::CollectionView& collectionView);

    explicit CommentCell(Kind kind = Kind::Left);

    Kind kind() const { return kind_; }
    // Where the texts start and how wide they are laid out.
    static double textTop(Kind kind);
    static constexpr double kTextWidth = 500;
    static platform::Font textFont();

    std::shared_ptr<platform::Label> nicknameLabel() const { return nickname_; }
    std::shared_ptr<QVRemoteImageView> portraitView() const { return portrait_; }
    std::shared_ptr<platform::Label> textLabel() const { return text_; }
    std::shared_ptr<platform::View> cardView() const { return card_; }
    std::shared_ptr<platform::Label> dateLabel() const { return date_; }
    std::shared_ptr<platform::Label> captionLabel() const { return caption_; }
    std::shared_ptr<platform::View> captionRule() const { return rule_; }
    std::shared_ptr<platform::View> markView() const { return mark_; }
    std::shared_ptr<ReplyDeleteButton> deleteButton() const { return delete_; }

    void layoutSubviews() override;

private:
    Kind kind_;
    std::shared_ptr<platform::View> card_;
    std::shared_ptr<platform::Label> nickname_;
    std::shared_ptr<QVRemoteImageView> portrait_;
    std::shared_ptr<platform::Label> text_;
    std::shared_ptr<platform::Label> date_;
    std::shared_ptr<platform::Label> caption_;
    std::shared_ptr<platform::View> rule_;
    std::shared_ptr<platform::View> mark_;
    std::shared_ptr<ReplyDeleteButton> delete_;
};
