#pragma once

#include <functional>

class QPainter;
class QRectF;

// Qt's raster engine hands every fill of 96 spans or more to its thread pool
// and waits for it. An area drawn scaled with antialiasing, its edges between
// device pixels, makes up to three spans a line: for a small one, waking the
// threads costs many times the fill. Such an area of more lines than a band
// is drawn in bands of whole device lines, each few enough to stay on the
// painting thread; a larger area gains from the threads.
namespace platform::rasterbands {
constexpr int kLinesPerBand = 31;        // three spans a line, under 96
constexpr double kSmallArea = 256 * 256; // device pixels

// Runs `draw` (which paints `rect`) once per band of a small scaled area
// under a clip on the band's lines (Image.cpp), else once as it is.
void drawInBands(QPainter& painter, const QRectF& rect, const std::function<void()>& draw);
} // namespace platform::rasterbands
