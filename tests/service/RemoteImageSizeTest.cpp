/*
 * Checks the picture-size probe in two ways. examine() is fed hand-built PNG, BMP, GIF and JPEG
 * headers and every prefix of real files. requestSizeFor() is run against PictureServer, a
 * loopback HTTP server that sends only the bytes each test hands it. The builders encode a small
 * picture with Qt, then splice in or rewrite bytes to reach header layouts Qt does not write. Each
 * network test passes its completion a shared Answer, waits for the first call, then checks the
 * size, whether the probe stopped early and that runningCount() falls to zero; file addresses are
 * answered before requestSizeFor returns.
 */
#include "service/RemoteImageSize.h"

#include "PictureBombs.h"
#include "ServiceTestSupport.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Gives the whole file as Qt writes it in the named format, kept in memory; the builders below
// splice into or rewrite these bytes.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A solid RGB32 picture; only its width and height matter to the tests.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

QByteArray pngFile(int w, int h) { return encoded(picture(w, h), "PNG"); }
QByteArray bmpFile(int w, int h) { return encoded(picture(w, h), "BMP"); }

// A JPEG whose APP0 is followed by an APP1 segment before the frame header.
QByteArray jpegFile(int w, int h)
{
    QByteArray bytes = encoded(picture(w, h), "JPEG");
    // The code takes bytes 2 and 3 as the APP0 marker, so 4 and 5 hold its big-endian length,
    // which counts the two length bytes themselves; the segment thus ends at 4 + length, where the
    // insert goes.
    const int app0Length = (quint8(bytes[4]) << 8) | quint8(bytes[5]);
    // Marker FF E1 with a length of 6 (the 2 length bytes plus the 4 bytes of Exif), so a segment
    // walk can step over it to the frame header.
    QByteArray app1("\xFF\xE1\x00\x06" "Exif", 8);
    bytes.insert(4 + app0Length, app1);
    return bytes;
}

// A JPEG with two stray bytes between its APP0 segment and the next marker:
// the segment walk cannot follow it, a decoder skips them.
QByteArray jpegWithStrayBytes(int w, int h)
{
    QByteArray bytes = encoded(picture(w, h), "JPEG");
    const int app0Length = (quint8(bytes[4]) << 8) | quint8(bytes[5]);
    // The two zero bytes sit where the next marker's FF is expected.
    bytes.insert(4 + app0Length, QByteArray("\x00\x00", 2));
    return bytes;
}

// Little-endian writers for the BMP fields, low byte first.
void appendLe16(QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
void appendLe32(QByteArray& b, quint32 v)
{
    appendLe16(b, quint16(v & 0xFFFF));
    appendLe16(b, quint16(v >> 16));
}

// A 24-bit BMP with the 12-byte OS/2 header: 16-bit width and height at 18
// and 20.
QByteArray os2BmpFile(int w, int h)
{
    // Each pixel row is padded to a multiple of 4 bytes: for w = 127, 381 bytes round up to 384,
    // so 3 zero bytes follow each row.
    const int row = (w * 3 + 3) / 4 * 4;
    QByteArray b("BM");
    // The 14-byte file header and the 12-byte OS/2 header make the 26 bytes before the pixels, so
    // 26 is also the pixel offset written two fields on.
    appendLe32(b, quint32(26 + row * h));
    appendLe32(b, 0);
    appendLe32(b, 26);
    // A header size of 12 selects the OS/2 layout, with 16-bit width and height where the common
    // header has 32-bit ones.
    appendLe32(b, 12);
    appendLe16(b, quint16(w));
    appendLe16(b, quint16(h));
    appendLe16(b, 1);
    appendLe16(b, 24);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            b.append("\x20\x80\x30", 3);
        }
        b.append(QByteArray(row - w * 3, '\0'));
    }
    return b;
}

