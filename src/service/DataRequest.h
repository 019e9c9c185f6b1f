#pragma once

#include "service/FailureLines.h"
#include "service/RequestCoreFlags.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkRequest;
class DataDownloadCache;
class Transfer;

namespace nullfree {
struct Reading;
} // namespace nullfree

namespace platform {
class View;
class ProgressHUD;
} // namespace platform

// One HTTP request: a form-data request (form values and file parts) that
// runs once through a Transfer (service/Transfer.h: resending, time-out, the
// body's bound), can be answered from the download cache, and reports through
// four hooks on the main thread (started, failed, completed, bytes
// received). On top of that it carries the request core's flags (overlay,
// error display, cache), which QVDataManager's factory sets and its hooks
// read.
//
// A running request keeps itself alive until it has reported, so a caller
// that starts it and lets go of it still gets its callback.
class DataRequest : public std::enable_shared_from_this<DataRequest>, public RequestCoreFlags {
public:
    // Error codes of a failed request.
    enum ErrorType {
        ConnectionFailureErrorType = 1,
        RequestTimedOutErrorType = 2,
        RequestCancelledErrorType = 4,
        UnableToCreateRequestErrorType = 5,
        FileManagementErrorType = 8,
        // The body passed the bound of its kind (Transfer::limitOf) and was
        // cut; nothing of it was kept.
        ResponseTooLargeErrorType = 12,
        // A redirect to another scheme, host or port, or a loop of them, was
        // refused (Transfer::End::Redirected); nothing of it was followed.
        RedirectRefusedErrorType = 13,
    };

    // The most a request's body may hold as it goes out, form values and
    // file parts with their framing. The largest real body is a visitor's
    // picture as JPEG at full quality, bounded tighter, at what the guide
    // reads of a picture as it shows it back (Transfer::kPictureLimit, 8 MB:
    // DataManager::uploadLimit): a picture whose JPEG would pass that (a
    // camera's photograph of 6000 x 4000 squared takes 10 MB, the picture
    // library's largest square of noise 63 MB) is sent smaller
    // (platform::boundedJpeg). 16 MB is what the demo museum reads at most.
    // A body past it fails at once as a request that could not be made
    // (UnableToCreateRequestErrorType), and nothing is sent.
    static constexpr qint64 kBodyLimit = qint64(16) << 20;

    using Hook = std::function<void()>;
    // Bytes of this chunk, total bytes expected (0 when unknown).
    using BytesHook = std::function<void(qint64 bytes, qint64 total)>;

    // A plain request for `url`: GET, no overlay, no messages, no cache.
    static std::shared_ptr<DataRequest> requestWithURL(const QUrl& url);
    virtual ~DataRequest();

    DataRequest(const DataRequest&) = delete;
    DataRequest& operator=(const DataRequest&) = delete;

    QUrl url() const { return url_; }
    // Keeps `segment` of the address's path, which carries the visitor's
    // own data (the account, a phone number or a mail address, that the
    // password recovery asks by), off the console: every line about the
    // request (its failure, its transfer's own lines, a stored answer's)
    // names the address as consoleAddress() shows it, "…" in its place.
    void hidePathSegmentOnConsole(const QString& segment) { hidden_.append(segment); }
    // The address as the console names it: bare of its query, fragment and
    // user (Transfer::bareAddress), without the segments kept off it.
    QString consoleAddress() const;
    QString requestMethod() const { return method_; }
    void setRequestMethod(const QString& method) { method_ = method; }

    // Form values, sent form-encoded, or as a multipart form once the request
    // carries a file part. A request with a body that still says GET is sent
    // as POST. In a multipart form a field's name and a file's name go in as
    // browsers put them (a quote as %22, CR as %0D, LF as %0A), so that
    // neither can end its header line or start another part; a file's
    // content type outside printable ASCII is sent as
    // application/octet-stream.
    void addPostValue(const QString& key, const QString& value);
    void setPostValue(const QString& key, const QString& value);
    void addData(const QByteArray& data, const QString& fileName, const QString& contentType, const QString& key);
    QList<QPair<QString, QString>> postValues() const { return postValues_; }
    bool hasFileParts() const { return !fileParts_.isEmpty(); }
    // The most bytes a file part added with these names may hold for the
    // body to stay within kBodyLimit, beside the values and files the
    // request carries already (below 0 when they alone pass it): what makes
    // a file can stop there instead of making one the request would refuse.
    qint64 roomForFilePart(const QString& key, const QString& fileName, const QString& contentType) const;

