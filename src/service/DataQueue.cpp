/*
 * Runs a batch of data requests as one operation. go either answers every member from the shared
 * download cache or, through startQueue, hooks into each member and starts them, at most
 * maxConcurrent_ at once, optionally after HEAD probes that learn GET sizes. Members report back
 * through memberFinished, memberFailed and memberBytes, which keep outstanding_, runningMembers_
 * and the byte counts. The last success goes to finishQueue, which may first hand off to the
 * finishing hook; the first failure cancels the rest. self_ keeps the queue alive while it runs
 * and is reset when it ends.
 */
#include "service/DataQueue.h"

#include "service/DataDownloadCache.h"

#include <algorithm>

// The constructor is protected, so a batch is always owned by a shared_ptr, which shared_from_this
// in go and startQueue needs.
std::shared_ptr<DataQueue> DataQueue::queue() { return std::shared_ptr<DataQueue>(new DataQueue()); }

DataQueue::DataQueue() = default;

DataQueue::~DataQueue() { detachMembers(); }

void DataQueue::go()
{
    // A second go while the batch runs does nothing.
    if (running_) {
        return;
    }
    finishing_ = false;
    useCache_ = false;
    if (cache_) {
        auto shared = DataDownloadCache::sharedCache();
        shared->setShouldRespectCacheControlHeaders(false);
        // answered stays true only if every member has a usable stored answer and takes it. The
        // loop goes on past a miss, so members before the miss have already taken their stored
        // answers.
        bool answered = true;
        for (const auto& request : requests_) {
            request->setDownloadCache(shared);
            request->setCachePolicy(cachePolicy_);
            request->setCacheStoragePolicy(cacheStoragePolicy_);
            request->setSecondsToCache(secondsToCache_);
            // With the cache on, every member becomes a GET, whatever method it had.
            request->setRequestMethod(QStringLiteral("GET"));
            if (!shared->canUseCachedDataForRequest(*request) || !request->takeStoredAnswer()) {
                answered = false;
            }
        }
        // An empty batch with the cache on also lands here, because answered starts true.
        if (answered) {
            useCache_ = true;
            // The batch is marked running and holds itself through self_ until the finishing hook
            // calls done. outstanding_ stays at zero, which refuseStoredAnswers relies on.
            if (finishingHook_) {
                // Every answer is in; the batch runs until its finishing
                // work is done.
                running_ = true;
                ended_ = false;
                cancelling_ = false;
                self_ = shared_from_this();
                finishQueue();
                return;
            }
            if (completedHook_) {
                // keep holds the queue alive in case the hook drops the caller's last reference.
                auto keep = shared_from_this();
                completedHook_();
            }
            return;
        }
    } else {
        for (const auto& request : requests_) {
            request->setDownloadCache(nullptr);
        }
    }
    // An empty batch completes at once, without its started hook.
    if (requests_.empty()) {
        useCache_ = false;
        if (completedHook_) {
            auto keep = shared_from_this();
            completedHook_();
        }
        return;
    }
    startQueue();
}

void DataQueue::startQueue()
{
    running_ = true;
    ended_ = false;
    cancelling_ = false;
    self_ = shared_from_this();
    // Each member's finish or failure lowers outstanding_ by one; at zero the batch ends.
    outstanding_ = int(requests_.size());
    runningMembers_ = 0;
    bytesSoFar_ = 0;
    totalBytes_ = 0;
    expected_.clear();
    for (const auto& request : requests_) {
        // -1 marks a size not yet known. A probe, a progress total or a cached body later fills it
        // in.
        expected_.insert(request.get(), -1);
        attach(request);
    }
    auto keep = self_;
    if (startedHook_) {
        startedHook_();
    }
    // The started hook may call cancelAllOperations, which sets ended_; in that case nothing is
    // started.
    if (ended_) {
        return;
    }
    pending_ = requests_;
    if (accurateProgress_) {
        startProbes();
    } else {
        runNext();
    }
}

void DataQueue::attach(const DataRequestPtr& request)
{
    std::weak_ptr<DataQueue> weak = self_;
    request->queueHooks_.finished = [weak](DataRequest& r) {
        if (auto queue = weak.lock()) {
            queue->memberFinished(r);
        }
    };
    request->queueHooks_.failed = [weak](DataRequest& r) {
        if (auto queue = weak.lock()) {
            queue->memberFailed(r);
        }
    };
    request->queueHooks_.bytes = [weak](DataRequest& r, qint64 chunk, qint64 total) {
        if (auto queue = weak.lock()) {
            queue->memberBytes(r, chunk, total);
        }
    };
}

