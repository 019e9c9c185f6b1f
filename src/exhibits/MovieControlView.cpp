/*
 * Builds the film player's control bar in code and keeps it in step with the player through a
 * delegate. The constructor places every control at its normal frame and wires the pause, volume
 * and enlarge controls to this view's handlers. play, pause and clickResizeBtn update the bar and
 * forward the request to the delegate, while finish and showCurrentTime only update the display.
 * The progress bar moves only once the owner has set a positive movieDuration_. Volume changes go
 * straight to the application volume.
 */
#include "exhibits/MovieControlView.h"

#include "platform/Font.h"
#include "platform/ImageView.h"
#include "platform/MoviePlayerController.h"

#include <cmath>

namespace {

// Where a control sits in the bar, normal and enlarged.
struct Place {
    // Each control has a normal frame and an enlarged frame, and clickResizeBtn animates between
    // the pair.
    QRectF normal;
    QRectF enlarged;
};

// The control bar, in points (the bar's own coordinates).
struct MovieControlViewStyle {
    // The bar starts at y 543 and is 115 points tall, so it ends at 658, the height of the film's
    // content area.
    QRectF bar{0, 543, 1024, 115};
    QRectF title{0, 60, 1024, 35};
    platform::Font titleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 30);
    Place time{{150, 0, 100, 40}, {0, 25, 100, 40}};
    platform::Font timeFont = platform::Font::fontWithName(QStringLiteral("HelveticaNeue-Light"), 18);
    // Enlarged, the controls drop 25 points and spread out; the progress track, for example, grows
    // from 243 to 523 points wide.
    Place progress{{293, 17, 243, 6}, {153, 42, 523, 6}};
    Place pause{{559, 0, 40, 40}, {700, 25, 40, 40}};
    Place volume{{609, 0, 175, 40}, {750, 25, 175, 40}};
    QRectF volumeIcon{10, 10, 20, 20};
    QRectF volumeSlider{40, 4, 119, 31};
    Place resize{{790, 0, 40, 40}, {935, 25, 40, 40}};
    double move = 0.25; // seconds
};

const MovieControlViewStyle& movieControlViewStyle()
{
    static const MovieControlViewStyle s;
    return s;
}

platform::Image picture(const char* name) { return platform::Image::named(QString::fromLatin1(name)); }

// Both sliders use the same track pictures and a 0 to 1 range; the progress value is the fraction
// of the film played.
void setTracks(platform::Slider& slider)
{
    slider.setMinimumTrackImage(picture("video_slider_left.png"));
    slider.setMaximumTrackImage(picture("video_slider_right.png"));
    slider.setMinimumValue(0);
    slider.setMaximumValue(1);
}

// The selected picture is also set for selected-and-highlighted, so pressing a selected button
// keeps the selected picture.
std::shared_ptr<platform::Button> pictureButton(const QRectF& frame, const char* normal, const char* selected)
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setImage(picture(normal), platform::ControlState::Normal);
    button->setImage(picture(selected), platform::ControlState::Selected);
    button->setImage(picture(selected), platform::ControlState::Selected | platform::ControlState::Highlighted);
    return button;
}

} // namespace

MovieControlView::MovieControlView(const QString& title)
    : platform::View(movieControlViewStyle().bar)
{
    const MovieControlViewStyle& st = movieControlViewStyle();
    setBackgroundColor(Qt::transparent);
    setOpaque(false);

    titleLabel_ = std::make_shared<platform::Label>(st.title);
    titleLabel_->setText(title);
    titleLabel_->setFont(st.titleFont);
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    titleLabel_->setBackgroundColor(Qt::transparent);
    addSubview(titleLabel_);

    timeLabel_ = std::make_shared<platform::Label>(st.time.normal);
    timeLabel_->setFont(st.timeFont);
    timeLabel_->setTextColor(Qt::white);
    timeLabel_->setTextAlignment(platform::TextAlignment::Right);
    timeLabel_->setBackgroundColor(Qt::transparent);
    // The time starts out as 00'00".
    showTime(0);
    addSubview(timeLabel_);

    // A bar, not a control: no thumb and no touches.
    progressSlider_ = std::make_shared<platform::Slider>(st.progress.normal);
    setTracks(*progressSlider_);
    progressSlider_->setThumbImage(platform::Image());
    progressSlider_->setValue(0);
    progressSlider_->setUserInteractionEnabled(false);
    addSubview(progressSlider_);

    // The bar and its controls live and die together.
    pauseBtn_ = pictureButton(st.pause.normal, "video_pause.png", "video_play.png");
    pauseBtn_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { clickPauseBtn(); });
    addSubview(pauseBtn_);

    volumeView_ = std::make_shared<platform::View>(st.volume.normal);
    volumeView_->setBackgroundColor(Qt::transparent);
    auto volumeBack = std::make_shared<platform::ImageView>(volumeView_->bounds());
    volumeBack->setImage(picture("video_volume_back.png"));
    volumeView_->addSubview(volumeBack);
    auto volumeIcon = std::make_shared<platform::ImageView>(st.volumeIcon);
    volumeIcon->setImage(picture("video_volume_icon.png"));
    volumeView_->addSubview(volumeIcon);
    volumeSlider_ = std::make_shared<platform::Slider>(st.volumeSlider);
    setTracks(*volumeSlider_);
    volumeSlider_->setThumbImage(picture("video_slider_thumb.png"));
    // The slider starts at the application's current volume.
    volumeSlider_->setValue(platform::MoviePlayerController::applicationVolume());
    volumeSlider_->addTarget(platform::ControlEvent::ValueChanged, [this](platform::Control&) { volumeDidChange(); });
    volumeView_->addSubview(volumeSlider_);
    addSubview(volumeView_);

    resizeBtn_ = pictureButton(st.resize.normal, "video_tobig.png", "video_tosmall.png");
    resizeBtn_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { clickResizeBtn(); });
    addSubview(resizeBtn_);
}

