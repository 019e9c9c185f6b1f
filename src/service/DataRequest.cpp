#include "service/DataRequest.h"

#include "service/DataDownloadCache.h"
#include "service/NullFreeJson.h"
#include "service/Transfer.h"
#include "service/TransferWatchdog.h"

#include "platform/Image.h"
#include "platform/WebURL.h"
#include "platform/Window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRequest, "museum.request", QtWarningMsg)

std::shared_ptr<DataRequest> DataRequest::requestWithURL(const QUrl& url)
{
    return std::shared_ptr<DataRequest>(new DataRequest(url));
}

DataRequest::DataRequest(const QUrl& url)
    : url_(url)
{}

DataRequest::~DataRequest() = default;

void DataRequest::addPostValue(const QString& key, const QString& value) { postValues_.append({key, value}); }

void DataRequest::setPostValue(const QString& key, const QString& value)
{
    for (int i = postValues_.size() - 1; i >= 0; --i) {
        if (postValues_[i].first == key) {
            postValues_.removeAt(i);
        }
    }
    addPostValue(key, value);
}

void DataRequest::addData(const QByteArray& data, const QString& fileName, const QString& contentType,
                          const QString& key)
{
    fileParts_.append({key, fileName, contentType, data});
}

QString DataRequest::responseHeader(const QString& name) const
{
    for (auto it = responseHeaders_.cbegin(); it != responseHeaders_.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            return it.value();
        }
    }
    return QString();
}

void DataRequest::setCache(bool cache)
{
    cache_ = cache;
    if (cache) {
        auto shared = DataDownloadCache::sharedCache();
        shared->setShouldRespectCacheControlHeaders(false);
        setDownloadCache(shared);
    } else {
        setDownloadCache(nullptr);
    }
}

void DataRequest::takeCachedResponse(const QByteArray& data, int status, const QMap<QString, QString>& headers)
{
    setResponseData(data);
    statusCode_ = status;
    responseHeaders_ = headers;
    didUseCachedResponse_ = true;
}

void DataRequest::setResponseData(const QByteArray& data)
{
    responseData_ = data;
    reading_.reset();
}

const nullfree::Reading& DataRequest::nullFreeJson() const
{
    if (!reading_) {
        reading_ = std::make_shared<const nullfree::Reading>(nullfree::read(responseData_));
    }
    return *reading_;
}

void DataRequest::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void DataRequest::startAsynchronous() { start(Send::AfterFirstFrame); }

void DataRequest::startSynchronous()
{
    start(Send::Now);
    // A request that did not start (cancelled before) has nothing to wait for.
    while (state_ == State::Running) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    }
}

void DataRequest::start(Send send)
{
    if (state_ != State::Unstarted || cancelled_) {
        return;
    }
    state_ = State::Running;
    self_ = shared_from_this();
    if (startedHook_) {
        startedHook_();
    }
    if (state_ != State::Running) {
        return; // cancelled by the started hook
    }
    if (!url_.isValid() || url_.isRelative() || !platform::isWebScheme(url_.scheme())) {
        // No address at all (a record with no picture) names nothing to
        // ask and nothing wrong with a server: it fails unsaid.
        failSoon(UnableToCreateRequestErrorType, QStringLiteral("Unable to create request (bad url?)"),
                 !url_.isEmpty());
        return;
    }
    if (!refusal_.isNull()) {
        failSoon(UnableToCreateRequestErrorType, refusal_);
        return;
    }
    if (QString why; !makeBody(&why)) {
        failSoon(UnableToCreateRequestErrorType, why);
        return;
    }
    if (downloadCache_ && downloadCache_->canUseCachedDataForRequest(*this)) {
        auto self = self_;
        post([self, send] {
            if (self->state_ != State::Running) {
                return;
            }
            if (self->takeStoredAnswer()) {
                self->complete_ = true;
                self->completeNow();
            } else {
                self->goOut(send); // as if nothing had been stored
            }
        });
        return;
    }
    goOut(send);
}

void DataRequest::goOut(Send send)
{
    if (send == Send::Now) {
        sendToNetwork();
        return;
    }
    // At launch the first frame comes first: no answer could show before it,
    // and setting up the network (its thread, the connection) would delay it.
    auto self = self_;
    platform::Window::afterFirstFrame([self] {
        if (self->state_ == State::Running && !self->cancelled_)
            self->sendToNetwork();
    });
}

