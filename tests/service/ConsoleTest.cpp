// What the guide writes to the console while it runs: warnings and errors
// only. The traces of every positioning datagram and of whole replies are
// debug lines of their own categories, off unless asked for.
#include "DemoMuseumFixture.h"

#include "ConsoleCapture.h"
#include "platform/UserDefaults.h"

#include <QHostAddress>

namespace {

class ConsoleTest : public DemoMuseumTest {
protected:
    void SetUp() override
    {
        DemoMuseumTest::SetUp();
        // Datagrams from loopback, whose in-museum server is the demo museum.
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setObject(museum.baseUrl(), QString::fromLatin1(DataManager::kInMuseumServerKey));
        defaults.setObject(QStringLiteral("127.0.0.1"), QString::fromLatin1(DataManager::kLocateSendersKey));
    }

    void TearDown() override
    {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QString::fromLatin1(DataManager::kInMuseumServerKey));
        defaults.removeObjectForKey(QString::fromLatin1(DataManager::kLocateSendersKey));
        DemoMuseumTest::TearDown();
    }
};

TEST_F(ConsoleTest, DatagramsAndRepliesAreTracedOnlyWhenAsked)
{
    struct Row {
        const char* name;
        QString category;
        QString trace; // a piece of the trace when it is asked for
        std::function<void()> act;
    };
    const std::vector<Row> rows = {
        {"a positioning datagram", QStringLiteral("museum.locate.datagram"), QStringLiteral("item.areaType:5"),
         [] {
             DataManager::shareDataManager().udpSocketDidReceiveData("0,3125,-625,0,3,5,192.168.1.20",
                                                                    QHostAddress(QStringLiteral("127.0.0.1")));
         }},
        {"a datagram from another sender", QStringLiteral("museum.locate.datagram"), QStringLiteral("dropped"),
         [] {
             DataManager::shareDataManager().udpSocketDidReceiveData("0,3125,-625,0,3,5,192.168.1.20",
                                                                    QHostAddress(QStringLiteral("10.1.2.3")));
         }},
        {"the game records' reply", QStringLiteral("museum.game"), QStringLiteral("result"),
         [this] {
             const auto [records, ok] = run<QList<GameRecordItemPtr>>(
                 [](auto cb) { return DataManager::loadGameStatisticalWithUser(visitor(2), cb); });
             EXPECT_TRUE(ok);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::ConsoleCapture console;
        row.act();
        for (const auto& line : console.chatter())
            ADD_FAILURE() << line.category.toStdString() << ": " << line.text.toStdString();

        console.setFilterRules(row.category + QStringLiteral(".debug=true"));
        row.act();
        const auto traces = console.of(row.category);
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_EQ(traces[0].type, QtDebugMsg);
        EXPECT_TRUE(traces[0].text.contains(row.trace)) << traces[0].text.toStdString();
    }
}

} // namespace
