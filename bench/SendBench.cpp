// A picture too large to send as it is, made into the largest whose JPEG at
// full quality fits the upload's bound (platform::boundedJpeg): how long it
// takes, how many JPEGs it begins, how full the bound is, and (with
// "exact") how far its side is from the largest that fits, found by
// bisection over every side.
//   build/bench/send_bench [exact] [bound-MB] [picture files...]
// Without files it makes squares of random noise (the most a JPEG takes)
// and of a made-up photograph (detail at every scale, as a landscape has,
// and a camera's grain), of 4000 and 5600 pixels.
#include "platform/PictureToSend.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

QImage noise(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random{quint32(side)};
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        random.fillRange(row, side);
        for (int x = 0; x < side; ++x)
            row[x] |= 0xff000000u;
    }
    return image;
}

// Octaves of smoothly interpolated random values, each half as strong as
// the one twice as coarse (the spectrum of a natural scene), and a grain
// of a few levels.
QImage photograph(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    std::vector<float> sum(size_t(side) * side * 3, 0.0f);
    QRandomGenerator random{quint32(side) + 1};
    float amplitude = 90;
    for (int cells = 4; cells <= side / 2; cells *= 2, amplitude *= 0.55f) {
        const int grid = cells + 1;
        std::vector<float> values(size_t(grid) * grid * 3);
        for (float& v : values)
            v = float(random.generateDouble() * 2 - 1);
        const float step = float(cells) / float(side);
        for (int y = 0; y < side; ++y) {
            const float gy = y * step;
            const int y0 = std::min(int(gy), cells - 1);
            const float fy = gy - y0;
            for (int x = 0; x < side; ++x) {
                const float gx = x * step;
                const int x0 = std::min(int(gx), cells - 1);
                const float fx = gx - x0;
                for (int c = 0; c < 3; ++c) {
                    const auto at = [&](int i, int j) { return values[(size_t(j) * grid + i) * 3 + c]; };
                    const float top = at(x0, y0) + fx * (at(x0 + 1, y0) - at(x0, y0));
                    const float bottom = at(x0, y0 + 1) + fx * (at(x0 + 1, y0 + 1) - at(x0, y0 + 1));
                    sum[(size_t(y) * side + x) * 3 + c] += amplitude * (top + fy * (bottom - top));
                }
            }
        }
    }
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const float grain = float(int(random.bounded(7)) - 3);
            const float* p = &sum[(size_t(y) * side + x) * 3];
            const auto level = [&](float v, float base) { return std::clamp(int(base + v + grain), 0, 255); };
            row[x] = qRgb(level(p[0], 120), level(p[1], 130), level(p[2], 110));
        }
    }
    return image;
}

qint64 jpegSize(const QImage& picture)
{
    // Bounded far past anything here: what it takes.
    return platform::boundedJpeg(picture, qint64(1) << 40).jpeg.size();
}

// The largest longer side whose JPEG fits `bound`, by bisection between a
// side that fits and one that does not.
int largestFitting(const QImage& picture, qint64 bound, int fits, int passes)
{
    const int longer = std::max(picture.width(), picture.height());
    while (passes - fits > 1) {
        const int side = (fits + passes) / 2;
        const QSize size(std::max(1, int(std::lround(double(picture.width()) * side / longer))),
                         std::max(1, int(std::lround(double(picture.height()) * side / longer))));
        const QImage smaller = platform::shrunkPicture(picture, size, QImage::Format_RGB888);
        (jpegSize(smaller) <= bound ? fits : passes) = side;
    }
    return fits;
}

void measure(const char* name, const QImage& picture, qint64 bound, bool exact)
{
    QElapsedTimer timer;
    timer.start();
    const platform::BoundedJpeg made = platform::boundedJpeg(picture, bound);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const int longer = std::max(picture.width(), picture.height());
    const int sent = std::max(made.pixels.width(), made.pixels.height());
    std::printf("%-22s %5d x %-5d full %6.1f MB -> %5d x %-5d %5.2f MB (%.1f%% of the bound) in %d JPEGs, %.2f s", name,
                picture.width(), picture.height(), double(jpegSize(picture)) / (1 << 20), made.pixels.width(),
                made.pixels.height(), double(made.jpeg.size()) / (1 << 20),
                100.0 * double(made.jpeg.size()) / double(bound), made.encodings, seconds);
    if (exact && sent < longer) {
        const int largest = largestFitting(picture, bound, sent, longer);
        std::printf("; the largest that fits: %d, %.2f%% more on a side", largest,
                    100.0 * (double(largest) / sent - 1.0));
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool exact = !args.isEmpty() && args.first() == QStringLiteral("exact");
    if (exact)
        args.removeFirst();
    qint64 bound = qint64(8) << 20;
    bool number = false;
    if (!args.isEmpty()) {
        const double mb = args.first().toDouble(&number);
        if (number) {
            bound = qint64(mb * (1 << 20));
            args.removeFirst();
        }
    }
    if (args.isEmpty()) {
        for (const int side : {4000, 5600}) {
            measure(qPrintable(QStringLiteral("noise")), noise(side), bound, exact);
            measure(qPrintable(QStringLiteral("made-up photograph")), photograph(side), bound, exact);
        }
    }
    for (const QString& file : args) {
        const QImage picture = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull()) {
            std::printf("%s: no picture\n", qPrintable(file));
            continue;
        }
        measure(qPrintable(file.section(QLatin1Char('/'), -1)), picture, bound, exact);
    }
    return 0;
}
