#include "platform/PictureToSend.h"

#include "platform/ImageChecks.h"

#include <QIODevice>

#include <algorithm>
#include <optional>
#include <utility>

namespace platform {

namespace {

// Keeps what is written into it up to `bound` bytes, in room that grows by
// doubling up to the bound and never past it. The write that would pass the
// bound fails and what was kept is let go at once: an encoder writing into
// it stops there, and nothing of what it made stays.
class BoundedSink : public QIODevice {
public:
    explicit BoundedSink(qint64 bound)
        : bound_(bound)
    {
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }
    bool passed() const { return passed_; }
    // What was written, in no more room than it takes: it is held until
    // the picture is sent.
    QByteArray take()
    {
        bytes_.squeeze();
        return std::exchange(bytes_, QByteArray());
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (passed_ || size > bound_ - bytes_.size()) {
            passed_ = true;
            bytes_ = QByteArray();
            return -1;
        }
        const qint64 needed = bytes_.size() + size;
        if (needed > bytes_.capacity()) {
            bytes_.reserve(std::min(bound_, std::max(2 * needed, qint64(64) << 10)));
        }
        bytes_.append(data, size);
        return size;
    }

private:
    qint64 bound_;
    QByteArray bytes_;
    bool passed_ = false;
};

// The picture as JPEG at full quality. No value when it passes `bound`
// bytes: its encoding stopped there.
std::optional<QByteArray> boundedJpeg(const QImage& picture, qint64 bound)
{
    // What libjpeg says as the sink refuses its bytes is no line of the
    // console: the refusal of the picture, where it is sent, is.
    quietPictureDecoders();
    BoundedSink sink(bound);
    if (picture.save(&sink, "JPEG", 100)) {
        return sink.take();
    }
    if (sink.passed()) {
        return std::nullopt;
    }
    qCWarning(lcImage) << "a picture could not be encoded as JPEG";
    return QByteArray();
}

} // namespace

PictureToSend PictureToSend::make(const Image& picture, const Making& making)
{
    PictureToSend made;
    const QImage pixels = picture.qimage();
    if (pixels.isNull()) {
        return made;
    }
    made.pixels = pixels.size();
    if (std::optional<QByteArray> jpeg = boundedJpeg(pixels, making.jpegBound)) {
        made.jpeg = std::move(*jpeg);
    } else {
        made.passedBound = true;
    }
    const QSize fits = pixels.size().boundedTo(pixels.size().scaled(making.shownPixels, Qt::KeepAspectRatio));
    if (fits.isEmpty() || fits == pixels.size()) {
        made.shown = picture;
        return made;
    }
    const QImage smaller = pixels.scaled(fits, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Drawn in the same room as the picture: its size in points stays.
    made.shown = Image::fromQImage(smaller, picture.scale() * smaller.width() / pixels.width());
    return made;
}

} // namespace platform
