/*
 * Serves canned HTTP/1.1 replies on loopback, one request per connection. onNewConnection records
 * each socket as a Connection; onReadable buffers its bytes until the head and the Content-Length
 * body are in, parses them into a Seen record, and looks up the Reply by exact path, which is 404
 * "not found" when none is set. A held reply is parked in held_ until release(); otherwise
 * answer() sends the body whole, in timed pieces, as a stream paced by the socket draining, or as
 * a head that never ends. The tests poll seen_, held_, connections_ and the counters through the
 * accessors.
 */
#include "TestHttpServer.h"

#include <QHostAddress>
#include <QTimer>

#include <algorithm>

TestHttpServer::TestHttpServer()
{
    // Port 0 lets the system pick a free port, which url() reads back through serverPort().
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] { onNewConnection(); });
}

TestHttpServer::~TestHttpServer() { close(); }

// Each tick writes one more header line and re-arms itself, so the blank line ending the head
// never comes. The chain stops once the QPointer is null (the socket was deleted on disconnect) or
// the socket is no longer connected.
void TestHttpServer::dripHeaders(QPointer<QTcpSocket> socket, int ms)
{
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, socket, ms] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        socket->write("X-Drip: 1\r\n");
        dripHeaders(socket, ms);
    });
}

// Every timer in the chain shares the one list: each takes its first piece, and the tick that
// empties the list closes the connection instead of re-arming.
void TestHttpServer::sendPieces(QPointer<QTcpSocket> socket, std::shared_ptr<QList<QByteArray>> pieces, int ms)
{
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, socket, pieces, ms] {
        if (!socket || pieces->isEmpty())
            return;
        socket->write(pieces->takeFirst());
        if (pieces->isEmpty())
            socket->disconnectFromHost();
        else
            sendPieces(socket, pieces, ms);
    });
}

QUrl TestHttpServer::url(const QString& pathAndQuery) const
{
    // pathAndQuery is appended right after the port, so it must begin with "/".
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(pathAndQuery));
}

void TestHttpServer::setJson(const QByteArray& path, const QByteArray& body, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    replies_[path] = reply;
}

// Matches the path byte for byte, query included.
int TestHttpServer::count(const QByteArray& method, const QByteArray& path) const
{
    int n = 0;
    for (const auto& s : seen_) {
        if (s.method == method && s.path == path) {
            ++n;
        }
    }
    return n;
}

int TestHttpServer::held() const { return int(held_.size()); }

int TestHttpServer::openConnections() const
{
    return int(std::count_if(connections_.begin(), connections_.end(), [](const std::shared_ptr<Connection>& c) {
        return c->socket && c->socket->state() == QAbstractSocket::ConnectedState;
    }));
}

void TestHttpServer::release()
{
    // The list is moved out before answering; the moved-from member is cleared because its state
    // after a move is unspecified.
    auto held = std::move(held_);
    held_.clear();
    for (auto& [connection, request] : held) {
        // The reply is looked up again here, so a setReply made while the request was held decides
        // the answer.
        Reply reply = replies_.value(request.path);
        reply.hold = false;
        answer(connection, request, reply);
    }
}

void TestHttpServer::close()
{
    // Held requests are forgotten before the sockets are aborted, so a later release() answers
    // nothing.
    server_.close();
    held_.clear();
    for (auto& connection : connections_) {
        if (connection->socket) {
            connection->socket->abort();
        }
    }
    connections_.clear();
}

void TestHttpServer::onNewConnection()
{
    // One newConnection signal can stand for several pending sockets, so all of them are taken.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connections_.push_back(connection);
        // The lambda owns the Connection, keeping it alive as long as the socket's connection.
        // After deleteLater, the QPointer reads null.
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { onReadable(connection); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TestHttpServer::onReadable(const std::shared_ptr<Connection>& connection)
{
    // Once a request is parsed, bytes arriving later on the connection are ignored.
    if (!connection->socket || connection->answered) {
        return;
    }
    connection->buffer += connection->socket->readAll();
    // For "GET /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", end points at the blank line and the
    // body needs end+4+3 buffered bytes.
    const int end = connection->buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        return;
    }
    // Splitting on '\n' leaves a trailing '\r' on each line; trimmed() removes it.
    const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
    Seen request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0) {
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
    }
    // A missing or non-numeric Content-Length counts as 0.
    const int length = request.headers.value("content-length", "0").toInt();
    if (connection->buffer.size() < end + 4 + length) {
        return;
    }
    request.body = connection->buffer.mid(end + 4, length);
    connection->answered = true;
    seen_.push_back(request);

    QByteArray path = request.path;
    Reply reply = replies_.value(path);
    if (!replies_.contains(path)) {
        reply.status = 404;
        reply.body = "not found";
    }
    // A HEAD is never held, even when its reply says so.
    if (reply.hold && request.method != "HEAD") {
        held_.push_back({connection, request});
        // maxHeld_ keeps the highest count of requests held at once.
        maxHeld_ = std::max(maxHeld_, int(held_.size()));
        return;
    }
    answer(connection, request, reply);
}

