#include "platform/ImageEffects.h"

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

// One pass along rows (horizontal) of `in` into `out`, both premultiplied
// ARGB32 of the same size; columns are done by swapping the strides.
void blurPass(const QImage& in, QImage& out, const std::vector<float>& kernel, bool horizontal)
{
    const int w = in.width();
    const int h = in.height();
    const int half = int(kernel.size() / 2);
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    for (int line = 0; line < lines; ++line) {
        for (int pos = 0; pos < length; ++pos) {
            float a = 0, r = 0, g = 0, b = 0;
            for (int k = -half; k <= half; ++k) {
                const int p = std::clamp(pos + k, 0, length - 1);
                const int x = horizontal ? p : line;
                const int y = horizontal ? line : p;
                const QRgb px = reinterpret_cast<const QRgb*>(in.constScanLine(y))[x];
                const float wgt = kernel[size_t(k + half)];
                a += wgt * float(qAlpha(px));
                r += wgt * float(qRed(px));
                g += wgt * float(qGreen(px));
                b += wgt * float(qBlue(px));
            }
            const int x = horizontal ? pos : line;
            const int y = horizontal ? line : pos;
            auto clamp8 = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
            const int A = clamp8(a);
            // Premultiplied: a colour channel never exceeds alpha.
            reinterpret_cast<QRgb*>(out.scanLine(y))[x] =
                qRgba(std::min(clamp8(r), A), std::min(clamp8(g), A), std::min(clamp8(b), A), A);
        }
    }
}

} // namespace

QImage ImageEffects::gaussianBlur(const QImage& source, double radius)
{
    if (source.isNull() || radius <= 0) {
        return source.copy();
    }
    const QImage in = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<float> kernel = kernelFor(radius);
    QImage tmp(in.size(), QImage::Format_ARGB32_Premultiplied);
    QImage out(in.size(), QImage::Format_ARGB32_Premultiplied);
    blurPass(in, tmp, kernel, true);
    blurPass(tmp, out, kernel, false);
    out.setDevicePixelRatio(source.devicePixelRatio());
    return out;
}

} // namespace platform
