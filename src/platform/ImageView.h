#pragma once

#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/View.h"

#include <vector>

namespace platform {

// How a view places content of another size in its bounds.
enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw, // drawn like ScaleToFill
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Where content of `contentSize` lands in `bounds` under `mode` (it may
// overflow the bounds: aspect fill, the unscaled modes).
QRectF contentModeRect(ContentMode mode, const QSizeF& contentSize, const QRectF& bounds);

// A view that shows a picture, or plays a list of pictures as an animation on
// the platform clock. It takes no touches unless told to.
class ImageView : public View {
public:
    explicit ImageView(const QRectF& frame = {});
    explicit ImageView(const Image& image);
    ~ImageView() override;

    Image image() const { return image_; }
    void setImage(const Image& image);
    Image highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const Image& image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);

    // The pictures of the animation, each shown for duration / count.
    const std::vector<Image>& animationImages() const { return animationImages_; }
    void setAnimationImages(const std::vector<Image>& images);
    // Seconds for one pass over the pictures; 0 means 1/30 s per picture.
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds);
    // Passes before the animation stops; 0 repeats for ever.
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int count);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;

    // The picture shown now: the animation's current picture while it runs,
    // else the highlighted picture when highlighted and set, else the image.
    Image currentImage() const;
    // Index of the animation picture shown now, -1 when not animating.
    int currentAnimationIndex() const;

    // The image's size (the size of the first animation picture when there
    // is no image).
    QSizeF sizeThatFits(const QSizeF& size) const override;
    void draw(QPainter& painter, const QRectF& rect) override;

protected:
    void frameDidPass(double now) override;

private:
    double passDuration() const;

    Image image_;
    Image highlightedImage_;
    bool highlighted_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    std::vector<Image> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    bool animating_ = false;
    double animationStart_ = 0;
    int shownIndex_ = -1;
};

} // namespace platform
