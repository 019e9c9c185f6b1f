#include "service/DataRequest.h"

#include "service/DataDownloadCache.h"
#include "service/NullFreeJson.h"
#include "service/TransferWatchdog.h"

#include "platform/Storage.h"
#include "platform/WebURL.h"
#include "platform/Window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace {

// Whether a finished reply is an answer: a status line arrived and the body
// with it. Qt reports many statuses as errors (400 and 418 as
// ProtocolInvalidOperationError, 404 as ContentNotFoundError, 500 as
// InternalServerError...); those are answers, and the layer above judges the
// body. An error of the connection itself (refused, reset or closed in the
// middle of the body, host not found, TLS, proxy, time-out, cancel) is a
// transport failure even when a status line came before it.
bool isAnswer(QNetworkReply::NetworkError error, const QVariant& status)
{
    if (!status.isValid()) {
        return false;
    }
    const int code = int(error);
    const bool fromStatus = (code >= 201 && code <= 299) || error == QNetworkReply::ProtocolInvalidOperationError ||
                            (code >= 401 && code <= 499);
    return error == QNetworkReply::NoError || fromStatus;
}

} // namespace

std::shared_ptr<DataRequest> DataRequest::requestWithURL(const QUrl& url)
{
    return std::shared_ptr<DataRequest>(new DataRequest(url));
}

DataRequest::DataRequest(const QUrl& url)
    : url_(url)
{}

DataRequest::~DataRequest()
{
    if (reply_) {
        reply_->disconnect();
        reply_->abort();
        reply_->deleteLater();
    }
}

QNetworkAccessManager* DataRequest::networkManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return manager;
}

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
    fileParts_.append({key, fileName, contentType, data, QString()});
}

void DataRequest::addFile(const QString& filePath, const QString& fileName, const QString& contentType,
                          const QString& key)
{
    fileParts_.append(
        {key, fileName.isEmpty() ? QFileInfo(filePath).fileName() : fileName, contentType, QByteArray(), filePath});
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

QString DataRequest::safeText(const QString& text) const
{
    // Error texts of the network layer quote the whole address; keep the
    // query out of them (it may carry a password hash).
    QString result = text;
    const QString full = url_.toString();
    const QString encoded = QString::fromUtf8(url_.toEncoded());
    const QString bare = url_.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
    result.replace(full, bare);
    result.replace(encoded, bare);
    // An empty query ("...?") has nothing to hide, and replacing an empty
    // text would put the mark between every character.
    for (const QString& query : {url_.query(QUrl::FullyEncoded), url_.query(QUrl::PrettyDecoded)}) {
        if (!query.isEmpty()) {
            result.replace(query, QStringLiteral("..."));
        }
    }
    return result;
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
        auto self = self_;
        post([self] {
            if (self->state_ == State::Running) {
                self->failNow(UnableToCreateRequestErrorType, QStringLiteral("Unable to create request (bad url?)"));
            }
        });
        return;
    }
    if (downloadCache_ && downloadCache_->canUseCachedDataForRequest(*this)) {
        auto self = self_;
        post([self] {
            if (self->state_ == State::Running) {
                self->answerFromCache();
            }
        });
        return;
    }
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

    QString method = method_;
    const bool hasBody = !postValues_.isEmpty() || !fileParts_.isEmpty();
    if (hasBody && method == QLatin1String("GET")) {
        method = QStringLiteral("POST");
        method_ = method;
    }

    QNetworkAccessManager* manager = networkManager();
    QNetworkReply* reply = nullptr;
    if (!fileParts_.isEmpty()) {
        auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto& value : postValues_) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(value.first));
            part.setBody(value.second.toUtf8());
            multiPart->append(part);
        }
        for (const auto& file : fileParts_) {
            QByteArray data = file.data;
            if (!file.path.isEmpty()) {
                QFile source(file.path);
                if (!source.open(QIODevice::ReadOnly)) {
                    delete multiPart;
                    auto self = self_;
                    post([self] {
                        if (self->state_ == State::Running) {
                            self->failNow(FileManagementErrorType, QStringLiteral("Unable to read a file to upload"));
                        }
                    });
                    return;
                }
                data = source.readAll();
            }
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file.key, file.fileName));
            part.setHeader(QNetworkRequest::ContentTypeHeader,
                           file.contentType.isEmpty() ? QStringLiteral("application/octet-stream") : file.contentType);
            part.setBody(data);
            multiPart->append(part);
        }
        reply = manager->sendCustomRequest(request, method.toUtf8(), multiPart);
        multiPart->setParent(reply);
    } else if (!postValues_.isEmpty() || method == QLatin1String("POST")) {
        // A form post with no values still goes out form-encoded, with an
        // empty body of length 0, so the server does not wait for one.
        QByteArray body;
        for (const auto& value : postValues_) {
            if (!body.isEmpty()) {
                body += '&';
            }
            body += QUrl::toPercentEncoding(value.first) + '=' + QUrl::toPercentEncoding(value.second);
        }
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        reply = manager->sendCustomRequest(request, method.toUtf8(), body);
    } else if (method == QLatin1String("HEAD")) {
        // Named, so that the network layer expects no body after the headers.
        reply = manager->head(request);
    } else if (method == QLatin1String("GET")) {
        reply = manager->get(request);
    } else {
        reply = manager->sendCustomRequest(request, method.toUtf8());
    }
    reply_ = reply;

    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this](qint64 received, qint64 total) {
        if (state_ != State::Running) {
            return;
        }
        const qint64 chunk = received - lastReceived_;
        lastReceived_ = received;
        if (chunk <= 0) {
            return;
        }
        const qint64 expected = total > 0 ? total : 0;
        auto keep = self_;
        if (bytesHook_) {
            bytesHook_(chunk, expected);
        }
        if (queueHooks_.bytes) {
            queueHooks_.bytes(*this, chunk, expected);
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this] { onReplyFinished(); });
    // A stalled server ends the request as a time-out, through the ordinary
    // failure path (and the stored answer where the cache policy falls back).
    transferwatchdog::watch(reply, [this, reply] {
        if (reply_ == reply && state_ == State::Running) {
            timedOut_ = true;
            reply->abort();
        }
    });
}

