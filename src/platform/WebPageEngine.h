#pragma once

#include <QImage>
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
    // The width of the page's content in CSS pixels, at least the width of
    // the page area at the current zoom (0 when unknown).
    virtual void readContentWidth(std::function<void(double width)> done) = 0;
    // The size of the page's content in the last frame the browser showed,
    // in the widget's pixels: at least the widget's size (empty before the
    // first frame).
    virtual QSizeF contentsSize() const = 0;
    // A picture of the browser's latest frame.
    virtual QImage grab() = 0;
};

// The module's one entry point: extern "C" WebPageEngine* <kMakeWebPageEngine>(QWidget*, Callbacks).
using MakeWebPageEngine = WebPageEngine* (*)(QWidget* parent, WebPageEngine::Callbacks callbacks);
inline constexpr const char* kMakeWebPageEngine = "museumMakeWebPageEngine";

} // namespace platform::detail
