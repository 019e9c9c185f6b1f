#include "service/Transfer.h"

#include "service/TransferWatchdog.h"

#include "platform/Image.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcTransfer, "museum.transfer", QtWarningMsg)

namespace {

// The most the network layer holds for a reply that the main thread has not
// read yet: without a bound it reads on from the socket for as long as the
// main thread is busy, whatever the body's own bound.
constexpr qint64 kReadBuffer = qint64(1) << 20;

// The error the network layer reports for an HTTP status of its own
// accord (QNetworkReply's table of statuses), NoError for one it takes as
// success.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        break;
    }
    if (status > 500) {
        return QNetworkReply::UnknownServerError;
    }
    return status >= 400 ? QNetworkReply::UnknownContentError : QNetworkReply::NoError;
}

// Whether a finished reply is an answer: a status line arrived and the body
// with it. Qt reports an error status as an error of its own (404 as
// ContentNotFoundError, 500 as InternalServerError...); those are answers,
// and the layer above judges the body. Any other error is a failure whatever
// the status line said: the connection's (refused, reset, closed in the
// middle of the body, host not found, TLS, proxy, time-out, cancel), and a
// body the network layer stopped expanding (a compressed body that grows
// past its safe ratio ends as UnknownContentError under a status of 200,
// with the part expanded so far as its body).
bool isAnswer(QNetworkReply::NetworkError error, const QVariant& status)
{
    if (!status.isValid()) {
        return false;
    }
    return error == QNetworkReply::NoError || error == errorOfStatus(status.toInt());
}

QString megabytes(qint64 bytes) { return QString::number(double(bytes) / double(1 << 20), 'g', 4); }

// The application's proxies for each request (none, unless the application
// sets one), with "none" given as "the application's": Qt's HTTP layer then
// reads the connection through a buffered socket (Transfer::newManager), and
// the socket, asking the application in its turn, connects directly.
class BufferedConnections : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(query);
        for (QNetworkProxy& proxy : proxies) {
            if (proxy.type() == QNetworkProxy::NoProxy) {
                proxy = QNetworkProxy(QNetworkProxy::DefaultProxy);
            }
        }
        return proxies;
    }
};

bool isRedirectStatus(const QVariant& status)
{
    const int code = status.toInt();
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// The replies whose signals our handlers are handling now, innermost last
// (the main thread's): Qt's code that emitted the signal runs on after the
// handler returns, so such a reply is deleted later, not at once.
std::vector<const QNetworkReply*>& repliesInSignal()
{
    static std::vector<const QNetworkReply*> replies;
    return replies;
}

class InSignalOf {
public:
    explicit InSignalOf(const QNetworkReply* reply) { repliesInSignal().push_back(reply); }
    ~InSignalOf() { repliesInSignal().pop_back(); }
    InSignalOf(const InSignalOf&) = delete;
    InSignalOf& operator=(const InSignalOf&) = delete;
};

// Lets go of a reply without ending it: deleted, it tells the network
// layer's thread to stop (a connection of its own), and the connection to
// the server closes. Never aborted: an abort ends the reply with an error of
// its own, and when the network layer had already sent it one on its way
// (the server closed the connection as the transfer was given up on, or as
// its body passed its bound), that one arrived second, which Qt 6.4 writes
// on the console ("QNetworkReplyImplPrivate::error: Internal problem, this
// method must only be called once"), whatever the first was. A picture
// broken off by its server did so each time the loader gave up the other
// downloads of its address on the first one's failure.
void letGo(QNetworkReply* reply)
{
    const auto& inSignal = repliesInSignal();
    if (std::find(inSignal.begin(), inSignal.end(), reply) != inSignal.end()) {
        reply->deleteLater();
    } else {
        delete reply;
    }
}

// The films told cut at their bound in this run.
QSet<QString>& filmsToldCut()
{
    static QSet<QString> addresses;
    return addresses;
}

// The pictures and films whose redirects were refused in this run: each
// view that shows one would ask for it again, and a loop sends each of them
// round kMostRedirects times.
QSet<QUrl>& refusedMedia()
{
    static QSet<QUrl> addresses;
    return addresses;
}

} // namespace

qint64 Transfer::limitOf(Body body)
{
    switch (body) {
    case Body::Picture:
        return kPictureLimit;
    case Body::Film:
        return kFilmLimit;
    case Body::Answer:
        break;
    }
    return kAnswerLimit;
}

Transfer::Body Transfer::bodyFor(const QUrl& url)
{
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    static const QStringList pictures = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                         QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("webp")};
    static const QStringList films = {QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
                                      QStringLiteral("3gp")};
    if (pictures.contains(extension)) {
        return Body::Picture;
    }
    return films.contains(extension) ? Body::Film : Body::Answer;
}

