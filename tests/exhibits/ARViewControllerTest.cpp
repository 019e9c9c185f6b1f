/*
 * Checks the AR panel's start button against the platform's registered URL schemes and its
 * open-URL handler. A specimen with an AR address of its own opens that address when the scheme is
 * available. Otherwise the panel shows an alert offering the download, and the download opens a
 * page on the configured server. The fixture records every opened URL, shows each panel in a fixed
 * content area and, after each test, dismisses leftover alerts and resets the application's
 * handler and schemes.
 */
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "PictureMaker.h"
#include "exhibits/ARViewController.h"
#include "platform/AlertView.h"
#include "platform/Application.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "service/DataManager.h"

#include <gtest/gtest.h>

namespace {

// Every test shares the application singleton, so TearDown must undo what SetUp and the tests
// change on it.
class ARViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records each URL the panel asks to open and reports it as opened, so nothing leaves the
        // test.
        platform::Application::shared().setOpenURLHandler([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        window->setBackgroundColor(Qt::white);
        window->makeKeyWindow();
        window->addSubview(content);
    }

    void TearDown() override
    {
        // Dismisses alerts left by failing cases, so that shownAlert in the next test sees only
        // its own.
        for (const auto& alert : platform::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        clock.advance(1.0);
        // Clears the handler and the schemes, which tests set on the shared application.
        platform::Application::shared().setOpenURLHandler(nullptr);
        platform::Application::shared().setRegisteredURLSchemes({});
    }

    // The panel as the look-and-study page shows it, in its content area.
    std::shared_ptr<ARViewController> show(const QString& name)
    {
        // The specimen's name alone decides whether it has an AR address. The marker picture is
        // drawn with that name.
        auto specimen = std::make_shared<SpecimenItem>();
        specimen->setName(name);
        const QByteArray marker =
            museumserver::PictureMaker().card(QStringLiteral("upload/specimen/1-ar.png"), name);
        auto panel = std::make_shared<ARViewController>(QStringLiteral("ARViewController"),
                                                        platform::Image::imageWithData(marker), specimen);
        // The panel's view goes into the content area, at y = 110 below the bars, as the page
        // places it.
        content->addSubview(panel->view());
        return panel;
    }

    static std::shared_ptr<platform::AlertView> shownAlert()
    {
        // The most recently shown alert, or null when none is visible.
        const auto alerts = platform::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::View> content = std::make_shared<platform::View>(QRectF(0, 110, 1024, 658));
    std::vector<QUrl> opened;
};

} // namespace

TEST_F(ARViewControllerTest, TheStartButtonOpensTheSpecimensAddressOrOffersTheDownload)
{
    struct Case {
        const char* name;
        const char* address; // empty: no address of its own
    };
    const Case cases[] = {
        {"森林之王", "ruravizeroduru://ar1"},
        {"东方巨龙", "ruravizeroduru://ar2"},
        {"人类最早的祖先？", "ruravizeroduru://ar3"},
        {"中国第一龙", "ruravizeroduru://ar4"},
        {"空中霸主", "ruravizeroduru://ar5"},
        {"百万年前的咆哮", "ruravizeroduru://ar6"},
        {"人类最早的祖先?", ""}, // an ASCII question mark
        {"霸王龙", ""},
        {"", ""},
    };
    // Every case runs twice: once with the AR scheme registered and once without it.
    for (bool installed : {true, false}) {
        platform::Application::shared().setRegisteredURLSchemes(
            installed ? QStringList{QStringLiteral("ruravizeroduru")} : QStringList{});
        for (const Case& c : cases) {
            // The trace names the case and whether the AR application counts as installed.
            SCOPED_TRACE(std::string(c.name) + (installed ? " installed" : " not installed"));
            opened.clear();
            auto panel = show(QString::fromUtf8(c.name));
            testsupport::tap(*panel->startBtn());
            // Only an installed application and a non-empty address open anything. The ASCII
            // question mark name and the empty name fall to the download like unknown names do.
            const bool opens = installed && *c.address;
            if (opens) {
                // Exactly one URL, the specimen's own address.
                EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QString::fromLatin1(c.address))});
                EXPECT_FALSE(shownAlert());
            } else {
                // Nothing is opened before the visitor chooses.
                EXPECT_TRUE(opened.empty());
                auto alert = shownAlert();
                ASSERT_TRUE(alert);
                EXPECT_EQ(alert->title(), QStringLiteral("提示"));
                EXPECT_EQ(alert->message(),
                          QStringLiteral("您尚未安装Quorvel自然博物馆增强现实应用，是否现在就去安装下载?"));
                EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("取消"));
                EXPECT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("下载"));
                alert->pressButtonAtIndex(0); // "取消" does nothing
                clock.advance(0.5);
                EXPECT_TRUE(opened.empty());
            }
            // Removes the panel before the next case, so that each tap reaches the new panel's
            // button.
            panel->view()->removeFromSuperview();
        }
    }
}

// The setting lists the AR application as installed, but nothing on the
// machine takes its addresses: the platform says so, and the download is
// offered as when it is not listed.
TEST_F(ARViewControllerTest, AListedApplicationThatNothingRunsOffersTheDownload)
{
    auto& application = platform::Application::shared();
    // With no open-URL handler, the application must consult the desktop probe to learn whether
    // anything takes the scheme.
    application.setOpenURLHandler(nullptr);
    application.setRegisteredURLSchemes({QStringLiteral("ruravizeroduru")});
    QStringList asked;
    application.setDesktopSchemeProbe([&](const QString& scheme) {
        asked << scheme;
        return false;
    });
    auto panel = show(QStringLiteral("森林之王"));
    testsupport::tap(*panel->startBtn());
    // The probe is asked once, for the AR scheme itself.
    EXPECT_EQ(asked, QStringList{QStringLiteral("ruravizeroduru")});
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("下载"));
}

// The download page as the settings bundle gives it is asked of the server
// the guide runs against (here as --server names it).
TEST_F(ARViewControllerTest, DownloadOpensTheDownloadPageFromTheSettings)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const QString serverKey = QString::fromLatin1(DataManager::kServerAddressKey);
    // Sets the server address as a command-line argument, which the download address is built
    // from.
    defaults.setArgument(QStringLiteral("http://127.0.0.1:18180/"), serverKey);
    auto panel = show(QStringLiteral("霸王龙"));
    testsupport::tap(*panel->startBtn());
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    // Button 1 is the download button.
    alert->pressButtonAtIndex(1);
    clock.advance(0.5);
    // Clears the argument, so that later tests use the default server.
    defaults.setArgument(QVariant(), serverKey);
    // The download page is the server address followed by museum/pages/ar/download.html.
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:18180/museum/pages/ar/download.html"))});
    EXPECT_EQ(opened.front().scheme(), QStringLiteral("http"));
}

TEST_F(ARViewControllerTest, SnapshotOfThePanelWithItsMarker)
{
    auto panel = show(QStringLiteral("森林之王"));
    // The marker image passed to the constructor is the one shown.
    EXPECT_EQ(panel->arImageView()->image(), panel->arImage());
    for (const auto& label : panel->labels()) // circles and pills
        EXPECT_EQ(label->cornerRadius(), label->frame().width() / 2);
    ASSERT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("ARViewController-marker.png")));
    // A snapshot of one colour would mean the panel drew nothing.
    EXPECT_FALSE(testsupport::isUniform(window->snapshot()));
}
