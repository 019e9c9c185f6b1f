/*
 * Builds the map's zoom bar from named pictures: a background over the bounds, a filling view
 * centred and masked by a second picture, and two buttons on the centre line at fixed heights.
 * setProgress alone changes the bar, clamping the value, toggling the buttons and sliding the
 * mask; taps only forward to the callbacks set on the bar.
 */
#include "map/ScaleProgress.h"

#include "platform/Image.h"

#include <QTransform>

namespace {

// The zoom bar, in points of a bar W wide and H high.
struct ScaleProgressStyle {
    QString background = QStringLiteral("scaleBarBg.png");
    QString progress = QStringLiteral("scaleBarProgress.png");
    QString mask = QStringLiteral("scaleProgressMask.png");
    QString zoomIn = QStringLiteral("zoomInBt.png");
    QString zoomOut = QStringLiteral("zoomOutBt.png");
    QSizeF button{44, 44};
    double zoomInY = 25;
    double zoomOutY = 180;
    double shift = 2; // the pieces sit 2 points left of and above the centre
};

const ScaleProgressStyle& scaleProgressStyle()
{
    static const ScaleProgressStyle s;
    return s;
}

} // namespace

ScaleProgress::ScaleProgress(const QRectF& frame)
    : platform::View(frame)
{
    const ScaleProgressStyle& s = scaleProgressStyle();
    const double w = bounds().width(), h = bounds().height();
    auto background = std::make_shared<platform::ImageView>(bounds());
    background->setImage(platform::Image::named(s.background));
    addSubview(background);

    const platform::Image progressPicture = platform::Image::named(s.progress);
    scaleHeight_ = progressPicture.size().height();
    // Clamped at zero so a picture shorter than the shift gives an empty view.
    progressView_ = std::make_shared<platform::View>(
        QRectF(0, 0, progressPicture.size().width(), std::max(0.0, scaleHeight_ - s.shift)));
    progressView_->setCenter(QPointF(w / 2 - s.shift, h / 2 - s.shift));
    progressView_->setContents(progressPicture.qimage());
    progressView_->setUserInteractionEnabled(false);
    // The mask starts at the filling's size and later moves only by a transform.
    maskLayer_ = std::make_shared<platform::View>(progressView_->bounds());
    maskLayer_->setContents(platform::Image::named(s.mask).qimage());
    progressView_->setMaskView(maskLayer_);
    addSubview(progressView_);

    const auto makeButton = [&](const QString& picture, double y) {
        auto button = std::make_shared<platform::Button>(QRectF(QPointF(0, 0), s.button));
        button->setImage(platform::Image::named(picture));
        button->setCenter(QPointF(w / 2 - s.shift, y));
        addSubview(button);
        return button;
    };
    zoomInBt_ = makeButton(s.zoomIn, s.zoomInY);
    zoomOutBt_ = makeButton(s.zoomOut, s.zoomOutY);
    // The bar is owned by its superview; the buttons by the bar.
    zoomInBt_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { onZoomInBt(); });
    zoomOutBt_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { onZoomOutBt(); });
    // Runs last since it needs the mask and both buttons; the bar starts empty, with zoom-out
    // disabled.
    setProgress(0);
}

// Moves the mask down in step with the empty part: with a picture 100 high, progress 0.25 gives
// 0.75 × 96 = 72, and progress 1 gives 0.
double ScaleProgress::maskOffset() const { return (1 - progress_) * (scaleHeight_ - 4); }

void ScaleProgress::setProgress(double progress)
{
    // Both buttons are re-enabled first, so leaving either end turns the disabled one back on.
    zoomInBt_->setEnabled(true);
    zoomOutBt_->setEnabled(true);
    if (progress >= 1.0) {
        progress = 1.0;
        zoomInBt_->setEnabled(false);
    } else if (!(progress > 0.0)) {
        progress = 0.0;
        zoomOutBt_->setEnabled(false);
    }
    progress_ = progress;
    maskLayer_->setTransform(QTransform::fromTranslate(0, maskOffset()));
}

void ScaleProgress::onZoomInBt()
{
    if (onZoomIn_)
        onZoomIn_();
}

void ScaleProgress::onZoomOutBt()
{
    if (onZoomOut_)
        onZoomOut_();
}
