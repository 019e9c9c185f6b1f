#include "platform/ImageEffects.h"

#include "platform/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

std::vector<float> kernelFor(double sigma)
{
    const int half = std::max(1, int(std::ceil(sigma * 3.0)));
    std::vector<float> kernel(size_t(2 * half + 1));
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        const double w = std::exp(-(double(i) * i) / (2.0 * sigma * sigma));
        kernel[size_t(i + half)] = float(w);
        sum += w;
    }
    for (float& w : kernel) {
        w = float(w / sum);
    }
    return kernel;
}

// Pixels as premultiplied channels in floats, 4 per pixel, row by row.
using Plane = std::vector<float>;

// Blurs every row of `in` (width w, height h) and writes the result
// transposed into `out` (width h, height w): two calls blur both ways and
// leave the picture the right way round, and both passes read memory in
// order. Edge pixels are extended beyond the picture.
void blurRowsTransposed(const Plane& in, int w, int h, Plane& out, const std::vector<float>& kernel)
{
    const int half = int(kernel.size() / 2);
    std::vector<float> line(size_t(w + 2 * half) * 4);
    for (int y = 0; y < h; ++y) {
        const float* row = in.data() + size_t(y) * size_t(w) * 4;
        for (int i = 0; i < w + 2 * half; ++i) {
            const int x = std::clamp(i - half, 0, w - 1);
            std::copy_n(row + size_t(x) * 4, 4, line.data() + size_t(i) * 4);
        }
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            const float* src = line.data() + size_t(x) * 4;
            for (size_t k = 0; k < kernel.size(); ++k) {
                const float wgt = kernel[k];
                acc[0] += wgt * src[k * 4 + 0];
                acc[1] += wgt * src[k * 4 + 1];
                acc[2] += wgt * src[k * 4 + 2];
                acc[3] += wgt * src[k * 4 + 3];
            }
            std::copy_n(acc, 4, out.data() + (size_t(x) * size_t(h) + size_t(y)) * 4);
        }
    }
}

} // namespace

QImage ImageEffects::gaussianBlur(const QImage& source, double radius)
{
    if (source.isNull() || radius <= 0) {
        return source.copy();
    }
    // The blur works in floats, 32 bytes a pixel in its two planes: eight
    // times the picture. A picture whose planes would take more than a
    // picture may is blurred at the size where they fit and scaled back: a
    // blur has no fine detail to lose.
    const qint64 planeBytes = qint64(source.width()) * source.height() * 32;
    if (planeBytes > kPictureByteLimit) {
        const double factor = std::sqrt(double(kPictureByteLimit) / double(planeBytes));
        const QSize smaller(std::max(1, int(source.width() * factor)), std::max(1, int(source.height() * factor)));
        QImage blurred = gaussianBlur(source.scaled(smaller, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                          .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                      radius * factor);
        blurred = blurred.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        blurred.setDevicePixelRatio(source.devicePixelRatio());
        return blurred;
    }
    const QImage in = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = in.width();
    const int h = in.height();
    Plane plane(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        float* dst = plane.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            dst[x * 4 + 0] = float(qAlpha(row[x]));
            dst[x * 4 + 1] = float(qRed(row[x]));
            dst[x * 4 + 2] = float(qGreen(row[x]));
            dst[x * 4 + 3] = float(qBlue(row[x]));
        }
    }
    const std::vector<float> kernel = kernelFor(radius);
    Plane transposed(plane.size());
    blurRowsTransposed(plane, w, h, transposed, kernel);
    blurRowsTransposed(transposed, h, w, plane, kernel);

    QImage out(in.size(), QImage::Format_ARGB32_Premultiplied);
    auto clamp8 = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const float* src = plane.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            const int a = clamp8(src[x * 4 + 0]);
            // Premultiplied: a colour channel never exceeds alpha.
            row[x] = qRgba(std::min(clamp8(src[x * 4 + 1]), a), std::min(clamp8(src[x * 4 + 2]), a),
                           std::min(clamp8(src[x * 4 + 3]), a), a);
        }
    }
    out.setDevicePixelRatio(source.devicePixelRatio());
    return out;
}

} // namespace platform
