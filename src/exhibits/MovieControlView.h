#pragma once

#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/ScrollView.h" // DelegateRef
#include "platform/Slider.h"

#include <memory>

class MovieControlViewDelegate {
public:
    virtual ~MovieControlViewDelegate() = default;
    // The visitor (or the bar itself) asks to pause or to play on.
    virtual void videoNeedPause(bool pause) { (void)pause; }
    // The film is to be enlarged (or shrunk); `button` is the enlarge button,
    // disabled until the film's own move is over.
    virtual void videoNeedResizeToBig(bool big, platform::Button& button)
    {
        (void)big;
        (void)button;
    }
};

// The film player's control bar along the bottom of its area: the film's
// title, the remaining time, a progress bar, play/pause, the volume and
// enlarge/shrink. Enlarged, the controls move down onto the film.
class MovieControlView : public platform::View {
public:
    // The bar with its title, in its place at the bottom of the film area.
    explicit MovieControlView(const QString& title);

    MovieControlViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(const std::weak_ptr<MovieControlViewDelegate>& delegate) { delegate_.set(delegate); }

    double movieDuration() const { return movieDuration_; }
    void setMovieDuration(double seconds) { movieDuration_ = seconds; }

    // Show the pause picture (playing) or the play picture (paused) and tell
    // the delegate.
    void play();
    void pause();
    // The end of the film: the play picture and the full length, without
    // telling the delegate.
    void finish();
    // Moves the progress bar and the time to `remaining` seconds; a time that
    // is not a number counts as 0.
    void showCurrentTime(double remaining);

    void clickPauseBtn();
    void clickResizeBtn();
    void volumeDidChange();

    const std::shared_ptr<platform::Button>& pauseBtn() const { return pauseBtn_; }
    const std::shared_ptr<platform::Button>& resizeBtn() const { return resizeBtn_; }
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<platform::Slider>& progressSlider() const { return progressSlider_; }
    const std::shared_ptr<platform::View>& volumeView() const { return volumeView_; }
    const std::shared_ptr<platform::Slider>& volumeSlider() const { return volumeSlider_; }

private:
    void showTime(double seconds);

    platform::DelegateRef<MovieControlViewDelegate> delegate_;
    double movieDuration_ = 0;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<platform::Slider> progressSlider_;
    std::shared_ptr<platform::Button> pauseBtn_;
    std::shared_ptr<platform::View> volumeView_;
    std::shared_ptr<platform::Slider> volumeSlider_;
    std::shared_ptr<platform::Button> resizeBtn_;
};
