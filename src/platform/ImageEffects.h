#pragma once

#include <QImage>

namespace platform {

class ImageEffects {
public:
    // A Gaussian blur with standard deviation `radius` (in pixels), the
    // picture's edge pixels extended beyond it so that the borders do not
    // darken. The result has the source's size. Pure and thread-safe: made to
    // run off the main thread. A null picture or a radius <= 0 gives a copy.
    static QImage gaussianBlur(const QImage& source, double radius);
};

} // namespace platform
