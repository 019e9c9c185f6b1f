#pragma once

#include "service/DataRequest.h"

#include <QMap>

#include <functional>
#include <memory>
#include <vector>

// A batch of requests with one outcome. At most four of its requests run at
// once. With accurate progress on, the size of every GET is learnt first (a
// HEAD request ahead of it) so that progress covers the whole batch from the
// start. The first failing request ends the batch: the others are cancelled
// and report nothing more to the batch, unless the failed one was the last
// outstanding, in which case the batch also completes.
//
// On top of that it carries the request core's flags; `go` answers the whole
// batch from the download cache when it can.
class DataQueue : public std::enable_shared_from_this<DataQueue>, public RequestCoreFlags {
public:
    using Hook = std::function<void()>;
    using RequestHook = std::function<void(const DataRequestPtr& request)>;
    using ProgressHook = std::function<void(qint64 bytesSoFar, qint64 totalBytes)>;

    // A plain batch: no overlay, no messages, no cache.
    static std::shared_ptr<DataQueue> queue();
    virtual ~DataQueue();

    DataQueue(const DataQueue&) = delete;
    DataQueue& operator=(const DataQueue&) = delete;

    const std::vector<DataRequestPtr>& requests() const { return requests_; }
    void setRequests(std::vector<DataRequestPtr> requests) { requests_ = std::move(requests); }

    // Starts the batch. The callback may come before go returns (answer from
    // the cache without finishing work, empty batch).
    void go();
    // Stops every request of the batch; the batch reports one failure (a
    // cancelled request, so no message) and nothing more.
    void cancelAllOperations();

    bool isRunning() const { return running_; }
    // Requests of the running batch that have not reported yet.
    int requestsCount() const { return outstanding_; }
    bool showAccurateProgress() const { return accurateProgress_; }
    void setShowAccurateProgress(bool on) { accurateProgress_ = on; }
    qint64 totalBytesToDownload() const { return totalBytes_; }

    // Work between the last answer and the report, such as pictures decoded
    // off the main thread: called on the main thread once every answer is
    // in (from the network or, inside go, from the cache), it calls `done`
    // on the main thread when it has finished. The batch runs until then:
    // it can be cancelled meanwhile, and then reports only its failure.
    using Finisher = std::function<void(std::function<void()> done)>;
    void setFinishingBlock(Finisher finisher) { finishingHook_ = std::move(finisher); }
    // For the finishing work, in place of `done`: the stored answers these
    // members took are of no use (pictures that do not decode). Each is
    // dropped from the download cache, with one warning, and its server asked
    // as if it had never been stored; once their answers are in, the
    // finishing work is called again with them (a failure ends the batch as
    // any other). False (nothing changed) unless the batch is in its
    // finishing work and every member named took a stored answer.
    bool refuseStoredAnswers(const std::vector<DataRequestPtr>& members);

    void setQueueStartedBlock(Hook hook) { startedHook_ = std::move(hook); }
    void setRequestFailedBlock(RequestHook hook) { failedHook_ = std::move(hook); }
    void setQueueCompletedBlock(Hook hook) { completedHook_ = std::move(hook); }
    void setProgressBlock(ProgressHook hook) { progressHook_ = std::move(hook); }

    // The request core's flags (the rest in RequestCoreFlags).
    bool cache() const { return cache_; }
    void setCache(bool cache) { cache_ = cache; }
    bool useCache() const { return useCache_; }

protected:
    DataQueue();

private:
    void startQueue();
    // Gives the batch its view of `request`'s outcome.
    void attach(const DataRequestPtr& request);
    void startProbes();
    void runNext();
    void memberFinished(DataRequest& request);
    void memberFailed(DataRequest& request);
    void memberBytes(DataRequest& request, qint64 chunk, qint64 total);
    void finishQueue();
    void reportProgress();
    void detachMembers();

    std::vector<DataRequestPtr> requests_;
    // Members still to start, in order.
    std::vector<DataRequestPtr> pending_;
    std::vector<DataRequestPtr> probes_;
    std::vector<DataRequestPtr> probesPending_;
    int probesRunning_ = 0;
    int runningMembers_ = 0;
    bool cancelling_ = false;
    int outstanding_ = 0;
    bool running_ = false;
    bool ended_ = false;
    int maxConcurrent_ = 4;
    bool accurateProgress_ = false;
    qint64 bytesSoFar_ = 0;
    qint64 totalBytes_ = 0;
    // Expected size of each member (by its position), -1 while unknown.
    QMap<const DataRequest*, qint64> expected_;
    std::shared_ptr<DataQueue> self_;

    Hook startedHook_;
    RequestHook failedHook_;
    Hook completedHook_;
    ProgressHook progressHook_;
    Finisher finishingHook_;
    bool finishing_ = false; // the finishing work was handed the answers

    bool cache_ = false;
    bool useCache_ = false;
};

using DataQueuePtr = std::shared_ptr<DataQueue>;
