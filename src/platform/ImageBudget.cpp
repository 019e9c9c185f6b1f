/*
 * Keeps one process-wide byte budget for decoded outside pictures. `reserve` picks a decode size
 * from the declared one and, on the main thread, first asks registered holders to let pictures go.
 * It then counts the pixels plus the decoding cost under the mutex. The `PictureRoom` it returns
 * shares a `Held` that gives those bytes back when its last copy dies. `settle` swaps the reserved
 * amount for what the decoding really took.
 */
#include "platform/ImageBudget.h"

#include "platform/LastingPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace platform {

bool pictureFitsInMemory(const QSize& pixels)
{
    if (pixels.isEmpty())
        return false;
    // Dividing the limit by four, rather than multiplying the area by four, keeps the product
    // within qint64 even for sides of 2^31 - 1.
    return qint64(pixels.width()) * qint64(pixels.height()) <= kPictureByteLimit / 4;
}

namespace {

qint64 bytesOf(const QSize& size) { return qint64(size.width()) * qint64(size.height()) * 4; }

// `size` scaled down in proportion to at most `pixels` pixels (at least one
// on each side).
QSize fittedTo(const QSize& size, qint64 pixels)
{
    const double area = double(size.width()) * double(size.height());
    if (area <= double(pixels))
        return size;
    // E.g. 4096 x 3072 fitted to 2048 * 1536 pixels: factor sqrt(0.25) = 0.5, giving 2048 x 1536;
    // flooring keeps the area at or under `pixels`.
    const double factor = std::sqrt(double(pixels) / area);
    return QSize(std::max(1, int(std::floor(size.width() * factor))),
                 std::max(1, int(std::floor(size.height() * factor))));
}

bool onTheMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // False before a QCoreApplication exists, so holders are then never asked to let pictures go.
    return app && QThread::currentThread() == app->thread();
}

std::atomic<bool> decodingClosing{false};

} // namespace

struct PictureRoom::Held {
    explicit Held(qint64 counted)
        : bytes(counted)
    {}
    // The bytes return to the budget only here, once the last room copy or token holding this is
    // gone; it gives back the settled amount.
    ~Held() { PictureBudget::shared().release(bytes); }
    std::atomic<qint64> bytes;
};

QSize shownSize(const QSize& declared) { return fittedTo(declared, kShownPixels); }

qint64 DecodingCost::working(bool scaled) const
{
    const qint64 most = std::numeric_limits<qint64>::max();
    const qint64 first = std::max<qint64>(always, 0), second = scaled ? std::max<qint64>(whenScaled, 0) : 0;
    // Saturates instead of overflowing, so a huge cost is still refused by the half-limit test.
    return first > most - second ? most : first + second;
}

PictureRoom PictureRoom::refused(const QString& warning)
{
    PictureRoom room;
    room.refusal_ = warning;
    return room;
}

qint64 PictureRoom::bytes() const { return held_ ? held_->bytes.load() : 0; }

void PictureRoom::settle(qint64 bytes) const
{
    if (!held_)
        return;
    // E.g. 12 MB reserved and 8 MB decoded releases 4 MB; a larger result releases a negative
    // amount, raising held and possibly the peak.
    const qint64 before = held_->bytes.exchange(bytes);
    // Given back, or (a decoder that gave more than asked) counted.
    PictureBudget::shared().release(before - bytes);
}

PictureBudget& PictureBudget::shared()
{
    // Leaked on purpose of the header's rule: rooms released after static destruction still find
    // it.
    static PictureBudget* const budget = new PictureBudget;
    return *budget;
}

qint64 PictureBudget::limit() const
{
    QMutexLocker lock(&mutex_);
    return limit_;
}

void PictureBudget::setLimit(qint64 bytes)
{
    QMutexLocker lock(&mutex_);
    limit_ = bytes;
}

qint64 PictureBudget::held() const
{
    QMutexLocker lock(&mutex_);
    return held_;
}

qint64 PictureBudget::peak() const
{
    QMutexLocker lock(&mutex_);
    return peak_;
}

void PictureBudget::resetPeak()
{
    QMutexLocker lock(&mutex_);
    peak_ = held_;
}

void PictureBudget::release(qint64 bytes)
{
    QMutexLocker lock(&mutex_);
    held_ -= bytes;
    // A negative release from settle raises held_, so the peak is tracked here too.
    peak_ = std::max(peak_, held_);
}

void PictureBudget::addHolder(const void* owner, std::function<bool()> letOneGo)
{
    QMutexLocker lock(&mutex_);
    holders_.push_back({owner, std::move(letOneGo)});
}

void PictureBudget::removeHolder(const void* owner)
{
    QMutexLocker lock(&mutex_);
    std::erase_if(holders_, [owner](const Holder& holder) { return holder.owner == owner; });
}

void PictureBudget::makeRoom(qint64 wanted)
{
    // A holder's pictures may also be shown, and then letting one go frees
    // nothing: each holder is asked until the room is there or it has none.
    std::vector<Holder> holders;
    {
        QMutexLocker lock(&mutex_);
        // Holders are called on a copy without the mutex: a let-go picture's Held destructor calls
        // release, which locks the same non-recursive mutex.
        holders = holders_;
    }
    for (const Holder& holder : holders) {
        while (true) {
            {
                QMutexLocker lock(&mutex_);
                if (held_ + wanted <= limit_)
                    return;
            }
            if (!holder.letOneGo())
                break;
        }
    }
}

PictureRoom PictureBudget::reserve(const QSize& declared, int count, const DecodingCost& cost)
{
    if (declared.isEmpty() || count < 1)
        return {};
    const QSize shown = shownSize(declared);
    const qint64 wanted = bytesOf(shown) * count;
    const auto working = [&](const QSize& size) { return cost.working(size != declared); };
    // Half of what is left at the most, for the pictures and for the
    // decoding each.
    if (working(shown) > limit() / 2)
        return {};
    if (onTheMainThread())
        makeRoom(2 * std::max(wanted, working(shown)));
    QMutexLocker lock(&mutex_);
    QSize size = shown;
    // E.g. limit 48 MB, held 8 MB: share 20 MB; two frames of 12 MB each exceed 10 MB apiece, so
    // each is fitted to 10 MB / 4 bytes, about 2.6 million pixels.
    const qint64 share = (limit_ - held_) / 2;
    if (bytesOf(shown) > share / count) {
        if (share / count < kLeastPictureBytes)
            return {};
        size = fittedTo(shown, share / count / 4);
    }
    // Recomputed at the final size: a picture shrunk here now counts its `whenScaled` cost.
    const qint64 decoding = working(size);
    if (decoding > share)
        return {};
    PictureRoom room;
    room.declared_ = declared;
    room.size_ = size;
    const qint64 bytes = bytesOf(size) * count + decoding;
    held_ += bytes;
    peak_ = std::max(peak_, held_);
    lock.unlock();
    room.held_ = std::make_shared<PictureRoom::Held>(bytes);
    return room;
}

QThreadPool& pictureDecodingPool()
{
    static QThreadPool* const pool = makeLastingPool(QStringLiteral("picture decoding"), 1, &decodingClosing);
    return *pool;
}

bool pictureDecodingIsClosing() { return decodingClosing; }

} // namespace platform
