// The movie player plays real files in wall time: the tests wait on what it
// reports, never on a fixed delay.
#include "platform/ImageView.h" // contentModeRect
#include "platform/MoviePlayerController.h"
#include "platform/NotificationCenter.h"
#include "platform/Storage.h"
#include "ConsoleCapture.h"
#include "PictureMaker.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libavutil/log.h>
#include <libavutil/version.h>

using platform::MoviePlayerController;
using platform::NotificationCenter;

namespace {

std::string text(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class MoviePlayerControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto& centre = NotificationCenter::defaultCenter();
        centre.addObserver(
            MoviePlayerController::readyForDisplayDidChangeNotification(),
            [this](const platform::Notification& n) { readyPosts.push_back(n.object); }, this);
        centre.addObserver(
            MoviePlayerController::playbackDidFinishNotification(),
            [this](const platform::Notification& n) {
                finishes.push_back(n.userInfo.value(MoviePlayerController::finishReasonKey()).toInt());
                errors.push_back(n.userInfo.value(MoviePlayerController::errorKey()).toString());
            },
            this);
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(this); }

    QUrl file(const QString& name, const QByteArray& bytes)
    {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return QUrl::fromLocalFile(out.fileName());
    }
    QUrl drawnFilm()
    {
        return file(QStringLiteral("film.mp4"),
                    museumserver::PictureMaker().film(QStringLiteral("upload/video/t.mp4"), QStringLiteral("T")));
    }

    QTemporaryDir dir;
    std::vector<const void*> readyPosts;
    std::vector<int> finishes;
    std::vector<QString> errors;
};

} // namespace

TEST_F(MoviePlayerControllerTest, PlaysAFilmToItsEndShowingItsPictures)
{
    MoviePlayerController player(drawnFilm());
    EXPECT_FALSE(qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"));
    player.view()->setFrame(QRectF(0, 0, 160, 90));
    EXPECT_TRUE(std::isnan(player.currentPlaybackTime()) || player.currentPlaybackTime() == 0.0);
    player.play();
    ASSERT_TRUE(testsupport::waitFor([&] { return !readyPosts.empty(); }));
    EXPECT_EQ(readyPosts.front(), &player);
    EXPECT_TRUE(player.isReadyForDisplay());
    EXPECT_DOUBLE_EQ(player.playableDuration(), 3.0);
    EXPECT_EQ(player.playbackState(), MoviePlayerController::PlaybackState::Playing);

    // The picture sits in the middle, fitted; the bars beside it stay black.
    const QImage shown = player.view()->snapshotImage(1.0).convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(QColor(shown.pixel(80, 45)), QColor(Qt::black));
    EXPECT_EQ(QColor(shown.pixel(5, 45)), QColor(Qt::black));

    ASSERT_TRUE(testsupport::waitFor([&] { return !finishes.empty(); }));
    EXPECT_EQ(finishes, std::vector<int>{MoviePlayerController::PlaybackEnded});
    EXPECT_GE(player.currentPlaybackTime(), 2.5);

    // From the start again.
    player.setCurrentPlaybackTime(0);
    player.play();
    ASSERT_TRUE(testsupport::waitFor([&] { return player.currentPlaybackTime() > 0.2; }));
    EXPECT_LT(player.currentPlaybackTime(), 2.5);
    player.pause();
    EXPECT_EQ(player.playbackState(), MoviePlayerController::PlaybackState::Paused);
}

// The film page enlarges and shrinks its film by animating the view's frame:
// at every frame on the way the picture is fitted into the black box as it
// is shown, in its middle, not at the final size from the box's corner.
TEST_F(MoviePlayerControllerTest, ThePictureStaysFittedInTheMiddleWhileTheFrameAnimates)
{
    testsupport::VirtualClock clock;
    MoviePlayerController player(drawnFilm());
    const QRectF normal(205, 94, 614, 421), enlarged(0, 0, 1024, 658);
    player.view()->setFrame(normal);
    player.play();
    ASSERT_TRUE(testsupport::waitFor([&] { return player.isReadyForDisplay(); }));
    player.pause();
    const struct {
        const char* name;
        QRectF from, to;
    } moves[] = {{"enlarged", normal, enlarged}, {"shrunk", enlarged, normal}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        player.view()->setFrame(move.from);
        platform::View::animate(0.25, [&] { player.view()->setFrame(move.to); });
        for (int frame = 1; frame <= 16; ++frame) {
            SCOPED_TRACE(frame);
            clock.advance(1.0 / 60);
            const QImage shot = player.view()->snapshotImage(1.0).convertToFormat(QImage::Format_RGB32);
            // The picture: what is not the black around it.
            QRectF picture;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c(shot.pixel(x, y));
                    if (std::max({c.red(), c.green(), c.blue()}) > 40)
                        picture |= QRectF(x, y, 1, 1);
                }
            }
            // The drawn film is 4:3, narrower than either box: it fills the
            // box's height, with black bars of one width at its sides.
            const QRectF shown(QPointF(), player.view()->presentation().bounds.size());
            const QRectF fitted = platform::contentModeRect(platform::ContentMode::ScaleAspectFit, {4, 3}, shown);
            const auto near = [](double a, double b) { return std::abs(a - b) <= 1.5; };
            EXPECT_TRUE(near(picture.left(), fitted.left()) && near(picture.top(), fitted.top()) &&
                        near(picture.right(), fitted.right()) && near(picture.bottom(), fitted.bottom()))
                << text(picture) << " in " << text(shown) << ", fitted " << text(fitted);
        }
    }
}

