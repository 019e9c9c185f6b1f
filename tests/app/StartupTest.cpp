#include "TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// With no display the guide renders offscreen, writes what it shows and
// exits: the run command relies on that.
TEST(Startup, HeadlessRunWritesAScreenshotOfTheFirstScreen)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath("screen.png");
    QProcess guide;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MUSEUM_STORAGE_DIR", dir.filePath("storage"));
    guide.setProcessEnvironment(env);
    guide.start(MUSEUM_GUIDE_BINARY, {"--server", "http://127.0.0.1:9/", "--screenshot", shot});
    ASSERT_TRUE(guide.waitForFinished(30000));
    EXPECT_EQ(guide.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(guide.exitCode(), 0) << guide.readAllStandardError().toStdString();

    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1024, 768));
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 4) {
        for (int x = 0; x < image.width() && !varied; x += 4) {
            varied = image.pixel(x, y) != first;
        }
    }
    EXPECT_TRUE(varied) << "the screenshot is one flat colour";
}
