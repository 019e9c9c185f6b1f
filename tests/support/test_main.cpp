// Shared main of every test program: a headless Qt application whose files
// live in a temporary folder of their own.
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/DesktopNotifier.h"
#include "platform/Image.h"
#include "platform/ImagePicker.h"
#include "platform/Keychain.h"
#include "platform/LocalNotificationCenter.h"
#include "platform/Storage.h"
#include "platform/StorageThread.h"
#include "platform/UserDefaults.h"
#include "service/DataRequest.h"
#include "service/FailureLines.h"
#include "service/TransferPool.h"

#include "EndOfTest.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tests of a suite share one process (see cmake/ListTests.cmake); each
// still starts as the first test of a fresh process would: its own empty
// storage folder, no shared stores or overrides left by the test before, real
// time, and nothing of the last test waiting to be deleted.
class FreshStatePerTest : public ::testing::EmptyTestEventListener {
public:
    explicit FreshStatePerTest(QString root) : root_(std::move(root)) {}

    void OnTestStart(const ::testing::TestInfo&) override
    {
        dropSharedState();
        const QString folder = root_ + QStringLiteral("/test-%1").arg(++count_);
        QDir().mkpath(folder);
        qputenv(platform::Storage::kOverrideVariable, folder.toUtf8());
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // Its requests and overlays end with it, whatever its fixture did.
        testsupport::endOutstandingWork();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dropSharedState();
        // The walks and clears of its storage end before the folder goes.
        platform::StorageThread::waitForWork();
        QDir(QString::fromUtf8(qgetenv(platform::Storage::kOverrideVariable))).removeRecursively();
    }

private:
    static void dropSharedState()
    {
        platform::UserDefaults::resetStandardForTesting();
        platform::Keychain::resetSharedForTesting();
        platform::LocalNotificationCenter::resetSharedForTesting();
        platform::DesktopNotifier::resetSharedForTesting();
        platform::Application::resetSharedForTesting();
        platform::ImagePickerController::setCameraAvailableForTesting(std::nullopt);
        platform::ImagePickerController::setScriptedPick(std::nullopt);
        // A picker never shows the folders of the machine's own user: a test
        // that wants pictures names a folder of its own.
        platform::ImagePickerController::setPicturesFolderForTesting(QString());
        platform::DateFormat::setTimeZoneForTesting(std::nullopt);
        platform::forgetPicturesWarnedAbout();
        failurelines::forget();
        if (platform::Clock::shared().isVirtual()) {
            platform::Clock::shared().setVirtual(false);
        }
        testsupport::runFreshStateSteps();
    }

    QString root_;
    int count_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    TransferPool::startUp(); // before any thread, as the guide's own main does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Reminders of the tests never reach the desktop's notification service.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/museum-guide-tests-bus");
    QTemporaryDir storage;
    qputenv(platform::Storage::kOverrideVariable, storage.path().toUtf8());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("MuseumGuideTests");
    QCoreApplication::setApplicationName("museum-guide-tests");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStatePerTest(storage.path()));
    return RUN_ALL_TESTS();
}
