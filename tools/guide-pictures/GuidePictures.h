#pragma once

// The guide's own pictures, drawn with QPainter. Every picture a screen asks
// for by name has one entry here: its size in points and a short drawing in
// those points. The generator writes each entry as "name@2x.<ext>" (twice the
// pixels) into resources/images, where Image::named finds it; the output is
// committed, and a test checks that it still matches its entry.
//
// Entries live in one file per feature (pictures_map.cpp, ...), each
// registering its list with a GUIDE_PICTURES block:
//
//   GUIDE_PICTURES(map)
//   {
//       add("userPosition.png", {40, 40}, [](QPainter& p, QSizeF s) { ... });
//   }

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace guidepictures {

using Drawing = std::function<void(QPainter& painter, QSizeF size)>;

struct Picture {
    QString name;  // as the screens ask for it: "logo.png", "egg_back.jpg"
    QSizeF points; // size in points; the file has `scale` times as many pixels
    Drawing draw;
    bool opaque = false; // JPEG pictures are always opaque
    int scale = 2;       // 1 for the demo museum's pictures
};

// Every registered picture, sorted by name.
const std::vector<Picture>& pictures();
// The entry of that name, or null.
const Picture* find(const QString& name);

// The demo museum's own pictures that the data names (a specimen's study
// cards), sorted by name. Each is named by its path under "upload/"
// ("specimen/1-study-1.jpg") and drawn at one pixel per point: it is written
// into tools/museum-server/data/media, which the demo museum serves before
// any picture it would draw itself, and committed like the guide's.
const std::vector<Picture>& museumPictures();
void addMuseumPicture(const QString& path, QSizeF pixels, Drawing draw);

// The picture drawn at its scale (twice its size for the guide's), as the
// painter leaves it: premultiplied ARGB32 on transparency, or RGB32 on white
// when opaque. Same entry, same pixels.
QImage render(const Picture& picture);
// The file name the picture is written to: "name@2x.png" for the guide's,
// the path for the museum's.
QString fileName(const Picture& picture);
// Encodes the rendered picture by its extension: PNG by our own writer
// (below), or JPEG at quality 90. The pictures the map's first frame shows
// are PNGs written uncompressed.
QByteArray encode(const Picture& picture);

// The guide's application icon, `pixels` wide and high: the name mark's
// ammonite (logo.png) on a tile, drawn at build time for the desktop's icon
// theme.
QImage applicationIcon(int pixels);

// A PNG file stores colours not multiplied by their alpha. Qt's conversions
// between the two forms round differently on each processor's SIMD path (by
// one level, in translucent pixels), so the writer and the comparisons do
// both steps here, one pixel at a time, rounding to nearest: a file holds
// the same bytes on every machine, and reading it back gives exactly the
// drawn pixels.
//
// Straight ARGB32 from premultiplied ARGB32 (anything else is returned as
// it is).
QImage straightAlpha(const QImage& premultiplied);
// The drawn form of a picture as read from a file: premultiplied ARGB32 for
// one with alpha, RGB32 for an opaque one.
QImage premultipliedAlpha(const QImage& read);
// An 8-bit RGBA PNG of `image` (RGB when it has no alpha), with the
// resolution of the image and no other chunk. Each row takes the filter that
// leaves the smallest sum of bytes (as signed values); the rows are deflated
// at level 9, or with `compressed` false stored as they are, unfiltered.
// The bytes depend on the pixels and zlib's version only.
QByteArray png(const QImage& drawn, bool compressed = true);
// How a picture read from a file differs from its drawing, both compared in
// drawn form: the sizes, or how many pixels differ and the box around them.
// Empty when they are the same.
QString difference(const QImage& read, const QImage& drawn);
// How the picture read from the entry's file differs from the entry's
// drawing, empty when it does not. A PNG holds exactly the drawn pixels; a
// JPEG, lossy, exactly what the writer makes of them, read back alike
// (libjpeg's SIMD paths encode and decode as its plain code does).
QString fileDifference(const Picture& picture, const QImage& read);

// Pictures too large to commit (the floor plans, 4096 x 3726): drawn at build
// time into the build folder as pre-scaled levels cut in tiles, the form
// platform::TiledImage reads. They are drawn at one pixel per point.
struct TiledPicture {
    QString name; // as the screens ask for it: "L2-01@2x.png" (tiles in "L2-01")
    QSize pixels;
    Drawing draw;
};
const std::vector<TiledPicture>& tiledPictures();
void addTiled(const QString& name, QSize pixels, Drawing draw);
// The folder name of a tiled picture: the name without "@2x" and extension.
QString tiledFolderName(const TiledPicture& picture);
// Draws the picture and writes <dir>/<folder name>/info.json and its tiles:
// one level per scale (1 first, then smaller), cut in tiles of `tileSize`
// pixels. The map's scales: each zoom it settles on, and an overview. False
// (with a message) when a file cannot be written.
bool writeTiles(const TiledPicture& picture, const QString& dir, int tileSize = 256,
                const std::vector<double>& scales = {1, 0.75, 0.5, 0.25, 0.125});

// Registration, used by GUIDE_PICTURES.
void add(const QString& name, QSizeF points, Drawing draw);
void addOpaque(const QString& name, QSizeF points, Drawing draw);
struct Registrar {
    explicit Registrar(void (*fill)());
};

// The faces the pictures' texts are drawn in. Every text goes through font(),
// so that the fonts a machine needs to draw the committed pictures alike are
// named here and nowhere else (a test checks that each is installed, not a
// fallback).
enum class Face { Cjk, CjkBold, Sans, SansBold, SansCondensedBold };
QFont font(Face face, qreal pixelSize);
// Every face, at an arbitrary size.
std::vector<QFont> faces();

// Small drawing helpers shared by the feature files.
// A rounded rectangle filled with `fill`, optionally outlined.
void roundedBox(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& line = Qt::transparent,
                qreal lineWidth = 0);
// A map pin filling `s`: a disc `margin` inside the top and sides on a short
// point whose tip touches the bottom; `tipHalfWidth` is the point's half
// width where it leaves the disc, as a share of the radius. `centre` and
// `radius` give the disc.
QPainterPath pinShape(QSizeF s, qreal margin, qreal tipHalfWidth, QPointF* centre = nullptr, qreal* radius = nullptr);
// Text centred in `r` with the CJK face at `pixelSize` points. A line wider
// than `r` is cut at both ends; such texts are kept for takeCutTexts.
void centredText(QPainter& p, const QRectF& r, const QString& text, qreal pointSize, const QColor& colour,
                 bool bold = false);
// The texts centredText has cut since the last call.
QStringList takeCutTexts();

} // namespace guidepictures

#define GUIDE_PICTURES_CAT2(a, b) a##b
#define GUIDE_PICTURES_CAT(a, b) GUIDE_PICTURES_CAT2(a, b)
#define GUIDE_PICTURES(feature)                                                                                   \
    static void GUIDE_PICTURES_CAT(fillPictures_, feature)();                                                     \
    static const ::guidepictures::Registrar GUIDE_PICTURES_CAT(picturesOf_, feature){                            \
        &GUIDE_PICTURES_CAT(fillPictures_, feature)};                                                             \
    static void GUIDE_PICTURES_CAT(fillPictures_, feature)()