void TestHttpServer::answer(const std::shared_ptr<Connection>& connection, const Seen& request, const Reply& reply)
{
    QTcpSocket* socket = connection->socket;
    if (!socket) {
        return;
    }
    if (reply.drop) {
        socket->abort();
        return;
    }
    int status = reply.status;
    QByteArray body = reply.body;
    // A matching If-None-Match turns the answer into 304 and empties the body, so the
    // Content-Length sent later is 0 unless announce is set.
    if (!reply.etag.isEmpty() && request.headers.value("if-none-match") == reply.etag) {
        status = 304;
        body.clear();
    }
    if (reply.dripHeadersMs > 0) {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Status\r\n");
        dripHeaders(QPointer<QTcpSocket>(socket), reply.dripHeadersMs);
        return;
    }
    // A streamed body has no Content-Length unless announce is set; the close of the connection
    // marks its end.
    if (reply.stream != 0 && request.method != "HEAD") {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
        for (const auto& header : reply.headers) {
            head += header.first + ": " + header.second + "\r\n";
        }
        if (reply.announce > 0) {
            head += "Content-Length: " + QByteArray::number(reply.announce) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        sendStream(socket, reply.stream);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    for (const auto& header : reply.headers) {
        head += header.first + ": " + header.second + "\r\n";
    }
    if (!reply.etag.isEmpty()) {
        head += "ETag: " + reply.etag + "\r\n";
    }
    if (!reply.lastModified.isEmpty()) {
        head += "Last-Modified: " + reply.lastModified + "\r\n";
    }
    // announce wins over everything else. With truncate and a 10-byte body, 30 bytes are
    // announced, 10 are written, and the connection closes.
    const qint64 announced = reply.announce > 0 ? reply.announce : reply.truncate ? body.size() * 2 + 10 : body.size();
    head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (request.method != "HEAD" && reply.tricklePieces > 0 && !body.isEmpty()) {
        // This is a ceiling division: a 10-byte body in 4 pieces gives pieces of 3, 3, 3 and 1
        // bytes.
        const qsizetype piece = (body.size() + reply.tricklePieces - 1) / reply.tricklePieces;
        // Each piece starts the wait for the next one: timers set all at once
        // may fire out of order (Qt makes timers of 2 s and more coarse), and
        // the last piece closes the connection.
        auto pieces = std::make_shared<QList<QByteArray>>();
        for (int i = 0; i < reply.tricklePieces; ++i)
            pieces->append(body.mid(i * piece, piece));
        sendPieces(QPointer<QTcpSocket>(socket), pieces, reply.trickleMs);
        return;
    }
    if (request.method != "HEAD") {
        socket->write(body);
    }
    // A truncated body simply ends early: the connection closes after what
    // was written, short of the announced length.
    socket->disconnectFromHost();
}

void TestHttpServer::sendStream(QTcpSocket* socket, qint64 bytes)
{
    // The function-local statics are shared by every stream: one 64 KiB block of 'z', and a cap of
    // 256 KiB left unwritten in the socket.
    static const QByteArray piece(64 * 1024, 'z');
    static const qint64 pending = 4 * piece.size();
    ++streams_;
    auto left = std::make_shared<qint64>(bytes);
    // The counters are shared pointers because each lambda is copied into its own signal
    // connection.
    auto ended = std::make_shared<bool>(false);
    // disconnected and errorOccurred can both fire; the ended flag makes streams_ drop only once.
    const auto end = [this, ended] {
        if (!*ended) {
            *ended = true;
            --streams_;
        }
    };
    const auto fill = [this, socket, left, end] {
        // A stream of -1 never reaches zero, so whole pieces go out for as long as the client
        // keeps reading.
        while (*left != 0 && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < pending) {
            // For 100000 bytes, the pieces are 65536 and then 34464; left then reaches 0, which
            // ends the stream and closes the connection.
            const qint64 size = *left < 0 ? piece.size() : std::min<qint64>(*left, piece.size());
            socket->write(piece.constData(), size);
            streamed_ += size;
            if (*left > 0) {
                *left -= size;
            }
        }
        if (*left == 0) {
            end();
            socket->disconnectFromHost();
        }
    };
    // Each bytesWritten tops the socket up again, so the server keeps no more than the cap
    // pending.
    connect(socket, &QTcpSocket::bytesWritten, this, fill);
    connect(socket, &QTcpSocket::disconnected, this, end);
    connect(socket, &QTcpSocket::errorOccurred, this, end);
    fill();
}
