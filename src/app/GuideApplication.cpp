#include "app/GuideApplication.h"

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Font.h"
#include "platform/Label.h"
#include "platform/UserDefaults.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "service/DataManager.h"
#include "service/DataManagerTest.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>

namespace {

// The first screen until the map takes its place: the guide's name and the
// server it talks to.
class StartViewController : public platform::ViewController {
public:
    void viewDidLoad() override
    {
        auto root = view();
        root->setBackgroundColor(QColor(32, 48, 58));
        auto title = std::make_shared<platform::Label>(QRectF(0, 300, 1024, 80));
        title->setText(QStringLiteral("自然博物馆导览"));
        title->setFont(platform::Font::fontWithName(QStringLiteral("STHeitiSC-Medium"), 48));
        title->setTextColor(Qt::white);
        title->setTextAlignment(platform::TextAlignment::Center);
        root->addSubview(title);
        auto server = std::make_shared<platform::Label>(QRectF(0, 400, 1024, 30));
        server->setText(DataManager::shareDataManager().serverAddress());
        server->setFont(platform::Font::fontWithName(QStringLiteral("HelveticaNeue-Light"), 18));
        server->setTextColor(QColor(206, 206, 206));
        server->setTextAlignment(platform::TextAlignment::Center);
        root->addSubview(server);
    }
};

// The server addresses: the command line wins over the settings, whose
// defaults come from the settings bundle when nothing is set yet.
void configureServer(const QString& server, const QString& inside)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    if (defaults.stringForKey(DataManager::kServerAddressKey).isEmpty()) {
        DataManager::registerDefaultsFromSettingsBundle();
    }
    if (!server.isEmpty()) {
        defaults.setObject(server, DataManager::kServerAddressKey);
    }
    if (!inside.isEmpty()) {
        defaults.setObject(inside, DataManager::kInMuseumServerKey);
    }
    const QString address = defaults.stringForKey(DataManager::kServerAddressKey);
    auto& manager = DataManager::shareDataManager();
    manager.setWanAddress(address);
    manager.setServerAddress(address);
}

// The other applications on the tablet, known by the address schemes they
// answer (a setting: this machine has none of them).
void configureInstalledApplications()
{
    QStringList schemes;
    for (const QString& scheme : DataManager::settingForKey(QStringLiteral("InstalledURLSchemes")).split(QLatin1Char(','))) {
        if (!scheme.trimmed().isEmpty())
            schemes.append(scheme.trimmed());
    }
    platform::Application::shared().setRegisteredURLSchemes(schemes);
}

} // namespace

int runGuide(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("MuseumGuide");
    QCoreApplication::setApplicationName("museum-guide");
    // The version check offers an update only for a published version other
    // than this one.
    QCoreApplication::setApplicationVersion(QStringLiteral(MUSEUM_GUIDE_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot("screenshot", "Render, write a PNG of the screen to <file> and exit.", "file");
    QCommandLineOption server("server", "Museum server address (ends in /).", "url");
    QCommandLineOption inside("inside-server", "In-museum server address (ends in /).", "url");
    // A developer's aid only: none of the visitor's screens leads to it.
    QCommandLineOption debugScreen("debug-screen", "Open the debug screen that fires server operations.");
    parser.addOptions({screenshot, server, inside, debugScreen});
    parser.process(app);

    configureServer(parser.value(server), parser.value(inside));
    configureInstalledApplications();

    auto window = std::make_shared<platform::Window>();
    window->setBackgroundColor(Qt::white);
    if (parser.isSet(debugScreen)) {
        window->setRootViewController(std::make_shared<DataManagerTest>());
    } else {
        window->setRootViewController(std::make_shared<StartViewController>());
    }
    window->makeKeyAndVisible();

    if (parser.isSet(screenshot)) {
        // Give start-up work queued on the event loop a moment to show.
        const QString path = parser.value(screenshot);
        platform::performAfterDelay(0.5, [&app, window, path] {
            const bool written = window->snapshot().save(path, "PNG");
            app.exit(written ? 0 : 1);
        });
    }
    const int result = app.exec();
    window->setRootViewController(nullptr);
    return result;
}
