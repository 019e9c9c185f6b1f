#pragma once

#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QTransform>

namespace platform {

// The part of `rect` (in the painter's logical coordinates) that the paint
// under way can change: what its clip and the window's repaint region let
// through. A drawing kept inside its own geometry (pictures, fills) that
// leaves out what lies outside this part changes no pixel and saves the
// work: a small repaint (a flip card) then draws a few pixels' worth, not
// every tile and band the view holds. A stroke reaching beyond its geometry
// must widen the part by its reach. With a turned or flipped painter the
// part is `rect`.
inline QRectF paintedPart(const QPainter& painter, const QRectF& rect)
{
    // Against rounding in the mapping back: far less than a pixel's share
    // that shows.
    constexpr double kSlack = 1.0 / 64;
    const QTransform& device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0)
        return rect;
    QRectF part = rect;
    if (painter.hasClipping())
        part &= painter.clipBoundingRect();
    // The window paints into its backing store with the region it repaints
    // as the system clip, in device pixels; a picture or a snapshot has none.
    if (const QPaintEngine* engine = painter.paintEngine()) {
        const QRegion shown = engine->systemClip();
        if (!shown.isEmpty())
            part &= device.inverted().mapRect(QRectF(shown.boundingRect()).adjusted(-kSlack, -kSlack, kSlack, kSlack));
    }
    return part;
}

} // namespace platform