// A JPEG whose frame header is the first segment after the start marker (as
// lossless JPEGs are written): the application segment is dropped and the
// frame header moved ahead of the tables.
QByteArray sofFirstJpegFile(int w, int h)
{
    const QByteArray bytes = encoded(picture(w, h), "JPEG");
    QByteArray frame;
    QByteArray others;
    // Walks the segments from just after the start marker: each step moves by the 2 marker bytes
    // plus the length, stopping at the start-of-scan marker, at a byte that is not a marker, or
    // when fewer than 4 bytes remain.
    int p = 2;
    while (p + 4 <= bytes.size() && quint8(bytes[p]) == 0xFF && quint8(bytes[p + 1]) != 0xDA) {
        const quint8 marker = quint8(bytes[p + 1]);
        const int length = (quint8(bytes[p + 2]) << 8) | quint8(bytes[p + 3]);
        const QByteArray segment = bytes.mid(p, 2 + length);
        // SOF0 becomes the frame, APP0 to APP15 are dropped, and every other segment keeps its
        // order.
        if (marker == 0xC0) {
            frame = segment;
        } else if (marker < 0xE0 || marker > 0xEF) {
            others += segment;
        }
        p += 2 + length;
    }
    // Start marker, frame header, the remaining tables, then everything from the scan on,
    // unchanged.
    return bytes.left(2) + frame + others + bytes.mid(p);
}

