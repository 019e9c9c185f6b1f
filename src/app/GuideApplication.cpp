#include "app/GuideApplication.h"

#include "platform/Application.h"
#include "platform/Font.h"
#include "platform/Clock.h"
#include "platform/OnScreenKeyboard.h"
#include "platform/UserDefaults.h"
#include "platform/ViewController.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "service/DataManager.h"
#include "service/DataManagerTest.h"
#include "service/TransferPool.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

namespace {

// The guide's first picture once the root screen is settled, or after 10 s.
void writeScreenshotWhenSettled(QApplication& app, const std::shared_ptr<platform::Window>& window,
                                const std::shared_ptr<platform::ViewController>& root, const QString& path)
{
    constexpr int kMinimumMs = 500; // the bar's fades and the sign's morph
    constexpr int kLongestMs = 10000;
    // The positioning sends about a fix a second when it runs at all.
    constexpr int kPositionGraceMs = 3000;
    // The map counts as ready once a floor's icons are laid out, and they
    // fade in from nothing (0.25 s) from then: on a loaded machine the next
    // look came at once and wrote the map without them. The screen is written
    // once it has stayed settled this long.
    constexpr int kSettledForMs = 300;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    auto settledSince = std::make_shared<qint64>(-1);
    auto* poll = new QTimer(&app);
    poll->setInterval(100);
    // Weak: the timer goes with the application, after the window.
    std::weak_ptr<platform::Window> weakWindow = window;
    std::weak_ptr<platform::ViewController> weakRoot = root;
    QObject::connect(poll, &QTimer::timeout, &app, [&app, poll, started, settledSince, weakWindow, weakRoot, path] {
        const auto root = weakRoot.lock();
        const auto window = weakWindow.lock();
        if (!window) {
            return;
        }
        const auto* screen = dynamic_cast<const GuideRootScreen*>(root.get());
        const bool positioned = !screen || screen->showsVisitorPosition() || started->elapsed() >= kPositionGraceMs;
        const bool settled = !screen || (screen->isReadyForScreenshot() && positioned);
        if (!settled)
            *settledSince = -1;
        else if (*settledSince < 0)
            *settledSince = started->elapsed();
        const bool still = settled && started->elapsed() - *settledSince >= kSettledForMs;
        if (started->elapsed() < kMinimumMs || (!still && started->elapsed() < kLongestMs)) {
            return;
        }
        poll->stop();
        if (!settled) {
            qWarning("the first screen did not settle within 10 s; writing it as it is");
        }
        const bool written = window->snapshot().save(path, "PNG");
        app.exit(written ? 0 : 1);
    });
    poll->start();
}

// The other applications on the machine, known by the address schemes they
// answer (a setting: this machine has none of them).
void configureInstalledApplications()
{
    QStringList schemes;
    for (const QString& scheme :
         DataManager::settingForKey(QStringLiteral("InstalledURLSchemes")).split(QLatin1Char(','))) {
        if (!scheme.trimmed().isEmpty())
            schemes.append(scheme.trimmed());
    }
    platform::Application::shared().setRegisteredURLSchemes(schemes);
}

// The map's start-up zoom and its icons' entrance have played by then.
constexpr double kEngineStartAfterSeconds = 2.0;

} // namespace

