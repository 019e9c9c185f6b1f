#pragma once

#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <mutex>

class QPainter;

namespace platform {

// A picture with a size in points. A picture made for the tablet's double
// density screen ("name@2x.png") has scale 2: its point size is half its pixel
// size, so it covers the same area as a plain one. Images are values that share
// their pixels; a null image (missing, unreadable) is valid everywhere and
// draws nothing.
class Image {
public:
    Image() = default;

    // The picture `name` ("logo.png"; ".png" is assumed when the name has no
    // extension) from the resources folder: MUSEUM_RESOURCES_DIR from the
    // environment, else the installed one or the source tree's resources/
    // (programFiles::resourcesDir()); in it the top level and images/ are
    // searched. "name@2x.png" is tried before "name.png"; a name
    // that already says "@2x" is taken as it is, with scale 2. Found pictures
    // are cached. A missing name logs a warning (once) and gives a null image.
    static Image named(const QString& name);
    // Decoded picture data (PNG, JPEG, GIF's first frame, ...); null when the
    // data is no picture.
    static Image imageWithData(const QByteArray& data, double scale = 1.0);
    // A picture file; a file name with "@2x" gives scale 2.
    static Image imageWithContentsOfFile(const QString& path);
    static Image fromQImage(const QImage& image, double scale = 1.0);

    bool isNull() const { return !data_ || data_->pixelSize.isEmpty(); }
    explicit operator bool() const { return !isNull(); }
    QSizeF size() const;          // points
    double scale() const { return data_ ? data_->scale : 1.0; }
    QImage qimage() const { return data_ ? data_->decoded() : QImage(); }
    // The file the picture came from, if any.
    QString sourcePath() const { return data_ ? data_->path : QString(); }

    // A copy that stretches only its middle when drawn larger than its size:
    // the caps (in points: left, top, right, bottom) keep their size.
    Image resizableImageWithCapInsets(const QMarginsF& capInsets) const;
    // The older form: a left and a top cap; the right and bottom caps are what
    // remains beyond the one stretched column and row.
    Image stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;
    bool isResizable() const { return resizable_; }
    QMarginsF capInsets() const { return capInsets_; }

    // Paints the picture into `rect` (stretched, or nine-patched when
    // resizable), with the painter's opacity.
    void draw(QPainter& painter, const QRectF& rect) const;

    // Same pixels and drawing (tests compare images this way).
    bool operator==(const Image& other) const;
    bool operator!=(const Image& other) const { return !(*this == other); }

    // The folder Image::named reads.
    static QString resourcesDir();
    // Forgets the cached named pictures (and the names already warned about).
    static void clearCache();
    // The named pictures stay decoded up to a cost in bytes (the least
    // recently used go first) and are all let go on a memory warning.
    static void setCacheLimit(qint64 bytes);
    static qint64 cacheLimit();
    static qint64 cacheCost();
    static void purgeCache();

private:
    // A picture read from a file is decoded the first time its pixels are
    // wanted (drawn, compared, handed out); its size comes from the file's
    // header. Screens name many pictures they show only later: a button's
    // pressed face, a card that opens on a tap.
    struct Data {
        const QImage& decoded() const;
        QSize pixelSize;
        double scale = 1.0;
        QString path;
        mutable std::once_flag decoding;
        mutable QImage pixels;
    };
    std::shared_ptr<const Data> data_;
    bool resizable_ = false;
    QMarginsF capInsets_;
};

} // namespace platform
