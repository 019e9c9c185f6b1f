#include "TestSupport.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A stop, and what follows it while the guide is stuck in it.
struct StopCase {
    const char* name;
    // Sent at once: the stop's signals (none: the guide is told to quit on
    // its input, as its window closing quits it).
    std::vector<int> sent;
    // What the stopped guide is run with (stopped-guide/main.cpp says each).
    QStringList environment = {};
    // While it is stuck: the stops that leave it so, then the one that ends
    // the guide at once.
    std::vector<int> meanwhile = {};
    int ending = 0;
};

void PrintTo(const StopCase& stop, std::ostream* out) { *out << stop.name; }

// The guide with its cache folder refused (a link), so that the pinyin
// engine's user folder is a temporary one of the run's, in a temporary folder
// of the test's own; it has typed pinyin, and the browser engine has started
// ahead, which may touch the process's signals.
class StopSignalTest : public ::testing::TestWithParam<StopCase> {
protected:
    void startTyping(const QStringList& extraEnvironment = {}, std::function<void()> inTheChild = {})
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(tmp));
        ASSERT_TRUE(QDir().mkpath(storage));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("elsewhere")));
        ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), storage + "/cache"));
        const QString runtime = dir.filePath("runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("MUSEUM_STORAGE_DIR", storage);
        env.insert("TMPDIR", tmp);
        // A session's own, as a kiosk's login gives it: without one Qt keeps
        // a folder of the user's in the temporary folder, for every run.
        env.insert("XDG_RUNTIME_DIR", runtime);
        for (const QString& variable : extraEnvironment)
            env.insert(variable, "1");
        guide.setProcessEnvironment(env);
        if (inTheChild)
            guide.setChildProcessModifier(inTheChild);
        guide.start(STOPPED_GUIDE_BINARY, {"--on-screen-keyboard"});
        ASSERT_TRUE(waitForLine());
        ASSERT_EQ(guide.state(), QProcess::Running) << guide.readAllStandardError().toStdString();
        ASSERT_TRUE(said.startsWith("typed ni with ")) << said.toStdString();
        ASSERT_FALSE(said.startsWith("typed ni with 0 ")) << "the pinyin dictionary did not load";
        const QStringList madeForTheRun = QDir(tmp).entryList({"museum-guide-*"}, QDir::Dirs | QDir::Hidden);
        ASSERT_EQ(madeForTheRun.size(), 1) << madeForTheRun.join(' ').toStdString();
        said.remove(0, said.indexOf('\n') + 1);
    }
    bool waitForLine()
    {
        return testsupport::waitFor(
            [&] {
                said += guide.readAllStandardOutput();
                return said.contains('\n') || guide.state() == QProcess::NotRunning;
            },
            120000);
    }
    void TearDown() override
    {
        // What a failed check left running.
        if (guide.state() != QProcess::NotRunning) {
            guide.kill();
            guide.waitForFinished(30000);
        }
    }
    void stop(int signal) { ASSERT_EQ(::kill(pid_t(guide.processId()), signal), 0); }
    void stop(const std::vector<int>& sent)
    {
        for (const int signal : sent) {
            ASSERT_NO_FATAL_FAILURE(stop(signal));
        }
        if (sent.empty()) {
            ASSERT_EQ(guide.write("quit\n"), 5);
        }
    }
    bool waitForEnd()
    {
        return testsupport::waitFor([&] { return guide.state() == QProcess::NotRunning; }, 120000);
    }

    QTemporaryDir dir;
    const QString tmp = dir.filePath("tmp");
    const QString storage = dir.filePath("storage");
    QProcess guide;
    QByteArray said;
};

} // namespace

// A kiosk's service manager stops the guide with SIGTERM, xinit its client
// with SIGHUP as the session stops (both at once when the kiosk's service
// stops), a keeper at a terminal with Ctrl-C. Each ends the run as closing
// the window does, with 0: the change made just before is written, the
// pinyin engine's folder is gone with the run, and the console says nothing
// more.
TEST_P(StopSignalTest, EndsTheRunCleanlyAndLeavesNothingInTheTemporaryFolder)
{
    ASSERT_NO_FATAL_FAILURE(startTyping(GetParam().environment));
    ASSERT_NO_FATAL_FAILURE(stop(GetParam().sent));
    ASSERT_TRUE(waitForEnd());
    const std::string console = guide.readAllStandardError().toStdString();
    EXPECT_EQ(guide.exitStatus(), QProcess::NormalExit) << console;
    EXPECT_EQ(guide.exitCode(), 0) << console;
    const QStringList left = QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString() << "\n" << console;
    // Nothing of Qt's objects, used after the application went, on the way
    // out.
    EXPECT_FALSE(QString::fromStdString(console).contains("QObject::")) << console;
    const platform::UserDefaults written(storage + "/data/defaults.cbor");
    EXPECT_EQ(written.stringForKey("TypedBeforeTheStop"), "ni");
}

