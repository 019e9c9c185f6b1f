#pragma once

#include "platform/Button.h"
#include "platform/Image.h"

// The thumbnail of a photo chosen in the post composer: it shows the photo
// and keeps the full picture that is uploaded with the post.
class ThumbButton : public platform::Button {
public:
    explicit ThumbButton(const QRectF& frame = {});

    platform::Image thumb() const { return thumb_; }
    void setThumb(const platform::Image& thumb) { thumb_ = thumb; }

    // The photo fills the thumbnail, whatever its own size.
    void layoutSubviews() override;

private:
    platform::Image thumb_;
};
