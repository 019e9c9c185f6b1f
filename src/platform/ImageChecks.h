#pragma once

#include "platform/ImageBudget.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace platform {

// ---- damaged pictures ----
// Qt's PNG reader leaves libpng's errors to libpng, which writes them to the
// process's standard error ("libpng error: Read Error") with no way to hand
// it a handler of ours; the JPEG and PNG readers write libjpeg's and
// libpng's warnings as lines of their own ("qt.gui.imageio.jpeg",
// "qt.gui.imageio"). An outside picture is therefore checked whole before
// its decoder sees it, and a damaged one is refused with the guide's one
// warning; the decoders' own lines are turned off (quietPictureDecoders).

// Why the picture in `bytes` is damaged, in a few words ("it ends early",
// "its IDAT chunk fails its check"); empty when it is whole, or of a kind
// not checked here. A PNG is whole when its chunks lie within the data with
// their checks right, it has a header, its image data and an end, and its
// image data inflates to every row its header declares, each row with a
// filter libpng knows: what libpng stops at with an error. A JPEG is whole
// when its segments lead from the start to the end-of-image marker: a cut
// one is filled with grey by libjpeg; damage inside its compressed data is
// mended by libjpeg as it decodes, with warnings. An icon holding a PNG is
// as whole as that PNG, which must also end its image data with its rows
// (below).
QString pictureDamage(const QByteArray& bytes);

// The picture in `bytes` checked as pictureDamage checks it, and the bytes
// its decoder is to read: `bytes` themselves, except for a PNG whose image
// data does not end with the rows its header declares. libpng reads such a
// PNG's rows, then inflates all the rest of its data to find the end
// (7 MB declaring 100 x 100 but inflating to 7 GB: 20 s of CPU), or stops
// with an error where the data ends without it ("Not enough image data",
// on the standard error, and no picture). That PNG is given as it would
// show: its chunks before the image data, the declared rows alone deflated
// anew (at zlib's fastest) and its end; the work is that of the rows, as
// decoding them is. Image data that inflates to no more than 64 KB past the
// rows before its end leaves the bytes as they are.
struct CheckedPicture {
    QString damage;   // why it is damaged; empty when it is whole
    QByteArray bytes; // for the decoder; empty when damaged
};
CheckedPicture checkPicture(const QByteArray& bytes);

// The size the picture in `bytes` declares, read from its header without
// decoding it; empty when it tells none. A PNG's is read here, not by Qt's
// reader, which would have libpng write about a damaged header to the
// console before the picture is checked; a GIF's is its logical screen,
// which Qt's reader decodes every frame at but may not report (it reports
// a frame's size for a screen ten times larger); an icon's is that of the
// picture its first entry holds, which Qt's reader decodes whole whatever
// the entry's own (at most 256 x 256) says.
QSize declaredPictureSize(const QByteArray& bytes);

// What decoding the picture in `bytes`, of `declared` pixels, works in
// besides the pixels it gives (ImageBudget.h), by what its header says of
// how its decoder goes about it. A kind of picture not known here is taken
// as decoded whole.
DecodingCost pictureDecodingCost(const QByteArray& bytes, const QSize& declared);

// ---- photographs past the limit ----
// A current camera's or phone's photograph has 48 to 200 million pixels
// (8000 x 6000 to 16320 x 12240), past what one picture may take
// (kPictureByteLimit). libjpeg decodes a JPEG at a half, a quarter or an
// eighth of its size as cheaply as whole, scaling each block as it decodes
// it, and never holds the whole picture's pixels; the visitor's library
// reads such a photograph at the first of these that fits
// (PictureReading::LargeJpeg).

// How far the picture in `bytes`, of `declared` pixels, is divided on each
// side as it is read: 1 where it fits as it is; for a JPEG past the limit
// 2, 4 or 8, the first that fits; 0 where none does (or `declared` is
// empty). It fits where its pixels at that size (kPictureByteLimit), and
// those with what its decoder holds beside them (pictureDecodingCost's
// `always`: a JPEG of several scans holds the coefficients of its whole
// picture at any size), take at most twice the limit. With `largeJpeg`
// false only 1 or 0.
int pictureReduction(const QByteArray& bytes, const QSize& declared, bool largeJpeg);

// The size of a picture of `declared` pixels read divided by `reduction`:
// its sides divided and rounded down (at least one pixel). The few pixels
// of the last rows and columns that a whole pixel of the smaller picture
// would not cover are left out: Qt's reader has libjpeg decode at the
// fraction alone, scaling nothing after, only for a part of the picture
// that the fraction divides.
QSize reducedPictureSize(const QSize& declared, int reduction);

// Turns off, once for the process, what Qt's image readers write about the
// pictures they read (libpng's warnings at the info level of
// "qt.gui.imageio", libjpeg's messages at the warning level of
// "qt.gui.imageio.jpeg"): the guide warns once for a picture it refuses.
// Unless QT_LOGGING_RULES speaks of "qt.gui.imageio", which leaves them on
// for whoever asked.
void quietPictureDecoders();

} // namespace platform