    // Refuses the request before it is made (the body it was to carry could
    // not be made): once started it fails at the next pass of the event loop
    // as one that could not be made (UnableToCreateRequestErrorType, `why`
    // its description), and nothing is sent.
    void refuse(const QString& why) { refusal_ = why; }

    void startAsynchronous();
    // Called on the main thread, returns once the request has reported (at
    // once for a request that already ran or was cancelled before it started).
    void startSynchronous();
    // A running request reports a failure (RequestCancelledErrorType) at once;
    // an unstarted one will never run.
    void cancel();

    // A request that fails says so in one console line ("museum.request")
    // naming its address (consoleAddress()) and what broke it, whether or
    // not its screen shows the visitor anything: a keeper reads there which
    // address is bad. A picture's is its address's one line of the run
    // (platform::warnPictureOnce), and so is a picture's or a film's answer
    // with an HTTP error status (a 404), which has no reply envelope to
    // refuse it. The same address failing the same way again within
    // kFailureSaidAgainAfter seconds of the platform clock (a background
    // request asked every few seconds) is not said again
    // (service/FailureLines.h). Said elsewhere, and not here: a body cut at
    // its bound and a redirect refused (by the transfer). A cancelled request
    // is no failure, nor one for no address at all (a record with no
    // picture).
    static constexpr double kFailureSaidAgainAfter = failurelines::kSaidAgainAfter;
    // An answer that came with an HTTP error status (a proxy's error page, a
    // server's 500) and that its reply envelope refused: the request did
    // not fail, but what asked for it did, and is said as a failure is.
    void sayRefusedAnswer() const;

    bool isCancelled() const { return cancelled_; }
    bool isExecuting() const { return state_ == State::Running; }
    bool isFinished() const { return state_ == State::Finished; }
    // Whether the response arrived (from the network or the cache).
    bool complete() const { return complete_; }

    bool hasError() const { return errorCode_ != 0; }
    int errorCode() const { return errorCode_; }
    // Never holds the request's query string: sign-in carries secrets there.
    QString errorDescription() const { return errorDescription_; }

    QByteArray responseData() const { return responseData_; }
    QString responseString() const { return QString::fromUtf8(responseData_); }
    // The response body read as JSON without nulls (service/NullFreeJson.h).
    // It is read on first use and kept, so the reply envelope and the parser
    // share one reading of a large body; a new body is read afresh.
    const nullfree::Reading& nullFreeJson() const;
    int responseStatusCode() const { return statusCode_; }
    QMap<QString, QString> responseHeaders() const { return responseHeaders_; }
    // Case-insensitive look-up; empty when absent.
    QString responseHeader(const QString& name) const;
    // The running byte count of the request core's progress display.
    qint64 progressBytes() const { return progressBytes_; }
    void addProgressBytes(qint64 bytes) { progressBytes_ += bytes; }

    // Download cache of this request.
    std::shared_ptr<DataDownloadCache> downloadCache() const { return downloadCache_; }
    void setDownloadCache(std::shared_ptr<DataDownloadCache> cache) { downloadCache_ = std::move(cache); }
    // Its policies are in RequestCoreFlags.
    bool didUseCachedResponse() const { return didUseCachedResponse_; }

    // Work between the answer's arrival and the report, such as a picture
    // decoded off the main thread: called on the main thread once the answer
    // is in, it calls `done` on the main thread when it has finished. The
    // request runs until then: it can be cancelled meanwhile, and then
    // reports only its cancellation.
    using Finisher = std::function<void(const std::shared_ptr<DataRequest>& request, std::function<void()> done)>;
    void setFinishingBlock(Finisher finisher) { finishingHook_ = std::move(finisher); }
    // For the finishing work of an answer the download cache gave, in place
    // of `done`: the stored answer is of no use (a picture that does not
    // decode). It is dropped from the cache, with one warning, and the server
    // asked as if it had never been stored; its answer is then finished
    // again. False (nothing changed) when the request is not running on a
    // stored answer.
    bool refuseStoredAnswer();

    void setStartedBlock(Hook hook) { startedHook_ = std::move(hook); }
    void setFailedBlock(Hook hook) { failedHook_ = std::move(hook); }
    void setCompletionBlock(Hook hook) { completionHook_ = std::move(hook); }
    void setBytesReceivedBlock(BytesHook hook) { bytesHook_ = std::move(hook); }

