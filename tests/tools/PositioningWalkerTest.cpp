// The positioning walker, run as the program it is.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QLineF>
#include <QPointF>
#include <QProcess>
#include <QSet>
#include <QUdpSocket>

#ifdef POSITIONING_WALKER_PATH

// The walker's own datagrams are the only input here, so the checks below cover its command-line
// options, its output format and its exit on its own.
TEST(PositioningWalker, SendsDatagramsAlongTheFloorsAndStopsByItself)
{
    QUdpSocket socket;
    // Binding to port 0 lets the system pick a free local port, which is handed to the walker
    // through --port.
    ASSERT_TRUE(socket.bind(QHostAddress::LocalHost, 0));
    QList<QByteArray> datagrams;
    // Drains every pending datagram on each readyRead, each one sized by pendingDatagramSize, so
    // several that arrive together are all kept.
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        while (socket.hasPendingDatagrams()) {
            QByteArray data(static_cast<int>(socket.pendingDatagramSize()), 0);
            socket.readDatagram(data.data(), data.size());
            datagrams.append(data);
        }
    });
    QProcess walker;
    // A rate of 50 for a duration of 2 gives 100 datagrams at most; the 90 to 100 range below
    // allows a few to be lost but none beyond rate × duration.
    walker.start(QStringLiteral(POSITIONING_WALKER_PATH),
                 {"--port", QString::number(socket.localPort()), "--rate", "50", "--duration", "2"});
    ASSERT_TRUE(walker.waitForStarted(5000));
    // The walker has to exit by itself once its duration is over, well inside the 10 second limit.
    ASSERT_TRUE(testsupport::waitFor([&] { return walker.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(walker.exitCode(), 0);
    // Datagrams sent just before the exit may still be queued, so this waits a little more; its
    // result is ignored and the bounds below decide.
    testsupport::waitFor([&] { return datagrams.size() >= 100; }, 1000);
    EXPECT_GE(datagrams.size(), 90);
    EXPECT_LE(datagrams.size(), 100);

    // A steady walk: every step is the same short distance along the route.
    const QSet<int> areas = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 30};
    QPointF previous(-1, -1);
    for (const QByteArray& datagram : datagrams) {
        const QList<QByteArray> fields = datagram.split(',');
        ASSERT_EQ(fields.size(), 7) << datagram.toStdString();
        // Fields 1 and 2, each divided by 3.125, give the point that the bounds and the step
        // length are checked against.
        const QPointF at(fields[1].toLongLong() / 3.125, fields[2].toLongLong() / 3.125);
        EXPECT_GT(at.x(), 0);
        EXPECT_LT(at.x(), 4096);
        EXPECT_GT(at.y(), 0);
        EXPECT_LT(at.y(), 3726);
        EXPECT_EQ(fields[3], "0");  // inside the building
        EXPECT_GE(fields[4].toInt(), 1);
        EXPECT_LE(fields[4].toInt(), 5);
        EXPECT_TRUE(areas.contains(fields[5].toInt())) << datagram.toStdString();
        // previous starts at (-1, -1), so the first datagram has no step to check; from then on
        // each jump between consecutive datagrams must stay within 3.0.
        if (previous.x() >= 0) {
            EXPECT_LE(QLineF(previous, at).length(), 3.0) << datagram.toStdString();
        }
        previous = at;
    }
    const QList<QByteArray> first = datagrams.first().split(',');
    // Compares field 2 of the first and last datagrams as raw text, so equal text there would mean
    // no movement on that axis.
    EXPECT_NE(first[2], datagrams.last().split(',')[2]);  // it did move
}

TEST(PositioningWalker, RefusesOptionsOutOfRange)
{
    // Each list puts exactly one option out of range; the walker must finish within 5 seconds with
    // a nonzero exit code instead of running.
    for (const QStringList& arguments : {QStringList{"--rate", "0"}, QStringList{"--duration", "0"}, QStringList{"--port", "70000"}}) {
        QProcess walker;
        walker.start(QStringLiteral(POSITIONING_WALKER_PATH), arguments);
        ASSERT_TRUE(walker.waitForFinished(5000));
        EXPECT_NE(walker.exitCode(), 0) << arguments.join(' ').toStdString();
    }
}

#endif