void MovieControlView::play()
{
    pauseBtn_->setSelected(false);
    if (auto* d = delegate_.get())
        d->videoNeedPause(false);
}

void MovieControlView::pause()
{
    pauseBtn_->setSelected(true);
    if (auto* d = delegate_.get())
        d->videoNeedPause(true);
}

void MovieControlView::finish()
{
    pauseBtn_->setSelected(true);
    showTime(movieDuration_);
}

void MovieControlView::showCurrentTime(double remaining)
{
    // An unknown time puts the bar at its start and shows no time left; so
    // does an unknown or empty length.
    const bool known = !std::isnan(remaining) && movieDuration_ > 0;
    // Example: 30 seconds left of 120 puts the bar at 1 - 30/120 = 0.75.
    progressSlider_->setValue(known ? float(1.0 - remaining / movieDuration_) : 0.0f);
    showTime(std::isnan(remaining) ? 0.0 : remaining);
}

void MovieControlView::showTime(double seconds)
{
    // Whole seconds; a position a little past the end shows no negative time.
    const int whole = std::isnan(seconds) ? 0 : std::max(0, int(seconds));
    const int minutes = whole / 60;
    const int rest = whole - 60 * minutes;
    // 125.7 seconds becomes 125 and shows as 02'05". Minutes are not folded into hours, so 3725
    // seconds shows 62'05".
    timeLabel_->setText(QString::asprintf("%02i'%02i\"", minutes, rest));
}

void MovieControlView::clickPauseBtn()
{
    // Selected means paused with the play picture showing, so a tap on it resumes.
    if (pauseBtn_->isSelected())
        play();
    else
        pause();
}

void MovieControlView::clickResizeBtn()
{
    const MovieControlViewStyle& st = movieControlViewStyle();
    // Disabled here and re-enabled by the delegate when its film move ends, so a second tap cannot
    // start the opposite move in the meantime.
    resizeBtn_->setEnabled(false);
    // Not selected means the film is small, so this tap enlarges it.
    const bool big = !resizeBtn_->isSelected();
    platform::View::animate(st.move, [&] {
        // The enlarged film fills the content area: its title would lie over
        // the picture, so it gives way while the film is large.
        titleLabel_->setAlpha(big ? 0 : 1);
        timeLabel_->setFrame(big ? st.time.enlarged : st.time.normal);
        progressSlider_->setFrame(big ? st.progress.enlarged : st.progress.normal);
        progressSlider_->layoutIfNeeded(); // the track stretches along
        pauseBtn_->setFrame(big ? st.pause.enlarged : st.pause.normal);
        volumeView_->setFrame(big ? st.volume.enlarged : st.volume.normal);
        resizeBtn_->setFrame(big ? st.resize.enlarged : st.resize.normal);
    });
    // The selected flag flips only after the delegate is told, so it records the new size for the
    // next tap.
    if (auto* d = delegate_.get())
        d->videoNeedResizeToBig(big, *resizeBtn_);
    resizeBtn_->setSelected(!resizeBtn_->isSelected());
}

void MovieControlView::volumeDidChange()
{
    // The slider sets the volume for the whole application, not only for this film.
    platform::MoviePlayerController::setApplicationVolume(volumeSlider_->value());
}
