#include "MuseumServer.h"
#include "TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool nearColour(QRgb pixel, const QColor& colour)
{
    const QColor c(pixel);
    return std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30 &&
           std::abs(c.blue() - colour.blue()) < 30;
}

} // namespace

// With no display the guide renders offscreen, waits until the map has
// settled, writes what it shows and exits: the run command relies on that.
TEST(Startup, HeadlessRunWritesAScreenshotOfTheMap)
{
    museumserver::MuseumServer museum;
    ASSERT_TRUE(museum.start()) << museum.error().toStdString();
    QTemporaryDir dir;
    const QString shot = dir.filePath("screen.png");
    QProcess guide;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MUSEUM_STORAGE_DIR", dir.filePath("storage"));
    guide.setProcessEnvironment(env);
    guide.start(MUSEUM_GUIDE_BINARY, {"--server", museum.baseUrl(), "--screenshot", shot});
    // The museum answers on this thread.
    ASSERT_TRUE(testsupport::waitFor([&] { return guide.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(guide.exitStatus(), QProcess::NormalExit);
    const QByteArray console = guide.readAllStandardError();
    EXPECT_EQ(guide.exitCode(), 0) << console.toStdString();
    EXPECT_FALSE(console.contains("did not settle"));
    // The network library is readied before the guide runs a thread.
    EXPECT_FALSE(console.contains("network library was readied")) << console.toStdString();

    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1024, 768));
    // The floor mark "L2" in the museum's rust colour in the top bar, and the
    // floor's points asked for.
    int rust = 0;
    for (int y = 14; y < 70; ++y)
        for (int x = 840; x < 910; ++x)
            rust += nearColour(image.pixel(x, y), QColor(201, 85, 56));
    EXPECT_GT(rust, 50);
    bool asked = false;
    for (const auto& request : museum.requests())
        asked = asked || request.path == QLatin1String("museum/app/museum/floors/1/pointinfos");
    EXPECT_TRUE(asked);
    museum.stop();
}
