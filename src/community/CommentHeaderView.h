#pragma once

#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/Label.h"
#include "platform/ScrollView.h"

#include <memory>

class QVRemoteImageView;

// The post at the head of the post detail: a card with the post's picture
// strip and its counter, the text, and a bottom row with the author, the
// reply and view counts, and the praise and share buttons. The page finds
// the parts by tag:
//   20 card, 10 picture strip, 11 picture counter, 1 text, 2 portrait,
//   3 "from" line, 4 counts, 5 praise button, 6 share button.
class CommentHeaderView : public platform::CollectionReusableView {
public:
    CommentHeaderView();

    static constexpr double kTextWidth = 580;
    static constexpr double kPictureBand = 300;
    static platform::Font textFont();

    // Whether the strip takes its band at the top of the card.
    void setShowsPictures(bool shows);

    std::shared_ptr<platform::View> cardView() const { return card_; }
    std::shared_ptr<platform::Label> textLabel() const { return text_; }
    std::shared_ptr<platform::ScrollView> pictureStrip() const { return strip_; }
    std::shared_ptr<platform::Label> counterLabel() const { return counter_; }
    std::shared_ptr<QVRemoteImageView> portraitView() const { return portrait_; }
    std::shared_ptr<platform::Label> fromLabel() const { return from_; }
    std::shared_ptr<platform::Label> countsLabel() const { return counts_; }
    std::shared_ptr<platform::Button> praiseButton() const { return praise_; }
    std::shared_ptr<platform::Button> shareButton() const { return share_; }

    void layoutSubviews() override;

private:
    bool showsPictures_ = false;
    std::shared_ptr<platform::View> card_;
    std::shared_ptr<platform::Label> text_;
    std::shared_ptr<platform::ScrollView> strip_;
    std::shared_ptr<platform::Label> counter_;
    std::shared_ptr<QVRemoteImageView> portrait_;
    std::shared_ptr<platform::Label> from_;
    std::shared_ptr<platform::Label> counts_;
    std::shared_ptr<platform::Button> praise_;
    std::shared_ptr<platform::Button> share_;
};
