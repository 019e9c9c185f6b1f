// The debug screen: its rows, and taps that send (or only make) requests to
// the demo museum.
#include "ServiceTestSupport.h"

#include "MuseumServer.h"
#include "ViewTestSupport.h"
#include "platform/Label.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"
#include "platform/UserDefaults.h"
#include "service/DataManagerTest.h"

#include <QMutex>
#include "service/Transfer.h"

namespace {

// The debug screen's lines; the museum server logs from its own threads, so
// the handler takes a lock and keeps only the screen's category.
QMutex logLock;
QStringList capturedLog;
// Only lines of the "museum.debug" category are kept; every other message is dropped rather than
// handed to the previous handler, so nothing else reaches the console while this handler is
// installed.
void captureLog(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    // The category pointer is checked for null before a QLatin1String is built from it.
    if (context.category && QLatin1String(context.category) == QLatin1String("museum.debug")) {
        QMutexLocker hold(&logLock);
        capturedLog.append(text);
    }
}
// Returns a copy made under the lock, so a caller can filter it while server threads keep
// appending; a `from` at or past the end gives an empty list.
QStringList logSince(int from)
{
    QMutexLocker hold(&logLock);
    return capturedLog.mid(from);
}
// Taken as a mark before a tap and passed later to logSince, so only lines logged after the tap
// are searched.
int logSize()
{
    QMutexLocker hold(&logLock);
    return int(capturedLog.size());
}

class DebugScreenTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(museum.start()) << museum.error().toStdString();
        DataManager::shareDataManager().setServerAddress(museum.baseUrl());
        screen = std::make_shared<DataManagerTest>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        {
            // Cleared before the handler is installed, so a mark of zero means the start of this
            // test's lines.
            QMutexLocker hold(&logLock);
            capturedLog.clear();
        }
        previous = qInstallMessageHandler(captureLog);
    }

    void TearDown() override
    {
        // The handler is restored first, so anything logged while tearing down goes to the
        // previous handler.
        qInstallMessageHandler(previous);
        window->setRootViewController(nullptr);
        screen.reset();
        Transfer::closeIdleConnections();
        museum.stop();
        ServiceTest::TearDown();
    }

    // Brings the row into view and taps it like a finger would.
    void tapRow(int row)
    {
        auto table = screen->tableView();
        const auto path = platform::IndexPath::forRow(row, 0);
        table->scrollToRowAtIndexPath(path, platform::TableViewScrollPosition::Middle, false);
        auto cell = table->cellForRowAtIndexPath(path);
        // A failed assert here returns only from tapRow, not from the calling test; the row number
        // in the message shows which row had no cell.
        ASSERT_TRUE(cell) << row;
        testsupport::tap(*cell);
    }

    // Requests the museum saw after `from`, as "METHOD path".
    QStringList seenSince(size_t from) const
    {
        QStringList out;
        const auto all = museum.requests();
        for (size_t i = from; i < all.size(); ++i) {
            // HEAD requests are left out, so only the requests a row sends are counted. For
            // example, with `from` at 4, a HEAD at index 4 and a GET at index 5 give one entry,
            // "METHOD path" for the GET.
            if (all[i].method != QLatin1String("HEAD")) {
                out << all[i].method + " " + all[i].path;
            }
        }
        return out;
    }

    museumserver::MuseumServer museum;
    std::shared_ptr<DataManagerTest> screen;
    QtMessageHandler previous = nullptr;
};

TEST_F(DebugScreenTest, OneRowPerTitle)
{
    auto table = screen->tableView();
    ASSERT_EQ(screen->datas().size(), 46);
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 46);
    EXPECT_EQ(screen->datas().first(), QStringLiteral("Regist user"));
    EXPECT_EQ(screen->datas().at(17), QStringLiteral("楼层信息点信息"));
    EXPECT_EQ(screen->datas().last(), QStringLiteral("12.8 兴趣小组 回帖查询"));
    auto cell = table->cellForRowAtIndexPath(platform::IndexPath::forRow(1, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), QStringLiteral("Login"));
    EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("Cell"));
}

TEST_F(DebugScreenTest, TestAccountComesFromTheSettings)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("tester9"), QString::fromLatin1(DataManagerTest::kAccountKey));
    // The password and account both come from the account stored in the settings.
    const UserPtr user = DataManagerTest::testUser();
    EXPECT_EQ(user->account, QStringLiteral("tester9"));
    EXPECT_EQ(user->pwd, QStringLiteral("tester9"));
    EXPECT_EQ(user->nickname, QStringLiteral("nickname"));
    EXPECT_FALSE(user->mail.isEmpty());
    EXPECT_FALSE(user->mobile.isEmpty());
    defaults.removeObjectForKey(QString::fromLatin1(DataManagerTest::kAccountKey));
    // With the setting removed, the account falls back to "debugtester".
    EXPECT_EQ(DataManagerTest::testUser()->account, QStringLiteral("debugtester"));
}

TEST_F(DebugScreenTest, TappedRowsSendTheirRequestsAndLogTheResults)
{
    struct Case {
        int row;
        const char* request; // nothing: made, not sent
        const char* log;
    };
    const Case cases[] = {
        {17, "GET museum/app/museum/floors/1/pointinfos", "infos: ("},
        {13, nullptr, nullptr},
        {15, "GET museum/app/museum/exhibits/22/position", "infoItem: "},
        {1, nullptr, nullptr},
        {39, "GET museum/app/community/interestgroup", "pageItem: <PageItem"},
        {40, "POST museum/app/community/interestgroup/3/join", nullptr},
        {44, "GET museum/app/community/interestgroup", "兴趣小组的帖子: <PageItem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Both marks are taken before the tap, so earlier requests and log lines cannot satisfy
        // the checks.
        const size_t before = museum.requests().size();
        const int logged = logSize();
        tapRow(c.row);
        if (c.request) {
            // This waits for any request, then checks only the first; startsWith lets the actual
            // path carry a query after the expected text.
            ASSERT_TRUE(testsupport::waitFor([&] { return !seenSince(before).isEmpty(); }));
            EXPECT_TRUE(seenSince(before).first().startsWith(QString::fromUtf8(c.request)))
                << seenSince(before).join(", ").toStdString();
        }
        if (c.log) {
            ASSERT_TRUE(testsupport::waitFor([&] {
                return !logSince(logged).filter(QString::fromUtf8(c.log)).isEmpty();
            })) << logSince(logged).join("\n").toStdString();
        }
        // Events are drained before the "nothing sent" check, so a request the tap queued would
        // have had its chance to go out.
        drainEvents();
        if (!c.request) {
            EXPECT_TRUE(seenSince(before).isEmpty()) << seenSince(before).join(", ").toStdString();
        }
        // Sent requests cover the window with their overlay until they end.
        ASSERT_TRUE(testsupport::waitFor([&] {
            // Each poll settles the window so an ended request can take its overlay down; every
            // overlay must be gone before the next row is tapped.
            settle();
            return platform::ProgressHUD::allHUDsForView(window.get()).empty();
        }));
    }
}

} // namespace
