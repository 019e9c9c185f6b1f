/*
 * Plays touches, wheel turns and trackpad pinches into a platform window and reads back what it
 * shows. Touch gestures go through the window's sendTouch or sendTouches as Began, Moved and
 * Ended, and advance the shared platform clock between phases so time is seen to pass. Wheel and
 * trackpad input goes straight to the QGraphicsView viewport as Qt events. The reading helpers
 * locate labels and their text, collect HUD texts, and compare snapshot pixels to tell drawn
 * content from an empty area.
 */
#include "ViewTestSupport.h"

#include "platform/Clock.h"
#include "platform/ProgressHUD.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsView>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace testsupport {

using platform::Clock;
using platform::TouchPhase;

namespace {
// A gesture on a view that left its window (a cell reused or reloaded since
// the test took it) would land nowhere: it fails the test instead.
platform::Window* windowOf(const platform::View& view)
{
    platform::Window* w = view.window();
    if (!w)
        ADD_FAILURE() << "a gesture on a view that is in no window";
    return w;
}
} // namespace

QPointF centerInWindow(const platform::View& view)
{
    return view.convertPoint(view.bounds().center(), nullptr);
}

void tapAt(platform::Window& window, const QPointF& point)
{
    window.sendTouch(TouchPhase::Began, point);
    window.sendTouch(TouchPhase::Ended, point);
}

void tap(const platform::View& view, int taps)
{
    platform::Window* w = windowOf(view);
    if (!w) {
        return;
    }
    const QPointF p = centerInWindow(view);
    for (int i = 0; i < taps; ++i) {
        // 0.05 s of clock time passes between taps and none before the first, so two taps land
        // 0.05 s apart.
        if (i > 0) {
            Clock::shared().advance(0.05);
        }
        tapAt(*w, p);
    }
}

void longPress(const platform::View& view, double seconds)
{
    platform::Window* w = windowOf(view);
    if (!w) {
        return;
    }
    const QPointF p = centerInWindow(view);
    w->sendTouch(TouchPhase::Began, p);
    Clock::shared().advance(seconds);
    w->sendTouch(TouchPhase::Ended, p);
}

void pan(const platform::View& view, const QPointF& translation, double seconds, int steps)
{
    panThenRest(view, translation, 0.0, seconds, steps);
}

void panThenRest(const platform::View& view, const QPointF& translation, double rest, double seconds, int steps)
{
    platform::Window* w = windowOf(view);
    if (!w) {
        return;
    }
    // A steps value below 1 becomes 1, so there is no division by zero. With 0.3 s and 6 steps,
    // each move follows 0.05 s and reaches i/6 of the translation.
    steps = std::max(1, steps);
    const QPointF start = centerInWindow(view);
    w->sendTouch(TouchPhase::Began, start);
    for (int i = 1; i <= steps; ++i) {
        Clock::shared().advance(seconds / steps);
        w->sendTouch(TouchPhase::Moved, start + translation * (double(i) / steps));
    }
    // The rest passes at the final point with no further Moved events before the lift.
    if (rest > 0) {
        Clock::shared().advance(rest);
    }
    w->sendTouch(TouchPhase::Ended, start + translation);
}

void drag(platform::Window& window, const std::vector<QPointF>& points, double seconds, DragEnd end)
{
    if (points.empty()) {
        return;
    }
    window.sendTouch(TouchPhase::Began, points.front());
    // Time is split among moves, not points: 4 points over 0.3 s give 3 moves of 0.1 s. A single
    // point gets only its Began and its end.
    const double step = points.size() > 1 ? seconds / double(points.size() - 1) : 0.0;
    for (size_t i = 1; i < points.size(); ++i) {
        Clock::shared().advance(step);
        window.sendTouch(TouchPhase::Moved, points[i]);
    }
    // With Hold no end phase is sent, so the touch stays down.
    if (end == DragEnd::Lift) {
        window.sendTouch(TouchPhase::Ended, points.back());
    } else if (end == DragEnd::Cancel) {
        window.sendTouch(TouchPhase::Cancelled, points.back());
    }
}

void pinch(const platform::View& view, double scale, double seconds, int steps)
{
    if (platform::Window* w = windowOf(view)) {
        pinchAbout(*w, centerInWindow(view), scale, seconds, steps);
    }
}

void pinchAbout(platform::Window& window, const QPointF& point, double scale, double seconds, int steps)
{
    steps = std::max(1, steps);
    // The two fingers sit 100·s points apart horizontally about the point, with s running linearly
    // from 1 to scale: scale 2 in 4 steps gives 125, 150, 175 and 200.
    auto fingers = [&](double s) {
        const double half = 50.0 * s;
        return std::vector<QPointF>{point - QPointF(half, 0), point + QPointF(half, 0)};
    };
    window.sendTouches(TouchPhase::Began, fingers(1.0));
    for (int i = 1; i <= steps; ++i) {
        Clock::shared().advance(seconds / steps);
        window.sendTouches(TouchPhase::Moved, fingers(1.0 + (scale - 1.0) * double(i) / steps));
    }
    window.sendTouches(TouchPhase::Ended, fingers(scale));
}

