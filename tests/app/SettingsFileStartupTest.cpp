#include "MuseumServer.h"
#include "TestSupport.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct GuideRun {
    int code = -1;
    QString errors;
};

GuideRun runGuide(const QTemporaryDir& dir, const QString& settings, const QStringList& extra)
{
    QProcess guide;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MUSEUM_STORAGE_DIR", dir.filePath("storage"));
    env.insert("MUSEUM_SETTINGS_FILE", settings);
    guide.setProcessEnvironment(env);
    guide.start(MUSEUM_GUIDE_BINARY, QStringList{"--screenshot", dir.filePath("screen.png")} + extra);
    // The museums answer on this thread.
    EXPECT_TRUE(testsupport::waitFor([&] { return guide.state() == QProcess::NotRunning; }, 30000));
    return {guide.exitCode(), QString::fromLocal8Bit(guide.readAllStandardError())};
}

} // namespace

// A keeper names the museum's server in the settings file: the guide asks it
// at its next start, although an earlier run stored the bundle's server; and
// --server still wins over the file for its run. The store keeps what it had.
TEST(Startup, TheSettingsFilesServerIsAskedAndTheCommandLineWinsOverIt)
{
    museumserver::MuseumServer named;
    museumserver::MuseumServer given;
    ASSERT_TRUE(named.start()) << named.error().toStdString();
    ASSERT_TRUE(given.start()) << given.error().toStdString();
    QTemporaryDir dir;
    const QString store = dir.filePath("storage/data/defaults.cbor");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("storage/data")));
    {
        platform::UserDefaults earlier(store);
        earlier.setObject(QStringLiteral("http://127.0.0.1:18080/"), "PreferenceEdition");
        ASSERT_TRUE(earlier.synchronize());
    }
    // Positioning datagrams from the test machine's other guides and walkers
    // are no sender of this building's.
    const QString settings = dir.filePath("settings.conf");
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# this building\nPreferenceEdition = " + named.baseUrl().toUtf8() + "\nLocateSenders = 192.0.2.1\n");
    file.close();

    const GuideRun first = runGuide(dir, settings, {});
    EXPECT_EQ(first.code, 0) << first.errors.toStdString();
    EXPECT_FALSE(first.errors.contains("museum.settings")) << first.errors.toStdString();
    EXPECT_FALSE(named.requests().empty());

    named.clearRequests();
    const GuideRun second = runGuide(dir, settings, {"--server", given.baseUrl()});
    EXPECT_EQ(second.code, 0) << second.errors.toStdString();
    EXPECT_FALSE(given.requests().empty());
    EXPECT_TRUE(named.requests().empty()) << named.requests().front().path.toStdString();

    EXPECT_EQ(platform::UserDefaults(store).dictionaryRepresentation().value("PreferenceEdition"),
              QVariant("http://127.0.0.1:18080/"));
}
