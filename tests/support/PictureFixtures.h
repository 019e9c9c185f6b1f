#pragma once

#include <QImage>
#include <QRandomGenerator>

#include <algorithm>

namespace testsupport {

// A picture of random noise (the same for a size in every run), which JPEG
// hardly compresses: at full quality it takes about two bytes a pixel, so
// a square of 4000 pixels passes the 16 MB a request's body may hold (and
// the 8 MB an upload's JPEG may take).
inline QImage noiseImage(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random{quint32(size.width())};
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        random.fillRange(row, size.width());
        for (int x = 0; x < size.width(); ++x) {
            row[x] |= 0xff000000u;
        }
    }
    return image;
}

// The colour of a smooth photograph of `size` (a photo's sky) at `x`, `y`:
// red across, green down, blue even.
inline QRgb smoothPhotographColour(const QSize& size, int x, int y)
{
    return qRgb(x * 255 / size.width(), y * 255 / size.height(), 128);
}

// The JPEG `jpeg` with an orientation of its own, as a camera held upright
// marks its photograph (6: turned a quarter clockwise to be shown): an Exif
// segment right after the start.
inline QByteArray jpegWithOrientation(const QByteArray& jpeg, int orientation)
{
    // Little-endian TIFF: its header, one entry (0x0112, SHORT, 1) and no
    // further directory.
    QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    tiff += char(orientation);
    tiff += QByteArray(7, '\0');
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(exif.size()) + 2;
    return jpeg.left(2) + QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + exif + jpeg.mid(2);
}

// A photograph as a camera gives it: light across it, and a grain of
// `grain` levels either way in every pixel, which a JPEG at full quality
// keeps whole (about half a byte a pixel at 2 levels, two thirds at 6) and
// which a picture made smaller averages away. Of the largest square the
// library gives, at 2 levels, its JPEG at full quality takes 14 MB, past
// what an upload may take, as a camera's of 5600 x 5600 does; a square of
// 4000 at 6 levels takes 10 MB, as a camera's of 6000 x 4000 squared does.
inline QImage grainyPhotograph(const QSize& size, int grain)
{
    QImage photo(size, QImage::Format_RGB32);
    QRandomGenerator random{quint32(size.width())};
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int d = int(random.bounded(2 * grain + 1)) - grain;
            row[x] = qRgb(std::clamp(x * 255 / size.width() + d, 0, 255),
                          std::clamp(y * 255 / size.height() + d, 0, 255), std::clamp(128 + d, 0, 255));
        }
    }
    return photo;
}

} // namespace testsupport