TEST_F(MoviePlayerControllerTest, BytesThatAreNoFilmEndInAnError)
{
    MoviePlayerController player(file(QStringLiteral("broken.mp4"), QByteArray("{\"code\":1,\"msg\":\"\",\"result\":[")));
    player.play();
    ASSERT_TRUE(testsupport::waitFor([&] { return !finishes.empty(); }));
    EXPECT_EQ(finishes, std::vector<int>{MoviePlayerController::PlaybackError});
    EXPECT_FALSE(errors.front().isEmpty());
    EXPECT_EQ(errors.front(), player.errorString());
    EXPECT_TRUE(readyPosts.empty());
    EXPECT_TRUE(std::isnan(player.playableDuration()));
}

// A film the caller opened is read through its descriptor alone: laid over
// since by someone's bytes of the same name, it still plays, to its end and
// again; no path is given, so that it plays where /proc shows no
// descriptors too (the test below). The descriptor is open, on the film,
// while the media player goes: closed before it, its number could be
// another file's by the player's last read.
TEST_F(MoviePlayerControllerTest, PlaysAHeldFilmThroughItsDescriptorAlone)
{
    const QString path = drawnFilm().toLocalFile();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat film {};
    ASSERT_EQ(::fstat(fd, &film), 0);
    if (qEnvironmentVariableIsSet("MOVIE_TEST_WITHOUT_DESCRIPTOR_PATHS")) {
        ASSERT_TRUE(platform::descriptorPath(fd).isEmpty()) << "/proc shows the descriptors";
    }
    const QString theirs = dir.filePath(QStringLiteral("theirs.mp4"));
    {
        QFile someones(theirs);
        ASSERT_TRUE(someones.open(QIODevice::WriteOnly));
        someones.write("someone's film, named as the museum's");
    }
    ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()), 0);

    auto player = std::make_unique<MoviePlayerController>(std::make_shared<platform::HeldFile>(fd, path));
    EXPECT_TRUE(player->contentURL().isEmpty());
    player->play();
    ASSERT_TRUE(testsupport::waitFor([&] { return !finishes.empty(); }));
    EXPECT_EQ(finishes, std::vector<int>{MoviePlayerController::PlaybackEnded}) << errors.front().toStdString();
    EXPECT_DOUBLE_EQ(player->playableDuration(), 3.0);
    EXPECT_FALSE(readyPosts.empty());
    player->play(); // from the start again, read anew
    ASSERT_TRUE(testsupport::waitFor([&] { return finishes.size() == 2; }));
    EXPECT_EQ(finishes.back(), MoviePlayerController::PlaybackEnded) << errors.back().toStdString();

    // Told by a child of the media player, which goes last with it (the
    // player drops every connection of its own as it starts to go).
    auto* media = player->findChild<QMediaPlayer*>();
    ASSERT_TRUE(media);
    bool heldWhileItWent = false;
    QObject::connect(new QObject(media), &QObject::destroyed, [&] {
        struct stat held {};
        heldWhileItWent = ::fstat(fd, &held) == 0 && held.st_dev == film.st_dev && held.st_ino == film.st_ino;
    });
    player.reset();
    EXPECT_TRUE(heldWhileItWent);
}

