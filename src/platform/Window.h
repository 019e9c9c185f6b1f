#pragma once

#include "platform/View.h"

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QGraphicsScene;
class QGraphicsView;

namespace platform {

class GestureRecognizer;
class ViewController;

// The root of a view tree: 1024 x 768 points shown in a QGraphicsView that
// scales them to the real window, keeping the aspect. It turns mouse and
// touch input into touches, finds the touched view with its own hit test and
// feeds gesture recognisers and views.
class Window : public View {
public:
    static constexpr double kWidth = 1024.0;
    static constexpr double kHeight = 768.0;

    explicit Window(const QRectF& frame = QRectF(0, 0, kWidth, kHeight));
    ~Window() override;

    // The window that overlays go on: the last one made key.
    static Window* keyWindow();
    bool isKeyWindow() const;
    void makeKeyWindow();
    void makeKeyAndVisible();
    // Shows the window on screen (the QGraphicsView).
    void show();
    bool isVisible() const { return visible_; }
    // Work that a window's first frame does not show (reading pictures
    // ahead, decoding tiles that the frame covers with the overview, asking
    // the server): while the application launches, or while a shown window
    // has not painted its first frame, it waits and runs right after that
    // paint; else, or when handed over on another thread than the main one,
    // it runs at once.
    static void afterFirstFrame(std::function<void()> work);
    // The application's launch: work handed over meanwhile waits for the
    // first frame of the window the launch shows; a launch that shows none
    // lets it run when it ends.
    static void launchWillBegin();
    static void launchDidEnd();

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // Puts the controller's view into the window at full size; when the
    // window is visible the controller's appearance calls run.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // A picture of the window as shown (presentation values), scale pixels
    // per point. Pending layout runs first.
    QImage snapshot(double scale = 1.0);
    // Work a kind of view has done before every snapshot (a widget shown over
    // the scene hands the scene a fresh picture of itself), so that the window
    // takes its picture knowing no such kind. Hooks run in the order added.
    static void addBeforeSnapshot(std::function<void(const Window&)> hook);

    QGraphicsScene* scene() const { return scene_.get(); }
    QGraphicsView* graphicsView() const;
    // Something follows the scene's changes (a web page does): the scene then
    // reports the places that changed instead of tracking where each item
    // was painted, for good.
    bool sceneReportsChanges() const;

    // Touch input in window points: `points` holds the position of each
    // finger (finger i keeps identifier i across calls). Began puts the
    // fingers down, Moved moves them, Ended lifts them, Cancelled drops them.
    void sendTouches(TouchPhase phase, const std::vector<QPointF>& points);
    void sendTouch(TouchPhase phase, const QPointF& point) { sendTouches(phase, {point}); }
    // Wheel and trackpad input at `point` (window points), as the window's Qt
    // view receives it: `angle` is the wheel's turn in eighths of a degree
    // (120 a notch, positive away from the visitor or to the left), `pixels`
    // the exact distance a trackpad gives, in window points (null when it
    // gives none). Shift turns a vertical wheel sideways, Control makes it
    // zoom. At most once a frame (a burst of events adds up into one move)
    // the view under the point gets it as a WheelEvent, which goes up the
    // view tree to the first view that takes it.
    void sendWheel(const QPointF& point, const QPoint& angle, const QPointF& pixels = {},
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A trackpad's native gesture: Began and Ended bracket it; Zoomed scales
    // by 1 + `scaleDelta` about `point`. It zooms like a pinch.
    enum class TrackpadGesture { Began, Zoomed, Ended };
    void sendTrackpadGesture(TrackpadGesture gesture, const QPointF& point, double scaleDelta = 0);
    // True while the window looks for the view under the wheel: a view that
    // keeps touches off what it covers but does not scroll (a loading
    // overlay) may let the wheel through.
    bool isRoutingWheel() const { return routingWheel_; }
    // Every touch (and wheel turn) is dropped while ignoring (nested calls count).
    void beginIgnoringInteractionEvents();
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return ignoreDepth_ > 0; }

    // The height of a bar that lies over the top of every screen (0: none).
    // A popover that points at something below it keeps below it; one that
    // points into it may still cover it.
    double topBarHeight() const { return topBarHeight_; }
    void setTopBarHeight(double points) { topBarHeight_ = points; }

    View* firstResponder() const { return firstResponder_; }

    // Called by recognisers when they change state, so that the window can
    // settle which of the others fail and whether the view's touches go on.
    // `started` is true when it has just begun or been recognised.
    void recognizerDidChangeState(GestureRecognizer& recognizer, bool started);

private:
    friend class View;
    friend class GestureRecognizer;
    class GraphicsView;

    void setFirstResponder(View* view) { firstResponder_ = view; }
    // The window's own background, as shown, hides the whole scene.
    bool coversScene() const;
    void viewWillLeave(View* view);
    void deliver(TouchPhase phase, const TouchList& touches);
    void endSequenceIfDone();
    void queueWheelZoom(const QPointF& point, double factor, Qt::KeyboardModifiers modifiers);
    void flushWheel();
    void endWheelZoom();

    std::unique_ptr<QGraphicsScene> scene_;
    std::unique_ptr<GraphicsView> view_;
    std::shared_ptr<ViewController> root_;
    bool visible_ = false;
    int ignoreDepth_ = 0;
    double topBarHeight_ = 0;
    View* firstResponder_ = nullptr;

    // The current touch sequence: fingers down, the view they landed on and
    // the recognisers that watch it.
    std::map<int, std::shared_ptr<Touch>> touches_;
    std::weak_ptr<View> touchedView_;
    std::vector<std::shared_ptr<GestureRecognizer>> activeRecognizers_;
    bool viewTouchesCancelled_ = false;
    bool sequenceIgnored_ = false;
    // For tap counts: where and when the last finger lifted.
    QPointF lastTapPoint_;
    double lastTapTime_ = -1;
    int lastTapCount_ = 0;
    int sequenceTapCount_ = 1;

    // Wheel input waiting for the next frame: one kind at a time, scrolling
    // (distances in points and notches) or zooming (a factor).
    struct WheelBatch {
        bool zoom = false;
        QPointF point;
        Qt::KeyboardModifiers modifiers;
        QPointF distance;
        QPointF notches;
        double factor = 1.0;
        bool empty = true;
    };
    WheelBatch wheel_;
    Clock::Id wheelFrame_ = 0;
    // The zoom the wheel or a trackpad drives, ended once the input rests.
    std::weak_ptr<View> wheelZoomTarget_;
    Clock::Id wheelZoomEnd_ = 0;
    bool trackpadGesture_ = false;
    bool routingWheel_ = false;
};

} // namespace platform