// A one-pixel GIF on a logical screen of w x h.
QByteArray gifFile(int w, int h)
{
    QByteArray b("GIF89a");
    // Logical screen width and height, each 16-bit little-endian right after the 6-byte signature,
    // so the first ten bytes already hold the size.
    b.append(char(w & 0xFF)).append(char(w >> 8)).append(char(h & 0xFF)).append(char(h >> 8));
    b.append("\x80\x00\x00", 3);                       // global colour table of 2 entries
    b.append("\x00\x00\x00\xFF\xFF\xFF", 6);
    b.append("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10); // image descriptor 1 x 1
    b.append("\x02\x02\x44\x01\x00", 5);               // LZW data of one pixel
    b.append('\x3B');
    return b;
}

// One row of the header table; size is checked only for Found, and type is the text examine
// leaves, empty in the cases where no signature was complete.
struct ExamineCase {
    const char* name;
    QByteArray bytes;
    RemoteImageSize::Header header;
    QSizeF size;
    const char* type;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ExamineCase& c, std::ostream* os) { *os << c.name; }

class ExamineTest : public ::testing::TestWithParam<ExamineCase> {};

TEST_P(ExamineTest, ReadsHeader)
{
    const ExamineCase& c = GetParam();
    QString type;
    QSizeF size;
    // type is passed by reference and size by pointer; type starts empty here, which matters
    // because a type already set is kept (see TypeIsDecidedOnce).
    EXPECT_EQ(RemoteImageSize::examine(c.bytes, type, &size), c.header);
    EXPECT_EQ(type, QLatin1String(c.type));
    if (c.header == RemoteImageSize::Header::Found) {
        EXPECT_EQ(size, c.size);
    }
}

// Builds the 8-byte PNG signature and a first chunk with the given big-endian length and
// four-letter type, whose first 8 data bytes declare 256 x 128, then pads with zeros or cuts to
// total bytes: with total 25 the 24 written bytes gain one zero byte, with 40 they gain sixteen.
QByteArray pngWith(quint32 length, const char* chunk, int total)
{
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    b.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    b.append(chunk, 4);
    b.append("\x00\x00\x01\x00\x00\x00\x00\x80", 8); // 256 x 128
    b.append(QByteArray(qMax(0, total - int(b.size())), '\0'));
    return b.left(total);
}

// Rewrites the signed height of a 5 x 3 Qt-written BMP, stored little-endian at bytes 22 to 25; a
// negative height marks rows stored top down, and the cases expect its magnitude.
QByteArray bmpWithHeight(qint32 height)
{
    QByteArray b = bmpFile(5, 3);
    // The unsigned copy keeps the two's-complement bits, so -3 is written as FD FF FF FF.
    const quint32 h = quint32(height);
    b[22] = char(h);
    b[23] = char(h >> 8);
    b[24] = char(h >> 16);
    b[25] = char(h >> 24);
    return b;
}

using H = RemoteImageSize::Header;

// Each case runs as a test named by the lambda at the end. A header cut short waits with NeedMore
// rather than failing, while a first PNG chunk that is not IHDR, or an IHDR of length 0, is
// Unreadable. The type is set once a signature is complete, so PngSevenBytes, one byte short of
// the PNG signature, leaves it empty. The most negative BMP height gives 2147483648, beyond any
// 32-bit signed value.
INSTANTIATE_TEST_SUITE_P(
    Headers, ExamineTest,
    ::testing::Values(
        ExamineCase{"Png", pngFile(640, 480), H::Found, QSizeF(640, 480), "PNG"},
        ExamineCase{"PngTwentyBytes", pngFile(640, 480).left(20), H::NeedMore, {}, "PNG"},
        ExamineCase{"PngSevenBytes", pngFile(640, 480).left(7), H::NeedMore, {}, ""},
        ExamineCase{"PngFirstChunkNotHeader", pngWith(13, "IDAT", 40), H::Unreadable, {}, "PNG"},
        ExamineCase{"PngHeaderTooShort", pngWith(0, "IHDR", 40), H::Unreadable, {}, "PNG"},
        ExamineCase{"PngHugeLength", pngWith(0xFFFFFFFFu, "IHDR", 40), H::NeedMore, {}, "PNG"},
        ExamineCase{"PngLengthWithinBytes", pngWith(13, "IHDR", 25), H::Found, QSizeF(256, 128), "PNG"},
        ExamineCase{"Bmp", bmpFile(33, 17), H::Found, QSizeF(33, 17), "BMP"},
        ExamineCase{"BmpTopDown", bmpWithHeight(-3), H::Found, QSizeF(5, 3), "BMP"},
        ExamineCase{"BmpMostNegative", bmpWithHeight(std::numeric_limits<qint32>::min()), H::Found, QSizeF(5, 2147483648.0), "BMP"},
        ExamineCase{"BmpShort", bmpFile(33, 17).left(25), H::NeedMore, {}, "BMP"},
        ExamineCase{"BmpOs2Header", os2BmpFile(127, 64), H::Found, QSizeF(127, 64), "BMP"},
        ExamineCase{"BmpOs2HeaderShort", os2BmpFile(127, 64).left(21), H::NeedMore, {}, "BMP"},
        ExamineCase{"GifTenBytes", gifFile(300, 258).left(10), H::Found, QSizeF(300, 258), "GIF"},
        ExamineCase{"GifNineBytes", gifFile(300, 258).left(9), H::NeedMore, {}, "GIF"},
        ExamineCase{"JpegWithApp0AndApp1", jpegFile(123, 45), H::Found, QSizeF(123, 45), "JPG"},
        ExamineCase{"JpegFiveBytes", jpegFile(123, 45).left(5), H::NeedMore, {}, "JPG"},
        ExamineCase{"JpegFrameHeaderFirst", sofFirstJpegFile(123, 45), H::Found, QSizeF(123, 45), "JPG"},
        ExamineCase{"JpegLosslessFrameFirst", QByteArray("\xFF\xD8\xFF\xC3\x00\x0B\x08\x00\x2D\x00\x7B\x01\x01\x11\x00", 15),
                    H::Found, QSizeF(123, 45), "JPG"},
        ExamineCase{"JpegLengthOffMarker", QByteArray("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\x00\x00", 10), H::Unreadable, {}, "JPG"},
        ExamineCase{"JpegStrayBytesBeforeMarker", jpegWithStrayBytes(12, 8), H::Unreadable, {}, "JPG"},
        ExamineCase{"JpegZeroLength", QByteArray("\xFF\xD8\xFF\xE0\x00\x00\x00\x00", 8), H::Unreadable, {}, "JPG"},
        ExamineCase{"JpegFrameCutShort", QByteArray("\xFF\xD8\xFF\xE0\x00\x02\xFF\xC0\x00\x11\x08\x00", 12), H::NeedMore, {}, "JPG"},
        ExamineCase{"JpegProgressiveFrame", QByteArray("\xFF\xD8\xFF\xE0\x00\x02\xFF\xC2\x00\x11\x08\x01\x02\x03\x04", 15), H::Found,
                    QSizeF(0x0304, 0x0102), "JPG"},
        ExamineCase{"Unknown", QByteArray("<html>"), H::NeedMore, {}, ""},
        ExamineCase{"OneByte", QByteArray("\xFF", 1), H::NeedMore, {}, ""},
        ExamineCase{"Empty", QByteArray(), H::NeedMore, {}, ""}),
    [](const ::testing::TestParamInfo<ExamineCase>& info) { return std::string(info.param.name); });

// Every prefix of a real file either waits for more or gives the file's size;
// once found, the size stays the same with more bytes.
TEST(ExamineTest, EveryPrefixOfRealFiles)
{
    const std::vector<std::pair<QByteArray, QSizeF>> files = {
        {pngFile(21, 34), QSizeF(21, 34)},
        {bmpFile(21, 34), QSizeF(21, 34)},
        {jpegFile(21, 34), QSizeF(21, 34)},
        {gifFile(21, 34), QSizeF(21, 34)},
        {os2BmpFile(21, 34), QSizeF(21, 34)},
        {sofFirstJpegFile(21, 34), QSizeF(21, 34)},
    };
    for (const auto& [file, expected] : files) {
        bool found = false;
        // n runs from 0 through the full size, so the empty prefix and the whole file are both
        // tried.
        for (int n = 0; n <= file.size(); ++n) {
            QString type;
            QSizeF size;
            const H header = RemoteImageSize::examine(file.left(n), type, &size);
            ASSERT_NE(header, H::Unreadable) << n;
            // Once Found, every longer prefix must stay Found, and the check below keeps the size
            // the same.
            if (found) {
                ASSERT_EQ(header, H::Found) << n;
            }
            if (header == H::Found) {
                found = true;
                ASSERT_EQ(size, expected) << n;
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST(ExamineTest, TypeIsDecidedOnce)
{
    // A type already set is kept and decides which layout is read: these PNG bytes are read as a
    // GIF, whose width is little-endian at bytes 6 and 7 and height at 8 and 9. There the PNG
    // holds the signature's last bytes 1A 0A, giving 0x0a1a, and the top two bytes of the first
    // chunk's big-endian length 13, giving 0.
    QString type = QStringLiteral("GIF");
    QSizeF size;
    EXPECT_EQ(RemoteImageSize::examine(pngFile(640, 480), type, &size), H::Found);
    EXPECT_EQ(type, QStringLiteral("GIF"));
    EXPECT_EQ(size, QSizeF(0x0a1a, 0));
}

// An HTTP server on loopback that answers every request with the status line,
// a Content-Length of the whole picture, and then only the bytes the test
// hands it.
class PictureServer {
public:
    // Listens on any free loopback port and keeps only the latest connection in socket_. The
    // response header goes out once, after the request's blank line, and announces the whole
    // contentLength, so the probe expects more than the test may send.
    explicit PictureServer(qint64 contentLength) : contentLength_(contentLength)
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket_ = socket;
                QObject::connect(socket, &QTcpSocket::disconnected, [this] { disconnected_ = true; });
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                    request_ += socket->readAll();
                    // A request may arrive over several reads, so it is gathered until the blank
                    // line that ends its headers.
                    if (!headerSent_ && request_.contains("\r\n\r\n")) {
                        headerSent_ = true;
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                      QByteArray::number(contentLength_) + "\r\n\r\n");
                        flush();
                    }
                });
            }
        });
    }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    bool waitForRequest() { return testsupport::waitFor([this] { return headerSent_; }); }
    // Writes body bytes and waits for them to leave; sent_ counts body bytes only, which the tests
    // compare with the file size to see that the probe stopped early.
    void send(const QByteArray& bytes)
    {
        socket_->write(bytes);
        sent_ += bytes.size();
        flush();
    }
    // Closing from the server side ends the body, however far short of Content-Length it is.
    void close()
    {
        if (socket_) {
            socket_->disconnectFromHost();
        }
    }
    bool disconnected() const { return disconnected_; }
    qint64 sent() const { return sent_; }

