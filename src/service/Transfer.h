#pragma once

#include "service/TransferPool.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace transferwatchdog {
class Watch;
} // namespace transferwatchdog

struct curl_slist;

// One HTTP exchange, the same for a service request, a picture download and
// a picture's size probe, on libcurl (service/TransferPool.h): it sends the
// request on the connections of its kind of body, sends a GET or HEAD once
// more when its connection closed before a byte of answer came, ends it
// after a time of quiet (service/TransferWatchdog.h, real time) or past its
// deadline, reads the headers and the body as they come up to the size
// their kind allows, and says how the exchange ended in one set of terms.
//
// Every HTTP status is an answer; a transfer that ends with any other error
// fails (refused, reset, closed in the middle of the body or short of its
// announced length, a framing that breaks its own rules, name not found,
// TLS, a compressed body stopped as it expanded past a safe ratio), and
// nothing of its body is kept.
//
// A redirect is followed only to the same scheme, host and port, or from
// http to https on the same host, and at most kMostRedirects times: a
// request sent on to another host would take the visitor's sign-in and
// device id with it, and its answers would be stored under the museum's
// addresses. Any other redirect ends the exchange as refused before the
// place it names is asked, with one warning (said as the cut of a body is);
// a picture or film so refused is not asked for again in the run (a loop on
// one picture otherwise went out again for each view that showed it).
class Transfer : private TransferPool::Client {
public:
    // What the body is, which sets the most it may hold.
    enum class Body { Answer, Picture, Film };
    // The bound of each kind, well above its largest real body. The demo
    // museum's answers are a few KB (a floor's points 5 KB), its pictures 7
    // to 45 KB (the floor plan the largest), its films 80 KB. Of the museum's
    // own, an answer is a page of records or a floor's points, a few hundred
    // KB at most; a picture is a visitor's upload, a JPEG at full quality
    // of at most the pictures' bound (a photograph whose JPEG would pass it
    // is sent smaller: DataManager::uploadLimit), or a plan or portrait as
    // compressed PNG; a film a specimen's short clip, a few MB. A body is
    // read as it comes, whatever its transfer encoding, and cut once it
    // passes its bound, with one warning (an answer's once a minute as any
    // failure, service/FailureLines.h; a picture's or film's once for its
    // address in the run); up to eighteen
    // come at once (six connections to the server for answers, six for
    // pictures and films, six more for the size probes, which keep only a
    // picture's first bytes). An answer's reading takes about nine times its
    // text (72 MB for 8 MB of small records): with answers of the smallest
    // records at their bound, a short visit took the guide to 422 MB at 8 MB,
    // to 232 MB at 2 MB. A picture's bound is also the most an upload's JPEG
    // may take (DataManager::uploadLimit): the guide shows back what it
    // sends.
    static constexpr qint64 kAnswerLimit = qint64(2) << 20;
    static constexpr qint64 kPictureLimit = qint64(8) << 20;
    static constexpr qint64 kFilmLimit = qint64(64) << 20;
    static qint64 limitOf(Body body);
    // The most the status line and headers of one answer may hold, the
    // interim answers (100 Continue) and a chunked body's trailer counted
    // with them. A real answer's are well under 4 KB; a server that sends
    // header lines without end is cut here, before anything of it is used.
    static constexpr qint64 kHeaderLimit = qint64(64) << 10;
    // A body compressed in transit that expands past kBombSize at more than
    // kBombRatio to one is stopped as a bomb (zeros compress a thousand to
    // one); real answers and pictures compress far less.
    static constexpr qint64 kBombSize = qint64(1) << 20;
    static constexpr qint64 kBombRatio = 100;
    // The most a picture download may take, start to end, whether its bytes
    // keep coming or not: a server that trickles a byte now and then would
    // otherwise hold a connection for ever (seconds, real time).
    static constexpr double kPictureDeadline = 60.0;
    // The same for an answer: a server or a broken proxy that sent a header
    // line every 3 s held the map's points, and the overlay that takes the
    // screen's taps, until the guide was closed. An answer is given
    // kAnswerDeadline, or kDeadlineTimeouts of its time-out where a keeper
    // set a long one for a slow server (the time-out is quiet alone; the
    // deadline must leave room for an answer that keeps moving through a
    // few such pauses).
    static constexpr double kAnswerDeadline = 60.0;
    static constexpr double kDeadlineTimeouts = 3.0;
    // A request's body goes out within its deadline too, and a visitor's
    // picture is a few MB: each kUploadPace bytes of it adds a second to
    // the deadline (a slow mobile link's pace).
    static constexpr qint64 kUploadPace = qint64(32) << 10;
    // The deadline of a body of this kind with this time-out: 0 (none) for
    // a film, which the time-out alone bounds.
    static double deadlineOf(Body body, double timeoutSeconds);
    // A picture's or a film's address by its extension; any other is an answer.
    static Body bodyFor(const QUrl& url);

    // How the exchange ended.
    enum class End {
        Running,
        Answered, // a status line and the whole body came
        Broken,   // the connection failed, closed short of the announced body, or broke its framing (error() says how)
        TimedOut, // nothing moved for the time-out, or the deadline passed
        TooLarge, // the body passed its bound and was cut
        // A redirect to another scheme, host or port (other than http to
        // https on the same host), or one more than kMostRedirects, was
        // refused (InsecureRedirectError, TooManyRedirectsError,
        // ProtocolUnknownError for a scheme of neither http nor https):
        // nothing of it was followed. A picture or film refused once ends so
        // at once, unasked.
        Redirected,
    };
    // The most redirects one exchange follows.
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

