#pragma once

#include "platform/ImageBudget.h"

#include <QByteArray>
#include <QImage>
#include <QList>

namespace platform {

// The frames of an animated picture with how long each one stays, in
// seconds, as the file gives them (a frame without a delay counts 0).
struct GifFrames {
    QList<QImage> frames;
    QList<double> delays;
    // The frames' part of the outside pictures' budget: pictures made of
    // them keep it (Image::fromQImage), at its density.
    PictureRoom room;

    bool isEmpty() const { return frames.isEmpty(); }
    double totalDuration() const;
};

class GifDecoder {
public:
    // Every frame of the GIF in `data`, fully composed (later frames drawn over
    // earlier ones as the file says). Data that is not a readable GIF gives
    // no frames, with a warning; a frame that fails to decode ends the list.
    // The data comes from outside: the frames are decoded at the screen's
    // size at most, and smaller when the outside pictures' budget has less
    // room for all of them (none, with a warning, when it has none), and a
    // GIF out of proportion is refused.
    static GifFrames decode(const QByteArray& data);
};

} // namespace platform