QNetworkAccessManager* Transfer::newManager()
{
    auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    manager->setProxyFactory(new BufferedConnections);
    return manager;
}

QNetworkAccessManager* Transfer::sharedManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = newManager();
    }
    return manager;
}

// A server that trickles six pictures took all six connections that one
// manager opens to a host, and the answers asked after them never went out.
QNetworkAccessManager* Transfer::picturesManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = newManager();
    }
    return manager;
}

QString Transfer::withoutQuery(const QString& text, const QUrl& url)
{
    // Error texts of the network layer quote the whole address; keep the
    // query out of them (it may carry a password hash).
    QString result = text;
    const QString full = url.toString();
    const QString encoded = QString::fromUtf8(url.toEncoded());
    const QString bare = bareAddress(url);
    result.replace(full, bare);
    result.replace(encoded, bare);
    // An empty query ("...?") has nothing to hide, and replacing an empty
    // text would put the mark between every character.
    for (const QString& query : {url.query(QUrl::FullyEncoded), url.query(QUrl::PrettyDecoded)}) {
        if (!query.isEmpty()) {
            result.replace(query, QStringLiteral("..."));
        }
    }
    return result;
}

QString Transfer::bareAddress(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

Transfer::Transfer(const QNetworkRequest& request, const QByteArray& method, Body body, double timeoutSeconds)
    : request_(request)
    , method_(method)
    , timeout_(timeoutSeconds)
    , deadline_(body == Body::Picture ? kPictureDeadline : 0.0)
    , kind_(body)
    , limit_(limitOf(body))
{}

Transfer::~Transfer()
{
    alive_.reset();
    dropReply();
    delete form_;
}

void Transfer::setPayload(const QByteArray& bytes)
{
    payload_ = bytes;
    hasPayload_ = true;
}

void Transfer::setPayload(QHttpMultiPart* form)
{
    delete form_;
    form_ = form;
    hasPayload_ = form != nullptr;
}

void Transfer::start()
{
    if (reply_ || end_ != End::Running) {
        return;
    }
    started_.start();
    if (kind_ != Body::Answer && refusedMedia().contains(url())) {
        // Told once already, when it was refused.
        end_ = End::Redirected;
        error_ = QNetworkReply::InsecureRedirectError;
        errorDescription_ = QStringLiteral("Its redirect was refused before");
        QMetaObject::invokeMethod(
            &receiver_,
            [this] {
                if (!stopped_) {
                    if (const auto finished = hooks_.finished) {
                        finished();
                    }
                }
            },
            Qt::QueuedConnection);
        return;
    }
    send();
}

void Transfer::abort()
{
    stopped_ = true;
    dropReply();
}

void Transfer::dropReply()
{
    if (QNetworkReply* reply = reply_) {
        reply_ = nullptr;
        // Only this transfer's connections go: the network layer signals its
        // own thread through the reply, and a stop it never hears of
        // leaves the connection open until the server ends the body.
        QObject::disconnect(reply, nullptr, &receiver_, nullptr);
        letGo(reply);
    }
}

void Transfer::send()
{
    QNetworkAccessManager* manager = manager_ ? manager_ : kind_ == Body::Answer ? sharedManager() : picturesManager();
    // The network layer checks each redirect before it follows it, and ends
    // the reply with InsecureRedirectError or TooManyRedirectsError. (Its
    // user-verified policy, which would let us check, lost track in Qt 6.4:
    // a loop ended after two redirects as a success with status 100.)
    QNetworkRequest request = request_;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMostRedirects);
    QNetworkReply* reply = nullptr;
    if (form_) {
        reply = manager->sendCustomRequest(request, method_, form_);
        form_->setParent(reply);
        form_ = nullptr;
    } else if (hasPayload_) {
        reply = manager->sendCustomRequest(request, method_, payload_);
    } else if (method_ == "HEAD") {
        // Named, so that the network layer expects no body after the headers.
        reply = manager->head(request);
    } else if (method_ == "GET") {
        reply = manager->get(request);
    } else {
        reply = manager->sendCustomRequest(request, method_);
    }
    reply_ = reply;
    received_ = 0;
    total_ = 0;
    body_.clear();
    reply->setReadBufferSize(kReadBuffer);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &receiver_, [this, reply] {
        const InSignalOf emitting(reply);
        onResponded(reply);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &receiver_, [this, reply] {
        const InSignalOf emitting(reply);
        readAvailable(reply);
    });
    QObject::connect(reply, &QNetworkReply::finished, &receiver_, [this, reply] {
        const InSignalOf emitting(reply);
        onFinished(reply);
    });
    // A compressed body that the network layer stops expanding (past a safe
    // ratio) ends then and there: the layer reports the error, but its reply
    // only finishes once the body has all come, and an endless one never
    // does (it stood still until the time-out).
    QObject::connect(reply, &QNetworkReply::errorOccurred, &receiver_,
                     [this, reply](QNetworkReply::NetworkError error) {
                         const InSignalOf emitting(reply);
                         const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                         if (reply == reply_ && error == QNetworkReply::UnknownContentError && status.isValid() &&
                             !isAnswer(error, status)) {
                             onFinished(reply);
                         }
                     });
    // Past the deadline the exchange ends as a time-out too, whatever came
    // meanwhile; a second try has what the first left of it.
    if (deadline_ > 0) {
        const qint64 left = std::max<qint64>(0, qint64(deadline_ * 1000) - started_.elapsed());
        QTimer::singleShot(left, Qt::PreciseTimer, reply, [this, reply, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.expired() && reply_ == reply) {
                timedOut_ = true;
                pastDeadline_ = true;
                onFinished(reply);
            }
        });
    }
    // A stalled server ends the exchange as a time-out, through the ordinary
    // failure path.
    transferwatchdog::watch(reply, timeout_, [this, reply, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired() && reply_ == reply) {
            timedOut_ = true;
            onFinished(reply);
        }
    });
}