    // The request's address and headers are taken from `request`.
    Transfer(const QNetworkRequest& request, const QByteArray& method, Body body, double timeoutSeconds);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // The body sent (its Content-Type a header of the request). A request
    // with one is never sent twice.
    void setPayload(const QByteArray& bytes);
    // The connections it runs on; by default the answers' for an answer, the
    // pictures' for a picture or film.
    void setPool(TransferPool::Kind pool) { pool_ = pool; }
    // The most the whole exchange may take, resends and redirects included,
    // on real time: past it the transfer ends as a time-out. By default
    // deadlineOf() its kind; a payload adds its time to go out (kUploadPace)
    // as it starts; 0 is none. Set before start().
    void setDeadline(double seconds) { deadline_ = seconds; }
    double deadline() const { return deadline_; }
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // The segments of the address's path that carry the visitor's own data
    // (an account, which is a phone number or a mail address): every line
    // the transfer says and its error description show each as "…", in the
    // address asked and in a place a redirect named (bareAddress).
    void setHiddenPathSegments(const QStringList& segments) { hidden_ = segments; }

    void start();
    // Stops the exchange; the finished hook is not called. Its connection
    // closes unless the exchange was whole.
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
    // Of a failure: the error in QNetworkReply's terms (TimeoutError for a
    // time-out, UnknownContentError for a body over its bound, a bomb or a
    // compression it cannot read, ProtocolFailure for a framing or headers
    // that break the rules, OperationCanceledError for one cancelled with
    // cancelAll) and a description that never holds the address's query
    // (sign-in carries secrets there).
    QNetworkReply::NetworkError error() const { return error_; }
    QString errorDescription() const { return errorDescription_; }

    // How many transfers run now, and ending them all as cancelled (their
    // holders are told): for a program that ends its work, such as a test.
    static int runningCount();
    static void cancelAll();
    // Closes the connections kept for reuse (a server that went away).
    static void closeIdleConnections();
    // The text of a network error without the address's query, the address
    // in it as the console shows it.
    static QString withoutQuery(const QString& text, const QUrl& url, const QStringList& hidden = {});
    // How the console says an answer's status: "answered with HTTP status
    // 404".
    static QString answeredWith(int status);
    // An address as the console shows it: no query, fragment or user, and
    // each segment of its path that is one of `hidden` (as the visitor's
    // text, before its escapes) shown as "…".
    static QString bareAddress(const QUrl& url, const QStringList& hidden = {});

private:
    class Inflater;
    // Why the transfer stopped libcurl from inside one of its callbacks.
    enum class Stop { None, TooLarge, Bomb, HeadersTooLarge, BadEncoding, Redirect, RefusedRedirect };

    void send();
    void configure();
    void resetAnswer();
    void delivered() override;
    void finished(int result) override;
    // Ends the exchange with `end`, and tells the holder.
    void conclude(End end);
    // Takes it out of libcurl at once (a time-out, abort()).
    void stopRunning();
    void onStalled(bool pastDeadline);
    void noteMovement();
    void endOfHeaders();
    // Judges the redirect the answer just named: followed or refused.
    void judgeRedirect(int status, const QByteArray& location);
    void refuseRedirect(QNetworkReply::NetworkError error, const QString& why);
    // An address of this exchange as its lines show it.
    QString shown(const QUrl& url) const { return bareAddress(url, hidden_); }
    void follow();
    // Body bytes as they were sent, expanded if they were compressed.
    bool takeBytes(const char* data, size_t size);
    bool keep(const char* data, size_t size);
    void cut();

    // libcurl's callbacks.
    friend struct TransferCallbacks;

    QNetworkRequest request_;
    QByteArray method_;
    QByteArray payload_;
    bool hasPayload_ = false;
    double timeout_;
    double deadline_;
    Body kind_;
    qint64 limit_;
    std::optional<TransferPool::Kind> pool_;
    Hooks hooks_;
    QStringList hidden_;

    // libcurl's handle of the exchange, its request headers and its words
    // of an error.
    void* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    char errorText_[256] = {};
    TransferPool* running_ = nullptr;
    std::unique_ptr<transferwatchdog::Watch> watch_;
    // Since start(), on real time: the deadline counts from there.
    QElapsedTimer started_;
    End end_ = End::Running;
    bool sentAgain_ = false;
    // abort() was called: an end posted before the request was sent is dropped.
    bool stopped_ = false;

    // Where and how the request goes now (a redirect changes both).
    QUrl target_;
    QByteArray sentMethod_;
    bool sendsPayload_ = false;
    int redirects_ = 0;
    Stop stop_ = Stop::None;
    QUrl redirectTo_;
    QNetworkReply::NetworkError stopError_ = QNetworkReply::NoError;
    QString stopWhy_;

    // The answer as it comes.
    int statusCode_ = 0;
    QList<QPair<QByteArray, QByteArray>> headers_;
    bool headersDone_ = false;
    qint64 headerBytes_ = 0;
    QByteArray body_;
    qint64 received_ = 0;
    qint64 sentBytes_ = 0; // body bytes as they came off the connection
    qint64 total_ = 0;
    qint64 movedDown_ = 0; // libcurl's last progress counts
    qint64 movedUp_ = 0;
    std::unique_ptr<Inflater> inflater_;
    // What the holder is yet to be told.
    bool toldResponded_ = false;
    bool respondedPending_ = false;
    QByteArray pendingBytes_;
    qint64 pendingProgress_ = 0;

    QNetworkReply::NetworkError error_ = QNetworkReply::NoError;
    QString errorDescription_;
    // Expires when the transfer goes, for calls that its hooks may outlive.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
