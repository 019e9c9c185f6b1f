#pragma once

#include "platform/Image.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace platform {

// A picture the visitor chose to send (a post's photo, a new portrait), as a
// screen holds it from the choice to the sending: a picture of the size the
// screen shows it at, and its JPEG at full quality within a bound, made once
// when it was chosen. Not the picture itself: the largest the picture
// library gives takes 128 MB, and a composer holds four. A picture whose
// JPEG would pass the bound is sent smaller (boundedJpeg); only one of
// which no JPEG within the bound could be made at all keeps no JPEG, and
// its size, for the line that says it was not sent.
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
    QSize pixels;             // the picture's own
    QSize sentPixels;         // the JPEG's: the picture's own, or less to fit the bound
    bool passedBound = false; // no JPEG of it fits the bound: nothing is sent

    bool isNull() const { return shown.isNull(); }

    // Made of `picture`, on any thread (a large one takes a while: off the
    // main thread). A null picture gives a null one.
    static PictureToSend make(const Image& picture, const Making& making);
};

// The picture as JPEG at full quality within `bound` bytes: the picture as
// it is where its JPEG fits, else the picture at the largest size (its
// proportions kept) whose JPEG fits, found in a few encodings. No JPEG
// (and no size) where none fits, not even of one pixel, or where the
// JPEG writer takes no picture (then with one warning). `encodings` counts
// the JPEGs begun, the one of the whole picture included.
struct BoundedJpeg {
    QByteArray jpeg;
    QSize pixels;
    int encodings = 0;
};
BoundedJpeg boundedJpeg(const QImage& picture, qint64 bound);

// `picture` scaled down to `size` (no larger than it on either side) by
// averaging the pixels each new pixel covers, in `format`:
// QImage::Format_RGB888 (what a JPEG holds: the pixels' colours as they
// are, their alpha left out) or the picture's own 32-bit format. Work of
// this thread alone: Qt's smooth scaling of a large picture is split over
// the global thread pool, whose one thread the main thread's painting
// waits for.
QImage shrunkPicture(const QImage& picture, const QSize& size, QImage::Format format);

} // namespace platform
