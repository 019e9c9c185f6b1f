#include "platform/View.h"

#include "platform/FreshPages.h"
#include "platform/RasterBands.h"
#include "platform/ViewInternals.h"

#include <QBrush>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// The canvas every part of a zoom's pictures is painted on before what was
// painted is copied out. A canvas of its own per part was fresh memory at
// each making, a page fault per 4 KB of it (about 10 µs on a virtual
// machine): the faults and the clearing were a fifth of the route rows'
// slowest opening frames. Kept while a zoom runs, as large as the largest
// part made meanwhile.
struct ScratchCanvas {
    QImage pixels;
    bool inUse = false;
};

ScratchCanvas& scratchCanvas()
{
    static ScratchCanvas scratch;
    return scratch;
}

} // namespace

namespace detail {

int zoomingViews = 0;

void zoomEnded()
{
    if (--zoomingViews == 0) {
        scratchCanvas().pixels = QImage();
    }
}

} // namespace detail

using detail::forEachInSubtree;
using detail::LayerPicture;
using detail::LayerPicturePart;
using detail::zoomingViews;

namespace {

// A small rectangle filled scaled (a picture through a brush) is filled in
// bands of whole device lines (RasterBands.h), without a clip: each pixel is
// covered once, as by one fill.
using rasterbands::kLinesPerBand;

void fillInBands(QPainter& painter, const QRectF& rect, const QBrush& brush)
{
    const QTransform device = painter.deviceTransform();
    const QRectF shown = device.mapRect(rect);
    if (device.type() > QTransform::TxScale || device.m22() <= 0 || shown.height() <= kLinesPerBand ||
        shown.width() * shown.height() > rasterbands::kSmallArea) {
        painter.fillRect(rect, brush);
        return;
    }
    const QTransform back = device.inverted();
    double top = rect.top();
    for (int line = int(std::floor(shown.top())) + kLinesPerBand;; line += kLinesPerBand) {
        const bool last = line >= shown.bottom();
        // A hair below the line, so that the engine's fixed point, which
        // truncates, puts the edge on the line and not a 65536th above it.
        const double bottom = last ? rect.bottom() : back.map(QPointF(shown.left(), line + 1e-6)).y();
        painter.fillRect(QRectF(QPointF(rect.left(), top), QPointF(rect.right(), bottom)), brush);
        if (last) {
            return;
        }
        top = bottom;
    }
}

} // namespace

// ---- pictures in a zoom ----
//
// A view that a transform animation scales or turns is drawn at a new scale
// at every frame: the text in it rasterized again for each scale, and drawn
// faded, a fill of spans for every glyph (Qt blits glyphs straight only at
// full opacity) that Qt's raster engine hands to its thread pool from 96
// spans on; its pictures scaled and its rounded clips made again. While it
// lasts, the view and every view in it draw their own layer (background,
// content, drawing) from a picture of it made at the scale it shows at, a
// faded picture a frame. The picture is made again when the scale leaves its
// range or the layer changes, and dropped when the animation ends: at rest
// every layer is drawn as always. Each view keeps its own item and a picture
// of each part of its layer (faded, parts drawn one by one blend one by one),
// so the subviews, their opacity and their clips are composed as always.