void Transfer::onResponded(QNetworkReply* reply)
{
    if (reply != reply_) {
        return;
    }
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    total_ = known && announced > 0 ? announced : 0;
    // A HEAD answer names the length of a body it does not carry.
    if (method_ != "HEAD" && total_ > limit_) {
        cut(reply);
        return;
    }
    if (!hooks_.received && total_ > body_.capacity()) {
        body_.reserve(total_);
    }
    if (hooks_.responded) {
        hooks_.responded();
    }
}

void Transfer::readAvailable(QNetworkReply* reply)
{
    if (reply != reply_ || !reply->isOpen()) {
        return;
    }
    const std::weak_ptr<int> alive = alive_;
    while (!alive.expired() && reply_ == reply) {
        const qint64 available = reply->bytesAvailable();
        if (available <= 0) {
            return;
        }
        if (received_ + available > limit_) {
            cut(reply);
            return;
        }
        if (hooks_.received) {
            const QByteArray bytes = reply->read(available);
            received_ += bytes.size();
            hooks_.received(bytes, total_);
            continue;
        }
        const qsizetype before = body_.size();
        body_.resize(before + available);
        const qint64 read = std::max<qint64>(0, reply->read(body_.data() + before, available));
        body_.resize(before + read);
        received_ += read;
        if (read == 0) {
            return;
        }
        if (hooks_.progressed) {
            hooks_.progressed(read, total_);
        }
    }
}

// A redirect the network layer refused to follow, before it asked the place
// it names: one to another scheme, host or port, one too many, one to an
// address of neither http nor https.
void Transfer::checkRefusedRedirect(QNetworkReply* reply, QNetworkReply::NetworkError error, const QVariant& status)
{
    const QByteArray location = reply->rawHeader("Location");
    if (!isRedirectStatus(status) || location.isEmpty()) {
        return;
    }
    const QUrl target = url().resolved(QUrl::fromEncoded(location));
    if (error == QNetworkReply::InsecureRedirectError) {
        refuseRedirect(QStringLiteral("%1 redirected to %2: refused, a redirect is followed to the same scheme, host "
                                      "and port only")
                           .arg(bareAddress(url()), bareAddress(target)));
    } else if (error == QNetworkReply::TooManyRedirectsError) {
        refuseRedirect(
            QStringLiteral("%1 redirected more than %2 times: refused").arg(bareAddress(url())).arg(kMostRedirects));
    } else if (error == QNetworkReply::ProtocolUnknownError) {
        refuseRedirect(
            QStringLiteral("%1 redirected to an address of neither http nor https: refused").arg(bareAddress(url())));
    }
}

void Transfer::refuseRedirect(const QString& why)
{
    redirectRefused_ = true;
    qCWarning(lcTransfer).noquote() << why;
    if (kind_ != Body::Answer) {
        refusedMedia().insert(url());
    }
    errorDescription_ = why;
}

