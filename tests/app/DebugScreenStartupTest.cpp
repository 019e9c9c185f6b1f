#include "MuseumServer.h"
#include "TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QImage runGuide(const QString& server, const QStringList& extra, QTemporaryDir& dir, const QString& name)
{
    const QString shot = dir.filePath(name);
    QProcess guide;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MUSEUM_STORAGE_DIR", dir.filePath("storage"));
    guide.setProcessEnvironment(env);
    guide.start(MUSEUM_GUIDE_BINARY, QStringList{"--server", server, "--screenshot", shot} + extra);
    // The museum answers on this thread.
    EXPECT_TRUE(testsupport::waitFor([&] { return guide.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(guide.exitCode(), 0) << guide.readAllStandardError().toStdString();
    return QImage(shot);
}

} // namespace

// The debug screen is reached only through its own option: it is a white
// table of operations, not the guide's first screen.
TEST(Startup, DebugOptionOpensTheDebugScreen)
{
    museumserver::MuseumServer museum;
    ASSERT_TRUE(museum.start()) << museum.error().toStdString();
    QTemporaryDir dir;
    const QImage normal = runGuide(museum.baseUrl(), {}, dir, "normal.png");
    const QImage debug = runGuide(museum.baseUrl(), {"--debug-screen"}, dir, "debug.png");
    ASSERT_FALSE(normal.isNull());
    ASSERT_FALSE(debug.isNull());
    EXPECT_EQ(debug.size(), QSize(1024, 768));
    EXPECT_NE(normal, debug);
    // The table's background in a corner below the rows' text.
    EXPECT_EQ(QColor(debug.pixel(1000, 760)).lightness(), 255);
    EXPECT_LT(QColor(normal.pixel(1000, 760)).lightness(), 255);
}