void wheel(platform::Window& window, const QPointF& point, double notches, Qt::KeyboardModifiers modifiers,
           bool sideways)
{
    QGraphicsView* view = window.graphicsView();
    const QPointF at = view->mapFromScene(point);
    // Qt counts 120 units per notch, so 1.5 notches becomes 180.
    const int angle = int(std::lround(notches * 120));
    QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), sideways ? QPoint(angle, 0) : QPoint(0, angle),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &event);
}

void trackpadPinch(platform::Window& window, const QPointF& point, double scale, int steps)
{
    QGraphicsView* view = window.graphicsView();
    const QPointF at = view->mapFromScene(point);
    const QPointF global = view->viewport()->mapToGlobal(at);
    const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
    auto send = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, device, 2, at, at, global, value, QPointF());
        QCoreApplication::sendEvent(view->viewport(), &event);
    };
    send(Qt::BeginNativeGesture, 0);
    // Each step multiplies the scale by the same factor.
    steps = std::max(1, steps);
    // Each step's factor is the steps-th root of scale, sent as factor − 1 because zoom gesture
    // values are deltas: scale 4 in 2 steps sends 1.0 twice.
    const double factor = std::pow(scale, 1.0 / steps);
    for (int i = 0; i < steps; ++i) {
        send(Qt::ZoomNativeGesture, factor - 1.0);
        Clock::shared().advance(0.02);
    }
    send(Qt::EndNativeGesture, 0);
}

QRectF textRectInWindow(const platform::Label& label)
{
    const QRectF b = label.bounds();
    // The text is measured at the label's width with open height and clipped to the bounds. It is
    // centred vertically and moved across only for centre or right alignment.
    const QSizeF fits = label.sizeThatFits(QSizeF(b.width(), 0));
    const double w = std::min(fits.width(), b.width());
    const double h = std::min(fits.height(), b.height());
    double x = b.left();
    if (label.textAlignment() == platform::TextAlignment::Center)
        x += (b.width() - w) / 2;
    else if (label.textAlignment() == platform::TextAlignment::Right)
        x += b.width() - w;
    return label.convertRect(QRectF(x, b.top() + (b.height() - h) / 2, w, h), nullptr);
}

std::shared_ptr<platform::Label> findLabel(const platform::View& view, const QString& text)
{
    for (const auto& sub : view.subviews()) {
        // Depth first: a subview is compared before the labels inside it, and earlier subviews
        // before later ones.
        if (auto label = std::dynamic_pointer_cast<platform::Label>(sub); label && label->text() == text)
            return label;
        if (auto found = findLabel(*sub, text))
            return found;
    }
    return nullptr;
}

bool reachesIntoCircle(const QRectF& rect, const QPointF& centre, double radius)
{
    // Clamping the centre into the rectangle gives its nearest point. The comparison is strict, so
    // a rectangle that only touches the circle's edge gives false.
    const QPointF nearest(std::clamp(centre.x(), rect.left(), rect.right()),
                          std::clamp(centre.y(), rect.top(), rect.bottom()));
    const QPointF d = nearest - centre;
    return d.x() * d.x() + d.y() * d.y() < radius * radius;
}

std::vector<QString> overlayTexts(const platform::View* view, bool messagesOnly)
{
    std::vector<QString> texts;
    for (const auto& hud : platform::ProgressHUD::allHUDsForView(view)) {
        if (hud->isShowing() && (!messagesOnly || hud->mode() == platform::ProgressHUD::Text))
            texts.push_back(hud->labelText().isEmpty() ? hud->detailsText() : hud->labelText());
    }
    return texts;
}

bool writeSnapshot(platform::Window& window, const QString& path)
{
    return window.snapshot().save(path, "PNG");
}

bool isUniform(const QImage& image)
{
    // A null image counts as uniform. Conversion to ARGB32 lets any input format be compared by
    // colour against the top-left pixel.
    if (image.isNull()) {
        return true;
    }
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (line[x] != first) {
                return false;
            }
        }
    }
    return true;
}

} // namespace testsupport

namespace testsupport {

bool showsPageContent(platform::Window& window, const platform::WebView& page)
{
    const QRect area = page.convertRect(page.pageRect(), nullptr).toAlignedRect();
    return !isUniform(window.snapshot().copy(area));
}

bool showsPageAtItsWidth(platform::Window& window, const platform::WebView& page)
{
    const QSizeF content = page.contentSize();
    // Empty content, or content wider than the page by more than half a point, fails before any
    // snapshot is taken.
    if (content.isEmpty() || content.width() > page.pageRect().width() + 0.5)
        return false;
    const QImage shot = window.snapshot().copy(page.convertRect(page.pageRect(), nullptr).toAlignedRect());
    // Taller than the browser's scroll bar at any zoom the page may take.
    const int bar = 24;
    // Something must show, while the bottom 24 pixel rows, where a horizontal scroll bar would
    // draw, must be one colour.
    return !isUniform(shot) && isUniform(shot.copy(0, shot.height() - bar, shot.width(), bar));
}

} // namespace testsupport