private:
    // Waits until the socket's buffer is drained or the socket is gone; the QPointer turns null
    // once the socket is deleted.
    void flush()
    {
        socket_->flush();
        testsupport::waitFor([this] { return !socket_ || socket_->bytesToWrite() == 0; });
    }

    QTcpServer server_;
    QPointer<QTcpSocket> socket_;
    QByteArray request_;
    qint64 contentLength_;
    qint64 sent_ = 0;
    bool headerSent_ = false;
    bool disconnected_ = false;
};

// What the completion saw last and how often it ran; most tests require exactly one call.
struct Answer {
    int calls = 0;
    QUrl url;
    QSizeF size;
};

// The completion holds its own copy of the shared_ptr, so the Answer it writes stays alive as long
// as the probe keeps the completion, even past the test.
RemoteImageSize::Completion record(const std::shared_ptr<Answer>& answer)
{
    return [answer](const QUrl& url, const QSizeF& size) {
        ++answer->calls;
        answer->url = url;
        answer->size = size;
    };
}

TEST(RemoteImageSizeTest, SlowStreamReportsOnceAndCancels)
{
    const QByteArray file = pngFile(700, 300) + QByteArray(100000, 'x');
    PictureServer server(file.size());
    auto answer = std::make_shared<Answer>();
    const QUrl url = server.url(QStringLiteral("/museum/a/b.png"));
    RemoteImageSize::requestSizeFor(url, record(answer));
    ASSERT_TRUE(server.waitForRequest());
    // After these 20 bytes there is no answer yet: a PNG's width and height are the 4-byte fields
    // at offsets 16 and 20, so 24 bytes are needed.
    server.send(file.left(5));
    server.send(file.mid(5, 15));
    EXPECT_EQ(answer->calls, 0);
    server.send(file.mid(20, 20));
    ASSERT_TRUE(testsupport::waitFor([&] { return answer->calls > 0; }));
    EXPECT_EQ(answer->size, QSizeF(700, 300));
    EXPECT_EQ(answer->url.path(), QStringLiteral("/museum/a/b.png"));
    // The rest of the picture is not fetched.
    EXPECT_TRUE(testsupport::waitFor([&] { return server.disconnected(); }));
    // The 100000 trailing bytes are never sent; the probe has disconnected without waiting for
    // them.
    EXPECT_LT(server.sent(), file.size());
    EXPECT_TRUE(testsupport::waitFor([] { return RemoteImageSize::runningCount() == 0; }));
    EXPECT_EQ(answer->calls, 1);
}

