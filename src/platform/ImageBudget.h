#pragma once

#include <QMutex>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class QThreadPool;

namespace platform {

// The most one decoded picture may take: 128 MB, its pixels counted at the
// four bytes each that the guide holds every picture in (32 million pixels,
// 8192 x 4096). Qt's own reader allows 128 MB too, counted in the format it
// decodes to, which for the guide's pictures (RGB and RGBA) is the same four
// bytes; the largest real picture (2400 x 2400) takes 22 MB.
constexpr qint64 kPictureByteLimit = qint64(128) << 20;

// Whether a picture of `pixels` stays within kPictureByteLimit (false for an
// empty size).
bool pictureFitsInMemory(const QSize& pixels);

// ---- the memory of outside pictures ----
// Pictures from outside (the museum's server, other visitors' uploads) reach
// every kiosk, and a small file can declare a large picture. Each is decoded
// at the size a view can show it, and all of them together are held within
// one budget in bytes, however many arrive.

// The most pixels an outside picture is decoded to: the window's 1024 x 768
// points at the two pixels a point the guide's pictures are drawn for (12 MB).
// No view shows a picture at more pixels than the screen has, so a larger
// picture is scaled down as it is decoded.
constexpr qint64 kShownPixels = qint64(2048) * 1536;

// The size an outside picture of `declared` pixels is decoded at: as declared
// when it has at most kShownPixels, else scaled down in proportion to that
// many pixels (a tall picture stays tall: a view that fills its width with
// it shows a part of it).
QSize shownSize(const QSize& declared);

// The most the decoded outside pictures take at once: 48 MB, counted at the
// four bytes a pixel the guide holds them in. Three pictures at the screen's
// size and smaller ones after them, or forty of the museum's 640 x 480; a
// screen holds a few large ones or a few dozen small ones (cards, portraits,
// thumbnails). A kiosk is to
// stay under 300 MB of resident memory: the guide with its own pictures
// (16 MB), the map's tiles (24 MB) and the rest holds under 250 MB over a
// long visit, and one picture's decoding works in up to 30 MB more (libjpeg at a
// fraction of the size, then the scaling to the size shown).
constexpr qint64 kOutsidePicturesBudget = qint64(48) << 20;

// The least a picture is decoded at when it is made smaller to fit what is
// left of the budget: a thumbnail's 128 x 128 pixels. Less is no picture.
constexpr qint64 kLeastPictureBytes = qint64(128) * 128 * 4;

// What a decoder works in besides the pixels it gives, counted in the
// picture's room while it decodes and given back once the pixels are there.
// A decoder that reads a picture at a smaller size as it goes (a JPEG read in
// one pass, a PNG of 8-bit colour rows not interlaced) works in little
// beside them; one that cannot (a GIF, a BMP, an interlaced PNG, ...) decodes
// the whole picture first and scales it after, and a JPEG of several scans
// holds every coefficient of the whole picture whatever size it gives.
struct DecodingCost {
    qint64 always = 0;     // at whatever size the picture is decoded
    qint64 whenScaled = 0; // when it is decoded at another size than declared
    // What the decoding works in at another size than declared (`scaled`) or
    // at that size: at most the most a qint64 holds, whatever the two are.
    qint64 working(bool scaled) const;
};

// A part of the budget: the size to decode one picture (or each frame of an
// animation) at, and the bytes counted for it. The bytes stay counted while
// a copy of the room lives: a picture decoded into it keeps it (Image does),
// and a room dropped undecoded gives them back. A null room is a refusal.
class PictureRoom {
public:
    PictureRoom() = default;
    // No room, for the reason `warning` tells: the one warning for the
    // picture, written when it would have been decoded.
    static PictureRoom refused(const QString& warning);

    bool isNull() const { return !held_; }
    QString refusal() const { return refusal_; }
    explicit operator bool() const { return !isNull(); }
    // The size the header declared, and the size to decode at.
    QSize declared() const { return declared_; }
    QSize size() const { return size_; }
    bool isScaled() const { return size_ != declared_; }
    // Pixels decoded for each pixel declared (1 when not scaled): the
    // picture's scale, to keep its size in points.
    double density() const { return declared_.isEmpty() ? 1.0 : double(size_.width()) / declared_.width(); }
    qint64 bytes() const;
    // Counts what the decoded pixels took instead of what was set aside.
    void settle(qint64 bytes) const;
    // What keeps the bytes counted (for a picture to hold).
    std::shared_ptr<const void> token() const { return held_; }

private:
    friend class PictureBudget;
    struct Held;
    std::shared_ptr<Held> held_;
    QSize declared_;
    QSize size_;
    QString refusal_;
};

class PictureBudget {
public:
    // The one budget of the process (never destroyed: pictures may outlive
    // any static).
    static PictureBudget& shared();

    qint64 limit() const;
    // Tests only; the guide keeps kOutsidePicturesBudget.
    void setLimit(qint64 bytes);
    qint64 held() const;
    // The most held at once since the last resetPeak (tests measure it).
    qint64 peak() const;
    void resetPeak();

    // Room for `count` pictures of `declared` pixels each (an animation's
    // frames), in at most half of what is left, so that the pictures still
    // to come find room too: at their shown size when that fits, after the
    // holders below have let pictures go (on the main thread only), else
    // smaller in proportion; a null room when that half holds not even
    // kLeastPictureBytes a picture. What the decoding works in (`cost`,
    // for one picture at a time) must fit another such half, else the room
    // is null too: nobody is asked to let pictures go for a decoding that
    // could never fit, and nothing is counted for it.
    PictureRoom reserve(const QSize& declared, int count = 1, const DecodingCost& cost = {});

    // Something that keeps pictures it could let go of (a cache), asked on
    // the main thread while the budget is short: `letOneGo` gives up its
    // least recently used picture and answers whether it had one.
    void addHolder(const void* owner, std::function<bool()> letOneGo);
    void removeHolder(const void* owner);

private:
    friend class PictureRoom;
    friend struct PictureRoom::Held;
    PictureBudget() = default;
    void release(qint64 bytes);
    void makeRoom(qint64 wanted);

    struct Holder {
        const void* owner;
        std::function<bool()> letOneGo;
    };
    mutable QMutex mutex_;
    qint64 limit_ = kOutsidePicturesBudget;
    qint64 held_ = 0;
    qint64 peak_ = 0;
    std::vector<Holder> holders_;
};

// The one thread outside pictures are decoded on, one at a time in the
// process, off the main thread: not Qt's global pool, on which painting
// splits its large fills and would wait behind a decoding. Never destroyed;
// waited for as the application closes.
QThreadPool& pictureDecodingPool();
// Set once the application closes down: decoding work stops waiting for the
// main thread, which waits for it.
bool pictureDecodingIsClosing();

} // namespace platform