// A machine whose /proc shows a process no descriptors of its own (a bare
// chroot, a locked-down /proc): the held film plays all the same. Run in a
// process of its own with an empty folder laid over its /proc/<pid>/fd, in a
// mount namespace of its own (user namespaces allowed, or root).
TEST_F(MoviePlayerControllerTest, AHeldFilmPlaysWhereProcShowsNoDescriptors)
{
    const QString hideDescriptors = QStringLiteral("mount -t tmpfs none /proc/$$/fd && exec \"$0\" \"$@\"");
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                      hideDescriptors, QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no mount namespace of its own for a process here";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MOVIE_TEST_WITHOUT_DESCRIPTOR_PATHS"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), hideDescriptors,
                 QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=MoviePlayerControllerTest.PlaysAHeldFilmThroughItsDescriptorAlone")});
    ASSERT_TRUE(testsupport::waitFor([&] { return child.state() == QProcess::NotRunning; }, 120000));
    const QByteArray played = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << played.toStdString() << child.readAllStandardError().toStdString();
    EXPECT_TRUE(played.contains("[  PASSED  ] 1 test")) << played.toStdString();
}

TEST_F(MoviePlayerControllerTest, EveryPlayerFollowsTheApplicationVolume)
{
    MoviePlayerController first(drawnFilm());
    MoviePlayerController::setApplicationVolume(0.25f);
    MoviePlayerController second(drawnFilm());
    EXPECT_FLOAT_EQ(first.volume(), 0.25f);
    EXPECT_FLOAT_EQ(second.volume(), 0.25f);
    MoviePlayerController::setApplicationVolume(7.0f);
    EXPECT_FLOAT_EQ(MoviePlayerController::applicationVolume(), 1.0f);
    EXPECT_FLOAT_EQ(first.volume(), 1.0f);
}

TEST_F(MoviePlayerControllerTest, TheBackendsProbingOfDecodersStaysOffTheConsole)
{
    testsupport::ConsoleCapture console;
    MoviePlayerController player(drawnFilm());
    player.play();
    ASSERT_TRUE(testsupport::waitFor([&] { return player.isReadyForDisplay(); }));
    // Qt's backend says each step of its probing as a plain debug line.
    for (const auto& line : console.chatter())
        ADD_FAILURE() << line.category.toStdString() << ": " << line.text.toStdString();
    // FFmpeg writes to the console itself: only what is fatal passes.
    void* avutil = ::dlopen("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(avutil);
    const auto level = reinterpret_cast<int (*)()>(::dlsym(avutil, "av_log_get_level"));
    ASSERT_TRUE(level);
    EXPECT_EQ(level(), AV_LOG_FATAL);
    ::dlclose(avutil);
}

// A kiosk with no GPU and no sound server: the first film of a process (the
// media start, which says what it lacks once per process) writes nothing to
// the console. It is run in a process of its own, where it is the first film,
// with no sound server to reach (an empty runtime folder).
TEST_F(MoviePlayerControllerTest, TheFirstFilmOfAKioskWithoutGPUOrSoundSaysNothing)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.remove(QStringLiteral("PULSE_SERVER"));
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    environment.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MoviePlayerControllerTest.PlaysAFilmToItsEndShowingItsPictures")});
    ASSERT_TRUE(testsupport::waitFor([&] { return child.state() == QProcess::NotRunning; }, 120000));
    const QByteArray played = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << played.toStdString();
    EXPECT_TRUE(played.contains("[  PASSED  ] 1 test")) << played.toStdString();
    // Qt writes its messages to the standard error; gtest writes to the output.
    EXPECT_EQ(child.readAllStandardError().toStdString(), "");
}
