#include "TestSupport.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

struct StopCase {
    const char* name;
    int signal;
    // While the first one's quit is under way: the stops that leave it to go
    // on, then the one that ends the guide at once.
    std::vector<int> meanwhile;
    int ending;
};

// The guide with its cache folder refused (a link), so that the pinyin
// engine's user folder is a temporary one of the run's, in a temporary folder
// of the test's own; it has typed pinyin, and the browser engine has started
// ahead, which may touch the process's signals.
class StopSignalTest : public ::testing::TestWithParam<StopCase> {
protected:
    void startTyping(const QStringList& extraEnvironment = {})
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
        guide.start(STOPPED_GUIDE_BINARY, {"--on-screen-keyboard"});
        ASSERT_TRUE(waitForLine());
        ASSERT_EQ(guide.state(), QProcess::Running) << guide.readAllStandardError().toStdString();
        ASSERT_TRUE(said.startsWith("typed ni with ")) << said.toStdString();
        ASSERT_FALSE(said.startsWith("typed ni with 0 ")) << "the pinyin dictionary did not load";
        const QStringList madeForTheRun = QDir(tmp).entryList({"museum-guide-*"}, QDir::Dirs | QDir::Hidden);
        ASSERT_EQ(madeForTheRun.size(), 1) << madeForTheRun.join(' ').toStdString();
        said.clear();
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
// with SIGHUP as the session stops, a keeper at a terminal with Ctrl-C. Each
// ends the run as closing the window does, with 0: the change made just
// before is written, the pinyin engine's folder is gone with the run, and the
// console says nothing more.
TEST_P(StopSignalTest, EndsTheRunCleanlyAndLeavesNothingInTheTemporaryFolder)
{
    ASSERT_NO_FATAL_FAILURE(startTyping());
    ASSERT_NO_FATAL_FAILURE(stop(GetParam().signal));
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

// A guide stuck in its quit is ended by the next SIGTERM or SIGINT, as the
// signal's default action ends a process. A hang-up meanwhile (xinit's, beside
// the service manager's SIGTERM) leaves the quit to go on.
TEST_P(StopSignalTest, ASecondStopDuringTheQuitEndsTheGuideAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(startTyping({"STOPPED_GUIDE_HANGS_ON_QUIT"}));
    ASSERT_NO_FATAL_FAILURE(stop(GetParam().signal));
    ASSERT_TRUE(waitForLine());
    ASSERT_EQ(said, "quitting\n");
    for (const int signal : GetParam().meanwhile) {
        said.clear();
        ASSERT_NO_FATAL_FAILURE(stop(signal));
        ASSERT_TRUE(waitForLine());
        ASSERT_EQ(said, "still quitting\n") << signal;
    }
    ASSERT_NO_FATAL_FAILURE(stop(GetParam().ending));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(guide.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(guide.exitCode(), GetParam().ending);
}

// A hang-up alone never ends a quit at once: the first SIGTERM after it is a
// stop of its own, the next one ends the guide.
INSTANTIATE_TEST_SUITE_P(Stops, StopSignalTest,
                         ::testing::Values(StopCase{"ServiceManager", SIGTERM, {SIGHUP}, SIGINT},
                                           StopCase{"CtrlC", SIGINT, {SIGHUP}, SIGTERM},
                                           StopCase{"HangUp", SIGHUP, {SIGHUP, SIGTERM}, SIGTERM}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });
