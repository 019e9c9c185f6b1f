#pragma once

#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/ScrollView.h" // DelegateRef

#include <memory>
#include <vector>

namespace platform {

class DragDropView;

// What a drag-and-drop view tells about its drag; every method is optional.
class DragDropViewDelegate {
public:
    virtual ~DragDropViewDelegate() = default;
    virtual void dragDropViewDidStartDragging(DragDropView& view) { (void)view; }
    // The finger lifted (or the drag was cancelled).
    virtual void dragDropViewDidEndDragging(DragDropView& view) { (void)view; }
    // The finger entered or left forbidden frame `index`.
    virtual void dragDropViewDidEnterForbiddenFrame(DragDropView& view, int index)
    {
        (void)view;
        (void)index;
    }
    virtual void dragDropViewDidLeaveForbiddenFrame(DragDropView& view, int index)
    {
        (void)view;
        (void)index;
    }
    virtual void dragDropViewTouchesBegan(DragDropView& view, const TouchList& touches)
    {
        (void)view;
        (void)touches;
    }
    virtual void dragDropViewTouchesMoved(DragDropView& view, const TouchList& touches)
    {
        (void)view;
        (void)touches;
    }
};

// A picture the visitor drags with one finger. It follows the finger and
// reports the drag to its delegate, including when the finger enters or
// leaves one of its forbidden frames (rectangles in its superview's
// coordinates, judged by where the finger is, not by the view's frame). When
// released it slides back to its start frame.
//
// Event order: touches began, drag started; touches moved with any enter or
// leave; on lifting, drag ended and then "left" for every forbidden frame the
// finger lifted inside. A cancelled drag reports those "left" events first,
// then drag ended, so a host that acts on "left after the end" places
// nothing. Further fingers are ignored.
//
// A touch that starts on the view is its drag: the recognisers of the views
// above it (a page's swipe, a scroll view's pan) do not begin on it, so a
// quick drag is never taken for a swipe and cancelled halfway.
class DragDropView : public View {
public:
    DragDropView(const Image& image, const QRectF& startFrame, std::vector<QRectF> forbiddenFrames,
                 DragDropViewDelegate* delegate);
    ~DragDropView() override;

    // The picture fills the view.
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    QRectF startFrame() const { return startFrame_; }
    const std::vector<QRectF>& forbiddenFrames() const { return forbiddenFrames_; }
    bool isDragging() const { return finger_ >= 0; }

    DragDropViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(DragDropViewDelegate* delegate) { delegate_.set(delegate); }
    void setDelegate(const std::weak_ptr<DragDropViewDelegate>& delegate) { delegate_.set(delegate); }

    // Seconds of the slide back to the start frame.
    static constexpr double kReturnDuration = 0.3;

    void layoutSubviews() override;
    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

private:
    const Touch* trackedTouch(const TouchList& touches) const;
    QPointF fingerInSuperview(const Touch& touch) const;
    // Moves with the finger and reports the frames it entered or left.
    void follow(const Touch& touch);
    void leaveEveryFrame();
    void returnToStart();

    std::shared_ptr<ImageView> imageView_;
    QRectF startFrame_;
    std::vector<QRectF> forbiddenFrames_;
    std::vector<bool> inside_;
    DelegateRef<DragDropViewDelegate> delegate_;
    int finger_ = -1;
    QPointF grab_; // from the finger to the view's centre
};

} // namespace platform
