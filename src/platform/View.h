#pragma once

#include "platform/Animation.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/SharedFromThis.h"

#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QGraphicsItem;
class QPainter;

namespace platform {

class GestureRecognizer;
class View;
class ViewController;
class WheelEvent;
class Window;

namespace detail {
class LayerItem;
class BorderItem;
class Animator;
struct LayerPicture;
struct LayerPicturePart;
struct AnimationGroup;
struct TransitionRun;
} // namespace detail

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen, from the moment it lands until it lifts. Its
// location is kept in window points; views ask for it in their own space.
class Touch {
public:
    int identifier() const { return id_; }
    TouchPhase phase() const { return phase_; }
    double timestamp() const { return timestamp_; }
    int tapCount() const { return tapCount_; }
    // The view the touch landed on (the hit-tested view), if it still exists.
    View* view() const;
    Window* window() const;
    QPointF locationInWindow() const { return location_; }
    QPointF previousLocationInWindow() const { return previous_; }
    // In the coordinates of `v`'s bounds; window coordinates when null.
    QPointF locationInView(const View* v) const;

private:
    friend class Window;
    int id_ = 0;
    TouchPhase phase_ = TouchPhase::Began;
    double timestamp_ = 0;
    int tapCount_ = 1;
    QPointF location_, previous_;
    std::weak_ptr<View> view_;
    Window* window_ = nullptr;
};
using TouchList = std::vector<std::shared_ptr<Touch>>;

// What a view shows right now: its model values, or the values of the
// animations running on it.
struct LayerState {
    QPointF center;
    QRectF bounds;
    QTransform transform;
    double alpha = 1.0;
    QColor backgroundColor;
    // The rectangle in the superview that the view covers as shown.
    QRectF frame() const;
};

// A rectangle of the screen with its content, its subviews and its
// animations. Views live in std::shared_ptr; a superview owns its subviews
// and a subview knows its superview without owning it. Each view shows itself
// through one graphics item (its layer) that follows the presentation values.
class View : public SharedFromThis<View> {
public:
    explicit View(const QRectF& frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // ---- geometry (model values, in points) ----
    // The frame in the superview's coordinates. With a transform other than
    // the identity it is the bounding box of the transformed bounds.
    QRectF frame() const;
    void setFrame(const QRectF& frame);
    // The view's own coordinate space; its origin is the scroll offset of
    // what the view shows (subviews and drawing move by -origin).
    QRectF bounds() const { return bounds_; }
    void setBounds(const QRectF& bounds);
    QPointF center() const { return center_; }
    void setCenter(const QPointF& center);
    // A 2-D affine transform about the view's centre.
    QTransform transform() const { return transform_; }
    void setTransform(const QTransform& transform);

    // ---- appearance ----
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    QColor backgroundColor() const { return backgroundColor_; } // invalid = none
    void setBackgroundColor(const QColor& color);
    // A picture repeated over the bounds from their top left corner (a pattern
    // colour), painted over the background colour; a null picture is none.
    Image backgroundPattern() const { return backgroundPattern_; }
    void setBackgroundPattern(const Image& tile);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

    // ---- layer styling ----
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& c);
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& c);
    QPointF shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(const QPointF& o);
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double r);
    double shadowOpacity() const { return shadowOpacity_; } // 0 = no shadow
    void setShadowOpacity(double o);
    // A picture shown as the layer's content, stretched over the bounds,
    // under the view's own drawing.
    QImage contents() const { return contents_; }
    void setContents(const QImage& image);
    // A view whose picture masks this one's own content (background, layer
    // content and drawing; not the subviews): only what the mask covers
    // shows, by the mask's alpha. The mask is placed by its frame in this
    // view's bounds space and is not part of the view tree.
    std::shared_ptr<View> maskView() const { return mask_; }
    void setMaskView(std::shared_ptr<View> mask);

    // ---- hierarchy ----
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // The window at the root of this view's tree, or null.
    Window* window() const;
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, int index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void removeFromSuperview();
    bool isDescendantOfView(const View* view) const;
    // Calls `moved` whenever `view` may have moved in its window: the frame,
    // bounds or transform of it or of one of its ancestors was set. These are
    // model values, so what `moved` changes inside an animation block
    // animates with it. The watch lasts until stopWatchingMoves or the view's
    // end.
    static int watchMoves(const std::shared_ptr<View>& view, std::function<void()> moved);
    static void stopWatchingMoves(int watch);
    // This view or the first descendant (depth first) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    // The owning pointer to this view (null while it is being constructed).
    std::shared_ptr<View> sharedView() { return weak_from_this().lock(); }

    // Hooks for subclasses.
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) { (void)subview; }
    virtual void willRemoveSubview(View* subview) { (void)subview; }

    // ---- coordinates ----
    // From this view's bounds space to `view`'s (the window's when null).
    QPointF convertPoint(const QPointF& point, const View* toView) const;
    QPointF convertPointFromView(const QPointF& point, const View* fromView) const;
    QRectF convertRect(const QRectF& rect, const View* toView) const;
    QRectF convertRectFromView(const QRectF& rect, const View* fromView) const;
    // Maps this view's bounds space into its superview's bounds space.
    QTransform transformToSuperview() const;

    // ---- hit testing and touches ----
    // The deepest visible, interactive view under `point` (in this view's
    // bounds space): views that are hidden, nearly transparent (alpha < 0.01),
    // not interactive or animating without allowUserInteraction are skipped
    // with their subviews; subviews are tried front to back.
    virtual View* hitTest(const QPointF& point);
    virtual bool pointInside(const QPointF& point) const;

    // Touch delivery; by default a view passes touches on to its superview.
    virtual void touchesBegan(const TouchList& touches);
    virtual void touchesMoved(const TouchList& touches);
    virtual void touchesEnded(const TouchList& touches);
    virtual void touchesCancelled(const TouchList& touches);
    // The wheel, handed by the window to the view under the pointer; a view
    // that does not take it passes it on to its superview, as touches.
    virtual void wheelMoved(WheelEvent& event);

    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    // Asked before a recogniser of this view or of an ancestor starts.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer);

    // Text input focus, kept by the window.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Makes the first responder in this subtree resign; true when none is left.
    bool endEditing(bool force);

    // ---- layout and drawing ----
    virtual void layoutSubviews() {}
    // Layout runs on the next clock pass, or at once with layoutIfNeeded().
    void setNeedsLayout();
    void layoutIfNeeded();
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const QRectF& rect);
    // Paints the view's own content in bounds coordinates, over the
    // background and the layer content, under the subviews. `rect` is the
    // bounds as shown: while the frame or the bounds animate they are not
    // bounds(), and what is placed by the bounds (a picture fitted in them)
    // is placed in `rect`, where the background and the clip are.
    virtual void draw(QPainter& painter, const QRectF& rect);
    virtual QSizeF sizeThatFits(const QSizeF& size) const;
    void sizeToFit();

    // Paints this view and its subviews as shown (presentation values) with
    // the painter's current transform as this view's bounds space.
    void renderInContext(QPainter& painter);
    // A picture of the view as shown, at `scale` pixels per point.
    QImage snapshotImage(double scale = 1.0);

    // ---- animations ----
    // Runs `changes` now; the animatable values they set on any view (frame,
    // bounds, center, alpha, transform, backgroundColor) take their new model
    // values at once while what is shown moves there over `duration` after
    // `delay` with the options' curve. `completion` runs when the clock
    // reaches delay + duration, with finished = false when one of the
    // animations was replaced by a later one first. A zero duration (or no
    // animatable change) sets everything at once and calls the completion on
    // the next clock pass.
    static void animate(double duration, double delay, const AnimationOptions& options,
                        const std::function<void()>& changes, std::function<void(bool finished)> completion = {});
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    // The same with a damped spring instead of a curve.
    static void animateWithSpring(double duration, double delay, double damping, double initialVelocity,
                                  const AnimationOptions& options, const std::function<void()>& changes,
                                  std::function<void(bool finished)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& changes);

    // Replaces the view's content with an animation: `changes` run at once
    // and the old picture gives way to the new one as the transition says.
    static void transition(const std::shared_ptr<View>& view, const Transition& transition,
                           const std::function<void()>& changes);
    // Starts a transition to the view's content from the picture it showed
    // before this clock pass's content changes (subclasses keep it through
    // contentWillChange), else from the picture shown now. Either order works
    // for views whose setters call contentWillChange; for others make the
    // changes right after this call.
    void addTransition(const Transition& transition);
    bool isTransitionRunning() const { return transition_ != nullptr; }
    // The transition running on the view, or null.
    const Transition* runningTransition() const;

    // Keyed layer animations (basic, key frames or a group of them): a new
    // animation under a key replaces the old one, which stops with
    // finished = false.
    void addAnimation(const QString& key, const BasicAnimation& animation);
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    const BasicAnimation* animationForKey(const QString& key) const;
    std::vector<QString> animationKeys() const;
    // True while a property animation (animate), a transition or a keyed
    // animation (finished ones kept on the view included) is on the view.
    bool hasRunningAnimations() const;

    // What is shown now.
    LayerState presentation() const;
    QRectF presentationFrame() const { return presentation().frame(); }
    // The value a keyed animation currently gives a key path of the view's
    // own (e.g. "strokeEnd"); invalid when none drives it.
    QVariant animatedValue(const QString& keyPath) const;

    // The graphics item that shows the view; for embedding Qt items
    // (editors, proxies) as its children.
    QGraphicsItem* layerItem() const;

