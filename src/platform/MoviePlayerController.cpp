#include "platform/MoviePlayerController.h"

#include "platform/ImageView.h" // contentModeRect
#include "platform/NotificationCenter.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPainter>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace platform {

namespace {

// Qt's default backend (GStreamer) needs plugins a plain machine lacks and
// crashes without a display; FFmpeg plays everything the museum serves. A
// backend named in the environment still wins. Chosen before main, while the
// program has no other thread: a variable added later moves the environment's
// table under any thread reading it (see WebView.cpp).
void chooseBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}
Q_CONSTRUCTOR_FUNCTION(chooseBackend)

// The film's picture, fitted into the view on black.
class FilmView : public View {
public:
    FilmView()
    {
        setBackgroundColor(Qt::black);
        setClipsToBounds(true);
    }

    void setPicture(const QImage& picture)
    {
        picture_ = picture;
        setNeedsDisplay();
    }

    void draw(QPainter& painter, const QRectF& rect) override
    {
        (void)rect;
        if (picture_.isNull())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(contentModeRect(ContentMode::ScaleAspectFit, picture_.size(), bounds()), picture_);
    }

private:
    QImage picture_;
};

struct ApplicationVolume {
    float value = 1.0f;
    std::set<QAudioOutput*> outputs;
};

ApplicationVolume& applicationVolumeState()
{
    static ApplicationVolume state;
    return state;
}

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

} // namespace

MoviePlayerController::MoviePlayerController(const QUrl& contentURL)
    : contentURL_(contentURL)
{
    view_ = std::make_shared<FilmView>();
    player_ = std::make_unique<QMediaPlayer>();
    audio_ = std::make_unique<QAudioOutput>();
    sink_ = std::make_unique<QVideoSink>();
    audio_->setVolume(applicationVolumeState().value);
    applicationVolumeState().outputs.insert(audio_.get());
    player_->setAudioOutput(audio_.get());
    player_->setVideoSink(sink_.get());
    connect(sink_.get(), &QVideoSink::videoFrameChanged, this, &MoviePlayerController::showFrame);
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, &MoviePlayerController::onStatusChanged);
    connect(player_.get(), &QMediaPlayer::errorOccurred, this, &MoviePlayerController::onError);
    player_->setSource(contentURL_);
}

MoviePlayerController::~MoviePlayerController()
{
    applicationVolumeState().outputs.erase(audio_.get());
    player_->disconnect(this);
    sink_->disconnect(this);
    player_->stop();
}

void MoviePlayerController::play()
{
    if (std::exchange(ended_, false)) {
        // Qt's FFmpeg player at times plays a film that has ended from its
        // end again, however it was sought back, and ends at once: a replay
        // opens the film afresh and starts where it was sought to, as the
        // first play did.
        const qint64 duration = player_->duration();
        const qint64 start = duration > 0 && player_->position() < duration ? player_->position() : 0;
        player_->setSource(QUrl());
        player_->setSource(contentURL_);
        if (start > 0)
            player_->setPosition(start);
    }
    player_->play();
}

void MoviePlayerController::pause() { player_->pause(); }

void MoviePlayerController::stop() { player_->stop(); }

MoviePlayerController::PlaybackState MoviePlayerController::playbackState() const
{
    switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState:
        return PlaybackState::Playing;
    case QMediaPlayer::PausedState:
        return PlaybackState::Paused;
    default:
        return PlaybackState::Stopped;
    }
}

double MoviePlayerController::playableDuration() const
{
    const qint64 ms = player_->duration();
    return ms > 0 ? double(ms) / 1000.0 : kUnknown;
}

double MoviePlayerController::currentPlaybackTime() const
{
    return loaded_ ? double(player_->position()) / 1000.0 : kUnknown;
}

void MoviePlayerController::setCurrentPlaybackTime(double seconds)
{
    if (std::isnan(seconds))
        return;
    player_->setPosition(qint64(std::llround(std::max(0.0, seconds) * 1000.0)));
}

float MoviePlayerController::volume() const { return audio_->volume(); }

float MoviePlayerController::applicationVolume() { return applicationVolumeState().value; }

void MoviePlayerController::setApplicationVolume(float volume)
{
    ApplicationVolume& state = applicationVolumeState();
    state.value = std::clamp(volume, 0.0f, 1.0f);
    for (QAudioOutput* output : state.outputs)
        output->setVolume(state.value);
}

void MoviePlayerController::showFrame(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return;
    static_cast<FilmView*>(view_.get())->setPicture(frame.toImage());
    setReadyForDisplay(true);
}

void MoviePlayerController::onStatusChanged()
{
    switch (player_->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
        loaded_ = true;
        break;
    case QMediaPlayer::EndOfMedia:
        ended_ = true;
        finish(PlaybackEnded);
        break;
    default:
        break;
    }
}

void MoviePlayerController::onError()
{
    error_ = player_->errorString();
    loaded_ = false;
    setReadyForDisplay(false);
    finish(PlaybackError);
}

void MoviePlayerController::setReadyForDisplay(bool ready)
{
    if (readyForDisplay_ == ready)
        return;
    readyForDisplay_ = ready;
    // Observers may drop the player: they hear of it once Qt's own signal is over.
    QTimer::singleShot(0, this, [this] {
        NotificationCenter::defaultCenter().post(readyForDisplayDidChangeNotification(), this);
    });
}

void MoviePlayerController::finish(FinishReason reason)
{
    QVariantMap info{{finishReasonKey(), int(reason)}};
    if (reason == PlaybackError)
        info.insert(errorKey(), error_);
    QTimer::singleShot(0, this, [this, info] {
        NotificationCenter::defaultCenter().post(playbackDidFinishNotification(), this, info);
    });
}

} // namespace platform
