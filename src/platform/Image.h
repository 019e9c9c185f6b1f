#pragma once

#include "platform/ImageBudget.h"

#include <QByteArray>
#include <QImage>
#include <QLoggingCategory>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QIODevice;
class QPainter;

// The pictures' console lines ("museum.platform.image").
Q_DECLARE_LOGGING_CATEGORY(lcImage)

namespace platform {

// ---- reading pictures ----
// Pictures come from outside (the server, other visitors' uploads, the
// visitor's own folder), and a picture's header may declare any size: a small
// file can ask for gigabytes. Every picture the guide decodes is read through
// readPicture, which checks the declared size before a pixel is allocated.

// The most one decoded picture may take is kPictureByteLimit
// (ImageBudget.h).

// The one warning for a picture refused for its size (category
// "museum.platform.image").
void warnPictureTooLarge(const QString& origin, const QSize& pixels);

// The most one side of an outside picture may be to the other: 40. The
// longest real photos, panoramas of a full turn, are about 1 : 10, and the
// scrolled screenshots visitors post about 1 : 20. Far beyond that a picture
// is a line wherever it is fitted, and a card that keeps its proportions at
// a column's width runs on for many screens (a picture of 1 x 30 000 000
// made a card 5.9e9 points tall).
constexpr int kMostSidesRatio = 40;

// Whether a picture of `pixels` has sides in proportion (false for an empty
// size).
bool pictureHasSaneShape(const QSize& pixels);

// The one warning for an outside picture refused for its shape, or for want
// of room in the outside pictures' budget, and its text.
void warnPictureOutOfProportion(const QString& origin, const QSize& pixels);
void warnNoRoomForPicture(const QString& origin);
QString pictureOutOfProportionText(const QString& origin, const QSize& pixels);
QString noRoomForPictureText(const QString& origin);
QString pictureTooLargeText(const QString& origin, const QSize& pixels);

// The one warning for an outside picture that gave none, `why` saying why
// (a refusal's text): written once in the run for `address` (the bare
// address it came from), however often it is asked for again. A bad
// picture shown on several screens is downloaded for each of them.
void warnPictureOnce(const QString& address, const QString& why);
// Whether nothing was written yet for `address` in the run, which counts as
// written from now on: for a line of the caller's own about the picture (a
// download cut at its bound), so that an address gets one line whatever
// became of it.
bool firstWordOnPicture(const QString& address);
// Forgets the addresses warned about (tests).
void forgetPicturesWarnedAbout();

struct PictureReading {
    enum class Format {
        Premultiplied,         // QImage::Format_ARGB32_Premultiplied, what Image holds
        OpaqueOrPremultiplied, // an opaque picture stays QImage::Format_RGB32 (the map's tiles)
        AsRead,                // whatever the reader gives
    };
    Format format = Format::Premultiplied;
    // Decoded to this size (thumbnails); empty: the picture's own size. The
    // declared size is checked all the same.
    QSize scaledSize;
    // No warning of its own for a picture over the limit or damaged (the
    // caller warns once for a picture it reads again).
    bool quiet = false;
    // Where the picture comes from.
    enum class Source {
        // Anywhere but the guide's own installed files (the server, uploads,
        // the visitor's library, archives, the floor tiles): read whole and
        // checked before its decoder sees it (ImageChecks.h,
        // checkPicture), a damaged one refused.
        Outside,
        // The guide's own pictures in its resources folder (Image::named):
        // a stored PNG is copied in without its checksums (StoredPng.h); a
        // PNG that looks stored but cannot be copied in (cut short, rows
        // missing) is checked like an outside picture; any other goes to
        // Qt's reader unchecked.
        Installed,
    };
    Source source = Source::Outside;
    // A JPEG past the limit: refused as any picture past it is, or read at
    // a half, a quarter or an eighth of its size, the first that fits
    // (pictureReduction, ImageChecks.h): a photograph of the visitor's
    // library. Only an outside picture, checked first, is read so.
    enum class LargeJpeg { Refused, Reduced };
    LargeJpeg largeJpeg = LargeJpeg::Refused;
};

// The first picture on `device`, or a null image when it is no picture, is
// over the limit and cannot be read within it (then with one warning naming
// `origin`, and the size it declares in `tooLarge`), or is checked and
// found damaged (one warning too, and why in `damage`; more than
// kPictureByteLimit bytes to check count as damage). Ordinary pictures are
// decoded straight into pixels whose pages are there already. Decodings
// that work in more than kPictureByteLimit (pixels and what the decoder
// holds beside them) take turns in the process.
QImage readPicture(QIODevice* device, const QString& origin, const PictureReading& how = {}, QSize* tooLarge = nullptr,
                   QString* damage = nullptr);

// A picture with a size in points. A picture made for a double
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
    // are cached (one of more than 4 MB only while something holds it: it is
    // shared, not kept). A missing name logs a warning (once) and gives a null image.
    static Image named(const QString& name);
    // Decoded picture data from outside (the museum's server, uploads): PNG,
    // JPEG, GIF's first frame, ... Null, with one warning, when the data is
    // no picture (an error page), is damaged (ImageChecks.h), out of
    // proportion, over the limit or finds no room in the outside pictures'
    // budget (ImageBudget.h). A picture with more pixels than the screen, or one
    // that fits the budget only smaller, is decoded smaller and keeps its
    // size in points: it has a lower scale. Its pixels count in the budget
    // for as long as the picture lives.
    static Image imageWithData(const QByteArray& data, double scale = 1.0);
    // The same in two steps: the room, taken on the main thread (where the
    // holders of pictures can let some go to make it), then the decoding,
    // on any thread. A refused room carries its warning, written by the
    // decoding: a decoding that does not come (a load cancelled meanwhile)
    // writes none.
    static PictureRoom roomForData(const QByteArray& data);
    static Image imageWithData(const QByteArray& data, const PictureRoom& room, double scale = 1.0);
    // The same, writing nothing: why the picture was refused is put in
    // `refusal` (empty for a picture), for the caller to write once for where
    // it came from (warnPictureOnce).
    static Image imageWithData(const QByteArray& data, const PictureRoom& room, double scale, QString* refusal);
    // A picture file; a file name with "@2x" gives scale 2.
    static Image imageWithContentsOfFile(const QString& path);
    static Image fromQImage(const QImage& image, double scale = 1.0);
    // Pixels counted in the outside pictures' budget: they keep `room` (an
    // animation's frames share one).
    static Image fromQImage(const QImage& image, double scale, const PictureRoom& room);

