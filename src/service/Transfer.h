#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QHttpMultiPart;
class QNetworkAccessManager;

// One HTTP exchange, the same for a service request, a picture download and
// a picture's size probe: it sends the request on the network manager of its
// kind of body, sends a GET or HEAD once more when its connection closed
// before a byte of answer came, ends it after a time of quiet
// (service/TransferWatchdog.h, real time) or past its deadline, reads the
// body as it comes up to the size its kind allows, and says how the exchange
// ended in one set of terms.
//
// Every HTTP status is an answer; a transfer that ends with any other error
// fails (refused, reset, closed in the middle of the body or short of its
// announced length, name not found, TLS, a compressed body stopped as it
// expanded past a safe ratio), and nothing of its body is kept.
//
// A redirect is followed only to the same scheme, host and port, and at most
// kMostRedirects times: a request sent on to another host would take the
// visitor's sign-in and device id with it, and its answers would be stored
// under the museum's addresses. Any other redirect ends the exchange as
// refused, with one warning; a picture or film so refused is not asked for
// again in the run (a loop on one picture otherwise went out again for each
// view that showed it).
class Transfer {
public:
    // What the body is, which sets the most it may hold.
    enum class Body { Answer, Picture, Film };
    // The bound of each kind, well above its largest real body. The demo
    // museum's answers are a few KB (a floor's points 5 KB), its pictures 7
    // to 45 KB (the floor plan the largest), its films 80 KB. Of the museum's
    // own, an answer is a page of records or a floor's points, a few hundred
    // KB at most; a picture is at most 2400 x 2400 (a visitor's square crop
    // uploaded as JPEG, 2 to 4 MB at full quality; plans and portraits as
    // compressed PNG); a film a specimen's short clip, a few MB. A body is
    // read as it comes, whatever its transfer encoding (newManager()), and
    // cut once it passes its bound, with one warning (an answer's each time,
    // a picture's or film's once for its address in the run); up to eighteen
    // come at once (six connections to the server for answers, six for
    // pictures and films, six more for the size probes, which keep only a
    // picture's first bytes): at these bounds a server that sends 300 MB for
    // everything kept the guide under 300 MB. An answer's reading takes
    // about nine times its text (72 MB for 8 MB of small records): with
    // answers of the smallest records at their bound, a short visit took the
    // guide to 422 MB at 8 MB, to 232 MB at 2 MB.
    static constexpr qint64 kAnswerLimit = qint64(2) << 20;
    static constexpr qint64 kPictureLimit = qint64(8) << 20;
    static constexpr qint64 kFilmLimit = qint64(64) << 20;
    static qint64 limitOf(Body body);
    // The most a picture download may take, start to end, whether its bytes
    // keep coming or not: a server that trickles a byte now and then would
    // otherwise hold a connection for ever (seconds, real time).
    static constexpr double kPictureDeadline = 60.0;
    // A picture's or a film's address by its extension; any other is an answer.
    static Body bodyFor(const QUrl& url);

    // How the exchange ended.
    enum class End {
        Running,
        Answered, // a status line and the whole body came
        Broken,   // the connection failed, or closed short of the announced body (error() says how)
        TimedOut, // nothing moved for the time-out, or the deadline passed
        TooLarge, // the body passed its bound and was cut
        // A redirect to another scheme, host or port, or one more than
        // kMostRedirects, was refused (InsecureRedirectError,
        // TooManyRedirectsError, ProtocolUnknownError for a scheme of
        // neither http nor https): nothing of it was followed. A picture or
        // film refused once ends so at once, unasked.
        Redirected,
    };
    // The most redirects one exchange follows (Qt's own default is 50).
    static constexpr int kMostRedirects = 5;

    struct Hooks {
        // The status line and headers came.
        std::function<void()> responded;
        // Body bytes as they come, with the announced length (0 when not
        // told). With this hook the transfer keeps none of the body.
        std::function<void(const QByteArray& bytes, qint64 total)> received;
        // Without it: how many bytes came now, the transfer keeping them.
        std::function<void(qint64 bytes, qint64 total)> progressed;
        // Once, when it ended; the transfer may be destroyed in it.
        std::function<void()> finished;
    };

