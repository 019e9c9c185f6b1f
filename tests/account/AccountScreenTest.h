#pragma once

// The account screens against the demo museum in-process: a visible key
// window with the root navigation and its top bar, nobody signed in at the start, and
// warnings about missing pictures or fonts collected.
#include "../personal/PersonalScreenSupport.h"
#include "../service/DemoMuseumFixture.h"

#include "TextInputSupport.h"
#include "ViewTestSupport.h"

#include "account/AccountForm.h"
#include "app/CustomNavigationController.h"
#include "platform/ImagePicker.h"
#include "platform/Keychain.h"
#include "platform/LocalNotificationCenter.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHUD.h"
#include "platform/TextField.h"
#include "service/DataManager.h"

#include <QMutex>
#include <QStringList>

namespace accounttest {

// Warnings of the picture and font look-ups; the museum server logs from its
// own threads, hence the lock.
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

} // namespace accounttest

class AccountScreenTest : public DemoMuseumTest {
protected:
    void SetUp() override
    {
        DemoMuseumTest::SetUp();
        DataManager::removeStoredUser();
        platform::LocalNotificationCenter::shared().cancelAllLocalNotifications();
        platform::ImagePickerController::setScriptedPick(std::nullopt);
        {
            QMutexLocker hold(&accounttest::lookupLock());
            accounttest::lookupWarnings().clear();
        }
        previousHandler = qInstallMessageHandler(accounttest::captureLookups);
        root = std::make_shared<platform::ViewController>();
        navigation = std::make_shared<CustomNavigationController>(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        settle();
        window->setRootViewController(nullptr);
        qInstallMessageHandler(previousHandler);
        platform::ImagePickerController::setScriptedPick(std::nullopt);
        platform::ImagePickerController::setCameraAvailableForTesting(std::nullopt);
        platform::LocalNotificationCenter::shared().cancelAllLocalNotifications();
        DataManager::removeStoredUser();
        DemoMuseumTest::TearDown();
    }

    // Signs a demo visitor in through the server and returns the stored user.
    UserPtr signIn(const QString& account, const QString& password)
    {
        auto user = std::make_shared<User>();
        user->account = account;
        user->pwd = password;
        user->isAutoLogin = true;
        const auto [signedIn, ok] =
            run<UserPtr>([&](DataManager::UserCallback callback) { return DataManager::loginWithUser(user, callback); });
        EXPECT_TRUE(ok);
        museum.clearRequests();
        return DataManager::getUser();
    }
    UserPtr signInVisitor() { return signIn(QStringLiteral("visitor"), QStringLiteral("museum123")); }

    // Pushes a plain screen and attaches `panel` to it as a child panel whose
    // view lies at `frame`, as the personal screen and the summary do.
    std::shared_ptr<platform::ViewController> host(const std::shared_ptr<platform::ViewController>& panel,
                                                   const QRectF& frame = QRectF(0, 110, 754, 658))
    {
        auto parent = std::make_shared<platform::ViewController>();
        navigation->pushViewController(parent, false);
        clock.advance(0.5);
        panel->view()->setFrame(frame);
        parent->addChildViewController(panel);
        parent->view()->addSubview(panel->view());
        clock.advance(0.5);
        return parent;
    }

    // Taps the field and types into it like a finger on the keyboard.
    static void typeInto(const std::shared_ptr<platform::TextField>& field, const QString& text)
    {
        testsupport::tap(*field);
        ASSERT_TRUE(field->isFirstResponder());
        ASSERT_TRUE(testsupport::typeText(text));
    }

    // The texts of the text-only overlays showing on `view`.
    static QStringList textsOn(const platform::View* view)
    {
        const std::vector<QString> texts = testsupport::overlayTexts(view, true);
        return QStringList(texts.begin(), texts.end());
    }
    QStringList windowTexts() const { return textsOn(window.get()); }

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

    // Waits for `n` requests to `path` to have reached the museum and their
    // answers to have come back.
    bool waitForSeen(const QString& path, int n = 1)
    {
        const bool arrived = testsupport::waitFor([&] { return countSeen(path) >= n; });
        settleCalls();
        return arrived;
    }

    // Waits until `view` shows no waiting overlay any more (the request that
    // put it there has answered).
    static bool waitForAnswerOn(const platform::View* view)
    {
        return testsupport::waitFor([view] {
            for (const auto& hud : platform::ProgressHUD::allHUDsForView(view)) {
                if (hud->mode() != platform::ProgressHUD::Text && hud->isShowing())
                    return false;
            }
            return true;
        });
    }

    // Writes the window and checks that it shows something and that every
    // picture and font was found.
    void snapshot(const QString& name)
    {
        const QImage shot = window->snapshot();
        EXPECT_FALSE(testsupport::isUniform(shot)) << name.toStdString();
        EXPECT_TRUE(testsupport::writeSnapshot(*window, name)) << name.toStdString();
        QMutexLocker hold(&accounttest::lookupLock());
        EXPECT_TRUE(accounttest::lookupWarnings().isEmpty()) << accounttest::lookupWarnings().join('\n').toStdString();
    }

    static platform::Image portraitPicture(QColor colour)
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(colour);
        return platform::Image::fromQImage(image);
    }

    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<CustomNavigationController> navigation;
    QtMessageHandler previousHandler = nullptr;
};
