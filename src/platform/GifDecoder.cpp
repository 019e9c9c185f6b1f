#include "platform/GifDecoder.h"

#include "platform/Image.h"
#include "platform/ImageChecks.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGif, "museum.platform.gif", QtWarningMsg)

namespace platform {

double GifFrames::totalDuration() const
{
    double total = 0;
    for (double d : delays) {
        total += d;
    }
    return total;
}

GifFrames GifDecoder::decode(const QByteArray& data)
{
    GifFrames out;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead()) {
        qCWarning(lcGif) << "data is not a readable GIF picture";
        return out;
    }
    // Every frame is a whole picture of the GIF's size, and together they
    // stay within what one picture may take: a small file can declare a
    // huge size or thousands of frames.
    // The logical screen every frame is decoded at (Qt's reader may report
    // a frame's size instead, and takes the first frame's for a screen of
    // none, a size nothing was checked against).
    const QSize size = declaredPictureSize(data);
    const QString origin = QStringLiteral("a GIF picture of %1 bytes").arg(data.size());
    if (size.isEmpty()) {
        qCWarning(lcGif).noquote() << QStringLiteral("%1 declares no size: not read").arg(origin);
        return out;
    }
    if (!pictureFitsInMemory(size)) {
        warnPictureTooLarge(origin, size);
        return out;
    }
    const qint64 frameBytes = qint64(size.width()) * size.height() * 4;
    const auto tooMany = [&](qint64 frames) {
        if (frameBytes * frames <= kPictureByteLimit)
            return false;
        qCWarning(lcGif).noquote() << QStringLiteral("%1 has %2 frames of %3 x %4 pixels, more than the %5 MB a "
                                                     "picture may take: not read")
                                          .arg(origin)
                                          .arg(frames)
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(kPictureByteLimit >> 20);
        return true;
    };
    if (!pictureHasSaneShape(size)) {
        warnPictureOutOfProportion(origin, size);
        return out;
    }
    const int expected = reader.imageCount();
    if (tooMany(expected))
        return out;
    // Room for every frame, and for Qt's reader decoding each whole before
    // it is scaled; a GIF that cannot tell its frames first has room for
    // its first frame only.
    out.room = PictureBudget::shared().reserve(size, std::max(expected, 1), pictureDecodingCost(data, size));
    if (!out.room) {
        warnNoRoomForPicture(origin);
        return out;
    }
    if (out.room.isScaled())
        reader.setScaledSize(out.room.size());
    const auto keepRoom = [&out] {
        qint64 bytes = 0;
        for (const QImage& frame : std::as_const(out.frames))
            bytes += frame.sizeInBytes();
        out.room.settle(bytes);
    };
    while (expected <= 0 || out.frames.size() < expected) {
        QImage frame;
        if (!reader.read(&frame)) {
            if (out.frames.isEmpty()) {
                qCWarning(lcGif) << "GIF picture could not be decoded:" << reader.errorString();
            } else if (expected > 0) {
                qCWarning(lcGif) << "GIF picture ends after" << out.frames.size() << "of" << expected << "frames";
            }
            break;
        }
        if (qint64(frame.width()) * frame.height() > qint64(out.room.size().width()) * out.room.size().height()) {
            qCWarning(lcGif).noquote() << QStringLiteral("%1 gave a frame of %2 x %3 pixels, more than its room: "
                                                         "not read")
                                              .arg(origin)
                                              .arg(frame.width())
                                              .arg(frame.height());
            return GifFrames();
        }
        // The reader reports the delay of the frame just read.
        const int delayMs = reader.nextImageDelay();
        out.frames.append(frame);
        out.delays.append(delayMs > 0 ? delayMs / 1000.0 : 0.0);
        // A GIF that did not tell its frames first has room for one.
        if (expected <= 0)
            break;
    }
    keepRoom();
    return out;
}

} // namespace platform
