#pragma once

#include "platform/Clock.h"
#include "platform/View.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// The progress and message overlay: a dark rounded panel in the middle of the
// view it covers, with an activity indicator or a progress figure, a label
// and a details text. Shown and hidden with a fade on the platform clock.
class ProgressHUD : public View {
public:
    // The overlay's own mode numbers.
    enum Mode {
        Indeterminate = 0,            // spinner
        Determinate = 1,              // circular (pie) progress
        DeterminateHorizontalBar = 2, // horizontal bar
        AnnularDeterminate = 3,       // ring
        CustomView = 4,               // kept for the numbering; draws nothing
        Text = 5,                     // text only
    };

    static constexpr double kFadeDuration = 0.3;

    // An overlay the size of `view` (not yet added to it); the window's size
    // when no view is given.
    static std::shared_ptr<ProgressHUD> create(const View* view = nullptr);
    explicit ProgressHUD(const QRectF& frame);

    // Makes an overlay, adds it to `view` and shows it.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(const std::shared_ptr<View>& view, bool animated);
    // The overlays that are direct subviews of `view`, back to front.
    static std::vector<std::shared_ptr<ProgressHUD>> allHUDsForView(const View* view);
    // The front-most overlay of `view`, or null.
    static std::shared_ptr<ProgressHUD> HUDForView(const View* view);
    // Hides the front-most overlay (made to remove itself); false when none.
    static bool hideHUDForView(const View* view, bool animated);
    // Hides every overlay of `view` (each removes itself); returns how many.
    static int hideAllHUDsForView(const View* view, bool animated);

    int mode() const { return mode_; }
    void setMode(int mode);
    // 0..1; drawn only in modes 1 to 3.
    float progress() const { return progress_; }
    void setProgress(float progress);
    QString labelText() const { return labelText_; }
    void setLabelText(const QString& text);
    QString detailsText() const { return detailsText_; }
    void setDetailsText(const QString& text);
    // Moves the panel down (positive) or up from the middle of the view.
    double yOffset() const { return yOffset_; }
    void setYOffset(double offset);
    bool removeFromSuperViewOnHide() const { return removeOnHide_; }
    void setRemoveFromSuperViewOnHide(bool remove) { removeOnHide_ = remove; }
    // Called once the overlay has been hidden (after the fade).
    void setCompletionBlock(std::function<void()> block) { completion_ = std::move(block); }

    void show(bool animated);
    void hide(bool animated);
    // Hides after `delay` seconds of the platform clock.
    void hide(bool animated, double delay);
    // Shown and not hidden since.
    bool isShowing() const { return showing_; }

    // The panel's rectangle in the overlay's bounds.
    QRectF panelRect() const;

    // A text-only overlay with no text is an empty box: it is neither drawn
    // nor in the way of touches.
    bool isEmpty() const;

    void draw(QPainter& painter, const QRectF& rect) override;
    void layoutSubviews() override;
    View* hitTest(const QPointF& point) override;

private:
    void done();
    QSizeF textSize(const QString& text, bool details, double width) const;

    int mode_ = Indeterminate;
    float progress_ = 0;
    QString labelText_;
    QString detailsText_;
    double yOffset_ = 0;
    bool removeOnHide_ = false;
    bool showing_ = false;
    std::function<void()> completion_;
    Clock::Id delayedHide_ = 0;
    quint64 generation_ = 0;
};

} // namespace platform
