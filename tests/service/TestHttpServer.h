#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

// A small HTTP/1.1 server on loopback for the request core's tests: canned
// replies by path with a chosen status, headers and body, conditional answers
// (304 for a matching If-None-Match), replies held until released, dropped
// connections and truncated bodies. Every connection answers one request and
// closes.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Answer 304 when the request's If-None-Match equals this ETag.
        QByteArray etag;
        QByteArray lastModified;
        bool hold = false;     // wait for release()
        bool drop = false;     // close without answering
        bool truncate = false; // announce more bytes than are sent, then close
        // Send the body in this many pieces, one every trickleMs (a slow
        // stream that keeps moving).
        int tricklePieces = 0;
        int trickleMs = 0;
        // In place of the body: this many bytes made as the client takes
        // them (-1: for as long as it does), with no Content-Length, the end
        // of the connection ending the body. The server never holds more
        // than a few pieces of it.
        qint64 stream = 0;
        // Announce this Content-Length whatever is sent (0: the true one).
        qint64 announce = 0;
        // In place of the whole answer: its status line, then a header line
        // every this many ms for as long as the client stays (a server or
        // proxy that never ends its head, yet is never quiet).
        int dripHeadersMs = 0;
    };
    struct Seen {
        QByteArray method;
        QByteArray path; // with the query
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    TestHttpServer();
    ~TestHttpServer() override;

    QUrl url(const QString& pathAndQuery) const;
    void setReply(const QByteArray& path, const Reply& reply) { replies_[path] = reply; }
    void setJson(const QByteArray& path, const QByteArray& body, int status = 200);

    // Requests seen, in arrival order.
    const std::vector<Seen>& seen() const { return seen_; }
    int count(const QByteArray& method, const QByteArray& path) const;
    int total() const { return int(seen_.size()); }
    int held() const;
    int maxHeld() const { return maxHeld_; }
    // Bytes of streamed bodies written so far, and whether every stream has
    // stopped (its end sent, or the client gone).
    qint64 streamed() const { return streamed_; }
    bool streaming() const { return streams_ > 0; }
    // Connections still open, held ones included.
    int openConnections() const;
    // Answers every held request (as its reply says, without holding).
    void release();
    // Stops listening and drops every connection.
    void close();

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        bool answered = false;
    };
    void onNewConnection();
    void onReadable(const std::shared_ptr<Connection>& connection);
    void answer(const std::shared_ptr<Connection>& connection, const Seen& request, const Reply& reply);
    // Writes the first of `pieces` after `ms`, then the rest the same way;
    // the last one closes the connection.
    void dripHeaders(QPointer<QTcpSocket> socket, int ms);
    void sendPieces(QPointer<QTcpSocket> socket, std::shared_ptr<QList<QByteArray>> pieces, int ms);
    // Writes a streamed body as the socket drains.
    void sendStream(QTcpSocket* socket, qint64 bytes);

    QTcpServer server_;
    QMap<QByteArray, Reply> replies_;
    std::vector<Seen> seen_;
    std::vector<std::pair<std::shared_ptr<Connection>, Seen>> held_;
    std::vector<std::shared_ptr<Connection>> connections_;
    int maxHeld_ = 0;
    qint64 streamed_ = 0;
    int streams_ = 0;
};
