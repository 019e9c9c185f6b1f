/*
 * Snapshot tests of the route screen that also fail when any picture or font warning is logged.
 * SetUp clears the image cache and installs captureLog as the Qt message handler, and TearDown
 * restores the previous handler, so capture covers only the test body. snapshot() requires a
 * non-uniform window image, writes it under the given name and checks that the captured log is
 * still empty.
 */
#include "../app/RemotePictureSupport.h"
#include "RouteScreenFixture.h"

#include "platform/Image.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Picture and font warnings, from whatever thread logs them.
QMutex logLock;
// Shared with captureLog, which may run on any thread, so every access holds logLock.
QStringList capturedLog;
void captureLog(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    // A message without a category is compared as an empty category and dropped; only the two
    // platform categories are kept, and nothing is forwarded to the previous handler.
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
        // Kept so TearDown can reinstall it.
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
        // An all-one-colour shot fails the test but is still written out.
        EXPECT_FALSE(testsupport::isUniform(shot));
        EXPECT_TRUE(testsupport::writeSnapshot(*window, name));
        QMutexLocker hold(&logLock);
        // The log is never cleared between shots, so a warning from an earlier step fails this and
        // every later snapshot in the test.
        EXPECT_TRUE(capturedLog.isEmpty()) << capturedLog.join(QLatin1Char('\n')).toStdString();
    }

    QtMessageHandler previous = nullptr;
};

TEST_F(RouteScreenSnapshotTest, TheRouteScreenInItsStates)
{
    signIn();
    open(5);
    ASSERT_TRUE(testsupport::waitFor(testsupport::remotePicturesDelivered)); // the stops' pictures
    clock.advance(1);
    snapshot(QStringLiteral("VisitRouteViewController.png"));

    // Adds one target, then types a second keyword and stops with the suggestion list open, so the
    // shot shows it.
    addTarget(QStringLiteral("熊猫"), 0);
    const int before = countSeen(kKeyword);
    typeIntoInputRow(QStringLiteral("虎"));
    ASSERT_TRUE(waitForSuggestions(before));
    snapshot(QStringLiteral("VisitRouteViewController-suggestions.png"));

    // Closes the suggestions through the screen's background handler, then long-presses the last
    // card, the signed-in visitor's own route, to shoot it shaking.
    screen->BackgroundTaped();
    clock.advance(0.5);
    const auto own = strip().back();
    screen->myRouteScrollView()->scrollRectToVisible(own->frame(), false);
    testsupport::longPress(*own, 0.6);
    clock.advance(0.35);
    snapshot(QStringLiteral("VisitRouteViewController-wiggle.png"));
}

// The strip shows two whole cards whose titles stay clear of where the top
// bar's area icon hangs when it shows.
TEST_F(RouteScreenSnapshotTest, TheCardsInViewShowWholeTitlesBesideTheAreaBadge)
{
    open(4);
    auto bar = std::dynamic_pointer_cast<CustomNavigationController>(navigation);
    ASSERT_TRUE(bar);
    // Name and icon make the bar show the badge whose circle the titles must stay clear of.
    bar->setAreaName(QStringLiteral("未来之路"));
    bar->setAreaIcon(platform::Image::named(QStringLiteral("未来之路.png")));
    const auto badge = bar->areaIconView();
    ASSERT_TRUE(badge);
    // The badge in window coordinates; its centre and half its width serve as the circle's centre
    // and radius.
    const QRectF circle = badge->convertRect(badge->bounds(), nullptr);

    // The first two cards show whole, the third begins at the strip's end.
    const auto cards = strip();
    ASSERT_EQ(cards.size(), 4u);
    const QRectF shown = screen->myRouteScrollView()->convertRect(screen->myRouteScrollView()->bounds(), nullptr);
    const auto inWindow = [](const platform::View& view) { return view.convertRect(view.bounds(), nullptr); };
    for (size_t i = 0; i < cards.size(); ++i) {
        const auto& card = cards[i];
        SCOPED_TRACE(card->title().toStdString());
        // The back view in window coordinates must lie inside the strip's visible rect for indices
        // 0 and 1 and not for 2 and 3.
        EXPECT_EQ(shown.contains(inWindow(*card->backView())), i < 2);
        const auto title = testsupport::findLabel(*card, card->title());
        ASSERT_TRUE(title);
        EXPECT_FALSE(testsupport::reachesIntoCircle(testsupport::textRectInWindow(*title), circle.center(),
                                                    circle.width() / 2));
    }
    ASSERT_TRUE(testsupport::waitFor(testsupport::remotePicturesDelivered)); // the stops' pictures
    clock.advance(1);
    snapshot(QStringLiteral("VisitRouteViewController-area.png"));
}
