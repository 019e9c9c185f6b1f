#pragma once

// The personal summary against the demo museum in-process, on the account
// screens' ground (the root navigation in a visible key window, warnings
// about missing pictures or fonts collected), with the visitor "visitor"
// (id 1) signed in and the clock on today's wall time, by which the demo
// museum dates visits and bookings.
#include "../account/AccountScreenTest.h"

#include "app/RemoteImageView.h"
#include "personal/SystemInfoViewController.h"
#include "personal/SystemMenuButton.h"

#include <QDateTime>
#include <QStringList>

namespace personaltest {

// The six tab titles in bar order.
inline const QStringList& tabTitles()
{
    static const QStringList titles{QStringLiteral("浏览痕迹"), QStringLiteral("我的路线"), QStringLiteral("我的预约"),
                                    QStringLiteral("我的发帖"), QStringLiteral("我的回帖"), QStringLiteral("我的游戏")};
    return titles;
}

} // namespace personaltest

class PersonalScreenTest : public AccountScreenTest {
protected:
    void SetUp() override
    {
        AccountScreenTest::SetUp();
        clock.advance(double(QDateTime::currentSecsSinceEpoch()) - clock.now());
        signInVisitor();
    }

    // Pushes a plain host and attaches `panel` to it in the order the
    // personal screen attaches its summary, its view where the personal
    // screen puts its panels.
    std::shared_ptr<platform::ViewController> attach(const std::shared_ptr<platform::ViewController>& panel,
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
        attach(summary);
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
};
