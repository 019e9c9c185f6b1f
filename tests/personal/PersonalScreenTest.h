#pragma once

// The personal summary against the demo museum in-process: the root
// navigation in a visible key window, the visitor "visitor" (id 1) signed in,
// the clock on today's wall time (the demo museum dates visits and bookings by
// it), and warnings about missing pictures or fonts collected.
#include "../service/DemoMuseumFixture.h"

#include "ViewTestSupport.h"

#include "app/CustomNavigationController.h"
#include "app/RemoteImageView.h"
#include "personal/SystemInfoViewController.h"
#include "personal/SystemMenuButton.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHUD.h"
#include "service/DataManager.h"

#include <QDateTime>
#include <QMutex>
#include <QStringList>

namespace personaltest {

inline QMutex& lookupLock()
{
    static QMutex lock;
    return lock;
}
inline QStringList& lookupWarnings()
{
    static QStringList warnings;
    return warnings;
}
inline void captureLookups(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (!context.category)
        return;
    const QLatin1String category(context.category);
    if (category == QLatin1String("museum.platform.image") || category == QLatin1String("museum.platform.font")) {
        QMutexLocker hold(&lookupLock());
        lookupWarnings().append(text);
    }
}

// The six tab titles in bar order.
inline const QStringList& tabTitles()
{
    static const QStringList titles{QStringLiteral("浏览痕迹"), QStringLiteral("我的路线"), QStringLiteral("我的预约"),
                                    QStringLiteral("我的发帖"), QStringLiteral("我的回帖"), QStringLiteral("我的游戏")};
    return titles;
}

} // namespace personaltest

class PersonalScreenTest : public DemoMuseumTest {
protected:
    void SetUp() override
    {
        DemoMuseumTest::SetUp();
        clock.advance(double(QDateTime::currentSecsSinceEpoch()) - clock.now());
        DataManager::removeStoredUser();
        {
            QMutexLocker hold(&personaltest::lookupLock());
            personaltest::lookupWarnings().clear();
        }
        previousHandler = qInstallMessageHandler(personaltest::captureLookups);
        root = std::make_shared<platform::ViewController>();
        navigation = std::make_shared<CustomNavigationController>(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        signInVisitor();
    }

    void TearDown() override
    {
        settle();
        window->setRootViewController(nullptr);
        qInstallMessageHandler(previousHandler);
        DataManager::removeStoredUser();
        DemoMuseumTest::TearDown();
    }

    void signInVisitor()
    {
        auto user = std::make_shared<User>();
        user->account = QStringLiteral("visitor");
        user->pwd = QStringLiteral("museum123");
        const auto [signedIn, ok] =
            run<UserPtr>([&](DataManager::UserCallback callback) { return DataManager::loginWithUser(user, callback); });
        ASSERT_TRUE(ok);
        museum.clearRequests();
    }

    // Pushes a plain host and attaches `panel` to it as a child panel whose
    // view lies where the personal screen puts its panels.
    std::shared_ptr<platform::ViewController> host(const std::shared_ptr<platform::ViewController>& panel,
                                                   const QRectF& frame = QRectF(0, 110, 754, 658))
    {
        auto parent = std::make_shared<platform::ViewController>();
        parent->view()->setBackgroundColor(QColor(236, 236, 236));
        navigation->pushViewController(parent, false);
        clock.advance(0.5);
        panel->view()->setFrame(frame);
        parent->view()->addSubview(panel->view());
        parent->addChildViewController(panel);
        panel->didMoveToParentViewController(parent.get());
        return parent;
    }

    // A summary of the signed-in visitor, attached as the personal screen
    // attaches it, its first load answered.
    std::shared_ptr<SystemInfoViewController> openSummary(AlertItemPtr alert = nullptr)
    {
        auto summary = std::make_shared<SystemInfoViewController>(QStringLiteral("SystemInfoViewController"),
                                                                  DataManager::getUser(), alert);
        summary->setAnimated(false);
        host(summary);
        EXPECT_TRUE(waitForLoad(*summary));
        return summary;
    }

    // Waits for the summary's batch to answer and its tab to open.
    bool waitForLoad(const SystemInfoViewController& summary)
    {
        const bool answered = testsupport::waitFor([&] { return summary.queue() && !summary.queue()->isRunning(); });
        settleCalls();
        clock.advance(0.5);
        return answered;
    }

    // The summary disappears (a screen is pushed over it) and comes back.
    void comeBack()
    {
        navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
        clock.advance(0.5);
        navigation->popViewControllerAnimated(false);
        clock.advance(0.5);
    }

    // Scrolls the tab bar to the tab's button, as a finger would, and taps it.
    void chooseTab(const SystemInfoViewController& summary, const QString& title)
    {
        auto button = summary.getMenuButtonWithTitle(title);
        summary.navSV()->scrollRectToVisible(button->frame(), false);
        clock.advance(0.1);
        testsupport::tap(*button);
    }

    // Waits until every remote picture under `view` that was given an
    // address shows its picture.
    void waitForPictures(const platform::View& view)
    {
        std::function<bool(const platform::View&)> loaded = [&](const platform::View& v) {
            if (auto* remote = dynamic_cast<const RemoteImageView*>(&v)) {
                if (!remote->imageURL().isEmpty() && remote->image().isNull())
                    return false;
            }
            for (const auto& sub : v.subviews()) {
                if (!loaded(*sub))
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(testsupport::waitFor([&] { return loaded(view); }));
        clock.advance(0.5);
    }

    static QStringList counts(const SystemInfoViewController& summary)
    {
        QStringList out;
        for (const QString& title : personaltest::tabTitles())
            out << summary.getMenuButtonWithTitle(title)->titleForState(platform::ControlState::Normal);
        return out;
    }

    // The titles of the coloured-in tabs.
    static QStringList selectedTabs(const SystemInfoViewController& summary)
    {
        QStringList out;
        for (const QString& title : personaltest::tabTitles()) {
            if (summary.getMenuButtonWithTitle(title)->backgroundColor() != QColor(Qt::white))
                out << title;
        }
        return out;
    }

    // The texts of the text-only overlays showing on `view`.
    static QStringList textsOn(const platform::View* view)
    {
        QStringList texts;
        for (const auto& hud : platform::ProgressHUD::allHUDsForView(view)) {
            if (hud->mode() == platform::ProgressHUD::Text && hud->isShowing())
                texts << (hud->labelText().isEmpty() ? hud->detailsText() : hud->labelText());
        }
        return texts;
    }

    // The requests the museum saw, as "METHOD path", HEAD probes left out.
    QStringList seenRequests() const
    {
        QStringList out;
        for (const auto& r : museum.requests()) {
            if (r.method != QLatin1String("HEAD"))
                out << r.method + " " + r.path;
        }
        return out;
    }

    // Writes the window and checks that it shows something and that every
    // picture and font was found.
    void snapshot(const QString& name)
    {
        const QImage shot = window->snapshot();
        EXPECT_FALSE(testsupport::isUniform(shot)) << name.toStdString();
        EXPECT_TRUE(testsupport::writeSnapshot(*window, name)) << name.toStdString();
        QMutexLocker hold(&personaltest::lookupLock());
        EXPECT_TRUE(personaltest::lookupWarnings().isEmpty())
            << personaltest::lookupWarnings().join('\n').toStdString();
    }

    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<CustomNavigationController> navigation;
    QtMessageHandler previousHandler = nullptr;
};
