#pragma once

// The community home's screens against the demo museum, on virtual time:
// panels in the area below the catalog bar, lists in the home's result area
// inside a navigation controller of their own, and a larger museum for the
// paging tests.
#include "service/Transfer.h"
#include "../app/RemotePictureSupport.h"
#include "../personal/PersonalScreenSupport.h"
#include "../service/DemoMuseumFixture.h"

#include "app/RemoteImageLoader.h"
#include "service/DataManager.h"

#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/PullToRefresh.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include "EditedDemoMuseum.h"
#include "SignInSupport.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

namespace hometest {

// The demo museum's data with more of everything the home's lists page
// through, written into `folder`:
// - 35 more interest groups (ids 101 to 135), whose introductions spell a
//   height for the fixed measurer ("84", "85", "100", then "20");
// - 35 more posts of "恐龙迷" (id 2) in group 1 (ids 3001 to 3035);
// - 31 activity-party posts titled "化石之夜 N" (ids 3101 to 3131);
// - 35 more replies of "恐龙迷" to post 2 (ids 5001 to 5035).
inline bool writeLargeMuseum(const QString& folder)
{
    return communitytest::writeDemoMuseumWithCommunity(folder, [](QJsonObject& community) {

        QJsonArray groups = community.value(QStringLiteral("groups")).toArray();
        const char* heights[] = {"84", "85", "100"};
        for (int i = 0; i < 35; ++i) {
            QJsonObject group;
            group[QStringLiteral("id")] = 101 + i;
            group[QStringLiteral("name")] = QStringLiteral("小组 %1").arg(i + 1);
            group[QStringLiteral("titlePic")] = QStringLiteral("upload/community/group-%1.jpg").arg(101 + i);
            group[QStringLiteral("introduce")] = QString::fromLatin1(i < 3 ? heights[i] : "20");
            group[QStringLiteral("vote")] = i;
            group[QStringLiteral("creatorId")] = 1 + i % 4;
            group[QStringLiteral("daysAgo")] = 500 + i;
            groups.append(group);
        }
        community[QStringLiteral("groups")] = groups;

        QJsonArray posts = community.value(QStringLiteral("posts")).toArray();
        auto post = [](int id, int channel, const QString& title, int user, int minutesAgo) {
            QJsonObject p;
            p[QStringLiteral("id")] = id;
            p[QStringLiteral("channel")] = channel;
            p[QStringLiteral("title")] = title;
            p[QStringLiteral("content")] = title + QStringLiteral("的内容。");
            p[QStringLiteral("userId")] = user;
            p[QStringLiteral("minutesAgo")] = minutesAgo;
            p[QStringLiteral("pics")] = QJsonArray();
            p[QStringLiteral("browseNum")] = 0;
            p[QStringLiteral("praiseNum")] = 0;
            p[QStringLiteral("isEssence")] = false;
            p[QStringLiteral("isHot")] = false;
            return p;
        };
        for (int i = 0; i < 35; ++i) {
            QJsonObject p = post(3001 + i, 1, QStringLiteral("恐龙笔记 %1").arg(i + 1), 2, 20000 + i);
            p[QStringLiteral("groupId")] = 1;
            posts.append(p);
        }
        for (int i = 0; i < 31; ++i)
            posts.append(post(3101 + i, 2, QStringLiteral("化石之夜 %1").arg(i + 1), 3, 30000 + i));
        community[QStringLiteral("posts")] = posts;

        QJsonArray replies = community.value(QStringLiteral("replies")).toArray();
        for (int i = 0; i < 35; ++i) {
            QJsonObject r;
            r[QStringLiteral("id")] = 5001 + i;
            r[QStringLiteral("postId")] = 2;
            r[QStringLiteral("userId")] = 2;
            r[QStringLiteral("content")] = QStringLiteral("第 %1 条回复").arg(i + 1);
            r[QStringLiteral("minutesAgo")] = 40000 + i;
            r[QStringLiteral("isCorrect")] = 0;
            replies.append(r);
        }
        community[QStringLiteral("replies")] = replies;
    });
}

} // namespace hometest