void DataQueue::startProbes()
{
    probes_.clear();
    for (const auto& request : requests_) {
        // Only GETs are probed. Other members' sizes come only from their progress totals.
        if (request->requestMethod() != QLatin1String("GET")) {
            continue;
        }
        if (request->downloadCache() && request->downloadCache()->canUseCachedDataForRequest(*request)) {
            continue; // answered from the disk, nothing to download
        }
        auto probe = DataRequest::requestWithURL(request->url());
        probe->setRequestMethod(QStringLiteral("HEAD"));
        probe->hidden_ = request->hidden_; // its lines name the member's address as the member's do
        std::weak_ptr<DataQueue> weak = self_;
        const DataRequest* member = request.get();
        auto done = [weak, member](DataRequest* probe) {
            auto queue = weak.lock();
            // A probe cancelled with its batch must not start the downloads.
            if (!queue || queue->ended_ || queue->cancelling_) {
                return;
            }
            bool ok = false;
            const qint64 length = probe ? probe->responseHeader(QStringLiteral("Content-Length")).toLongLong(&ok) : 0;
            // A size already known is not counted twice. For example, a probe saying 5000 for a
            // member still at -1 sets its entry to 5000 and raises totalBytes_ by 5000.
            if (ok && length > 0 && queue->expected_.value(member, -1) < 0) {
                queue->expected_[member] = length;
                queue->totalBytes_ += length;
            }
            // Each finished probe frees a slot for the next pending one. When the last probe ends,
            // progress is reported once with the full total and the members start.
            queue->probesRunning_--;
            if (!queue->probesPending_.empty()) {
                auto next = queue->probesPending_.front();
                queue->probesPending_.erase(queue->probesPending_.begin());
                queue->probesRunning_++;
                next->startAsynchronous();
            } else if (queue->probesRunning_ == 0) {
                queue->reportProgress();
                queue->runNext();
            }
        };
        DataRequest* raw = probe.get();
        // A probe that fails only leaves that size unknown.
        probe->setCompletionBlock([done, raw] { done(raw); });
        probe->setFailedBlock([done] { done(nullptr); });
        probes_.push_back(probe);
    }
    if (probes_.empty()) {
        runNext();
        return;
    }
    probesPending_ = probes_;
    // Probes also run at most maxConcurrent_ at a time.
    while (probesRunning_ < maxConcurrent_ && !probesPending_.empty() && !ended_) {
        auto next = probesPending_.front();
        probesPending_.erase(probesPending_.begin());
        probesRunning_++;
        next->startAsynchronous();
    }
}

void DataQueue::runNext()
{
    auto keep = self_;
    while (!ended_ && runningMembers_ < maxConcurrent_ && !pending_.empty()) {
        auto request = pending_.front();
        pending_.erase(pending_.begin());
        runningMembers_++;
        // start does nothing for a request that is no longer unstarted. Its outcome is therefore
        // fed into the batch directly.
        if (request->isFinished()) {
            // Ran before it joined the batch: report what it ended with.
            if (request->complete()) {
                memberFinished(*request);
            } else {
                memberFailed(*request);
            }
        } else if (request->isCancelled()) {
            // A member cancelled before it started is marked finished with the cancelled code and
            // becomes the batch's failure.
            request->errorCode_ = DataRequest::RequestCancelledErrorType;
            request->state_ = DataRequest::State::Finished;
            memberFailed(*request);
        } else {
            request->start(DataRequest::Send::AfterFirstFrame);
        }
    }
}

void DataQueue::memberBytes(DataRequest& request, qint64 chunk, qint64 total)
{
    if (ended_) {
        return;
    }
    bytesSoFar_ += chunk;
    if (total > 0 && expected_.value(&request, -1) < 0) {
        expected_[&request] = total;
        totalBytes_ += total;
    }
    reportProgress();
}

void DataQueue::reportProgress()
{
    // Nothing is reported while no size is known.
    if (progressHook_ && totalBytes_ > 0) {
        progressHook_(bytesSoFar_, totalBytes_);
    }
}

void DataQueue::memberFinished(DataRequest& request)
{
    if (ended_) {
        return;
    }
    runningMembers_--;
    outstanding_--;
    // A cached body counts fully as both done and expected. For example, 2000 stored bytes for an
    // unknown member raise bytesSoFar_ and totalBytes_ by 2000 each.
    if (request.didUseCachedResponse()) {
        // Answered from the disk: no bytes came over the network.
        const qint64 size = request.responseData().size();
        bytesSoFar_ += size;
        if (expected_.value(&request, -1) < 0) {
            expected_[&request] = size;
            totalBytes_ += size;
        }
        reportProgress();
    }
    if (outstanding_ == 0) {
        finishQueue();
    } else {
        runNext();
    }
}

