#pragma once

#include "platform/Image.h"

#include <QByteArray>
#include <QSize>

namespace platform {

// A picture the visitor chose to send (a post's photo, a new portrait), as a
// screen holds it from the choice to the sending: a picture of the size the
// screen shows it at, and its JPEG at full quality, made once when it was
// chosen. Not the picture itself: the largest the picture library gives
// takes 128 MB, and a composer holds four. A JPEG that passes its bound is
// let go as it passes it, and only the picture's size is kept, for the line
// that says it was not sent.
struct PictureToSend {
    // How it is made: the size the screen shows it at, in pixels (the
    // picture is scaled to fit inside, never up), and the most its JPEG may
    // take.
    struct Making {
        QSize shownPixels;
        qint64 jpegBound = 0;
    };

    Image shown;
    QByteArray jpeg;
    QSize pixels; // the picture's own
    bool passedBound = false;

    bool isNull() const { return shown.isNull(); }

    // Made of `picture`, on any thread (a large one takes a while: off the
    // main thread). A null picture gives a null one; one the JPEG writer
    // cannot take gives no JPEG, with one warning.
    static PictureToSend make(const Image& picture, const Making& making);
};

} // namespace platform
