#include "platform/GifDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGif, "museum.platform.gif")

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
    const int expected = reader.imageCount();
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
        // The reader reports the delay of the frame just read.
        const int delayMs = reader.nextImageDelay();
        out.frames.append(frame);
        out.delays.append(delayMs > 0 ? delayMs / 1000.0 : 0.0);
    }
    return out;
}

} // namespace platform
