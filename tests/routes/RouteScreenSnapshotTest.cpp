#include "RouteScreenFixture.h"

#include "platform/Image.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Picture and font warnings, from whatever thread logs them.
QMutex logLock;
QStringList capturedLog;
void captureLog(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    const QLatin1String category(context.category ? context.category : "");
    if (category == QLatin1String("museum.platform.image") || category == QLatin1String("museum.platform.font")) {
        QMutexLocker hold(&logLock);
        capturedLog.append(text);
    }
}

} // namespace

class RouteScreenSnapshotTest : public RouteScreenTest {
protected:
    void SetUp() override
    {
        RouteScreenTest::SetUp();
        platform::Image::clearCache(); // every missing picture warns again
        {
            QMutexLocker hold(&logLock);
            capturedLog.clear();
        }
        previous = qInstallMessageHandler(captureLog);
    }

    void TearDown() override
    {
        qInstallMessageHandler(previous);
        RouteScreenTest::TearDown();
    }

    void snapshot(const QString& name)
    {
        const QImage shot = window->snapshot();
        EXPECT_FALSE(testsupport::isUniform(shot));
        EXPECT_TRUE(testsupport::writeSnapshot(*window, name));
        QMutexLocker hold(&logLock);
        EXPECT_TRUE(capturedLog.isEmpty()) << capturedLog.join(QLatin1Char('\n')).toStdString();
    }

    QtMessageHandler previous = nullptr;
};

TEST_F(RouteScreenSnapshotTest, TheRouteScreenInItsStates)
{
    signIn();
    open(5);
    // Wait for the stops' pictures.
    testsupport::waitFor([] { return false; }, 300);
    clock.advance(1);
    snapshot(QStringLiteral("VisitRouteViewController.png"));

    addTarget(QStringLiteral("熊猫"), 0);
    const int before = countSeen(kKeyword);
    typeIntoInputRow(QStringLiteral("虎"));
    ASSERT_TRUE(waitForSuggestions(before));
    snapshot(QStringLiteral("VisitRouteViewController-suggestions.png"));

    screen->BackgroundTaped();
    clock.advance(0.5);
    const auto own = strip().back();
    screen->myRouteScrollView()->scrollRectToVisible(own->frame(), false);
    testsupport::longPress(*own, 0.6);
    clock.advance(0.35);
    snapshot(QStringLiteral("VisitRouteViewController-wiggle.png"));
}
