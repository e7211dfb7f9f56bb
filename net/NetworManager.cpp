#include "net/NetworManager.h"

#include "net/HttpFetchRequest.h"
#include "net/NetConfigReader.h"
#include "net/NetRequest.h"
#include "net/NetworOwner.h"
#include "platform/NetworkServices.h"

#include <utility>

namespace kelvor {

NetworManager::NetworManager(NetworOwner& owner, const String& serverBaseUrl, int32_t attemptLimit,
                             int32_t highPriorityTimeoutMs, int32_t lowPriorityTimeoutMs)
    : Task("NetworManager"),
      owner_(owner),
      serverBaseUrl_(serverBaseUrl),
      attemptLimit_(attemptLimit),
      highPriorityTimeoutMs_(highPriorityTimeoutMs),
      lowPriorityTimeoutMs_(lowPriorityTimeoutMs) {}

NetworManager::~NetworManager() {
    pending_.clear();
    active_.clear();
    failing_.clear();
}

NetworkServices& NetworManager::network() { return owner_.network(); }

TimeServices& NetworManager::time() { return owner_.time(); }

Scheduler& NetworManager::scheduler() { return owner_.scheduler(); }

const NetConfigReader& NetworManager::config() const { return owner_.netConfig(); }

std::unique_ptr<NetRequest> NetworManager::makeRequest(SharedRef<ServerMessage> message,
                                                       RequestListener* listener,
                                                       int32_t priority) {
    if (config().configFlag(NetConfigReader::kFetchRequestsItem) && !message->text().isNull()) {
        return std::make_unique<HttpFetchRequest>(*this, std::move(message), listener, priority);
    }
    return std::make_unique<NetRequest>(*this, std::move(message), listener, priority);
}

void NetworManager::submit(SharedRef<ServerMessage> message, RequestListener* listener,
                           int32_t priority) {
    if (message.isEmpty()) {
        return;  // nothing to send, and nothing a listener could tell apart
    }
    if (state_ == kStateRunning && !network().IsConfiguredDestinationValid()) {
        if (owner_.chooseConnection()) {
            state_ = kStateChoosingConnection;
        } else {
            owner_.provisionConnection();
        }
    }
    queue(makeRequest(std::move(message), listener, priority));
    // Only the request that talks to the server now is compared; one whose result is already
    // in stays, so that the result is not thrown away and asked for again.
    NetRequest* const active = liveActive();
    if (active != nullptr && !active->isOver() && priority > active->effectivePriority()) {
        active->interrupt(true);
    }
}

void NetworManager::queue(std::unique_ptr<NetRequest> request) {
    if (!request) {
        return;
    }
    pending_.append(std::move(request));
    wakeManager();
}

std::unique_ptr<NetRequest> NetworManager::takeNextPending() {
    if (pending_.isEmpty()) {
        return nullptr;
    }
    int32_t best = 0;
    for (int32_t i = 1; i < pending_.size(); ++i) {
        if (pending_[i]->effectivePriority() > pending_[best]->effectivePriority()) {
            best = i;
        }
    }
    std::unique_ptr<NetRequest> next = std::move(pending_[best]);
    pending_.removeAt(best);
    return next;
}

int32_t NetworManager::run() {
    woken_ = false;
    if (state_ != kStateRunning) {
        return Task::kWaitForWake;
    }
    for (int32_t i = active_.size() - 1; i >= 0; --i) {
        if (active_[i]->isFinished()) {
            std::unique_ptr<NetRequest> ended = std::move(active_[i]);
            active_.removeAt(i);
        }
    }
    for (int32_t i = failing_.size() - 1; i >= 0; --i) {
        if (failing_[i]->isFinished()) {
            std::unique_ptr<NetRequest> ended = std::move(failing_[i]);
            failing_.removeAt(i);
        }
    }
    if (!pending_.isEmpty() && active_.isEmpty()) {
        std::unique_ptr<NetRequest> next = takeNextPending();
        NetRequest& started = *next;
        active_.append(std::move(next));
        ++startedCount_;
        // It may end at once (no connection): it then wakes this task, which sees woken_.
        started.scheduleSend();
    }
    const bool moreNow = (!pending_.isEmpty() && active_.isEmpty()) || woken_;
    return moreNow ? Task::kRunAgain : Task::kWaitForWake;
}

void NetworManager::setEnabled(int32_t state) {
    state_ = state;
    wakeManager();
}

NetRequest* NetworManager::liveActive() const {
    if (active_.size() != 1) {
        return nullptr;
    }
    NetRequest* const request = active_[0].get();
    return request->isFinished() || request->isCancelled() ? nullptr : request;
}

const NetRequest* NetworManager::activeRequest() const { return liveActive(); }

const NetRequest* NetworManager::pendingAt(int32_t i) const {
    return i >= 0 && i < pending_.size() ? pending_[i].get() : nullptr;
}

void NetworManager::setPriority(const SharedRef<ServerMessage>& message, int32_t priority) {
    if (message.isEmpty()) {
        return;
    }
    // An ended active request is passed over: its copy in the queue carries the message on.
    if (NetRequest* const active = liveActive();
        active != nullptr && active->message() == message) {
        active->setBasePriority(priority);
        return;
    }
    for (std::unique_ptr<NetRequest>& request : pending_) {
        if (request->message() == message) {
            request->setBasePriority(priority);
        }
    }
}

void NetworManager::cancelRequests(const SharedRef<ServerMessage>& message) {
    if (message.isEmpty()) {
        return;
    }
    if (NetRequest* const active = liveActive();
        active != nullptr && active->message() == message) {
        active->interrupt(false);
    }
    // The pending ones go too, also when the active one matched: a copy left in the queue
    // would call a listener that has released itself after cancelling.
    Vector<std::unique_ptr<NetRequest>> removed;
    for (int32_t i = 0; i < pending_.size();) {
        if (pending_[i]->message() == message) {
            removed.append(std::move(pending_[i]));
            pending_.removeAt(i);
        } else {
            ++i;
        }
    }
}

void NetworManager::dropPending() {
    Vector<std::unique_ptr<NetRequest>> dropped = std::move(pending_);
    pending_.init(Vector<std::unique_ptr<NetRequest>>::kDefaultCapacity);
}

void NetworManager::failPending(int32_t code, const String& text) {
    Vector<std::unique_ptr<NetRequest>> failed = std::move(pending_);
    pending_.init(Vector<std::unique_ptr<NetRequest>>::kDefaultCapacity);
    for (std::unique_ptr<NetRequest>& request : failed) {
        // The plain failure: a fetch request would turn a time-out into another attempt.
        request->NetRequest::setError(code, text);
        failing_.append(std::move(request));
    }
}

void NetworManager::onRequestFinished(NetRequest& request) {
    (void)request;  // deleted by the next run, never from inside its own report
    wakeManager();
}

void NetworManager::wakeManager() {
    woken_ = true;
    wake();
}

}  // namespace kelvor
