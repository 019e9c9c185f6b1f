#pragma once

#include "platform/View.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QAudioOutput;
class QFile;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace platform {

class HeldFile;

// Plays a local film file into a view, with no controls of its own (the
// screen draws its own). Runs on Qt Multimedia with its FFmpeg backend; its
// time is wall time, so tests wait on conditions rather than advance a clock.
//
// It tells what happens through the default NotificationCenter, with itself
// as the object:
//   readyForDisplayDidChangeNotification  the first picture is there (or gone)
//   playbackDidFinishNotification         the end was reached, or the file
//       failed; userInfo "reason" is a FinishReason and, on failure, "error"
//       the player's text ("Could not open file" for bytes that are no film).
class MoviePlayerController : public QObject {
    Q_OBJECT
public:
    enum class PlaybackState { Stopped, Playing, Paused };
    enum FinishReason { PlaybackEnded = 0, PlaybackError = 1 };

    static QString readyForDisplayDidChangeNotification()
    {
        return QStringLiteral("MoviePlayerReadyForDisplayDidChangeNotification");
    }
    static QString playbackDidFinishNotification()
    {
        return QStringLiteral("MoviePlayerPlaybackDidFinishNotification");
    }
    static QString finishReasonKey() { return QStringLiteral("reason"); }
    static QString errorKey() { return QStringLiteral("error"); }

    explicit MoviePlayerController(const QUrl& contentURL);
    // A film the caller opened: read through its descriptor alone, which
    // it holds while the player lives, never by a path (whatever lies at
    // its name since it was opened, and on a machine whose /proc shows no
    // descriptors). Its name as opened (openedAt) names it on the console.
    explicit MoviePlayerController(std::shared_ptr<HeldFile> film);
    ~MoviePlayerController() override;

    // Empty for a held film.
    QUrl contentURL() const { return contentURL_; }
    const std::shared_ptr<HeldFile>& film() const { return film_; }
    // The film's picture, fitted into the bounds on black; its frame can be
    // set and animated like any view's.
    const std::shared_ptr<View>& view() const { return view_; }

    void play();
    void pause();
    // Stops and goes back to the start.
    void stop();
    PlaybackState playbackState() const;
    bool isReadyForDisplay() const { return readyForDisplay_; }

    // Seconds; NaN until the film's length is known.
    double playableDuration() const;
    // Seconds from the start; NaN until the film is loaded.
    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);
    // The last failure's text; empty when none.
    QString errorString() const { return error_; }

    // This player's sound, which follows the application's volume.
    float volume() const;
    // The volume of everything the application plays, 0 to 1; every player
    // follows it at once.
    static float applicationVolume();
    static void setApplicationVolume(float volume);

private:
    void start();
    void load();
    void showFrame(const QVideoFrame& frame);
    void onStatusChanged();
    void onError();
    void fail(const QString& error);
    void setReadyForDisplay(bool ready);
    void finish(FinishReason reason);

    QUrl contentURL_;
    QString shownAs_;
    // Declared before the player, so destroyed after it: its threads read
    // the film through the device, and the device through the descriptor,
    // until the player is gone. Closed first, the descriptor's number could
    // be another file's by the player's last read.
    std::shared_ptr<HeldFile> film_;
    std::unique_ptr<QFile> filmDevice_;
    std::shared_ptr<View> view_;
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> audio_;
    std::unique_ptr<QVideoSink> sink_;
    bool readyForDisplay_ = false;
    bool loaded_ = false;
    bool ended_ = false; // played to its end since the last play
    QString error_;
    QString unreadable_; // why a held film cannot be read
};

} // namespace platform
