#include "study/VerticalSlider.h"

#include <QPainter>

#include <cmath>

VerticalSlider::VerticalSlider(const QRectF& frame)
    : platform::Slider(frame)
{
    initVerticalSlider();
}

void VerticalSlider::initVerticalSlider()
{
    // Turned, the same rectangle holds the slider with its long side upright:
    // the bounds take the frame's height as their width.
    const QRectF rect = frame();
    setTransform(QTransform().rotateRadians(-M_PI / 2));
    setCenter(rect.center());
    setBounds(QRectF(bounds().topLeft(), rect.size().transposed()));

    // Value pictures held before the turn are turned now (the drawn thumb a
    // slider has without pictures is round and needs no turn).
    platform::Slider::setMinimumValueImage(rotatedImage(minimumValueImage()));
    platform::Slider::setMaximumValueImage(rotatedImage(maximumValueImage()));
}

void VerticalSlider::setMinimumTrackImage(const platform::Image& image, platform::ControlStates state)
{
    platform::Slider::setMinimumTrackImage(rotatedImage(image), state);
}

void VerticalSlider::setMaximumTrackImage(const platform::Image& image, platform::ControlStates state)
{
    platform::Slider::setMaximumTrackImage(rotatedImage(image), state);
}

void VerticalSlider::setThumbImage(const platform::Image& image, platform::ControlStates state)
{
    platform::Slider::setThumbImage(rotatedImage(image), state);
}

void VerticalSlider::setMinimumValueImage(const platform::Image& image)
{
    platform::Slider::setMinimumValueImage(rotatedImage(image));
}

void VerticalSlider::setMaximumValueImage(const platform::Image& image)
{
    platform::Slider::setMaximumValueImage(rotatedImage(image));
}

platform::Image VerticalSlider::rotatedImage(const platform::Image& image)
{
    if (image.isNull())
        return {};
    // Pixels as they are: a picture read from an "@2x" file carries a pixel
    // ratio that would draw it at half size here.
    QImage source = image.qimage();
    source.setDevicePixelRatio(1.0);
    QImage turned(source.height(), source.width(), QImage::Format_ARGB32_Premultiplied);
    turned.fill(Qt::transparent);
    QPainter p(&turned);
    p.rotate(90);
    p.drawImage(QPointF(0, -source.height()), source);
    p.end();
    return platform::Image::fromQImage(turned, image.scale());
}