protected:
    // Subclasses call this before they change what they show (a picture, a
    // text). When the view is on a visible window, what it shows is kept until
    // the next clock pass so that a transition added after the change still
    // starts from it.
    void contentWillChange();

    // Called when a key path that the platform does not know changes its
    // animated value (a view's own animatable value); repaints by default.
    virtual void animatedValueChanged(const QString& keyPath);

    // Frames for a view that moves by itself (a picture sequence): between
    // the two calls, frameDidPass runs on every animation frame while the
    // view is on screen, and not at all while it is not.
    void beginFrames();
    void endFrames();
    virtual void frameDidPass(double now) { (void)now; }

    // How far the view's own drawing reaches out of its bounds (text taller
    // or wider than its label, a slanted glyph, a text's shadow). The window
    // repaints only what changed, so where a view moves from or changes must
    // hold everything it painted there. Set while painting, the new reach
    // holds from the next clock pass.
    void setDrawingOutsets(const QMarginsF& outsets);

private:
    friend class Window;
    friend class ViewController;
    friend class detail::LayerItem;
    friend class detail::BorderItem;
    friend class detail::Animator;

    enum class Property { Center, Bounds, Transform, Alpha, BackgroundColor };
    struct PropertyAnimation {
        QVariant from, to;
        double start = 0;
        double duration = 0;
        TimingFunction timing;
        bool spring = false;
        double damping = 1, velocity = 0;
        bool allowUserInteraction = false;
        std::shared_ptr<detail::AnimationGroup> group;
    };
    struct KeyedAnimation {
        QString key;
        BasicAnimation animation;
        double begin = 0;
        QVariant from;                    // resolved when added
        std::vector<QVariant> memberFrom; // the same for a group's members
        bool started = false;
        bool done = false;
    };

    void attachSubview(const std::shared_ptr<View>& view, int index);
    void restack();
    static void notifyWindowChange(View* root, Window* newWindow);
    QVariant modelValue(Property p) const;
    QVariant shownValue(Property p) const;
    void propertyWillChange(Property p, const QVariant& oldValue);
    void cancelPropertyAnimation(Property p);
    static void finishGroup(const std::shared_ptr<detail::AnimationGroup>& group);
    void paintLayer(QPainter& painter);
    // The layer's parts, each one drawing: faded, each is blended on its own.
    enum LayerPart { kBackground = 1, kPattern = 2, kContents = 4, kDrawing = 8, kAllParts = 15 };
    void paintOwnLayer(QPainter& painter, int parts = kAllParts);
    // The border lies over the subviews, as a layer's border does; a masked
    // view keeps it in its own (masked) layer.
    bool bordersOverSubviews() const { return !mask_; }
    void paintBorder(QPainter& painter);
    void syncBorderItem();
    QImage renderRect(const QRectF& rect, double scale);
    void captureVisible(QImage& picture, QRectF& rect);
    void dropPendingOld();
    void updatePresentation(double now);
    void applyPresentationToItem();
    void syncItemGeometry();
    // Before the view moves: where its subviews painted outside its own
    // rectangle is repainted too, when the scene would not do it itself.
    void repaintOldPlace();
    void applyDrawingOutsets();
    // While a transform animation scales or turns a view, the view and those
    // in it draw their own layers from pictures of them (see ViewZoomPictures.cpp).
    void syncZoom();
    bool isInZoom() const;
    const View* zoomingAncestor() const;
    // The device scale at the end of the zoom the view is in, over the one
    // it shows at now (1 when it is in none).
    double zoomLeftToEnd() const;
    bool paintFromPicture(QPainter& painter);
    void makePicture(detail::LayerPicture& picture, const QPainter& painter, double scaleX, double scaleY);
    static void drawPicture(QPainter& painter, const detail::LayerPicturePart& picture);
    void pictureIsStale();
    void stopKeyed(KeyedAnimation& k, bool finished);
    bool isInteractionBlockedByAnimation() const;
    double shownCornerRadius(const QRectF& rect) const;
    bool needsFrames() const;
    // On a visible window, neither hidden nor transparent with its ancestors:
    // only such views get animation frames.
    bool isShownForAnimation() const;
    bool animatesAlpha() const;
    void runFrame(double now);
    void refreshPresentation() const;
    // A window was shown: views waiting on it may get frames again.
    static void shownViewsMayHaveChanged();
    // Brings the views that wait off screen to the clock's time.
    static void catchUpAnimations();
    QTransform itemTransform(const LayerState& s) const;
    void scheduleLayoutPass();
    static void runLayoutPass();
    void geometryDidChange();

    // model
    QPointF center_;
    QRectF bounds_;
    QTransform transform_;
    double alpha_ = 1.0;
    bool hidden_ = false;
    bool clipsToBounds_ = false;
    QColor backgroundColor_;
    Image backgroundPattern_;
    bool opaque_ = true;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    QColor borderColor_ = Qt::black;
    QColor shadowColor_ = Qt::black;
    QPointF shadowOffset_ = QPointF(0, -3);
    double shadowRadius_ = 3;
    double shadowOpacity_ = 0;
    QImage contents_;
    QMarginsF drawingOutsets_;
    Clock::Id drawingOutsetsSync_ = 0;
    std::shared_ptr<View> mask_;
    View* maskedView_ = nullptr; // the view this one masks
    bool needsLayout_ = false;
    // The content as shown before this pass's first content change.
    bool hasPendingOld_ = false;
    QImage pendingOld_;
    QRectF pendingOldRect_;
    Clock::Id pendingOldClear_ = 0;
    // The controller whose root view this is (told when it enters or
    // leaves a window).
    ViewController* controller_ = nullptr;

    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;

    LayerState presentation_;
    double presentedAt_ = -1; // the clock time presentation_ was worked out for
    bool ownFrames_ = false;
    std::map<Property, PropertyAnimation> propertyAnimations_;
    std::vector<KeyedAnimation> keyedAnimations_;
    std::map<QString, QVariant> customAnimatedValues_;
    std::unique_ptr<detail::TransitionRun> transition_;
    bool zooms_ = false; // a transform animation scales or turns the view
    std::unique_ptr<detail::LayerPicture> picture_;
    std::unique_ptr<detail::LayerItem> item_;
    detail::BorderItem* borderItem_ = nullptr; // a child of item_, made when a border is set
};

} // namespace platform