// A connection can close before a byte of the answer came for reasons that
// have nothing to do with this request: the server ended an idle connection
// just as it was reused, or the network layer failed every request still
// waiting for a connection along with a neighbour whose connection broke.
// A read that got no answer at all may safely go out once more; anything
// with a body, or an answer that had begun, reports the failure as it is.
bool DataRequest::mayAskAgain() const
{
    if (resent_ || timedOut_ || cancelled_) {
        return false;
    }
    if (!postValues_.isEmpty() || !fileParts_.isEmpty()) {
        return false;
    }
    return method_ == QLatin1String("GET") || method_ == QLatin1String("HEAD");
}

void DataRequest::onReplyFinished()
{
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (!reply) {
        return;
    }
    reply->deleteLater();
    if (state_ != State::Running) {
        return;
    }
    auto keep = self_;
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!isAnswer(error, status)) {
        const bool closedUnanswered = error == QNetworkReply::RemoteHostClosedError && !status.isValid();
        if (closedUnanswered && mayAskAgain()) {
            resent_ = true;
            sendToNetwork();
            return;
        }
        const bool timedOut = timedOut_ || error == QNetworkReply::TimeoutError;
        const int code = timedOut ? RequestTimedOutErrorType : ConnectionFailureErrorType;
        const QString description =
            timedOut_ ? QStringLiteral("The request timed out") : safeText(reply->errorString());
        complete_ = true;
        if (downloadCache_ && (cachePolicy_ & FallbackToCacheIfLoadFailsCachePolicy) &&
            downloadCache_->canUseCachedDataForRequest(*this)) {
            answerFromCache();
            return;
        }
        complete_ = false;
        failNow(code, description);
        return;
    }

    statusCode_ = status.toInt();
    responseHeaders_.clear();
    for (const auto& pair : reply->rawHeaderPairs()) {
        const QString name = QString::fromLatin1(pair.first);
        const QString value = QString::fromLatin1(pair.second);
        if (responseHeaders_.contains(name)) {
            responseHeaders_[name] += QStringLiteral(", ") + value;
        } else {
            responseHeaders_.insert(name, value);
        }
    }
    setResponseData(reply->readAll());

    if (statusCode_ == 304 && downloadCache_ && downloadCache_->canUseCachedDataForRequest(*this)) {
        downloadCache_->updateExpiryForRequest(*this, secondsToCache_);
        answerFromCache();
        return;
    }
    complete_ = true;
    if (downloadCache_) {
        downloadCache_->storeResponseForRequest(*this, secondsToCache_);
    }
    if (!downloadDestinationPath_.isEmpty()) {
        QSaveFile file(downloadDestinationPath_);
        if (!platform::Storage::openPrivately(file) || file.write(responseData_) != responseData_.size() ||
            !file.commit()) {
            complete_ = false;
            failNow(FileManagementErrorType, QStringLiteral("Unable to write the downloaded file"));
            return;
        }
    }
    completeNow();
}

void DataRequest::answerFromCache()
{
    const QUrl url = url_;
    if (!downloadDestinationPath_.isEmpty()) {
        setResponseData(QByteArray());
        downloadDestinationPath_ = downloadCache_->pathToCachedResponseDataForURL(url);
    } else {
        setResponseData(downloadCache_->cachedResponseDataForURL(url));
    }
    statusCode_ = downloadCache_->cachedResponseStatusForURL(url);
    if (statusCode_ == 0) {
        statusCode_ = 200;
    }
    responseHeaders_ = downloadCache_->cachedResponseHeadersForURL(url);
    responseHeaders_.remove(DataDownloadCache::expiresHeaderName());
    didUseCachedResponse_ = true;
    complete_ = true;
    completeNow();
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

void DataRequest::failNow(int code, const QString& description)
{
    auto keep = std::move(self_);
    state_ = State::Finished;
    errorCode_ = code;
    errorDescription_ = description;
    if (failedHook_) {
        failedHook_();
    }
    if (queueHooks_.failed) {
        queueHooks_.failed(*this);
    }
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
    if (reply_) {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
    failNow(RequestCancelledErrorType, QStringLiteral("The request was cancelled"));
}