namespace {

// A field's or a file's name inside a part's quoted Content-Disposition, as
// browsers write it (the HTML standard's multipart/form-data encoding): a
// quote, CR and LF as %22, %0D and %0A, the rest as UTF-8. A visitor's or a
// server's text there can then neither end the quoted name nor the header
// line, nor start a header or a part of its own.
QByteArray multipartQuotedName(const QString& name)
{
    QByteArray quoted = name.toUtf8();
    quoted.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return quoted;
}

// A file part's content type as it goes out: one outside printable ASCII
// (a CR or LF that would end the header line among others) is no type, as
// browsers take it, and so is an empty one.
QByteArray multipartContentType(const QString& type)
{
    const bool printable = !type.isEmpty() && std::all_of(type.cbegin(), type.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() <= 0x7e;
    });
    return printable ? type.toLatin1() : QByteArrayLiteral("application/octet-stream");
}

// A boundary drawn at random, of the same length every time.
QByteArray multipartBoundary()
{
    QByteArray boundary = "boundary_.oOo._";
    for (int i = 0; i < 4; ++i) {
        const quint64 random = QRandomGenerator::global()->generate64();
        boundary += QByteArray(reinterpret_cast<const char*>(&random), sizeof random)
                        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    }
    return boundary;
}

QByteArray valuePartHeaders(const QString& key)
{
    return "Content-Disposition: form-data; name=\"" + multipartQuotedName(key) + "\"\r\n";
}

QByteArray filePartHeaders(const QString& key, const QString& fileName, const QString& contentType)
{
    return "Content-Disposition: form-data; name=\"" + multipartQuotedName(key) + "\"; filename=\"" +
           multipartQuotedName(fileName) + "\"\r\nContent-Type: " + multipartContentType(contentType) + "\r\n";
}

// What a part takes in the body besides its content: the line with the
// boundary, its headers, the empty line after them and the line end after
// the content.
qint64 partFraming(qint64 boundary, const QByteArray& headers) { return 2 + boundary + 2 + headers.size() + 2 + 2; }

// The last line, which ends the body.
qint64 closingFraming(qint64 boundary) { return 2 + boundary + 4; }

} // namespace

// The values, then the files, each a part of a multipart/form-data body
// whose boundary is drawn at random. A file's content is copied once, into
// the body made at its full length.
QByteArray DataRequest::multipartForm(QByteArray* contentType) const
{
    const QByteArray boundary = multipartBoundary();
    QByteArray body;
    body.reserve(multipartLength(boundary.size()));
    const auto part = [&](const QByteArray& headers, const QByteArray& content) {
        body += "--" + boundary + "\r\n" + headers + "\r\n";
        body += content;
        body += "\r\n";
    };
    for (const auto& value : postValues_) {
        part(valuePartHeaders(value.first), value.second.toUtf8());
    }
    for (const auto& file : fileParts_) {
        part(filePartHeaders(file.key, file.fileName, file.contentType), file.data);
    }
    body += "--" + boundary + "--\r\n";
    *contentType = "multipart/form-data; boundary=\"" + boundary + "\"";
    return body;
}

qint64 DataRequest::multipartLength(qint64 boundary) const
{
    qint64 length = closingFraming(boundary);
    for (const auto& value : postValues_) {
        length += partFraming(boundary, valuePartHeaders(value.first)) + value.second.toUtf8().size();
    }
    for (const auto& file : fileParts_) {
        length += partFraming(boundary, filePartHeaders(file.key, file.fileName, file.contentType)) + file.data.size();
    }
    return length;
}

qint64 DataRequest::roomForFilePart(const QString& key, const QString& fileName, const QString& contentType) const
{
    static const qint64 boundary = multipartBoundary().size();
    return kBodyLimit - multipartLength(boundary) - partFraming(boundary, filePartHeaders(key, fileName, contentType));
}