    // The request core's flags (the rest in RequestCoreFlags).
    bool cache() const { return cache_; }
    // YES attaches the shared download cache (ignoring the server's
    // cache-control headers); NO detaches any download cache.
    void setCache(bool cache);

    // Fills the response from the stored answer without running the request
    // (a batch answered from the cache).
    void takeCachedResponse(const QByteArray& data, int status, const QMap<QString, QString>& headers);
    // An answer of the museum's server is a JSON object (the reply envelope):
    // with this set, a stored answer that does not read as one (cut short,
    // damaged, of another kind) is dropped from the download cache and the
    // server asked as if it had never been stored.
    void setStoredAnswerIsJson(bool json) { storedAnswerIsJson_ = json; }

protected:
    explicit DataRequest(const QUrl& url);

private:
    friend class DataQueue;
    enum class State { Unstarted, Running, Finished };
    struct FilePart {
        QString key;
        QString fileName;
        QString contentType;
        QByteArray data;
    };
    // A batch's view of its member, called after the member's own hooks.
    struct QueueHooks {
        std::function<void(DataRequest&)> finished;
        std::function<void(DataRequest&)> failed;
        std::function<void(DataRequest&, qint64, qint64)> bytes;
    };

    // Asynchronous requests of the launch go out after its first frame; one
    // waited for goes out at once (the frame could not come meanwhile).
    enum class Send { AfterFirstFrame, Now };
    void start(Send send);
    void goOut(Send send);
    // Makes the body as it will go out, once; false when it passes
    // kBodyLimit (then `why` says so).
    bool makeBody(QString* why);
    void sendToNetwork();
    QByteArray multipartForm(QByteArray* contentType) const;
    // The length of the multipart form with a boundary of `boundary` bytes.
    qint64 multipartLength(qint64 boundary) const;
    void onTransferFinished();
    // Fills the response from the download cache; false (nothing changed)
    // when there is no stored answer or it could not be read.
    bool takeStoredAnswer();
    // After a failure: completes from the stored answer when the cache
    // policy allows it and one can be read.
    bool fallBackOnStoredAnswer();
    // Drops the stored answer it took from the download cache, with one
    // warning, and forgets what it filled in, as if it had never been stored.
    void dropStoredAnswer();
    void completeNow();
    // Unless `say` is off (a failure its transfer told, or a transfer
    // cancelled under it), a failure other than a cancellation is said on the
    // console (sayFailure) before it is reported.
    void failNow(int code, const QString& description, bool say = true);
    void sayFailure() const;
    // A picture's or film's answer with an HTTP error status.
    void sayErrorStatus() const;
    // A line of the download cache's category about the answer, under the
    // failures' rule.
    void sayOfStoredAnswer(const QString& what, const QString& why) const;
    // Fails at the next pass of the event loop (unless it has ended by then):
    // a caller's callback never runs before its start has returned.
    void failSoon(int code, const QString& description, bool say = true);
    void post(std::function<void()> fn);
    void setResponseData(const QByteArray& data);

    QUrl url_;
    QStringList hidden_; // of its path, kept off the console
    QString method_ = QStringLiteral("GET");
    QList<QPair<QString, QString>> postValues_;
    QList<FilePart> fileParts_;
    // The body as it goes out (made as the request starts) and its
    // Content-Type; no type: no body is sent.
    QByteArray body_;
    QByteArray bodyType_;
    QString refusal_; // why it was refused before it was made; null: it was not

    State state_ = State::Unstarted;
    bool cancelled_ = false;
    bool complete_ = false;
    int errorCode_ = 0;
    QString errorDescription_;
    QByteArray responseData_;
    mutable std::shared_ptr<const nullfree::Reading> reading_; // of responseData_
    int statusCode_ = 0;
    QMap<QString, QString> responseHeaders_;
    qint64 progressBytes_ = 0;
    std::unique_ptr<Transfer> transfer_;
    std::shared_ptr<DataRequest> self_;

    std::shared_ptr<DataDownloadCache> downloadCache_;
    bool didUseCachedResponse_ = false;

    Hook startedHook_;
    Hook failedHook_;
    Hook completionHook_;
    BytesHook bytesHook_;
    QueueHooks queueHooks_;
    Finisher finishingHook_;
    bool finishing_ = false; // the finishing work was handed the answer

    bool cache_ = false;
    bool storedAnswerIsJson_ = false;
};

using DataRequestPtr = std::shared_ptr<DataRequest>;
