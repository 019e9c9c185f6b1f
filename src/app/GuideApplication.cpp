#include "app/GuideApplication.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimer>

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

    QLabel root("Museum guide");
    root.setAlignment(Qt::AlignCenter);
    root.resize(1024, 768);
    root.setStyleSheet("background:#20303a;color:white;font-size:32px");
    if (parser.isSet(screenshot)) {
        QImage image(1024, 768, QImage::Format_ARGB32);
        image.fill(Qt::black);
        root.render(&image);
        return image.save(parser.value(screenshot)) ? 0 : 1;
    }
    root.show();
    return app.exec();
}