bool DataRequest::makeBody(QString* why)
{
    if ((!postValues_.isEmpty() || !fileParts_.isEmpty()) && method_ == QLatin1String("GET")) {
        method_ = QStringLiteral("POST");
    }
    body_.clear();
    bodyType_.clear();
    qint64 size = 0;
    if (!fileParts_.isEmpty()) {
        // A body whose files alone pass the bound is not made.
        for (const auto& file : fileParts_) {
            size += file.data.size();
        }
        if (size <= kBodyLimit) {
            body_ = multipartForm(&bodyType_);
            size = body_.size();
        }
    } else if (!postValues_.isEmpty() || method_ == QLatin1String("POST")) {
        // A form post with no values still goes out form-encoded, with an
        // empty body of length 0, so the server does not wait for one.
        for (const auto& value : postValues_) {
            if (!body_.isEmpty()) {
                body_ += '&';
            }
            body_ += QUrl::toPercentEncoding(value.first) + '=' + QUrl::toPercentEncoding(value.second);
        }
        bodyType_ = "application/x-www-form-urlencoded; charset=utf-8";
        size = body_.size();
    }
    if (size <= kBodyLimit) {
        return true;
    }
    *why = QStringLiteral("Unable to create request (its body of %1 bytes passes the bound of %2 MB)")
               .arg(size)
               .arg(kBodyLimit >> 20);
    body_.clear();
    bodyType_.clear();
    return false;
}

void DataRequest::sendToNetwork()
{
    QNetworkRequest request(url_);
    if (downloadCache_ && (cachePolicy_ & (AskServerIfModifiedWhenStaleCachePolicy | AskServerIfModifiedCachePolicy))) {
        // A stale stored answer: let the server say whether it changed.
        const QMap<QString, QString> stored = downloadCache_->cachedResponseHeadersForURL(url_);
        if (!stored.isEmpty() && !downloadCache_->pathToCachedResponseDataForURL(url_).isEmpty()) {
            for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
                if (it.key().compare(QLatin1String("Etag"), Qt::CaseInsensitive) == 0) {
                    request.setRawHeader("If-None-Match", it.value().toUtf8());
                } else if (it.key().compare(QLatin1String("Last-Modified"), Qt::CaseInsensitive) == 0) {
                    request.setRawHeader("If-Modified-Since", it.value().toUtf8());
                }
            }
        }
    }

    if (!bodyType_.isEmpty()) {
        request.setRawHeader("Content-Type", bodyType_);
    }
    transfer_ = std::make_unique<Transfer>(request, method_.toUtf8(), Transfer::bodyFor(url_),
                                           transferwatchdog::requestTimeout());
    if (!bodyType_.isEmpty()) {
        transfer_->setPayload(body_);
    }
    Transfer::Hooks hooks;
    hooks.progressed = [this](qint64 bytes, qint64 total) {
        if (state_ != State::Running) {
            return;
        }
        auto keep = self_;
        if (bytesHook_) {
            bytesHook_(bytes, total);
        }
        if (queueHooks_.bytes) {
            queueHooks_.bytes(*this, bytes, total);
        }
    };
    hooks.finished = [this] { onTransferFinished(); };
    transfer_->setHooks(std::move(hooks));
    transfer_->setHiddenPathSegments(hidden_);
    transfer_->start();
}

