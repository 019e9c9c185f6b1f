#include "app/GuideApplication.h"

#include "platform/Clock.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>

int runGuide(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("MuseumGuide");
    QCoreApplication::setApplicationName("museum-guide");

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot("screenshot", "Render, write a PNG of the screen to <file> and exit.", "file");
    QCommandLineOption server("server", "Museum server address (ends in /).", "url");
    QCommandLineOption inside("inside-server", "In-museum server address (ends in /).", "url");
    parser.addOptions({screenshot, server, inside});
    parser.process(app);

    auto window = std::make_shared<platform::Window>();
    window->setBackgroundColor(Qt::white);
    window->setRootViewController(std::make_shared<platform::ViewController>());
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