// A server that trickles a picture's first bytes, never quiet for a
// time-out, holds a probe (and the grid waiting for it) no longer than the
// time-out in all: the probe ends while the bytes still come, with no size.
TEST(RemoteImageSizeTest, ATrickledHeaderEndsAtTheTimeoutInAll)
{
    const double timeout = 0.5;
    testsupport::setRequestTimeout(timeout);
    const int bytes = 400; // a byte every 25 ms: 10 s in all
    PictureServer server(bytes);
    auto answer = std::make_shared<Answer>();
    QElapsedTimer elapsed;
    elapsed.start();
    RemoteImageSize::requestSizeFor(server.url(QStringLiteral("/museum/trickled.png")), record(answer));
    ASSERT_TRUE(server.waitForRequest());
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        // Sends nothing more once the probe has gone or all 400 bytes are out.
        if (!server.disconnected() && server.sent() < bytes) {
            server.send("x");
        }
    });
    trickle.start(25);
    ASSERT_TRUE(testsupport::waitFor([&] { return answer->calls > 0; }));
    trickle.stop();
    // The answer comes no sooner than the time-out, with fewer than the 400 bytes sent and no
    // size, so the overall time-out, not the end of the body, ended the probe.
    EXPECT_GE(elapsed.elapsed(), qint64(timeout * 1000));
    EXPECT_LT(server.sent(), bytes);
    EXPECT_TRUE(answer->size.isEmpty());
    EXPECT_TRUE(testsupport::waitFor([&] { return server.disconnected(); }));
    EXPECT_TRUE(testsupport::waitFor([] { return RemoteImageSize::runningCount() == 0; }));
    // Puts the request time-out back to 0 for the tests that follow.
    testsupport::setRequestTimeout(0);
}