class HomeTest : public DemoMuseumTest {
protected:
    void SetUp() override
    {
        DemoMuseumTest::SetUp();
        dropPictureLoads();
        signOut();
        loginToken = platform::NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("SystemManagementLoginNotification"), [this](const platform::Notification&) { ++logins; },
            this);
    }

    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(loginToken);
        dropPictureLoads();
        signOut();
        area.reset();
        window->setRootViewController(nullptr);
        if (large) {
            Transfer::closeIdleConnections();
            large->stop();
        }
        DemoMuseumTest::TearDown();
    }

    // Loads left running by an earlier test hang on its stopped museum and
    // would hold up this test's wait for its pictures.
    static void dropPictureLoads()
    {
        auto loader = QVRemoteImageLoader::sharedLoader();
        const auto queue = loader->connections();
        for (const auto& connection : queue)
            loader->cancelLoadingURL(connection->URL());
    }

    // The demo visitors: 1 "visitor" (小游客), 2 "explorer" (恐龙迷).
    static UserPtr signIn(qint64 sid, const QString& nickname = {}, model::Value score = model::Value(100),
                          const QString& portraitPath = {})
    {
        return testsupport::signIn(sid, QStringLiteral("visitor%1").arg(sid), [&](User& user) {
            user.portraitPath = portraitPath;
            user.nickname = nickname.isEmpty() ? QStringLiteral("访客%1").arg(sid) : nickname;
            user.score = score;
        });
    }
    static void signOut() { testsupport::signOut(); }

    // The home's screen, with `first` at the root of a navigation controller
    // in its result area (754 x 658 below the top bar), as the catalog
    // container and the search panel are shown.
    void showInArea(const std::shared_ptr<platform::ViewController>& first)
    {
        home = std::make_shared<platform::ViewController>();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        home->view()->setBackgroundColor(QColor(228, 228, 228));
        area = std::make_shared<platform::NavigationController>(first);
        home->addChildViewController(area);
        area->view()->setFrame(QRectF(270, 110, 754, 658));
        first->view()->setFrame(area->view()->bounds());
        home->view()->addSubview(area->view());
        area->didMoveToParentViewController(home.get());
    }

    // A panel as the catalog container shows it: 754 x 585 under its bars.
    void showAsPanel(const std::shared_ptr<platform::ViewController>& panel)
    {
        home = std::make_shared<platform::ViewController>();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        home->view()->setBackgroundColor(QColor(228, 228, 228));
        home->addChildViewController(panel);
        panel->view()->setFrame(QRectF(270, 183, 754, 585));
        home->view()->addSubview(panel->view());
        panel->didMoveToParentViewController(home.get());
    }

    // Switches the guide to a museum with the larger data.
    void useLargeMuseum()
    {
        ASSERT_TRUE(largeData.isValid());
        ASSERT_TRUE(hometest::writeLargeMuseum(largeData.path()));
        museumserver::Options options;
        options.dataDir = largeData.path();
        large = std::make_unique<museumserver::MuseumServer>(options);
        ASSERT_TRUE(large->start()) << large->error().toStdString();
        DataManager::shareDataManager().setServerAddress(large->baseUrl());
    }
    // The museum the guide talks to.
    museumserver::MuseumServer& server() { return large ? *large : museum; }
    // The queries the museum got at `path`, oldest first.
    std::vector<QMap<QString, QString>> queries(const QString& path)
    {
        std::vector<QMap<QString, QString>> found;
        for (const auto& r : server().requests()) {
            if (r.path == path)
                found.push_back(r.query);
        }
        return found;
    }

    // The form the museum got last at `path`.
    QMap<QString, QString> lastForm(const QString& path)
    {
        QMap<QString, QString> form;
        for (const auto& r : server().requests()) {
            if (r.path == path)
                form = r.form;
        }
        return form;
    }

    // Waits for the server's answers while the clock moves on, then lets
    // the screen settle.
    bool waitUntil(const std::function<bool()>& condition, double settleSeconds = 1.0)
    {
        const bool ok = testsupport::waitAdvancing(clock, condition);
        clock.advance(settleSeconds);
        return ok;
    }
    // Gives late answers the chance to arrive.
    void settleAnswers()
    {
        testsupport::waitFor([] { return false; }, 150);
        clock.advance(1.0);
    }

    // Drags a list down from its top (refresh) or up past its end (more).
    void pullDown(platform::ScrollView& list)
    {
        list.setContentOffset(list.minimumContentOffset());
        testsupport::pan(list, QPointF(0, 300), 0.6, 12);
        clock.advance(1.0);
    }
    void pullUp(platform::ScrollView& list)
    {
        list.setContentOffset(list.maximumContentOffset());
        testsupport::pan(list, QPointF(0, -300), 0.6, 12);
        clock.advance(1.0);
    }
    static bool busy(const platform::PullToRefresh& refresh) { return refresh.isRefreshing() || refresh.isLoadingMore(); }

    // The faults every list must survive, its rows kept.
    struct FaultCase {
        const char* name;
        museumserver::Fault fault;
    };
    static std::vector<FaultCase> listFaults()
    {
        return {{"code -1", museumserver::Fault::withCode(-1, QStringLiteral("服务器维护中"))},
                {"code -2 without a page", museumserver::Fault::withCode(-2, QStringLiteral("暂无数据"))},
                {"malformed body", museumserver::Fault::malformed()},
                {"dropped connection", museumserver::Fault::drop()}};
    }

    int logins = 0;
    platform::NotificationCenter::Token loginToken{};
    std::shared_ptr<platform::ViewController> home;
    std::shared_ptr<platform::NavigationController> area;
    QTemporaryDir largeData;
    std::unique_ptr<museumserver::MuseumServer> large;
};