void DataRequest::onTransferFinished()
{
    // Let go of as this call ends (its hook is done by then).
    const std::unique_ptr<Transfer> transfer = std::move(transfer_);
    if (!transfer || state_ != State::Running) {
        return;
    }
    auto keep = self_;
    if (transfer->end() != Transfer::End::Answered) {
        int code = ConnectionFailureErrorType;
        if (transfer->end() == Transfer::End::TooLarge) {
            code = ResponseTooLargeErrorType;
        } else if (transfer->end() == Transfer::End::Redirected) {
            code = RedirectRefusedErrorType;
        } else if (transfer->error() == QNetworkReply::TimeoutError) {
            code = RequestTimedOutErrorType;
        }
        if (fallBackOnStoredAnswer()) {
            sayOfStoredAnswer(QStringLiteral("an answer could not be had, the stored one is used"),
                              transfer->errorDescription());
            completeNow();
            return;
        }
        // A body cut at its bound and a redirect refused were told by the
        // transfer as it ended; a transfer cancelled under the request (a
        // program ending its work) is no fault of the server's.
        const bool told = code == ResponseTooLargeErrorType || code == RedirectRefusedErrorType ||
                          transfer->error() == QNetworkReply::OperationCanceledError;
        failNow(code, transfer->errorDescription(), !told);
        return;
    }

    statusCode_ = transfer->statusCode();
    responseHeaders_.clear();
    for (const auto& pair : transfer->rawHeaders()) {
        const QString name = QString::fromLatin1(pair.first);
        const QString value = QString::fromLatin1(pair.second);
        if (responseHeaders_.contains(name)) {
            responseHeaders_[name] += QStringLiteral(", ") + value;
        } else {
            responseHeaders_.insert(name, value);
        }
    }
    setResponseData(transfer->takeBody());
    // A picture or film has no reply envelope to refuse an error page (a
    // 404 of a picture taken away): its status is its failure's line. The
    // body is still handed on, as ever; a picture that does not decode is
    // no success either.
    if (statusCode_ >= 400 && Transfer::bodyFor(url_) != Transfer::Body::Answer) {
        sayErrorStatus();
    }

    if (statusCode_ == 304 && downloadCache_ && downloadCache_->canUseCachedDataForRequest(*this)) {
        if (takeStoredAnswer()) {
            downloadCache_->updateExpiryForRequest(*this, secondsToCache_);
            complete_ = true;
            completeNow();
            return;
        }
        // The server has nothing newer, but the answer here could not be
        // read and is gone: ask again, this time for the answer itself.
        statusCode_ = 0;
        responseHeaders_.clear();
        setResponseData(QByteArray());
        sendToNetwork();
        return;
    }
    // The museum's answers are JSON objects: one that does not read as one
    // (a body its framing cut short or padded, a page of something else) is
    // never stored, over a good one or at all. A stored answer stands in for
    // it where the cache policy lets one; otherwise the reply envelope
    // refuses it as it refuses any unreadable answer.
    if (storedAnswerIsJson_ && statusCode_ == 200 && nullFreeJson().kind != nullfree::Reading::Kind::Object) {
        const QString why = nullFreeJson().kind == nullfree::Reading::Kind::NotJson
                                ? QStringLiteral("it is not JSON (%1)").arg(nullFreeJson().parseError)
                                : QStringLiteral("it is not a JSON object");
        if (fallBackOnStoredAnswer()) {
            sayOfStoredAnswer(QStringLiteral("an answer that could not be read was not stored, the stored one is used"),
                              why);
            completeNow();
            return;
        }
        sayOfStoredAnswer(QStringLiteral("an answer that could not be read was not stored"), why);
        complete_ = true;
        completeNow();
        return;
    }
    complete_ = true;
    if (downloadCache_) {
        downloadCache_->storeResponseForRequest(*this, secondsToCache_);
    }
    completeNow();
}

bool DataRequest::fallBackOnStoredAnswer()
{
    complete_ = true; // the cache's rule asks of the request as it ends
    if (downloadCache_ && (cachePolicy_ & FallbackToCacheIfLoadFailsCachePolicy) &&
        downloadCache_->canUseCachedDataForRequest(*this) && takeStoredAnswer()) {
        return true;
    }
    complete_ = false;
    return false;
}

bool DataRequest::takeStoredAnswer()
{
    const QUrl url = url_;
    const QString path = downloadCache_->pathToCachedResponseDataForURL(url);
    if (path.isEmpty()) {
        return false;
    }
    const QByteArray data = downloadCache_->cachedResponseDataForURL(url);
    std::shared_ptr<const nullfree::Reading> reading;
    // Nothing read and the entry gone: its body changed since the lookup
    // above and was dropped as damaged (the cache's line said so), where
    // an empty answer would otherwise be taken.
    if (data.isEmpty() && downloadCache_->pathToCachedResponseDataForURL(url).isEmpty()) {
        return false;
    }
    if (storedAnswerIsJson_) {
        reading = std::make_shared<const nullfree::Reading>(nullfree::read(data));
        if (reading->kind != nullfree::Reading::Kind::Object) {
            qCWarning(lcStoredAnswer).noquote()
                << "a stored answer that could not be read was dropped:" << consoleAddress();
            downloadCache_->removeCachedDataForURL(url);
            return false;
        }
    }
    setResponseData(data);
    reading_ = reading; // the check's reading serves the reader
    statusCode_ = downloadCache_->cachedResponseStatusForURL(url);
    if (statusCode_ == 0) {
        statusCode_ = 200;
    }
    responseHeaders_ = downloadCache_->cachedResponseHeadersForURL(url);
    responseHeaders_.remove(DataDownloadCache::expiresHeaderName());
    didUseCachedResponse_ = true;
    return true;
}

bool DataRequest::refuseStoredAnswer()
{
    if (state_ != State::Running || cancelled_ || !didUseCachedResponse_ || !downloadCache_) {
        return false;
    }
    dropStoredAnswer();
    sendToNetwork();
    return true;
}