    Transfer(const QNetworkRequest& request, const QByteArray& method, Body body, double timeoutSeconds);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // The body sent. A request with one is never sent twice.
    void setPayload(const QByteArray& bytes);
    // A multipart form, which the transfer takes.
    void setPayload(QHttpMultiPart* form);
    void setManager(QNetworkAccessManager* manager) { manager_ = manager; }
    // The most the whole exchange may take, resends included, on real time:
    // past it the transfer ends as a time-out. A picture's is
    // kPictureDeadline; other bodies have none (0) unless set before start().
    void setDeadline(double seconds) { deadline_ = seconds; }
    double deadline() const { return deadline_; }
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    void start();
    // Stops the exchange; the finished hook is not called. The reply is let
    // go of, not aborted (see letGo in Transfer.cpp): the network layer
    // stops and the connection closes as it is deleted.
    void abort();

    QUrl url() const { return request_.url(); }
    double timeout() const { return timeout_; }
    End end() const { return end_; }
    // Whether a second try went out.
    bool wasSentAgain() const { return sentAgain_; }
    // Of an answer.
    int statusCode() const { return statusCode_; }
    const QList<QPair<QByteArray, QByteArray>>& rawHeaders() const { return headers_; }
    QByteArray takeBody() { return std::move(body_); }
    // Of a failure: the network layer's error (TimeoutError for a time-out,
    // UnknownContentError for a body over its bound) and a description that
    // never holds the address's query (sign-in carries secrets there).
    QNetworkReply::NetworkError error() const { return error_; }
    QString errorDescription() const { return errorDescription_; }

    // A network manager whose HTTP connections are read as the body comes,
    // whatever its transfer encoding. Qt 6.4 reads a plain connection (no
    // TLS, no proxy) through an unbuffered socket, and takes a chunk of a
    // chunked body straight off it for as long as bytes wait there: a chunk
    // that announces more than it will ever send, from a server faster than
    // that loop, was held whole in its thread (the reply's readyRead and
    // progress never came, its read buffer size was not consulted). A
    // connection given the application's proxy reads through a socket buffer
    // of 64 KB instead, handing the body on piece by piece; the socket then
    // finds the application's proxy to be none and connects directly.
    static QNetworkAccessManager* newManager();
    // The network manager of the server's answers. Each manager has its own
    // connections, at most six to a host: answers never wait behind pictures.
    static QNetworkAccessManager* sharedManager();
    // The one of pictures and films, whose servers may be slow.
    static QNetworkAccessManager* picturesManager();
    // The text of a network error without the address's query.
    static QString withoutQuery(const QString& text, const QUrl& url);
    // An address as the console shows it: no query, fragment or user.
    static QString bareAddress(const QUrl& url);

private:
    void send();
    void onResponded(QNetworkReply* reply);
    void readAvailable(QNetworkReply* reply);
    void onFinished(QNetworkReply* reply);
    // Whether the network layer ended the reply refusing a redirect.
    void checkRefusedRedirect(QNetworkReply* reply, QNetworkReply::NetworkError error, const QVariant& status);
    // Ends the exchange as refused (End::Redirected), with `why` on the console.
    void refuseRedirect(const QString& why);
    bool cameShort(QNetworkReply* reply, int status) const;
    void cut(QNetworkReply* reply);
    void dropReply();

    QNetworkRequest request_;
    QByteArray method_;
    QByteArray payload_;
    bool hasPayload_ = false;
    QPointer<QHttpMultiPart> form_;
    double timeout_;
    double deadline_;
    Body kind_;
    qint64 limit_;
    QNetworkAccessManager* manager_ = nullptr;
    Hooks hooks_;

    QPointer<QNetworkReply> reply_;
    // The receiving end of this transfer's connections to its reply.
    QObject receiver_;
    // Since start(), on real time: the deadline counts from there.
    QElapsedTimer started_;
    End end_ = End::Running;
    bool sentAgain_ = false;
    bool timedOut_ = false;
    bool pastDeadline_ = false;
    bool tooLarge_ = false;
    bool redirectRefused_ = false;
    // abort() was called: an end posted before the reply was sent is dropped.
    bool stopped_ = false;
    int statusCode_ = 0;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
    qint64 received_ = 0;
    qint64 total_ = 0;
    QNetworkReply::NetworkError error_ = QNetworkReply::NoError;
    QString errorDescription_;
    // Expires when the transfer goes, for handlers whose hook destroyed it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
