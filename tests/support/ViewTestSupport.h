#pragma once

#include "platform/Label.h"
#include "platform/View.h"
#include "platform/WebView.h"
#include "platform/Window.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace testsupport {

// Gestures played through the window's real touch dispatch. The view must be
// in a window; times pass on the platform clock (virtual in tests).

// The centre of `view` in its window's points.
QPointF centerInWindow(const platform::View& view);
// Taps the centre of the view `taps` times in a row (a short pause between).
void tap(const platform::View& view, int taps = 1);
void tapAt(platform::Window& window, const QPointF& point);
// Holds a finger on the view's centre for `seconds`, then lifts it.
void longPress(const platform::View& view, double seconds);
// Drags one finger from the view's centre by `translation` (window points)
// in `steps` moves over `seconds`.
void pan(const platform::View& view, const QPointF& translation, double seconds = 0.3, int steps = 6);
// The same pan, with the finger held still for `rest` seconds at its end
// before it lifts.
void panThenRest(const platform::View& view, const QPointF& translation, double rest, double seconds = 0.3,
                 int steps = 6);
// How a drag along points ends.
enum class DragEnd { Lift, Cancel, Hold };
// One finger put down on the first window point and moved through the others,
// `seconds` spread evenly over the moves; then lifted at the last point,
// cancelled, or held down for the test to finish.
void drag(platform::Window& window, const std::vector<QPointF>& points, double seconds = 0.3,
          DragEnd end = DragEnd::Lift);
// Two fingers 100 points apart around the view's centre spread to `scale`
// times their distance.
void pinch(const platform::View& view, double scale, double seconds = 0.3, int steps = 6);
// The same around `point` (window points).
void pinchAbout(platform::Window& window, const QPointF& point, double scale, double seconds = 0.3, int steps = 6);

// Turns a mouse wheel over `point` (window points) by `notches` (positive:
// away from the visitor), delivered to the window's Qt view as the desktop
// delivers it; `sideways` turns a horizontal wheel. One event a call.
void wheel(platform::Window& window, const QPointF& point, double notches,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool sideways = false);
// A trackpad's pinch about `point` to `scale` in `steps` native zoom
// gestures between a begin and an end.
void trackpadPinch(platform::Window& window, const QPointF& point, double scale, int steps = 4);

// Where a label's text shows, in window points: the block of its lines as
// the label lays them out (centred in its height, placed by its alignment),
// as wide as its widest line.
QRectF textRectInWindow(const platform::Label& label);
// The first label among the view and its descendants showing `text`.
std::shared_ptr<platform::Label> findLabel(const platform::View& view, const QString& text);
// True when some point of the rectangle lies inside the circle.
bool reachesIntoCircle(const QRectF& rect, const QPointF& centre, double radius);

// The texts of the overlays (progress HUDs) showing on `view`, oldest first:
// each one's label, or its details line when it has no label (the guide's
// overlays carry one or the other). With `messagesOnly`, text-only overlays
// alone.
std::vector<QString> overlayTexts(const platform::View* view, bool messagesOnly = false);

// Writes the window as shown to a PNG; false when it cannot be written.
bool writeSnapshot(platform::Window& window, const QString& path);
// True when every pixel of the picture has the same colour.
bool isUniform(const QImage& image);

// True when the window's snapshot shows something on the web view's page
// rather than an empty rectangle (the page draws its text a moment after
// it has loaded).
bool showsPageContent(platform::Window& window, const platform::WebView& page);
// True when the page is shown at its whole width: the browser lays it out no
// wider than the view, and the window's snapshot shows its content with no
// horizontal scroll bar along its bottom (for a page that ends above it).
bool showsPageAtItsWidth(platform::Window& window, const platform::WebView& page);

} // namespace testsupport