    bool isNull() const { return !data_ || data_->pixelSize.isEmpty(); }
    explicit operator bool() const { return !isNull(); }
    QSizeF size() const; // points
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
    // recently used go first) and are all let go on a memory warning; the
    // large ones, not kept, count in none of it.
    static void setCacheLimit(qint64 bytes);
    static qint64 cacheLimit();
    static qint64 cacheCost();
    static void purgeCache();
    // Lets the least recently used named pictures go until they take at
    // most `bytes`.
    static void shrinkCache(qint64 bytes);
    // The named pictures share a bound of `bytes` with one cache of the main
    // thread besides their own (the remote pictures): a picture named lets
    // that cache's oldest go, on the main thread, until both fit. No screen
    // needs many of both at once; the neighbour does the same the other way
    // (shrinkCache). A `bytes` of 0 ends the sharing.
    static void shareCacheBound(qint64 bytes, std::function<qint64()> neighbourCost,
                                std::function<void(qint64 bytes)> shrinkNeighbour);

private:
    // A picture file whose size the header tells, its pixels read when
    // wanted; `quiet` leaves the warning for a picture over the limit to the
    // caller. One of the guide's `installed` pictures is read as such
    // (PictureReading::Source).
    static Image readFile(const QString& path, bool quiet, QSize* tooLarge, bool installed);

    // A picture read from a file is decoded the first time its pixels are
    // wanted (drawn, compared, handed out); its size comes from the file's
    // header. Screens name many pictures they show only later: a button's
    // pressed face, a card that opens on a tap.
    struct Data {
        const QImage& decoded() const;
        QSize pixelSize;
        double scale = 1.0;
        QString path;
        PictureReading::Source source = PictureReading::Source::Outside;
        mutable std::once_flag decoding;
        mutable QImage pixels;
        // Keeps an outside picture's bytes counted in its budget.
        std::shared_ptr<const void> counted;
    };
    std::shared_ptr<const Data> data_;
    bool resizable_ = false;
    QMarginsF capInsets_;
};

} // namespace platform