// The pinyin folder that stands in for the refused cache's is made at one
// place in the temporary folder: the one a run killed with SIGKILL left is
// the next run's, never one more, and goes with that run's stop.
TEST_P(StopSignalTest, ThePinyinFolderAKilledRunLeftIsTheNextRunsAndGoesWithIt)
{
    const QString left = tmp + QString("/museum-guide-pinyin-%1").arg(::geteuid());
    ASSERT_TRUE(QDir().mkpath(left));
    ASSERT_TRUE(QFile::setPermissions(left, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile stamp(left + "/user.conf");
    ASSERT_TRUE(stamp.open(QIODevice::WriteOnly));
    stamp.close();
    ASSERT_NO_FATAL_FAILURE(startTyping(GetParam().environment));
    ASSERT_NO_FATAL_FAILURE(stop(GetParam().sent));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(guide.exitCode(), 0);
    const QStringList after = QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_TRUE(after.isEmpty()) << after.join(' ').toStdString();
}

// On a full disk the settings' last change could not be written at the quit,
// and the store's destructor, run among the program's statics at exit,
// tried again and reached what was already destroyed (SIGSEGV, or "corrupted
// double-linked list"). The stores write at the quit, while everything
// lives, and never as a static goes: the guide ends with 0 at any stop,
// having said once that the change could not be stored.
TEST_P(StopSignalTest, EndsCleanlyOnAFullDisk)
{
    ASSERT_NO_FATAL_FAILURE(startTyping(GetParam().environment, [] {
        // No file of the guide's grows past nothing, as on a disk with no
        // room left; the signal the kernel sends with the refusal is
        // ignored, as a program that checks its writes does.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit full{0, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &full);
    }));
    ASSERT_NO_FATAL_FAILURE(stop(GetParam().sent));
    ASSERT_TRUE(waitForEnd());
    const QString console = QString::fromLocal8Bit(guide.readAllStandardError());
    EXPECT_EQ(guide.exitStatus(), QProcess::NormalExit) << console.toStdString();
    EXPECT_EQ(guide.exitCode(), 0) << console.toStdString();
    EXPECT_EQ(console.count(storage + "/data/defaults.cbor could not be stored (File too large)"), 1)
        << console.toStdString();
    EXPECT_FALSE(QFileInfo::exists(storage + "/data/defaults.cbor"));
}

// The signals of a kiosk's service stopping come within a moment of each
// other; the guide's own moment is a second, which a loaded machine could
// outlast between two calls of the test's.
const QStringList kTogether = {"STOPPED_GUIDE_STOPS_TOGETHER"};

INSTANTIATE_TEST_SUITE_P(Stops, StopSignalTest,
                         ::testing::Values(StopCase{"ServiceManager", {SIGTERM}}, StopCase{"CtrlC", {SIGINT}},
                                           StopCase{"HangUp", {SIGHUP}},
                                           StopCase{"KioskServiceStop", {SIGTERM, SIGHUP}, kTogether},
                                           StopCase{"KioskServiceStopHangUpFirst", {SIGHUP, SIGTERM}, kTogether}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

class SecondStopSignalTest : public StopSignalTest {};

// A guide stuck in its stop is ended by the next stop signal, whichever
// began it, as the signal's default action ends a process. Stuck once the
// application is gone (a static's destructor), it is ended by any stop
// signal: nothing reads what the handler would pass on.
TEST_P(SecondStopSignalTest, ASecondStopDuringTheStopEndsTheGuideAtOnce)
{
    const StopCase& stop = GetParam();
    ASSERT_NO_FATAL_FAILURE(startTyping(stop.environment));
    ASSERT_NO_FATAL_FAILURE(this->stop(stop.sent));
    const QByteArray stuck =
        stop.environment.contains("STOPPED_GUIDE_HANGS_AT_EXIT") ? "cleaning up" : "quitting";
    ASSERT_TRUE(waitForLine());
    ASSERT_EQ(said, stuck + "\n") << guide.readAllStandardError().toStdString();
    for (const int signal : stop.meanwhile) {
        said.clear();
        ASSERT_NO_FATAL_FAILURE(this->stop(signal));
        ASSERT_TRUE(waitForLine());
        ASSERT_EQ(said, "still " + stuck + "\n") << signal;
    }
    ASSERT_NO_FATAL_FAILURE(this->stop(stop.ending));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(guide.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(guide.exitCode(), stop.ending);
}

const QStringList kStuckInTheQuit = {"STOPPED_GUIDE_HANGS_ON_QUIT", "STOPPED_GUIDE_STOPS_APART"};
const QStringList kStuckAtTheExit = {"STOPPED_GUIDE_HANGS_AT_EXIT", "STOPPED_GUIDE_STOPS_APART"};

INSTANTIATE_TEST_SUITE_P(
    Stops, SecondStopSignalTest,
    ::testing::Values(StopCase{"ServiceManager", {SIGTERM}, kStuckInTheQuit, {}, SIGINT},
                      StopCase{"CtrlC", {SIGINT}, kStuckInTheQuit, {}, SIGTERM},
                      StopCase{"HangUp", {SIGHUP}, kStuckInTheQuit, {}, SIGTERM},
                      StopCase{"HangUpTwice", {SIGHUP}, kStuckInTheQuit, {}, SIGHUP},
                      StopCase{"AtTheLastCleanUp", {}, kStuckAtTheExit, {}, SIGTERM}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });
