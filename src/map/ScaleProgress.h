#pragma once

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/View.h"

#include <functional>
#include <memory>

// The map's zoom bar: a zoom-in button at the top, a zoom-out button at the
// bottom and between them a bar filled from the bottom as far as the zoom
// lies between its minimum (0) and maximum (1). At either end the button
// that would go further is disabled.
class ScaleProgress : public platform::View {
public:
    explicit ScaleProgress(const QRectF& frame);

    double progress() const { return progress_; }
    // Clamped to 0...1.
    void setProgress(double progress);

    void setOnZoomIn(std::function<void()> fn) { onZoomIn_ = std::move(fn); }
    void setOnZoomOut(std::function<void()> fn) { onZoomOut_ = std::move(fn); }

    std::shared_ptr<platform::Button> zoomInBt() const { return zoomInBt_; }
    std::shared_ptr<platform::Button> zoomOutBt() const { return zoomOutBt_; }
    // How far the mask over the filling is moved down.
    double maskOffset() const;

    void onZoomInBt();
    void onZoomOutBt();

private:
    double progress_ = 0;
    double scaleHeight_ = 0;
    std::shared_ptr<platform::View> progressView_;
    std::shared_ptr<platform::View> maskLayer_;
    std::shared_ptr<platform::Button> zoomInBt_;
    std::shared_ptr<platform::Button> zoomOutBt_;
    std::function<void()> onZoomIn_;
    std::function<void()> onZoomOut_;
};
