#pragma once

#include "platform/Button.h"
#include "platform/PictureToSend.h"

// The thumbnail of a photo chosen in the post composer: it shows the photo
// and keeps what is uploaded of it with the post.
class ThumbButton : public platform::Button {
public:
    explicit ThumbButton(const QRectF& frame = {});

    platform::PictureToSend thumb() const { return thumb_; }
    void setThumb(const platform::PictureToSend& thumb) { thumb_ = thumb; }

    // The photo fills the thumbnail, whatever its own size.
    void layoutSubviews() override;

private:
    platform::PictureToSend thumb_;
};
