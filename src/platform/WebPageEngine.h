#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QUrl>

#include <functional>

class QWidget;

namespace platform::detail {

// What WebView asks of the browser engine. The engine lives in a module of
// its own that is loaded when the first page is asked for, so a guide that
// shows no page starts no browser and links none of its start-up work.
class WebPageEngine {
public:
    struct Callbacks {
        std::function<void()> started;
        std::function<void(bool ok)> finished;
        // The page's renderer ended on its own or was ended (past its
        // memory bound), with what it showed: once, after any finish.
        std::function<void()> ended;
    };

    virtual ~WebPageEngine() = default;

    // The page widget; null once Qt has deleted it with its parent.
    virtual QWidget* widget() const = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void stop() = 0;
    virtual QUrl url() const = 0;
    virtual double zoomFactor() const = 0;
    virtual void setZoomFactor(double factor) = 0;
    // Off: the page takes no mouse, touch or key (events go to the parent).
    virtual void setInteractive(bool interactive) = 0;
    // Whether the page is shown: its view in a visible window and not
    // hidden. While it is not, the engine wakes the main thread only for a
    // load under way.
    virtual void setPageShown(bool shown) = 0;
    // The width of the page's content in CSS pixels, at least the width of
    // the page area at the current zoom; the width that the page area leaves
    // for it beside a vertical scroll bar, in the widget's pixels; and the
    // width, in the widget's pixels, that the page was laid out in when
    // measured: the browser learns of a new widget size a moment later. At
    // the zoom the page was shown at then. (0 when unknown.)
    virtual void readContentWidth(std::function<void(double width, double room, double laidOutIn)> done) = 0;
    // The page no longer scrolls sideways, by the wheel or otherwise.
    virtual void keepFromScrollingSideways() = 0;
    // How far the page is scrolled, in the widget's pixels.
    virtual QPointF scrollPosition() const = 0;
    // The size of the page's content in the last frame the browser showed,
    // in the widget's pixels: at least the widget's size (empty before the
    // first frame).
    virtual QSizeF contentsSize() const = 0;
    // A picture of the browser's latest frame.
    virtual QImage grab() = 0;
};

// The module's entry points: extern "C" WebPageEngine* <kMakeWebPageEngine>(QWidget*, Callbacks),
// and extern "C" void <kStartWebEngine>(), which starts the browser's own side
// (its threads and helper processes) ahead of the first page: the one long
// step of a first page, a second or more on the main thread.
using MakeWebPageEngine = WebPageEngine* (*)(QWidget* parent, WebPageEngine::Callbacks callbacks);
inline constexpr const char* kMakeWebPageEngine = "museumMakeWebPageEngine";
using StartWebEngine = void (*)();
inline constexpr const char* kStartWebEngine = "museumStartWebEngine";

// The object name of the engine's timer that looks for a page's renderer, a
// child of the page widget: tests read whether it runs.
inline constexpr const char* kRendererCheckName = "museum-renderer-check";

} // namespace platform::detail
