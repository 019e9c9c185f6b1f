#include "platform/MoviePlayerController.h"

#include "platform/HeldFolder.h"
#include "platform/ImageView.h" // contentModeRect
#include "platform/NotificationCenter.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QPainter>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include <dlfcn.h>
#include <libavutil/log.h>
#include <libavutil/version.h>

// Debug: FFmpeg's own lines are left on.
Q_LOGGING_CATEGORY(lcFilm, "museum.platform.film", QtWarningMsg)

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

// Qt's FFmpeg backend probes the hardware decoders at the first film: it
// writes its steps with plain qDebug (the "default" category), and FFmpeg,
// whose log Qt leaves at its default level, writes what a machine lacks
// (CUDA, VA-API, VDPAU): some thirty lines, none of them a fault. Each is
// told by its own switch: the default category's debug lines are turned
// off (unless QT_LOGGING_RULES speaks of that category), and FFmpeg's level
// is set with av_log_set_level, FFmpeg having no variable of the environment
// for it. The library is loaded here, before the backend opens a film (the
// backend then uses the same one), rather than linked: linked, it and the
// video libraries it needs would load at every start of the guide. A film
// that fails still says so (onError).
QLoggingCategory::CategoryFilter filmBackendPreviousFilter = nullptr;

void withoutPlainDebugLines(QLoggingCategory* category)
{
    if (filmBackendPreviousFilter)
        filmBackendPreviousFilter(category);
    if (qstrcmp(category->categoryName(), "default") == 0)
        category->setEnabled(QtDebugMsg, false);
}

// Two warnings more come at the first film on a kiosk with no GPU and no
// sound server, both plain qWarning lines (the "default" category, which
// also carries warnings that matter) with no switch of their own: the frame
// converter says it found no GPU to convert on and converts on the CPU, as
// the guide means it to (WebView.cpp keeps OpenGL out), and the audio
// output says it could not reach PulseAudio, after which the film plays
// without sound. A message handler drops exactly those two texts and passes
// every other message on to the handler before it.
std::atomic<QtMessageHandler> filmPreviousHandler = nullptr;

bool isExpectedMediaStartLine(QtMsgType type, const QString& message)
{
    return type == QtWarningMsg && (message.endsWith(QLatin1String("No RHI backend. Using CPU conversion.")) ||
                                    message == QLatin1String("PulseAudioService: pa_context_connect() failed"));
}

void withoutExpectedMediaStartLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isExpectedMediaStartLine(type, message))
        return;
    if (const QtMessageHandler previous = filmPreviousHandler.load())
        previous(type, context, message);
}

void quietFilmBackend()
{
    static const bool done = [] {
        if (lcFilm().isDebugEnabled())
            return true;
        if (!qEnvironmentVariable("QT_LOGGING_RULES").contains(QLatin1String("default")))
            filmBackendPreviousFilter = QLoggingCategory::installFilter(&withoutPlainDebugLines);
        filmPreviousHandler = qInstallMessageHandler(&withoutExpectedMediaStartLines);
        void* avutil = ::dlopen("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        using SetLevel = void (*)(int);
        if (auto setLevel = avutil ? reinterpret_cast<SetLevel>(::dlsym(avutil, "av_log_set_level")) : nullptr)
            setLevel(AV_LOG_FATAL);
        // The library stays loaded for the life of the program, the level with it.
        return true;
    }();
    (void)done;
}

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

    // Fitted into the bounds as shown: while the frame animates (the film
    // enlarged or shrunk) they differ from the model's, and the picture
    // stays in the middle of the black box at every frame.
    void draw(QPainter& painter, const QRectF& rect) override
    {
        if (picture_.isNull())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(contentModeRect(ContentMode::ScaleAspectFit, picture_.size(), rect), picture_);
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
    , shownAs_(contentURL.toDisplayString(QUrl::RemoveQuery))
{
    start();
}

MoviePlayerController::MoviePlayerController(std::shared_ptr<HeldFile> film)
    : shownAs_(film ? film->openedAt() : QString())
    , film_(std::move(film))
{
    // Unbuffered: the backend reads and seeks its own blocks, on its own
    // thread; the descriptor stays the held file's to close.
    filmDevice_ = std::make_unique<QFile>();
    if (!film_ ||
        !filmDevice_->open(film_->fd(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        unreadable_ = film_ ? filmDevice_->errorString() : QStringLiteral("no file");
    start();
}

void MoviePlayerController::start()
{
    view_ = std::make_shared<FilmView>();
    quietFilmBackend();
    // A child too, so that what goes with it can be told (the tests).
    player_ = std::make_unique<QMediaPlayer>(this);
    audio_ = std::make_unique<QAudioOutput>();
    sink_ = std::make_unique<QVideoSink>();
    audio_->setVolume(applicationVolumeState().value);
    applicationVolumeState().outputs.insert(audio_.get());
    player_->setAudioOutput(audio_.get());
    player_->setVideoSink(sink_.get());
    connect(sink_.get(), &QVideoSink::videoFrameChanged, this, &MoviePlayerController::showFrame);
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, &MoviePlayerController::onStatusChanged);
    connect(player_.get(), &QMediaPlayer::errorOccurred, this, &MoviePlayerController::onError);
    load();
}

void MoviePlayerController::load()
{
    if (!unreadable_.isEmpty())
        fail(unreadable_);
    else if (filmDevice_)
        player_->setSourceDevice(filmDevice_.get());
    else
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
        const qint64 from = duration > 0 && player_->position() < duration ? player_->position() : 0;
        player_->setSource(QUrl());
        load();
        if (from > 0)
            player_->setPosition(from);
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

void MoviePlayerController::onError() { fail(player_->errorString()); }

void MoviePlayerController::fail(const QString& error)
{
    error_ = error;
    qCWarning(lcFilm).noquote() << "the film" << shownAs_ << "does not play:" << error_;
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
    QTimer::singleShot(
        0, this, [this] { NotificationCenter::defaultCenter().post(readyForDisplayDidChangeNotification(), this); });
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