namespace {
// A picture serves from the scale it was made at down to this factor
// smaller, and up to the other factor larger; beyond, it is made again.
// In a zoom that shrinks, a picture is made as small as serves the scale
// shown, and no smaller than the zoom's end needs; in one that grows, as
// large as serves the scale shown, and no larger than its end. A row
// zooming in from 2.25 thus makes one picture of each view, at 1.5: made at
// the scale shown and kept while it shrank by 1.25 at most, it made four,
// the first at 2.25, and the rows' first frames made those of every view
// of every row at once, over a frame's time beside busy cores. Text
// shrunk or stretched by 1.5 at most is as far from the text drawn live at
// that scale as by 1.25 (a fraction of a pixel's placing either way), and
// the zoom ends drawn live.
constexpr double kPictureRange = 1.5;
constexpr double kPictureStretch = 1.5;
// Layers that cover more of the screen are drawn as always: a large view
// draws only what is exposed of it (a map), its picture would hold all.
constexpr double kMaxPictureShare = 0.25;
// Around the bounds, for drawing that reaches out of them (text taller than
// its label): the picture keeps only the part that was painted.
constexpr double kPictureMargin = 8; // points
constexpr int kPictureEdge = 1;      // pixels

bool scalesOrTurns(const QVariant& transform) { return transform.value<QTransform>().type() > QTransform::TxTranslate; }

// The smallest rectangle holding the pixels that are not fully transparent.
QRect paintedRect(const QImage& image)
{
    // Premultiplied: a fully transparent pixel is all zero.
    const int width = image.width();
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int first = 0;
        while (first < width && line[first] == 0) {
            ++first;
        }
        if (first == width) {
            continue;
        }
        int last = width - 1;
        while (line[last] == 0) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) {
            top = y;
        }
        bottom = y;
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A copy of `rect` of the canvas, its pages asked for in one call.
QImage copyOf(const QImage& canvas, const QRect& rect)
{
    QImage copy(rect.size(), canvas.format());
    if (copy.isNull()) {
        return copy;
    }
    supplyPagesForWriting(copy.constBits(), copy.sizeInBytes());
    const qsizetype lineBytes = qsizetype(rect.width()) * 4;
    for (int y = 0; y < rect.height(); ++y) {
        std::memcpy(copy.scanLine(y), canvas.constScanLine(rect.top() + y) + qsizetype(rect.left()) * 4, lineBytes);
    }
    return copy;
}
} // namespace

void View::syncZoom()
{
    const auto t = propertyAnimations_.find(Property::Transform);
    const bool zooms = t != propertyAnimations_.end() && (scalesOrTurns(t->second.from) || scalesOrTurns(t->second.to));
    if (zooms == zooms_) {
        return;
    }
    zooms_ = zooms;
    if (zooms) {
        ++zoomingViews;
    } else {
        detail::zoomEnded();
        forEachInSubtree(this, [](View* v) { v->picture_.reset(); });
    }
}

const View* View::zoomingAncestor() const
{
    if (zoomingViews == 0) {
        return nullptr;
    }
    for (const View* v = this; v; v = v->superview_) {
        if (v->zooms_) {
            return v;
        }
    }
    return nullptr;
}

bool View::isInZoom() const { return zoomingAncestor() != nullptr; }

namespace {
double areaScale(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }
} // namespace

double View::zoomLeftToEnd() const
{
    const View* zoom = zoomingAncestor();
    if (!zoom) {
        return 1;
    }
    const auto t = zoom->propertyAnimations_.find(Property::Transform);
    if (t == zoom->propertyAnimations_.end()) {
        return 1;
    }
    const double shown = areaScale(zoom->presentation_.transform);
    const double end = areaScale(t->second.to.value<QTransform>());
    return shown > 0 && end > 0 ? end / shown : 1;
}

void View::pictureIsStale()
{
    if (!picture_ || !picture_->made) {
        return;
    }
    LayerPicture& p = *picture_;
    if (p.drawsSinceMade < 2 && ++p.churn >= 3) {
        p.givenUp = true;
    }
    p.made = false;
    p.parts.clear();
}

bool View::paintFromPicture(QPainter& painter)
{
    // A shadow's faint copies overlap, and a mask is applied to the whole
    // layer: faded, neither blends part by part.
    if (!isInZoom() || shadowOpacity_ > 0 || mask_) {
        picture_.reset();
        return false;
    }
    const QTransform device = painter.deviceTransform();
    const double sx = std::hypot(device.m11(), device.m12());
    const double sy = std::hypot(device.m21(), device.m22());
    // Scaled to nothing (a zoom that starts or ends at scale 0): nothing
    // shows, and a picture at that scale would have no pixel to paint into.
    if (!(sx > 0) || !(sy > 0)) {
        return true;
    }
    const QRectF rect = item_->boundingRect();
    const QPaintDevice* target = painter.device();
    const double screen =
        target ? double(target->width()) * target->height() * target->devicePixelRatio() * target->devicePixelRatio()
               : 0;
    if (rect.width() * sx * rect.height() * sy > kMaxPictureShare * screen) {
        picture_.reset();
        return false;
    }
    if (!picture_) {
        picture_ = std::make_unique<LayerPicture>();
    }
    LayerPicture& p = *picture_;
    if (p.givenUp) {
        return false;
    }
    const auto serves = [](double made, double now) {
        return now <= made * kPictureStretch * 1.001 && now * kPictureRange >= made * 0.999;
    };
    if (!p.made || !serves(p.scaleX, sx) || !serves(p.scaleY, sy)) {
        const double toEnd = zoomLeftToEnd();
        const double made = toEnd < 1 ? std::max(toEnd, 1 / kPictureStretch) : std::min(toEnd, kPictureRange);
        makePicture(p, painter, sx * made, sy * made);
    }
    ++p.drawsSinceMade;
    for (const LayerPicturePart& part : p.parts) {
        drawPicture(painter, part);
    }
    return true;
}