// The body passed its bound (or its announced length does): nothing more of
// it is read, and what came of it goes. An answer's cut is the line of its
// failed request, each time; a picture or film is told once for its address
// in the run, a picture's line being the one of its address whatever else
// became of it (platform::warnPictureOnce): every view that shows one
// downloads it again (14 addresses had made 28 lines on a short route).
void Transfer::cut(QNetworkReply* reply)
{
    tooLarge_ = true;
    const QString address = bareAddress(url());
    bool first = true;
    if (kind_ == Body::Picture) {
        // Shared with the picture's other lines: one for the address.
        first = platform::firstWordOnPicture(address);
    } else if (kind_ == Body::Film) {
        first = !filmsToldCut().contains(address);
        filmsToldCut().insert(address);
    }
    if (first) {
        const char* const what = kind_ == Body::Picture ? "a picture" : kind_ == Body::Film ? "a film" : "an answer";
        qCWarning(lcTransfer).noquote()
            << QStringLiteral("%1 cut at its bound of %2 MB: %3").arg(QLatin1String(what), megabytes(limit_), address);
    }
    body_ = QByteArray();
    onFinished(reply);
}

// The network layer ends a reply whose connection closed while its last
// bytes were on their way as if the body were whole (seen when the main thread
// was busy as the close came), so the length the headers announced decides.
// A body compressed in transit is counted here as it was expanded, which its
// announced length does not measure; a HEAD answer, a 204 and a 304 announce
// the length of a body they do not carry.
bool Transfer::cameShort(QNetworkReply* reply, int status) const
{
    if (total_ <= 0 || received_ >= total_ || method_ == "HEAD" || status == 204 || status == 304) {
        return false;
    }
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    return encoding.isEmpty() || encoding == "identity";
}

void Transfer::onFinished(QNetworkReply* reply)
{
    if (reply != reply_) {
        return;
    }
    const std::weak_ptr<int> alive = alive_;
    if (!tooLarge_ && !timedOut_ && !redirectRefused_) {
        readAvailable(reply);
        if (alive.expired() || reply != reply_) {
            return;
        }
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A connection can close before a byte of the answer came for reasons
    // that have nothing to do with this request: the server ended an idle
    // connection just as it was reused, or the network layer failed every
    // request still waiting for a connection along with a neighbour whose
    // connection broke. A read with nothing to send may safely go out once
    // more; anything with a body, or an answer that had begun, fails as it is.
    const bool closedUnanswered = error == QNetworkReply::RemoteHostClosedError && !status.isValid() && received_ == 0;
    const bool mayAskAgain = !sentAgain_ && !hasPayload_ && (method_ == "GET" || method_ == "HEAD");
    if (!tooLarge_ && !timedOut_) {
        checkRefusedRedirect(reply, error, status);
    }
    if (!redirectRefused_ && !tooLarge_ && !timedOut_ && closedUnanswered && mayAskAgain) {
        sentAgain_ = true;
        reply_ = nullptr;
        QObject::disconnect(reply, nullptr, &receiver_, nullptr);
        reply->deleteLater();
        send();
        return;
    }

    if (redirectRefused_) {
        end_ = End::Redirected;
        error_ = error;
    } else if (tooLarge_) {
        end_ = End::TooLarge;
        error_ = QNetworkReply::UnknownContentError;
        errorDescription_ = QStringLiteral("The response was larger than its limit of %1 MB").arg(megabytes(limit_));
    } else if (timedOut_) {
        end_ = End::TimedOut;
        error_ = QNetworkReply::TimeoutError;
        errorDescription_ = pastDeadline_
                                ? QStringLiteral("The transfer took longer than its %1 s").arg(deadline_)
                                : QStringLiteral("The request timed out");
    } else if (isAnswer(error, status) && cameShort(reply, status.toInt())) {
        // A short body is no answer: a list cut in the middle read as a
        // shorter list, and an empty one as none.
        end_ = End::Broken;
        error_ = QNetworkReply::RemoteHostClosedError;
        errorDescription_ =
            QStringLiteral("The connection closed after %1 of the %2 bytes announced").arg(received_).arg(total_);
    } else if (isAnswer(error, status)) {
        end_ = End::Answered;
        statusCode_ = status.toInt();
        headers_ = reply->rawHeaderPairs();
    } else {
        end_ = End::Broken;
        error_ = error;
        errorDescription_ = withoutQuery(reply->errorString(), url());
    }
    if (end_ != End::Answered) {
        body_ = QByteArray();
    }
    reply_ = nullptr;
    QObject::disconnect(reply, nullptr, &receiver_, nullptr);
    reply->deleteLater();
    // Called from a copy: the hook may destroy this transfer.
    if (const auto finished = hooks_.finished) {
        finished();
    }
}
