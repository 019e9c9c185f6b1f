#pragma once

#include "platform/Image.h"
#include "platform/PictureToSend.h"

#include <QCache>
#include <QHash>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace platform {

// The pictures of one folder (the visitor's Pictures folder, for the picture
// picker): listed, made into thumbnails and read in full on a pool of threads
// of its own, each result handed back on the main thread. Only what lies
// inside the folder is offered: files directly in it or reached through a
// link that stays in it, with a picture's name; nothing is ever read from
// outside it, nor from anything but a plain file. A JPEG over the size
// limit (a current camera's photograph of 48 to 200 million pixels) is read
// at a half, a quarter or an eighth of its size, the first that fits
// (pictureReduction, ImageChecks.h), and is then a picture as any other. A
// file that turns out no picture, cannot be opened, or holds a picture over
// the size limit that no such reading brings within it gets no thumbnail
// and cannot be read; the library keeps why.
class PictureLibrary : public std::enable_shared_from_this<PictureLibrary> {
public:
    // Starts listing `folder` at once; an empty name (or a folder that does
    // not exist) is a library without a folder, listed at once.
    static std::shared_ptr<PictureLibrary> open(const QString& folder, int thumbnailPixels);
    ~PictureLibrary();

    bool hasFolder() const { return !root_.isEmpty(); }
    bool isListed() const { return listed_; }
    // Called once the listing is there.
    void setOnListed(std::function<void()> fn) { onListed_ = std::move(fn); }
    // Newest first.
    int count() const { return int(paths_.size()); }
    QString pathAt(int index) const;

    // Made on demand: the newest asks go first, and asks for pictures that
    // are no longer wanted (scrolled away) are dropped before they start.
    void requestThumbnail(int index);
    void keepOnlyWanted(const QSet<int>& indices);
    // The thumbnail (a centred square of the picture, thumbnailPixels wide),
    // null while it is being made or when there is none.
    Image thumbnailAt(int index) const;
    // Why a picture cannot be read.
    enum class Refusal {
        None,
        NotAPicture, // no picture the loader knows, or a damaged one
        Unreadable,  // the file cannot be opened (gone, no permission)
        TooLarge,    // over the size limit, even read smaller
    };
    Refusal refusalAt(int index) const { return refused_.value(index, Refusal::None); }
    bool isRefused(int index) const { return refused_.contains(index); }
    void setOnThumbnail(std::function<void(int index)> fn) { onThumbnail_ = std::move(fn); }

    // The whole picture, read off the main thread (a JPEG over the size
    // limit smaller, as it is read); a null image for one that cannot be
    // read (then refused from now on). `done` is not called once
    // the library is gone.
    void readPicture(int index, std::function<void(const Image&)> done);

    // The part `rect` (pixels) of `picture`, cut off the main thread (the
    // square of a large photo is tens of megabytes to copy), and, with
    // `making`, what is sent of the part (its JPEG takes a while to make):
    // a screen that sends the picture holds that in its place. `done` is
    // not called once the library is gone.
    void cut(const Image& picture, const QRect& rect, const std::optional<PictureToSend::Making>& making,
             std::function<void(const Image& part, const PictureToSend& toSend)> done);

    // Thumbnails kept decoded, in bytes; what goes is made again when asked.
    static constexpr qint64 kThumbnailCacheBytes = qint64(32) << 20;
    // Thumbnails made at once.
    static constexpr int kThumbnailsAtOnce = 2;
    // Waits until no work of any library runs (tests, and the end of the
    // program).
    static void waitForPool();

private:
    PictureLibrary(const QString& root, int thumbnailPixels);
    void list();
    void startWaiting();
    void refuse(int index, bool opened, const QSize& tooLarge);

    QString root_; // canonical, without a trailing separator
    int thumbnailPixels_;
    bool listed_ = false;
    std::vector<QString> paths_;
    std::function<void()> onListed_;
    std::function<void(int)> onThumbnail_;
    std::deque<int> waiting_;
    QSet<int> running_;
    QHash<int, Refusal> refused_;
    QCache<int, Image> thumbnails_{kThumbnailCacheBytes};
};

} // namespace platform
