#pragma once

// A learning game alone in a test window, in a content area under the
// 110-point top bar as the look-and-study page holds it; fingers are played
// through the window's touch dispatch on virtual time.
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "platform/Image.h"
#include "platform/Window.h"

#include <QMutex>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace gametest {

// Warnings of missing pictures and fonts, from any test of the program.
inline QMutex logLock;
inline QStringList warnings;
inline void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtWarningMsg || !context.category)
        return;
    const QLatin1String category(context.category);
    if (category == QLatin1String("museum.platform.image") || category == QLatin1String("museum.platform.font")) {
        QMutexLocker hold(&logLock);
        warnings.append(text);
    }
}

} // namespace gametest

class GameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->setBackgroundColor(Qt::white);
        window->addSubview(content);
        {
            QMutexLocker hold(&gametest::logLock);
            gametest::warnings.clear();
        }
        // Pictures already loaded by earlier tests would not warn again.
        platform::Image::clearCache();
        previous_ = qInstallMessageHandler(gametest::captureLog);
    }

    void TearDown() override { qInstallMessageHandler(previous_); }

    QStringList pictureWarnings() const
    {
        QMutexLocker hold(&gametest::logLock);
        return gametest::warnings;
    }

    // Game points to window points.
    QPointF at(double x, double y) const { return content->convertPoint(QPointF(x, y), nullptr); }
    QPointF at(const QPointF& p) const { return at(p.x(), p.y()); }
    void tapAt(double x, double y) { testsupport::tapAt(*window, at(x, y)); }
    // One finger through game points.
    void drag(const std::vector<QPointF>& points, testsupport::DragEnd end = testsupport::DragEnd::Lift,
              double seconds = 0.3)
    {
        std::vector<QPointF> inWindow;
        for (const QPointF& p : points)
            inWindow.push_back(at(p));
        testsupport::drag(*window, inWindow, seconds, end);
    }

    // Writes the window next to the test program and checks it shows something.
    void snapshot(const QString& name)
    {
        ASSERT_TRUE(testsupport::writeSnapshot(*window, name));
        EXPECT_FALSE(testsupport::isUniform(window->snapshot()));
        EXPECT_TRUE(pictureWarnings().isEmpty()) << pictureWarnings().join(QLatin1Char('\n')).toStdString();
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::View> content = std::make_shared<platform::View>(QRectF(0, 110, 1024, 658));

private:
    QtMessageHandler previous_ = nullptr;
};
