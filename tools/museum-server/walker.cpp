// positioning-walker: plays the museum's positioning system on loopback. It
// walks a visitor through the exhibition areas of every floor and sends one
// datagram per step to 127.0.0.1, the way the in-house system reports a
// position:  <seq>,<x>,<y>,<outside>,<floor>,<area>,<address>
// where x and y are map points times 3.125.
//   positioning-walker [--port 61111] [--rate 1] [--duration 300] [--loop]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Waypoint {
    int floor;  // 1 "L2" ... 5 "B2"
    double x, y;
};

struct Area {
    int floor, code;
    double x, y, w, h;
};

// The exhibition areas as the demo museum lays them out.
const std::vector<Area> kAreas = {
    {1, 1, 300, 400, 1600, 2900},  {1, 2, 2200, 400, 1600, 2900},  {2, 5, 300, 400, 1400, 2900},
    {2, 30, 1750, 2300, 600, 1000}, {2, 6, 2400, 400, 1400, 2900},  {3, 4, 300, 400, 1600, 2900},
    {3, 7, 2200, 400, 1600, 2900},  {4, 8, 300, 400, 1600, 2900},   {4, 9, 2200, 400, 1600, 2900},
    {5, 10, 300, 400, 1600, 2900},  {5, 11, 2200, 400, 1600, 2900},
};

// From the entrance hall on L1 up to L2, then down floor by floor to B2 and
// back up to the entrance; each floor change happens at the stairs (2040, 1860).
// The visitor first stands in the hall for five reports (a repeated waypoint
// is one report): a guide started up to a few seconds after the walker takes
// its first fix there, so its map opens on the hall, not on some step of the
// way to the stairs.
const std::vector<Waypoint> kRoute = {
    {2, 2050, 3000}, {2, 2050, 3000}, {2, 2050, 3000}, {2, 2050, 3000}, {2, 2050, 3000}, {2, 2050, 1860},
    {2, 1000, 1860}, {2, 1000, 1000}, {2, 1000, 1860}, {2, 3100, 1860}, {2, 3100, 2800}, {2, 2040, 1860},
    {1, 2040, 1860}, {1, 1100, 1860}, {1, 1100, 900},  {1, 1100, 1860}, {1, 3000, 1860}, {1, 3000, 2900},
    {1, 2040, 1860}, {3, 2040, 1860}, {3, 1100, 1860}, {3, 1100, 2900}, {3, 3000, 1860}, {3, 3000, 900},
    {3, 2040, 1860}, {4, 2040, 1860}, {4, 900, 1860},  {4, 2900, 1860}, {4, 2900, 2600}, {4, 2040, 1860},
    {5, 2040, 1860}, {5, 1000, 1860}, {5, 1000, 700},  {5, 3200, 1860}, {5, 2040, 1860}, {2, 2040, 1860},
    {2, 2050, 3000},
};

int areaAt(int floor, double x, double y)
{
    for (const Area& area : kAreas)
        if (area.floor == floor && x >= area.x && x <= area.x + area.w && y >= area.y && y <= area.y + area.h)
            return area.code;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("positioning-walker");
    QCoreApplication::setApplicationVersion(QStringLiteral(MUSEUM_GUIDE_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription("Sends positioning datagrams to 127.0.0.1 along a walk through the museum.");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption portOption("port", "UDP port to send to (default 61111, the guide's).", "port", "61111");
    QCommandLineOption rateOption("rate", "Datagrams per second (0.1 to 50, default 1).", "rate", "1");
    QCommandLineOption durationOption("duration", "Seconds to walk before stopping (1 to 86400, default 300).",
                                      "seconds", "300");
    QCommandLineOption loopOption("loop", "Walk the route again and again until stopped.");
    parser.addOptions({portOption, rateOption, durationOption, loopOption});
    parser.process(app);

    bool ok = true;
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        std::fprintf(stderr, "positioning-walker: bad --port\n");
        return 2;
    }
    const double rate = parser.value(rateOption).toDouble(&ok);
    if (!ok || !(rate >= 0.1 && rate <= 50)) {
        std::fprintf(stderr, "positioning-walker: --rate must be between 0.1 and 50\n");
        return 2;
    }
    const double duration = parser.value(durationOption).toDouble(&ok);
    if (!ok || !(duration >= 1 && duration <= 86400)) {
        std::fprintf(stderr, "positioning-walker: --duration must be between 1 and 86400\n");
        return 2;
    }
    const bool loop = parser.isSet(loopOption);

    // A visitor walks about 80 map points a second, whatever the rate.
    const double step = 80.0 / rate;
    QUdpSocket socket;
    size_t leg = 0;         // walking from kRoute[leg] to kRoute[leg + 1]
    double along = 0;       // map points walked on this leg
    long long sequence = 0;
    const long long limit = loop ? -1 : static_cast<long long>(std::ceil(duration * rate));

    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        if (limit >= 0 && sequence >= limit) {
            app.quit();
            return;
        }
        const Waypoint& from = kRoute[leg];
        const Waypoint& to = kRoute[leg + 1];
        Waypoint at = from;
        if (from.floor == to.floor) {
            const double length = std::hypot(to.x - from.x, to.y - from.y);
            const double t = length > 0 ? std::min(1.0, along / length) : 1.0;
            at = {from.floor, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
            along += step;
            if (along >= length) {
                along = 0;
                ++leg;
            }
        } else {
            // Taking the stairs: one report on each floor.
            along = 0;
            ++leg;
        }
        if (leg + 1 >= kRoute.size()) leg = 0;
        const QByteArray datagram = QStringLiteral("%1,%2,%3,0,%4,%5,127.0.0.1")
                                        .arg(sequence)
                                        .arg(std::llround(at.x * 3.125))
                                        .arg(std::llround(at.y * 3.125))
                                        .arg(at.floor)
                                        .arg(areaAt(at.floor, at.x, at.y))
                                        .toUtf8();
        socket.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port));
        ++sequence;
    });
    timer.start(static_cast<int>(std::lround(1000.0 / rate)));
    return app.exec();
}
