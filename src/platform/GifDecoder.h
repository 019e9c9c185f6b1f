#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace platform {

// The frames of an animated picture with how long each one stays, in
// seconds, as the file gives them (a frame without a delay counts 0).
struct GifFrames {
    QList<QImage> frames;
    QList<double> delays;

    bool isEmpty() const { return frames.isEmpty(); }
    double totalDuration() const;
};

class GifDecoder {
public:
    // Every frame of the GIF in `data`, fully composed (later frames drawn over
    // earlier ones as the file says). Data that is not a readable GIF gives
    // no frames, with a warning; a frame that fails to decode ends the list.
    static GifFrames decode(const QByteArray& data);
};

} // namespace platform