TEST(RemoteImageSizeTest, EachFormatFromTheNetwork)
{
    const std::vector<std::pair<QByteArray, QSizeF>> files = {
        {pngFile(64, 32), QSizeF(64, 32)},
        {bmpFile(9, 7), QSizeF(9, 7)},
        {jpegFile(80, 60), QSizeF(80, 60)},
        {gifFile(40, 30), QSizeF(40, 30)},
        {os2BmpFile(127, 64), QSizeF(127, 64)},
        {sofFirstJpegFile(123, 45), QSizeF(123, 45)},
    };
    for (const auto& [file, expected] : files) {
        // Qt's reader, which the probe agrees with, sees the same size.
        EXPECT_EQ(QImage::fromData(file).size(), expected.toSize());
        PictureServer server(file.size());
        auto answer = std::make_shared<Answer>();
        RemoteImageSize::requestSizeFor(server.url(QStringLiteral("/p")), record(answer));
        ASSERT_TRUE(server.waitForRequest());
        // The whole file in one send; the probe may answer as soon as the header is in.
        server.send(file);
        ASSERT_TRUE(testsupport::waitFor([&] { return answer->calls > 0; }));
        EXPECT_EQ(answer->size, expected);
        EXPECT_TRUE(testsupport::waitFor([] { return RemoteImageSize::runningCount() == 0; }));
        EXPECT_EQ(answer->calls, 1);
    }
}

TEST(RemoteImageSizeTest, TruncatedHeaderEndsWithoutSize)
{
    const QByteArray file = pngFile(64, 32);
    PictureServer server(file.size());
    auto answer = std::make_shared<Answer>();
    RemoteImageSize::requestSizeFor(server.url(QStringLiteral("/p")), record(answer));
    ASSERT_TRUE(server.waitForRequest());
    // 15 bytes: the 8-byte signature, the 4-byte chunk length and 3 of the 4 type bytes, short of
    // the width; closing then ends the body with the header still cut.
    server.send(file.left(15));
    server.close();
    ASSERT_TRUE(testsupport::waitFor([&] { return answer->calls > 0; }));
    EXPECT_EQ(answer->size, QSizeF());
    EXPECT_EQ(answer->calls, 1);
}

TEST(RemoteImageSizeTest, HostileHeaderEndsWithoutSize)
{
    // A first chunk of type IDAT makes the header Unreadable, and the 50000 filler bytes keep the
    // whole body from decoding.
    const QByteArray file = pngWith(13, "IDAT", 60) + QByteArray(50000, 'x');
    PictureServer server(file.size());
    auto answer = std::make_shared<Answer>();
    RemoteImageSize::requestSizeFor(server.url(QStringLiteral("/p")), record(answer));
    ASSERT_TRUE(server.waitForRequest());
    // The header tells nothing and the whole picture does not decode.
    server.send(file.left(60));
    server.send(file.mid(60));
    ASSERT_TRUE(testsupport::waitFor([&] { return answer->calls > 0; }));
    EXPECT_EQ(answer->size, QSizeF());
    EXPECT_TRUE(testsupport::waitFor([] { return RemoteImageSize::runningCount() == 0; }));
    EXPECT_EQ(answer->calls, 1);
}

TEST(RemoteImageSizeTest, UnreadableHeaderFallsBackToDecoding)
{
    // The stray bytes make examine give Unreadable, yet the size is found by decoding the whole
    // body, as the decoder skips them.
    const QByteArray file = jpegWithStrayBytes(21, 34);
    PictureServer server(file.size());
    auto answer = std::make_shared<Answer>();
    RemoteImageSize::requestSizeFor(server.url(QStringLiteral("/p.jpg")), record(answer));
    ASSERT_TRUE(server.waitForRequest());
    server.send(file);
    ASSERT_TRUE(testsupport::waitFor([&] { return answer->calls > 0; }));
    EXPECT_EQ(answer->size, QSizeF(21, 34));
    EXPECT_TRUE(testsupport::waitFor([] { return RemoteImageSize::runningCount() == 0; }));
    EXPECT_EQ(answer->calls, 1);
}

