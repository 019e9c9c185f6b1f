#include "service/Transfer.h"

#include "service/FailureLines.h"
#include "service/TransferWatchdog.h"

#include "platform/Image.h"
#include "platform/WebURL.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

Q_LOGGING_CATEGORY(lcTransfer, "museum.transfer", QtWarningMsg)

namespace {

QString megabytes(qint64 bytes) { return QString::number(double(bytes) / double(1 << 20), 'g', 4); }

bool isRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int portOf(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

// Where a redirect may take the guide's requests: the host a web page keeps
// to (platform::isOnHostOf: the same place, or the same host by https), an
// upgrade only on the same port or from http's own port to https's. The
// requests carry the visitor's sign-in; another port of the host may be
// another program.
bool mayRedirect(const QUrl& from, const QUrl& to)
{
    return platform::isOnHostOf(from, to) &&
           (from.scheme() == to.scheme() || portOf(from) == portOf(to) || (portOf(from) == 80 && portOf(to) == 443));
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

std::unordered_set<Transfer*>& runningTransfers()
{
    static std::unordered_set<Transfer*> transfers;
    return transfers;
}

QByteArray headerOf(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return header.second;
        }
    }
    return QByteArray();
}

} // namespace

// Expands a body compressed in transit (gzip or deflate) as it comes. libcurl
// is left to pass the body on as it was sent: the bytes that came off the
// connection and the bytes they expand to are both counted here, which is
// what tells a bomb from a large body.
class Transfer::Inflater {
public:
    enum class Format { Gzip, Deflate };
    explicit Inflater(Format format)
        : format_(format)
    {}
    ~Inflater()
    {
        if (ready_) {
            inflateEnd(&stream_);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Hands each expanded piece to `take`, which may refuse it (false). False
    // when a piece was refused or the bytes do not expand.
    template <typename Take> bool feed(const char* data, size_t size, Take&& take)
    {
        if (ended_) {
            return true; // what follows the end of the stream is no content
        }
        if (!ready_) {
            // "deflate" is a zlib stream, but some servers send it raw: its
            // first two bytes tell.
            if (format_ == Format::Deflate && head_.size() + qsizetype(size) < 2) {
                head_.append(data, qsizetype(size));
                return true;
            }
            int bits = 15 + 16;
            if (format_ == Format::Deflate) {
                const QByteArray first = (head_ + QByteArray(data, qsizetype(std::min<size_t>(size, 2)))).left(2);
                const unsigned a = quint8(first[0]);
                const unsigned b = quint8(first[1]);
                bits = (a & 0x0f) == 8 && (a * 256 + b) % 31 == 0 ? 15 : -15;
            }
            if (inflateInit2(&stream_, bits) != Z_OK) {
                return false;
            }
            ready_ = true;
            if (!head_.isEmpty()) {
                const QByteArray head = std::exchange(head_, QByteArray());
                if (!run(head.constData(), size_t(head.size()), take)) {
                    return false;
                }
            }
        }
        return run(data, size, take);
    }
    // Whether the stream came to its end.
    bool ended() const { return ended_; }

private:
    template <typename Take> bool run(const char* data, size_t size, Take& take)
    {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_.avail_in = uInt(size);
        while (!ended_) {
            stream_.next_out = reinterpret_cast<Bytef*>(piece_);
            stream_.avail_out = sizeof piece_;
            const int result = inflate(&stream_, Z_NO_FLUSH);
            const size_t made = sizeof piece_ - stream_.avail_out;
            if (made > 0 && !take(piece_, made)) {
                return false;
            }
            if (result == Z_STREAM_END) {
                ended_ = true;
            } else if (result == Z_BUF_ERROR) {
                return true; // it needs more of the body
            } else if (result != Z_OK) {
                return false;
            } else if (stream_.avail_in == 0 && stream_.avail_out != 0) {
                return true;
            }
        }
        return true;
    }

    Format format_;
    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
    QByteArray head_;
    char piece_[64 * 1024];
};

// libcurl calls these from inside its own calls: they only record what came
// and ask the pool to tell the transfer once libcurl has returned.
struct TransferCallbacks {
    static size_t onHeader(char* data, size_t size, size_t count, void* me)
    {
        auto* transfer = static_cast<Transfer*>(me);
        const size_t bytes = size * count;
        transfer->noteMovement();
        if (transfer->stop_ != Transfer::Stop::None) {
            return 0;
        }
        transfer->headerBytes_ += qint64(bytes);
        if (transfer->headerBytes_ > Transfer::kHeaderLimit) {
            transfer->stop_ = Transfer::Stop::HeadersTooLarge;
            return 0;
        }
        if (transfer->headersDone_) {
            return bytes; // a chunked body's trailer: counted, not kept
        }
        QByteArray line(data, qsizetype(bytes));
        if (line.startsWith("HTTP/")) {
            transfer->headers_.clear(); // a new answer (after an interim one)
            return bytes;
        }
        while (line.endsWith('\n') || line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.isEmpty()) {
            transfer->endOfHeaders();
            return transfer->stop_ == Transfer::Stop::None ? bytes : 0;
        }
        if ((line[0] == ' ' || line[0] == '\t') && !transfer->headers_.isEmpty()) {
            transfer->headers_.last().second += ' ' + line.trimmed(); // a folded line goes on
            return bytes;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            transfer->headers_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return bytes;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* me)
    {
        auto* transfer = static_cast<Transfer*>(me);
        const size_t bytes = size * count;
        transfer->noteMovement();
        if (transfer->stop_ != Transfer::Stop::None) {
            return 0;
        }
        if (bytes > 0 && !transfer->takeBytes(data, bytes)) {
            return 0;
        }
        transfer->running_->touch(transfer);
        return bytes;
    }

    static int onProgress(void* me, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
    {
        auto* transfer = static_cast<Transfer*>(me);
        if (down != transfer->movedDown_ || up != transfer->movedUp_) {
            transfer->movedDown_ = down;
            transfer->movedUp_ = up;
            transfer->noteMovement();
        }
        return 0;
    }
};

namespace {

// QNetworkReply's term for what libcurl says went wrong.
QNetworkReply::NetworkError errorOf(CURLcode code, bool framing)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return QNetworkReply::ConnectionRefusedError;
    case CURLE_COULDNT_RESOLVE_HOST:
        return QNetworkReply::HostNotFoundError;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QNetworkReply::ProxyNotFoundError;
    case CURLE_OPERATION_TIMEDOUT:
        return QNetworkReply::TimeoutError;
    case CURLE_RECV_ERROR:
        // A chunk size that is no number says so with no error of the
        // connection's.
        return framing ? QNetworkReply::ProtocolFailure : QNetworkReply::RemoteHostClosedError;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
        return QNetworkReply::RemoteHostClosedError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return QNetworkReply::SslHandshakeFailedError;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QNetworkReply::ProtocolUnknownError;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return QNetworkReply::ProtocolFailure;
    case CURLE_PROXY:
        return QNetworkReply::ProxyConnectionRefusedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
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

double Transfer::deadlineOf(Body body, double timeoutSeconds)
{
    switch (body) {
    case Body::Picture:
        return kPictureDeadline;
    case Body::Film:
        return 0.0;
    case Body::Answer:
        break;
    }
    return std::max(kAnswerDeadline, kDeadlineTimeouts * timeoutSeconds);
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

QString Transfer::withoutQuery(const QString& text, const QUrl& url, const QStringList& hidden)
{
    // Error texts of the network layer quote the whole address; keep the
    // query out of them (it may carry a password hash), and what the path
    // carries of the visitor.
    QString result = text;
    const QString full = url.toString();
    const QString encoded = QString::fromUtf8(url.toEncoded());
    const QString bare = bareAddress(url, hidden);
    result.replace(full, bare);
    result.replace(encoded, bare);
    result.replace(bareAddress(url), bare);
    // An empty query ("...?") has nothing to hide, and replacing an empty
    // text would put the mark between every character.
    for (const QString& query : {url.query(QUrl::FullyEncoded), url.query(QUrl::PrettyDecoded)}) {
        if (!query.isEmpty()) {
            result.replace(query, QStringLiteral("..."));
        }
    }
    return result;
}

QString Transfer::answeredWith(int status)
{
    return QStringLiteral("answered with HTTP status ") + QString::number(status);
}

QString Transfer::bareAddress(const QUrl& url, const QStringList& hidden)
{
    if (hidden.isEmpty()) {
        return platform::bareWebAddress(url);
    }
    const QUrl bare = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    QStringList segments = bare.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    for (QString& segment : segments) {
        if (!segment.isEmpty() && hidden.contains(QUrl::fromPercentEncoding(segment.toUtf8()))) {
            segment = QStringLiteral("…");
        }
    }
    QUrl shown = bare;
    shown.setPath(segments.join(QLatin1Char('/')), QUrl::TolerantMode);
    return platform::bareWebAddress(shown);
}

Transfer::Transfer(const QNetworkRequest& request, const QByteArray& method, Body body, double timeoutSeconds)
    : request_(request)
    , method_(method)
    , timeout_(timeoutSeconds)
    , deadline_(deadlineOf(body, timeoutSeconds))
    , kind_(body)
    , limit_(limitOf(body))
{}

Transfer::~Transfer()
{
    alive_.reset();
    runningTransfers().erase(this);
    stopRunning();
    watch_.reset();
    if (easy_) {
        curl_easy_cleanup(easy_);
    }
    curl_slist_free_all(headerList_);
}

void Transfer::setPayload(const QByteArray& bytes)
{
    payload_ = bytes;
    hasPayload_ = true;
}

void Transfer::start()
{
    if (running_ || end_ != End::Running || started_.isValid()) {
        return;
    }
    started_.start();
    if (kind_ != Body::Answer && refusedMedia().contains(url())) {
        // Told once already, when it was refused.
        end_ = End::Redirected;
        error_ = QNetworkReply::InsecureRedirectError;
        errorDescription_ = QStringLiteral("Its redirect was refused before");
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive = std::weak_ptr<int>(alive_)] {
                if (!alive.expired() && !stopped_) {
                    if (const auto finished = hooks_.finished) {
                        finished();
                    }
                }
            },
            Qt::QueuedConnection);
        return;
    }
    target_ = request_.url();
    sentMethod_ = method_;
    sendsPayload_ = hasPayload_;
    // A stalled server, and a download past its deadline, end the exchange
    // as a time-out; a second try has what the first left of the deadline.
    watch_ = std::make_unique<transferwatchdog::Watch>(timeout_, [this] { onStalled(false); });
    if (deadline_ > 0) {
        if (hasPayload_) {
            deadline_ += std::ceil(double(payload_.size()) / double(kUploadPace));
        }
        watch_->setDeadline(deadline_, [this] { onStalled(true); });
    }
    runningTransfers().insert(this);
    send();
}

void Transfer::abort()
{
    stopped_ = true;
    runningTransfers().erase(this);
    stopRunning();
    if (watch_) {
        watch_->stop();
    }
}

void Transfer::stopRunning()
{
    if (TransferPool* pool = std::exchange(running_, nullptr)) {
        pool->remove(easy_);
    }
}

void Transfer::noteMovement()
{
    if (watch_) {
        watch_->moved();
    }
}

void Transfer::resetAnswer()
{
    stop_ = Stop::None;
    redirectTo_ = QUrl();
    statusCode_ = 0;
    headers_.clear();
    headersDone_ = false;
    headerBytes_ = 0;
    body_.clear();
    received_ = 0;
    sentBytes_ = 0;
    total_ = 0;
    movedDown_ = 0;
    movedUp_ = 0;
    inflater_.reset();
    respondedPending_ = false;
    pendingBytes_.clear();
    pendingProgress_ = 0;
}

void Transfer::send()
{
    resetAnswer();
    configure();
    running_ = &TransferPool::of(pool_                   ? *pool_
                                 : kind_ == Body::Answer ? TransferPool::Kind::Answers
                                                         : TransferPool::Kind::Pictures);
    running_->add(easy_, this);
}

void Transfer::configure()
{
    if (easy_) {
        curl_easy_reset(easy_);
    } else {
        easy_ = curl_easy_init();
    }
    CURL* const easy = easy_;
    errorText_[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, target_.toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A name lookup runs on a thread of libcurl's own, which it would
    // otherwise join whenever the exchange is given up on (a time-out, a
    // cancel, the exit): a name server that never answers then held the
    // main thread for as long as the lookup took. The lookup is left to end
    // on its thread, which then cleans up after itself.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Redirects are judged here, one by one (judgeRedirect).
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // A body compressed in transit is expanded here (Inflater).
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TransferCallbacks::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferCallbacks::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TransferCallbacks::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    curl_slist_free_all(headerList_);
    headerList_ = nullptr;
    bool encodings = false;
    bool agent = false;
    for (const QByteArray& name : request_.rawHeaderList()) {
        // A body dropped on a redirect (a POST sent on as a GET) takes its
        // type with it.
        if (!sendsPayload_ && name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
            continue;
        }
        encodings = encodings || name.compare("Accept-Encoding", Qt::CaseInsensitive) == 0;
        agent = agent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
        headerList_ = curl_slist_append(headerList_, (name + ": " + request_.rawHeader(name)).constData());
    }
    // What the server had from the guide before: compressed bodies welcome,
    // a browser's agent, and no "Expect: 100-continue" before a large post.
    if (!encodings) {
        headerList_ = curl_slist_append(headerList_, "Accept-Encoding: gzip, deflate");
    }
    if (!agent) {
        headerList_ = curl_slist_append(headerList_, "User-Agent: Mozilla/5.0");
    }
    headerList_ = curl_slist_append(headerList_, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList_);

    if (sentMethod_ == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (sendsPayload_ || sentMethod_ == "POST") {
        static const char nothing[] = "";
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        if (sentMethod_ != "POST") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, sentMethod_.constData());
        }
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(sendsPayload_ ? payload_.size() : 0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, sendsPayload_ ? payload_.constData() : nothing);
    } else if (sentMethod_ == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, sentMethod_.constData());
    }
}

void Transfer::endOfHeaders()
{
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) {
        headers_.clear(); // an interim answer: the real one follows
        return;
    }
    statusCode_ = int(status);
    headersDone_ = true;
    if (isRedirectStatus(status)) {
        const QByteArray location = headerOf(headers_, "Location");
        if (!location.isEmpty()) {
            judgeRedirect(status, location);
            return;
        }
    }
    const bool hasBody = sentMethod_ != "HEAD" && status != 204 && status != 304;
    if (hasBody) {
        const QByteArray encoding = headerOf(headers_, "Content-Encoding").trimmed().toLower();
        if (encoding == "gzip" || encoding == "x-gzip") {
            inflater_ = std::make_unique<Inflater>(Inflater::Format::Gzip);
        } else if (encoding == "deflate") {
            inflater_ = std::make_unique<Inflater>(Inflater::Format::Deflate);
        } else if (!encoding.isEmpty() && encoding != "identity") {
            stop_ = Stop::BadEncoding;
            stopWhy_ = QStringLiteral("The body came in an encoding the guide does not read (%1)")
                           .arg(QString::fromLatin1(encoding.left(40)));
            return;
        }
    }
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    total_ = length > 0 ? qint64(length) : 0;
    // A HEAD answer names the length of a body it does not carry.
    if (hasBody && total_ > limit_) {
        stop_ = Stop::TooLarge;
        return;
    }
    if (!hooks_.received && total_ > body_.capacity()) {
        body_.reserve(total_);
    }
    respondedPending_ = true;
    running_->touch(this);
}

void Transfer::judgeRedirect(int status, const QByteArray& location)
{
    // Whatever user it names is not sent on.
    const QUrl target =
        target_.resolved(QUrl::fromEncoded(location.trimmed(), QUrl::TolerantMode)).adjusted(QUrl::RemoveUserInfo);
    if (redirects_ >= kMostRedirects) {
        refuseRedirect(QNetworkReply::TooManyRedirectsError, QStringLiteral("%1 redirected more than %2 times: refused")
                                                                 .arg(shown(url()), QString::number(kMostRedirects)));
    } else if (!platform::isWebURL(target)) {
        refuseRedirect(QNetworkReply::ProtocolUnknownError,
                       shown(url()) + QStringLiteral(" redirected to an address of neither http nor https: refused"));
    } else if (!mayRedirect(target_, target)) {
        refuseRedirect(QNetworkReply::InsecureRedirectError,
                       QStringLiteral("%1 redirected to %2: refused, a redirect is followed to the same scheme, host "
                                      "and port only (or from http to https on the same host)")
                           .arg(shown(url()), shown(target)));
    } else {
        stop_ = Stop::Redirect;
        redirectTo_ = target;
        // As browsers do: a 303 asks for the new place with a GET, and a
        // 301 or 302 turns a POST into one; 307 and 308 keep both the method
        // and the body.
        if ((status == 303 && sentMethod_ != "HEAD") || ((status == 301 || status == 302) && sentMethod_ == "POST")) {
            sentMethod_ = "GET";
            sendsPayload_ = false;
        }
    }
}

// Said as the transfer's holders say their failures: an answer's refusal
// once a minute (the map asks for a floor's bookings from two screens at
// the start, and again every few seconds), a picture's as its address's one
// line of the run. A picture or film is not asked for again once refused.
void Transfer::refuseRedirect(QNetworkReply::NetworkError error, const QString& why)
{
    stop_ = Stop::RefusedRedirect;
    stopError_ = error;
    stopWhy_ = why;
    if (kind_ != Body::Picture) {
        failurelines::sayOnceAMinute(lcTransfer, why);
    } else if (platform::firstWordOnPicture(shown(url()))) {
        qCWarning(lcTransfer).noquote() << why;
    }
    if (kind_ != Body::Answer) {
        refusedMedia().insert(url());
    }
}

bool Transfer::takeBytes(const char* data, size_t size)
{
    sentBytes_ += qint64(size);
    if (!inflater_) {
        return keep(data, size);
    }
    if (inflater_->feed(data, size, [this](const char* piece, size_t length) { return keep(piece, length); })) {
        return true;
    }
    if (stop_ == Stop::None) {
        stop_ = Stop::BadEncoding;
        stopWhy_ = QStringLiteral("The compressed body could not be expanded");
    }
    return false;
}

bool Transfer::keep(const char* data, size_t size)
{
    const qint64 after = received_ + qint64(size);
    if (after > limit_) {
        stop_ = Stop::TooLarge;
        return false;
    }
    if (inflater_ && after > kBombSize && after > kBombRatio * std::max<qint64>(1, sentBytes_)) {
        stop_ = Stop::Bomb;
        return false;
    }
    received_ = after;
    if (hooks_.received) {
        pendingBytes_.append(data, qsizetype(size));
    } else {
        body_.append(data, qsizetype(size));
    }
    pendingProgress_ += qint64(size);
    return true;
}

void Transfer::delivered()
{
    if (end_ != End::Running || stopped_) {
        return;
    }
    const std::weak_ptr<int> alive = alive_;
    const auto goneOrStopped = [&] { return alive.expired() || end_ != End::Running || stopped_; };
    if (respondedPending_) {
        respondedPending_ = false;
        if (const auto responded = hooks_.responded) {
            responded();
            if (goneOrStopped()) {
                return;
            }
        }
    }
    if (pendingProgress_ == 0) {
        return;
    }
    const qint64 count = std::exchange(pendingProgress_, 0);
    if (hooks_.received) {
        const QByteArray bytes = std::exchange(pendingBytes_, QByteArray());
        const auto received = hooks_.received;
        received(bytes, total_);
    } else if (const auto progressed = hooks_.progressed) {
        progressed(count, total_);
    }
}

void Transfer::finished(int result)
{
    running_ = nullptr;
    const std::weak_ptr<int> alive = alive_;
    // What came before the end is told first.
    delivered();
    if (alive.expired() || end_ != End::Running || stopped_) {
        return;
    }
    const auto code = CURLcode(result);
    if (code == CURLE_OUT_OF_MEMORY && !headersDone_ && stop_ == Stop::None) {
        // libcurl's word for a header line past its own bound (100 KB),
        // which it holds before the line reaches the bound of the whole.
        stop_ = Stop::HeadersTooLarge;
    }
    switch (stop_) {
    case Stop::Redirect:
        ++redirects_;
        target_ = redirectTo_;
        send();
        return;
    case Stop::RefusedRedirect:
        error_ = stopError_;
        errorDescription_ = stopWhy_;
        conclude(End::Redirected);
        return;
    case Stop::TooLarge:
        cut();
        return;
    case Stop::Bomb:
        error_ = QNetworkReply::UnknownContentError;
        errorDescription_ = QStringLiteral("Decompression stopped: the body expanded past %1 MB at more than %2 to one")
                                .arg(megabytes(kBombSize))
                                .arg(kBombRatio);
        conclude(End::Broken);
        return;
    case Stop::HeadersTooLarge:
        error_ = QNetworkReply::ProtocolFailure;
        errorDescription_ = QStringLiteral("The answer's headers passed their bound of %1 KB").arg(kHeaderLimit >> 10);
        conclude(End::Broken);
        return;
    case Stop::BadEncoding:
        error_ = QNetworkReply::UnknownContentError;
        errorDescription_ = stopWhy_;
        conclude(End::Broken);
        return;
    case Stop::None:
        break;
    }
    if (code == CURLE_OK) {
        if (inflater_ && sentBytes_ > 0 && !inflater_->ended()) {
            // Its framing said the body was whole, but the stream in it stops.
            error_ = QNetworkReply::RemoteHostClosedError;
            errorDescription_ = QStringLiteral("The compressed body ended before its stream did");
            conclude(End::Broken);
            return;
        }
        conclude(End::Answered);
        return;
    }
    // A connection can close before a byte of the answer came for reasons
    // that have nothing to do with this request: the server ended an idle
    // connection just as it was reused, or closes each one after a short
    // answer. A read with nothing to send may safely go out once more;
    // anything with a body, or an answer that had begun, fails as it is.
    const bool closedUnanswered =
        (code == CURLE_GOT_NOTHING || code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR) && headerBytes_ == 0;
    const bool mayAskAgain = !sentAgain_ && !sendsPayload_ && (sentMethod_ == "GET" || sentMethod_ == "HEAD");
    if (closedUnanswered && mayAskAgain) {
        sentAgain_ = true;
        send();
        return;
    }
    long osError = 0;
    curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osError);
    error_ = errorOf(code, headersDone_ && osError == 0);
    if (code == CURLE_PARTIAL_FILE && total_ > 0) {
        errorDescription_ =
            QStringLiteral("The connection closed after %1 of the %2 bytes announced").arg(sentBytes_).arg(total_);
    } else {
        QString text =
            errorText_[0] ? QString::fromLocal8Bit(errorText_) : QString::fromLatin1(curl_easy_strerror(code));
        // libcurl words some failures its own way ("Couldn't connect to
        // server") where the system said why (ECONNREFUSED, EHOSTUNREACH):
        // the system's reason goes with them.
        if (osError != 0) {
            const QString system = QString::fromLocal8Bit(std::strerror(int(osError)));
            if (!text.contains(system)) {
                text += QStringLiteral(" (") + system + QLatin1Char(')');
            }
        }
        errorDescription_ = withoutQuery(withoutQuery(text, target_, hidden_), url(), hidden_);
    }
    conclude(End::Broken);
}

void Transfer::onStalled(bool pastDeadline)
{
    if (end_ != End::Running || stopped_) {
        return;
    }
    stopRunning();
    error_ = QNetworkReply::TimeoutError;
    errorDescription_ = pastDeadline ? QStringLiteral("The transfer took longer than its %1 s").arg(deadline_)
                                     : QStringLiteral("The request timed out");
    conclude(End::TimedOut);
}

// The body passed its bound (or its announced length does): nothing more of
// it is read, and what came of it goes. An answer's cut is the line of its
// failed request, once a minute as any failure; a picture or film is told
// once for its address in the run, a picture's line being the one of its
// address whatever else became of it (platform::warnPictureOnce): every view
// that shows one downloads it again (14 addresses had made 28 lines on a
// short route).
void Transfer::cut()
{
    const QString address = shown(url());
    const char* const what = kind_ == Body::Picture ? "a picture" : kind_ == Body::Film ? "a film" : "an answer";
    const QString line =
        QStringLiteral("%1 cut at its bound of %2 MB: %3").arg(QLatin1String(what), megabytes(limit_), address);
    if (kind_ == Body::Answer) {
        failurelines::sayOnceAMinute(lcTransfer, line);
    } else if (kind_ == Body::Picture) {
        // Shared with the picture's other lines: one for the address.
        if (platform::firstWordOnPicture(address)) {
            qCWarning(lcTransfer).noquote() << line;
        }
    } else if (!filmsToldCut().contains(address)) {
        filmsToldCut().insert(address);
        qCWarning(lcTransfer).noquote() << line;
    }
    error_ = QNetworkReply::UnknownContentError;
    errorDescription_ = QStringLiteral("The response was larger than its limit of %1 MB").arg(megabytes(limit_));
    conclude(End::TooLarge);
}

void Transfer::conclude(End end)
{
    end_ = end;
    if (end != End::Answered) {
        body_ = QByteArray();
    }
    pendingBytes_ = QByteArray();
    runningTransfers().erase(this);
    if (watch_) {
        watch_->stop();
    }
    // Called from a copy: the hook may destroy this transfer.
    if (const auto finished = hooks_.finished) {
        finished();
    }
}

int Transfer::runningCount() { return int(runningTransfers().size()); }

void Transfer::cancelAll()
{
    const std::vector<Transfer*> all(runningTransfers().begin(), runningTransfers().end());
    for (Transfer* transfer : all) {
        // One told before may have ended or destroyed this one.
        if (!runningTransfers().count(transfer) || transfer->end_ != End::Running || transfer->stopped_) {
            continue;
        }
        transfer->stopRunning();
        transfer->error_ = QNetworkReply::OperationCanceledError;
        transfer->errorDescription_ = QStringLiteral("Operation canceled");
        transfer->conclude(End::Broken);
    }
}

void Transfer::closeIdleConnections() { TransferPool::closeIdleConnections(); }
