#pragma once

// The forum screens against the demo museum, shown where the community home
// shows them: in an area of 754 x 658 points right of the visitor card,
// inside a navigation controller of its own.
#include "service/Transfer.h"
#include "../app/RemotePictureSupport.h"
#include "../service/DemoMuseumFixture.h"

#include "community/Forum.h"
#include "service/DataManager.h"

#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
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

#include <functional>
#include <memory>

namespace communitytest {

// The demo museum's data with the forum made larger: 40 more activity-party
// posts (so a list has a second page) and a snapshot with 6 pictures, written
// into a folder of its own.
inline bool writeLargeForum(const QString& folder)
{
    return writeDemoMuseumWithCommunity(folder, [](QJsonObject& community) {
        QJsonArray posts = community.value(QStringLiteral("posts")).toArray();
        for (int i = 0; i < 40; ++i) {
            QJsonObject post;
            post[QStringLiteral("id")] = 1000 + i;
            post[QStringLiteral("channel")] = 2;
            post[QStringLiteral("title")] = QStringLiteral("周末活动 %1").arg(i + 1);
            post[QStringLiteral("content")] = QStringLiteral("第 %1 次活动的小结。").arg(i + 1);
            post[QStringLiteral("userId")] = 1 + i % 4;
            post[QStringLiteral("minutesAgo")] = 10000 + i;
            QJsonArray pics;
            if (i % 3 != 2)
                pics.append(QStringLiteral("upload/community/extra-%1%2.jpg").arg(i).arg(i % 3 == 0 ? "-tall" : ""));
            post[QStringLiteral("pics")] = pics;
            post[QStringLiteral("browseNum")] = i;
            post[QStringLiteral("praiseNum")] = i % 7;
            post[QStringLiteral("isEssence")] = false;
            post[QStringLiteral("isHot")] = false;
            posts.append(post);
        }
        QJsonObject album;
        album[QStringLiteral("id")] = 2000;
        album[QStringLiteral("channel")] = 4;
        album[QStringLiteral("title")] = QStringLiteral("六张照片");
        album[QStringLiteral("content")] = QStringLiteral("一次拍了六张。");
        album[QStringLiteral("userId")] = 2;
        album[QStringLiteral("minutesAgo")] = 5;
        QJsonArray six;
        for (int i = 0; i < 6; ++i)
            six.append(QStringLiteral("upload/community/six-%1.jpg").arg(i));
        album[QStringLiteral("pics")] = six;
        album[QStringLiteral("browseNum")] = 1;
        album[QStringLiteral("praiseNum")] = 0;
        album[QStringLiteral("isEssence")] = false;
        album[QStringLiteral("isHot")] = false;
        album[QStringLiteral("sourceType")] = 4;
        posts.append(album);
        community[QStringLiteral("posts")] = posts;
    });
}

// The demo museum started on the larger forum for the life of the object,
// in place of the server address the data manager had.
class LargeForumMuseum {
public:
    LargeForumMuseum()
    {
        if (!folder_.isValid() || !writeLargeForum(folder_.path()))
            return;
        museumserver::Options options;
        options.dataDir = folder_.path();
        server_ = std::make_unique<museumserver::MuseumServer>(options);
        if (!server_->start())
            return;
        previous_ = DataManager::shareDataManager().serverAddress();
        DataManager::shareDataManager().setServerAddress(server_->baseUrl());
        started_ = true;
    }
    ~LargeForumMuseum()
    {
        if (!started_)
            return;
        DataManager::shareDataManager().setServerAddress(previous_);
        Transfer::closeIdleConnections();
        server_->stop();
    }
    bool isStarted() const { return started_; }
    museumserver::MuseumServer& server() { return *server_; }

private:
    QTemporaryDir folder_;
    std::unique_ptr<museumserver::MuseumServer> server_;
    QString previous_;
    bool started_ = false;
};

// Warnings of missing pictures and faces, which a finished screen has none of.
inline QStringList& lookWarnings()
{
    static QStringList warnings;
    return warnings;
}

inline QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void captureLookWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (category == QLatin1String("museum.platform.image") || category == QLatin1String("museum.platform.font"))
        lookWarnings().append(message); // main thread only: pictures and faces are looked up there
    if (previousHandler())
        previousHandler()(type, context, message);
}

} // namespace communitytest

class CommunityScreenTest : public DemoMuseumTest {
protected:
    void SetUp() override
    {
        DemoMuseumTest::SetUp();
        communitytest::lookWarnings().clear();
        communitytest::previousHandler() = qInstallMessageHandler(communitytest::captureLookWarnings);
        // Screens hear that they appear only on a window that shows.
        window->makeKeyAndVisible();
        signOut();
        loginToken = platform::NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("SystemManagementLoginNotification"), [this](const platform::Notification&) { ++logins; },
            this);
    }

    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(loginToken);
        Forum::setMeasurerForTesting(nullptr);
        signOut();
        area.reset();
        window->setRootViewController(nullptr);
        qInstallMessageHandler(communitytest::previousHandler());
        DemoMuseumTest::TearDown();
    }

    // Texts measure as the number they spell ("120" is 120 points high;
    // anything else 20), cut to the box when it has a height.
    static void useFixedMeasurer()
    {
        Forum::setMeasurerForTesting([](const QString& text, const platform::Font&, double, double box) {
            bool number = false;
            const double h = text.toDouble(&number);
            const double height = number ? h : 20;
            return box > 0 ? std::min(height, box) : height;
        });
    }

    static UserPtr signIn(qint64 sid, qint64 score = 100)
    {
        return testsupport::signIn(sid, QStringLiteral("visitor%1").arg(sid), [&](User& user) {
            user.nickname = QStringLiteral("访客%1").arg(sid);
            user.score = model::Value(score);
        });
    }
    static void signOut() { testsupport::signOut(); }

    // The community home's area: a navigation controller whose first
    // screen is `first`.
    void showInArea(const std::shared_ptr<platform::ViewController>& first)
    {
        home = std::make_shared<platform::ViewController>();
        window->setRootViewController(home);
        home->view()->setBackgroundColor(QColor(228, 228, 228));
        area = std::make_shared<platform::NavigationController>(first);
        home->addChildViewController(area);
        area->view()->setFrame(QRectF(270, 110, 754, 658));
        home->view()->addSubview(area->view());
        area->didMoveToParentViewController(home.get());
    }

    // Waits for the server's answers and lets the screen settle.
    bool waitUntil(const std::function<bool()>& condition, double settleSeconds = 1.0)
    {
        const bool ok = testsupport::waitAdvancing(clock, condition);
        clock.advance(settleSeconds);
        return ok;
    }

    // The texts of the messages showing on a view (the key window's by
    // default), whichever line of the overlay they use.
    std::vector<QString> shown(const platform::View* view = nullptr) const
    {
        return testsupport::overlayTexts(view ? view : window.get(), true);
    }

    // The last form the museum received at `path`.
    museumserver::RecordedRequest posted(const QString& path) const
    {
        museumserver::RecordedRequest found;
        for (const auto& r : museum.requests()) {
            if (r.path == path && r.method == QLatin1String("POST"))
                found = r;
        }
        return found;
    }

    // Gives late answers the chance to arrive.
    void settleAnswers()
    {
        testsupport::waitFor([] { return false; }, 150);
        clock.advance(1.0);
    }

    int logins = 0;
    platform::NotificationCenter::Token loginToken{};
    std::shared_ptr<platform::ViewController> home;
    std::shared_ptr<platform::NavigationController> area;
};