void View::drawPicture(QPainter& painter, const LayerPicturePart& p)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Through a brush: each band of the fill samples the whole picture, as
    // one drawing would.
    QBrush picture(p.image);
    picture.setTransform(QTransform::fromScale(p.rect.width() / p.image.width(), p.rect.height() / p.image.height()) *
                         QTransform::fromTranslate(p.rect.left(), p.rect.top()));
    fillInBands(painter, p.rect, picture);
    painter.restore();
}

void View::makePicture(LayerPicture& p, const QPainter& painter, double scaleX, double scaleY)
{
    p.made = true;
    p.scaleX = scaleX;
    p.scaleY = scaleY;
    p.drawsSinceMade = 0;
    p.parts.clear();
    const QRectF area =
        item_->boundingRect().adjusted(-kPictureMargin, -kPictureMargin, kPictureMargin, kPictureMargin);
    const QSize size(int(std::ceil(area.width() * scaleX)), int(std::ceil(area.height() * scaleY)));
    const bool hasBackground = presentation_.backgroundColor.isValid() && presentation_.backgroundColor.alpha() > 0;
    const int present = (hasBackground ? kBackground : 0) | (backgroundPattern_.isNull() ? 0 : kPattern) |
                        (contents_.isNull() ? 0 : kContents) | kDrawing;
    // A part's drawing could make another view's picture (a view drawn
    // into it): that one paints on a canvas of its own.
    ScratchCanvas& scratch = scratchCanvas();
    bool onScratch = !scratch.inUse;
    if (onScratch && (scratch.pixels.width() < size.width() || scratch.pixels.height() < size.height())) {
        scratch.pixels = QImage(size.expandedTo(scratch.pixels.size()), QImage::Format_ARGB32_Premultiplied);
        supplyPagesForWriting(scratch.pixels.constBits(), scratch.pixels.sizeInBytes());
        onScratch = !scratch.pixels.isNull();
    }
    scratch.inUse = scratch.inUse || onScratch;
    for (const int part : {int(kBackground), int(kPattern), int(kContents), int(kDrawing)}) {
        if (!(present & part)) {
            continue;
        }
        // The scratch canvas's top left corner, its lines as long as its own.
        QImage canvas = onScratch ? QImage(scratch.pixels.bits(), size.width(), size.height(),
                                           scratch.pixels.bytesPerLine(), QImage::Format_ARGB32_Premultiplied)
                                  : QImage(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter on(&canvas);
        on.setRenderHints(painter.renderHints());
        on.scale(scaleX, scaleY);
        on.translate(-area.topLeft());
        paintOwnLayer(on, part);
        on.end();
        QRect painted = paintedRect(canvas);
        if (painted.isNull()) {
            continue;
        }
        // With a transparent edge: a brush repeats the picture, and smoothing
        // at one side would take in the other.
        painted = painted.adjusted(-kPictureEdge, -kPictureEdge, kPictureEdge, kPictureEdge) & canvas.rect();
        p.parts.push_back(
            {copyOf(canvas, painted), QRectF(area.left() + painted.left() / scaleX, area.top() + painted.top() / scaleY,
                                             painted.width() / scaleX, painted.height() / scaleY)});
    }
    if (onScratch) {
        scratch.inUse = false;
    }
}

} // namespace platform