TEST(RemoteImageSizeTest, UnknownHeaderFallsBackToDecoding)
{
    // A picture format without a header rule: the whole body is decoded.
    const QByteArray file = encoded(picture(12, 5), "PPM");
    PictureServer server(file.size());
    auto answer = std::make_shared<Answer>();
    RemoteImageSize::requestSizeFor(server.url(QStringLiteral("/p")), record(answer));
    ASSERT_TRUE(server.waitForRequest());
    server.send(file);
    ASSERT_TRUE(testsupport::waitFor([&] { return answer->calls > 0; }));
    EXPECT_EQ(answer->size, QSizeF(12, 5));
}

// A size no picture is decoded at is no picture, from the header or the
// whole file: a card laid out for a picture of 1 x 30 000 000 was 5.9e9
// points tall and hid its column.
TEST(RemoteImageSizeTest, ASizeOutOfProportionOrOverTheLimitIsNoPicture)
{
    struct Row {
        const char* name;
        QByteArray file;
        QSizeF size;
    };
    // 400 x 10 (40 : 1) keeps its size while 410 x 10 (41 : 1) gets none, so the proportion
    // allowed lies between the two; the JPEG of 20 x 900, 1 : 45, is refused after the whole-body
    // decode as well.
    const Row rows[] = {
        {"a PNG of 1 x 30 000 000", testsupport::pngDeclaring(QSize(1, 30000000)), {}},
        {"a PNG of 1 x 999 999", testsupport::pngDeclaring(QSize(1, 999999)), {}},
        {"a GIF of 41 x 1", gifFile(410, 10), {}},
        {"a GIF of 40 x 1", gifFile(400, 10), {400, 10}},
        {"a PNG over the limit", testsupport::pngDeclaring(QSize(20000, 14000)), {}},
        {"a JPEG whose header the walk cannot follow", jpegWithStrayBytes(20, 900), {}},
    };
    QTemporaryDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PictureServer server(row.file.size());
        auto answer = std::make_shared<Answer>();
        RemoteImageSize::requestSizeFor(server.url(QStringLiteral("/p")), record(answer));
        ASSERT_TRUE(server.waitForRequest());
        server.send(row.file);
        server.close();
        ASSERT_TRUE(testsupport::waitFor([&] { return answer->calls > 0; }));
        EXPECT_EQ(answer->size, row.size);

        // The same bytes through a file address must give the same size; it is checked before any
        // wait, as file addresses are answered inside requestSizeFor.
        const QString path = dir.filePath(QStringLiteral("p"));
        ASSERT_TRUE(testsupport::writeFile(path, row.file));
        auto local = std::make_shared<Answer>();
        RemoteImageSize::requestSizeFor(QUrl::fromLocalFile(path), record(local));
        EXPECT_EQ(local->size, row.size);
        EXPECT_TRUE(testsupport::waitFor([] { return RemoteImageSize::runningCount() == 0; }));
    }
}

TEST(RemoteImageSizeTest, FileAddressAnswersAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.png"));
    picture(13, 11).save(path);
    auto answer = std::make_shared<Answer>();
    RemoteImageSize::requestSizeFor(QUrl::fromLocalFile(path), record(answer));
    // Checked right after the call: a file address is answered before requestSizeFor returns.
    EXPECT_EQ(answer->calls, 1);
    EXPECT_EQ(answer->size, QSizeF(13, 11));

    // A missing file still calls back once, with an empty size; the Answer is reused, so calls
    // reaches 2.
    RemoteImageSize::requestSizeFor(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png"))), record(answer));
    EXPECT_EQ(answer->calls, 2);
    EXPECT_EQ(answer->size, QSizeF());
}

} // namespace