void DataRequest::dropStoredAnswer()
{
    qCWarning(lcStoredAnswer).noquote() << "a stored answer that could not be read was dropped:" << consoleAddress();
    downloadCache_->removeCachedDataForURL(url_);
    didUseCachedResponse_ = false;
    finishing_ = false;
    complete_ = false;
    statusCode_ = 0;
    responseHeaders_.clear();
    setResponseData(QByteArray());
}

void DataRequest::completeNow()
{
    if (finishingHook_ && !finishing_) {
        finishing_ = true;
        std::weak_ptr<DataRequest> weak = self_;
        finishingHook_(self_, [weak] {
            const auto self = weak.lock();
            if (self && self->state_ == State::Running) {
                self->completeNow();
            }
        });
        return;
    }
    auto keep = std::move(self_);
    state_ = State::Finished;
    complete_ = true;
    if (completionHook_) {
        completionHook_();
    }
    if (queueHooks_.finished) {
        queueHooks_.finished(*this);
    }
}

void DataRequest::failNow(int code, const QString& description, bool say)
{
    auto keep = std::move(self_);
    state_ = State::Finished;
    errorCode_ = code;
    errorDescription_ = description;
    if (say && code != RequestCancelledErrorType) {
        sayFailure();
    }
    if (failedHook_) {
        failedHook_();
    }
    if (queueHooks_.failed) {
        queueHooks_.failed(*this);
    }
}

QString DataRequest::consoleAddress() const { return Transfer::bareAddress(url_, hidden_); }

// Said whether or not the visitor is shown the failure: a request asked in
// the background (the map's bookings, a tour's post) failed unseen before,
// and a keeper could not tell a broken server from a sound one. The address
// goes bare of its query, which may hold a password hash, and of what its
// path carries of the visitor. A picture is told once for its address in
// the run, as the picture loader tells its own: each screen that shows it
// asks for it again. An answer is told again once a minute has passed since
// it was last said (service/FailureLines.h).
void DataRequest::sayFailure() const
{
    const QString address = consoleAddress();
    if (Transfer::bodyFor(url_) == Transfer::Body::Picture) {
        platform::warnPictureOnce(address, errorDescription_ + QStringLiteral(" (request error code:") +
                                               QString::number(errorCode_) + QLatin1Char(')'));
        return;
    }
    failurelines::sayOnceAMinute(lcRequest,
                                 QStringLiteral("request error code:%1 request error: %2 %3")
                                     .arg(QString::number(errorCode_), address, errorDescription_),
                                 errorDescription_);
}

void DataRequest::sayErrorStatus() const
{
    const QString status = Transfer::answeredWith(statusCode_);
    if (Transfer::bodyFor(url_) == Transfer::Body::Picture) {
        platform::warnPictureOnce(consoleAddress(), status);
    } else {
        failurelines::sayOnceAMinute(lcRequest,
                                     QStringLiteral("request error: ") + consoleAddress() + QLatin1Char(' ') + status);
    }
}

void DataRequest::sayRefusedAnswer() const
{
    failurelines::sayOnceAMinute(lcRequest, QStringLiteral("request error: ") + consoleAddress() + QLatin1Char(' ') +
                                                Transfer::answeredWith(statusCode_) +
                                                QStringLiteral(", and its reply was refused"));
}

void DataRequest::sayOfStoredAnswer(const QString& what, const QString& why) const
{
    failurelines::sayOnceAMinute(lcStoredAnswer,
                                 what + QStringLiteral(": ") + consoleAddress() + QStringLiteral(": ") + why, why);
}

void DataRequest::failSoon(int code, const QString& description, bool say)
{
    auto self = self_;
    post([self, code, description, say] {
        if (self->state_ == State::Running) {
            self->failNow(code, description, say);
        }
    });
}

void DataRequest::cancel()
{
    if (state_ == State::Finished || cancelled_) {
        return;
    }
    cancelled_ = true;
    if (state_ == State::Unstarted) {
        return;
    }
    if (transfer_) {
        transfer_->abort();
        // Let go of once this call is over: the cancel may come from one of
        // the transfer's own hooks.
        post([transfer = std::shared_ptr<Transfer>(std::move(transfer_))] {});
    }
    failNow(RequestCancelledErrorType, QStringLiteral("The request was cancelled"));
}
