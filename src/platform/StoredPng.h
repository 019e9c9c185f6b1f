#pragma once

#include <QByteArrayView>
#include <QImage>

namespace platform {

// A PNG whose pixels are stored, not compressed, row by row with no filter:
// how tools/guide-pictures writes the pictures of the launch's first frame.
// Such a file is copied into its picture as it is (Format_RGBA8888 for RGBA,
// Format_RGB888 for RGB, the pHYs density), without the reader's passes over
// every byte (the chunks' and the stream's checksums, the inflater's copies,
// the reader's own conversion): decoding took a fifth of the instructions
// of the guide's own launch that way. Its lengths are all checked, and every
// row is there before the picture is allocated; the checksums are not, so it
// is for the guide's own installed pictures only (readPicture's
// PictureReading::Source::Installed): a picture from anywhere else is
// checked whole (ImageChecks.h) and read by Qt's reader.
//
// A null image when the file is any other PNG (compressed, interlaced, of
// another depth or kind, with chunks besides IHDR, pHYs, IDAT and IEND) or is
// cut short.
QImage readStoredPng(QByteArrayView file);

// The size a file that begins with `head` (its first hundred bytes or so)
// declares when it may be such a PNG (its header and its first block say
// so); empty when it cannot be.
QSize storedPngSize(QByteArrayView head);

} // namespace platform
