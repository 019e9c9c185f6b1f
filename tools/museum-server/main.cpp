// museum-server: the demo museum for running the guide without the real one.
//   museum-server --port 18080 --inside-port 18081 [--data DIR] [--bind 127.0.0.1]
//                 [--uploads DIR] [--control]
#include "MuseumServer.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// Self-pipe for signals: the handler only writes one byte to the write end with write(), a call
// POSIX allows in a handler. The event loop then sees the read end become readable. Both ends stay
// -1 until pipe() succeeds.
int signalPipe[2] = {-1, -1};
void onSignal(int)
{
    const char byte = 1;
    // A failed or short write is ignored; a byte already in the pipe has woken the loop anyway.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName("museum-server");
    QCoreApplication::setApplicationVersion(QStringLiteral(MUSEUM_GUIDE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription("Demo museum server for the visitor guide.");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption portOption("port", "Port of the museum server (default 18080; 0: any free port).", "port",
                                  "18080");
    QCommandLineOption insideOption(
        "inside-port", "Port of the in-museum server (default 18081; 0: any free port; -1: none).", "port", "18081");
    QCommandLineOption dataOption("data", "Folder of the data files (default: the demo museum's own).", "dir");
    QCommandLineOption bindOption("bind", "Address to listen on (default 127.0.0.1: this machine only).", "address",
                                  "127.0.0.1");
    QCommandLineOption uploadOption("uploads", "Folder for uploaded pictures (default: a temporary one).", "dir");
    QCommandLineOption controlOption("control", "Answer /__control/... for loopback clients (fault injection).");
    parser.addOptions({portOption, insideOption, dataOption, bindOption, uploadOption, controlOption});

    // --help and --version are answered before the drawing starts (and says
    // what it lacks on the console).
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // parse(), unlike process(), does not exit on unknown options. This lets the help and version
    // checks below run before any GUI application exists.
    parser.parse(arguments);
    for (const QString& asked : {QStringLiteral("help"), QStringLiteral("help-all"), QStringLiteral("version")}) {
        if (parser.isSet(asked)) {
            // process() prints help or version and exits the program, so this temporary
            // QCoreApplication never reaches the QGuiApplication below.
            QCoreApplication info(argc, argv);
            parser.process(QStringList{arguments.value(0), QStringLiteral("--") + asked});
        }
    }

    // Pictures are drawn with QPainter; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Full processing now: an unknown option or a missing value ends the program with Qt's
    // message.
    parser.process(app);

    museumserver::Options options;
    bool ok = true;
    options.port = parser.value(portOption).toInt(&ok);
    // 0 is accepted and means any free port; only the inside port also accepts -1, for none.
    if (!ok || options.port < 0 || options.port > 65535) {
        std::fprintf(stderr, "museum-server: bad --port\n");
        return 2;
    }
    options.insidePort = parser.value(insideOption).toInt(&ok);
    if (!ok || options.insidePort < -1 || options.insidePort > 65535) {
        std::fprintf(stderr, "museum-server: bad --inside-port\n");
        return 2;
    }
    options.bind = parser.value(bindOption).toStdString();
    options.dataDir = parser.value(dataOption);
    options.uploadDir = parser.value(uploadOption);
    options.control = parser.isSet(controlOption);

    museumserver::MuseumServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "museum-server: %s\n", qPrintable(server.error()));
        return 1;
    }
    std::printf("museum-server: %s", qPrintable(server.baseUrl()));
    // The in-museum address is printed only when the started server reports a positive inside
    // port.
    if (server.insidePort() > 0) std::printf(" (in-museum %s)", qPrintable(server.insideBaseUrl()));
    std::printf("\n");
    // Flushed so that a script reading stdout through a pipe sees the address at once.
    std::fflush(stdout);

    // Handlers are installed only when the pipe exists. Otherwise the three signals keep their
    // default action and end the process without server.stop().
    if (::pipe(signalPipe) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        // The terminal that runs scripts/run.sh closing: the uploads'
        // temporary folder goes with the server then too.
        std::signal(SIGHUP, onSignal);
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        // quit() makes exec() return, so server.stop() runs after SIGINT, SIGTERM or SIGHUP as
        // well as after a normal quit.
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&] { app.quit(); });
    }
    const int code = app.exec();
    server.stop();
    return code;
}