int runGuide(int argc, char** argv, AppDelegate::RootScreenFactory makeRoot)
{
    // Before the application starts a thread (its display's, the engine's).
    TransferPool::startUp();
    QCoreApplication::setOrganizationName("MuseumGuide");
    QCoreApplication::setApplicationName("museum-guide");
    // The package's version; the version check offers an update only for a
    // published version other than this one.
    QCoreApplication::setApplicationVersion(QStringLiteral(MUSEUM_GUIDE_VERSION));

    QCommandLineParser parser;
    // Qt's own options come in one dash ("-stylesheet", "-reverse"): read as
    // letters they would hold -h or -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption screenshot("screenshot",
                                  "Render, wait until the first screen is settled (10 s at most), write a PNG of "
                                  "the screen to <file> and exit.",
                                  "file");
    QCommandLineOption server(
        "server", "Museum server address (ends in /); wins over the settings (PreferenceEdition) for this run.", "url");
    QCommandLineOption inside(
        "inside-server", "In-museum server address (ends in /); wins over the settings (InMuseumServer) for this run.",
        "url");
    QCommandLineOption encyclopaedia(
        "encyclopaedia",
        "Encyclopaedia article base (ends in /wiki/); wins over the settings (EncyclopaediaBase) for this run.", "url");
    QCommandLineOption keyboard("on-screen-keyboard",
                                "Type with the guide's on-screen keyboard (a touch screen with no keyboard); wins "
                                "over the settings for this run.");
    // A developer's aid only: none of the visitor's screens leads to it.
    QCommandLineOption debugScreen("debug-screen", "Open the debug screen that fires server operations.");
    parser.addOptions({screenshot, server, inside, encyclopaedia, keyboard, debugScreen});

    // Asked only what it is, the guide answers at once, with no display:
    // the window system is not started for it. Anything else the parser
    // finds wrong is said once the application has taken Qt's options.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    parser.parse(arguments);
    for (const QString& asked : {QStringLiteral("help"), QStringLiteral("help-all"), QStringLiteral("version")}) {
        if (parser.isSet(asked)) {
            QCoreApplication info(argc, argv);
            parser.process(QStringList{arguments.value(0), QStringLiteral("--") + asked});
        }
    }

    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("自然博物馆导览"));
    parser.process(app);
    // A kiosk's service manager stops the guide with SIGTERM (and xinit its
    // client with SIGHUP), a keeper at a terminal with Ctrl-C: each ends the
    // run as closing the window does, with 0. The screenshot run keeps the
    // default actions: stopped, it has written no picture, and a 0 would say
    // it had.
    if (!parser.isSet(screenshot)) {
        platform::Application::quitOnStopSignals();
    }

    // The keeper's settings file, read at every start: its values win over
    // the stored ones, and the options below over them.
    DataManager::readSettingsFile();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    if (parser.isSet(server)) {
        defaults.setArgument(parser.value(server), QString::fromLatin1(DataManager::kServerAddressKey));
    }
    if (parser.isSet(inside)) {
        defaults.setArgument(parser.value(inside), QString::fromLatin1(DataManager::kInMuseumServerKey));
    }
    if (parser.isSet(encyclopaedia)) {
        // The exhibit panels' article base (exhibits::kEncyclopaediaBaseKey).
        defaults.setArgument(parser.value(encyclopaedia), QStringLiteral("EncyclopaediaBase"));
    }
    if (parser.isSet(keyboard)) {
        defaults.setArgument(true, platform::OnScreenKeyboard::kSettingKey);
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<AppDelegate> delegate;
    if (parser.isSet(debugScreen)) {
        AppDelegate::initializeSetting();
        DataManager::shareDataManager().setWanAddress(DataManager::shareDataManager().serverAddress());
        window = std::make_shared<platform::Window>();
        window->setBackgroundColor(Qt::white);
        window->setRootViewController(std::make_shared<DataManagerTest>());
        window->makeKeyAndVisible();
    } else {
        delegate = std::make_shared<AppDelegate>(std::move(makeRoot));
        auto& application = platform::Application::shared();
        application.setDelegate(delegate);
        application.finishLaunching();
        // Activation follows the desktop's focus from now on.
        application.attachToGuiApplication();
        window = delegate->window();
        root = delegate->mapVC();
    }
    configureInstalledApplications();

    if (parser.isSet(screenshot)) {
        writeScreenshotWhenSettled(app, window, root, parser.value(screenshot));
    } else if (delegate) {
        // The browser's start holds the main thread for a second or more: it
        // is done while the visitor looks at the settled map, not after the
        // tap on the first exhibit.
        platform::WebView::startEngineWhenIdle(kEngineStartAfterSeconds);
        // Likewise the faces, which a screen's first text would load in the
        // frame that opens it.
        platform::Window::afterFirstFrame([] { platform::Font::loadFacesAhead(); });
    }
    const int result = app.exec();
    window->setRootViewController(nullptr);
    platform::Application::shared().setDelegate(nullptr);
    return result;
}
