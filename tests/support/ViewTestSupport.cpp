#include "ViewTestSupport.h"

#include "platform/Clock.h"

#include <vector>

namespace testsupport {

using platform::Clock;
using platform::TouchPhase;

namespace {
platform::Window* windowOf(const platform::View& view)
{
    platform::Window* w = view.window();
    Q_ASSERT_X(w, "ViewTestSupport", "the view is not in a window");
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
    platform::Window* w = windowOf(view);
    if (!w) {
        return;
    }
    steps = std::max(1, steps);
    const QPointF start = centerInWindow(view);
    w->sendTouch(TouchPhase::Began, start);
    for (int i = 1; i <= steps; ++i) {
        Clock::shared().advance(seconds / steps);
        w->sendTouch(TouchPhase::Moved, start + translation * (double(i) / steps));
    }
    w->sendTouch(TouchPhase::Ended, start + translation);
}

void drag(platform::Window& window, const std::vector<QPointF>& points, double seconds, DragEnd end)
{
    if (points.empty()) {
        return;
    }
    window.sendTouch(TouchPhase::Began, points.front());
    const double step = points.size() > 1 ? seconds / double(points.size() - 1) : 0.0;
    for (size_t i = 1; i < points.size(); ++i) {
        Clock::shared().advance(step);
        window.sendTouch(TouchPhase::Moved, points[i]);
    }
    if (end == DragEnd::Lift) {
        window.sendTouch(TouchPhase::Ended, points.back());
    } else if (end == DragEnd::Cancel) {
        window.sendTouch(TouchPhase::Cancelled, points.back());
    }
}

void pinch(const platform::View& view, double scale, double seconds, int steps)
{
    platform::Window* w = windowOf(view);
    if (!w) {
        return;
    }
    steps = std::max(1, steps);
    const QPointF c = centerInWindow(view);
    auto fingers = [&](double s) {
        const double half = 50.0 * s;
        return std::vector<QPointF>{c - QPointF(half, 0), c + QPointF(half, 0)};
    };
    w->sendTouches(TouchPhase::Began, fingers(1.0));
    for (int i = 1; i <= steps; ++i) {
        Clock::shared().advance(seconds / steps);
        w->sendTouches(TouchPhase::Moved, fingers(1.0 + (scale - 1.0) * double(i) / steps));
    }
    w->sendTouches(TouchPhase::Ended, fingers(scale));
}

bool writeSnapshot(platform::Window& window, const QString& path)
{
    return window.snapshot().save(path, "PNG");
}

bool isUniform(const QImage& image)
{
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

} // namespace testsupport
