// Shared main of every test program: a headless Qt application whose files
// live in a temporary folder of their own.
#include "EndOfTest.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One test's requests and overlays end with it, whatever its fixture did.
class EndOutstandingWork : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { testsupport::endOutstandingWork(); }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Reminders of the tests never reach the desktop's notification service.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/museum-guide-tests-bus");
    QTemporaryDir storage;
    qputenv("MUSEUM_STORAGE_DIR", storage.path().toUtf8());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("MuseumGuideTests");
    QCoreApplication::setApplicationName("museum-guide-tests");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndOutstandingWork);
    return RUN_ALL_TESTS();
}