void DataQueue::memberFailed(DataRequest& request)
{
    if (ended_) {
        return;
    }
    auto keep = self_;
    // ended_ is set first, so that members cancelled below, which re-enter memberFailed through
    // their hooks, return at once.
    ended_ = true;
    runningMembers_--;
    outstanding_--;
    // Suppose three members run, two have finished and the third fails. outstanding_ reaches 0, so
    // the completed hook runs after the failed hook, unless a cancel is under way.
    const bool last = outstanding_ == 0 && !cancelling_;
    DataRequestPtr failed = request.shared_from_this();
    if (failedHook_) {
        failedHook_(failed);
    }
    for (const auto& probe : probes_) {
        probe->cancel();
    }
    for (const auto& other : requests_) {
        if (other.get() != &request) {
            other->cancel();
        }
    }
    pending_.clear();
    running_ = false;
    if (last && completedHook_) {
        completedHook_();
    }
    detachMembers();
    self_.reset();
}

void DataQueue::finishQueue()
{
    // On the first pass the finishing hook is handed done, which re-enters finishQueue. Because
    // finishing_ is then set, that second pass completes. The weak pointer and the ended_ check
    // stop a dropped or cancelled batch from completing.
    if (finishingHook_ && !finishing_) {
        finishing_ = true;
        std::weak_ptr<DataQueue> weak = self_;
        finishingHook_([weak] {
            const auto queue = weak.lock();
            if (queue && queue->running_ && !queue->ended_) {
                queue->finishQueue();
            }
        });
        return;
    }
    auto keep = self_;
    ended_ = true;
    running_ = false;
    if (completedHook_) {
        completedHook_();
    }
    detachMembers();
    self_.reset();
}

bool DataQueue::refuseStoredAnswers(const std::vector<DataRequestPtr>& members)
{
    // The call is all-or-nothing. Every member is checked before anything changes.
    if (!running_ || ended_ || !finishing_ || members.empty()) {
        return false;
    }
    for (const auto& member : members) {
        const bool inBatch = std::find(requests_.begin(), requests_.end(), member) != requests_.end();
        if (!inBatch || !member->didUseCachedResponse() || !member->downloadCache() || member->isCancelled()) {
            return false;
        }
    }
    auto keep = self_;
    const bool answeredInGo = useCache_;
    // go never ran startQueue here, so the counters restart from zero. For example, refusing one
    // member of three answered in go leaves outstanding_ at 1, with only that member pending.
    if (answeredInGo) {
        // The download cache answered the whole batch inside go: nothing of
        // it ran, and nothing of it was counted.
        useCache_ = false;
        outstanding_ = 0;
        runningMembers_ = 0;
        bytesSoFar_ = 0;
        totalBytes_ = 0;
        expected_.clear();
        pending_.clear();
    }
    for (const auto& member : members) {
        // The stored bytes no longer count; the server's will.
        if (const qint64 counted = expected_.value(member.get(), -1); counted >= 0) {
            totalBytes_ -= counted;
            bytesSoFar_ -= member->responseData().size();
        }
        expected_[member.get()] = -1;
        member->dropStoredAnswer();
        // Unstarted lets start run the member again, and attach restores the batch's view of it.
        member->state_ = DataRequest::State::Unstarted;
        attach(member);
        pending_.push_back(member);
        ++outstanding_;
    }
    // The next completion hands the answers to the finishing hook again.
    finishing_ = false;
    // Only the case answered in go needs the started hook now; otherwise startQueue already called
    // it.
    if (answeredInGo && startedHook_) {
        // The visitor waits for the server now: its overlay shows.
        startedHook_();
        if (ended_) {
            return true;
        }
    }
    runNext();
    return true;
}

void DataQueue::cancelAllOperations()
{
    if (!running_ || ended_) {
        return;
    }
    auto keep = self_;
    // cancelling_ keeps a cancelled member's failure from completing the batch and stops probe
    // callbacks from starting members.
    cancelling_ = true;
    for (const auto& probe : probes_) {
        probe->cancel();
    }
    // The first running member to be cancelled reports the batch's failure.
    for (const auto& request : requests_) {
        request->cancel();
    }
    if (!ended_) {
        // Nothing was running yet (sizes still being learnt), or every
        // answer was in and the finishing work still ran: the batch's
        // requests count as cancelled, which tells no network error.
        ended_ = true;
        running_ = false;
        if (finishing_) {
            for (const auto& request : requests_) {
                // cancel skips members that have already finished, so the flag is set on them
                // directly.
                request->cancelled_ = true;
            }
        }
        // The first member stands for the whole batch in the failure report.
        if (failedHook_ && !requests_.empty()) {
            failedHook_(requests_.front());
        }
        detachMembers();
        self_.reset();
    }
}

void DataQueue::detachMembers()
{
    for (const auto& request : requests_) {
        // Clearing the hooks and the probe state leaves nothing of this run behind for a later go.
        request->queueHooks_ = {};
    }
    probes_.clear();
    probesPending_.clear();
    probesRunning_ = 0;
}
