// The single gateway to the navigation server: it queues every request with its priority,
// lets exactly one talk to the server at a time, lets an urgent request interrupt a less
// urgent one, and holds what every request reads: the server URL, the session and client ids,
// the attempt limit and the response waits. It is a scheduler task, so all of its work runs
// on the scheduler's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/Task.h"
#include "foundation/Vector.h"
#include "net/NetRequest.h"
#include "net/RequestHost.h"
#include "net/ServerMessage.h"

namespace kelvor {

class NetworOwner;
class RequestListener;

class NetworManager final : public Task, public RequestHost {
public:
    // States: sending; holding requests while the user chooses a connection. Any state but
    // running holds them.
    static constexpr int32_t kStateRunning = 1;
    static constexpr int32_t kStateChoosingConnection = 2;
    // The task priority its creator registers it with.
    static constexpr int32_t kTaskPriority = 5;
    static constexpr int32_t kInitialClientId = -1;

    // Registration with the scheduler is the creator's business.
    NetworManager(NetworOwner& owner, const String& serverBaseUrl, int32_t attemptLimit,
                  int32_t highPriorityTimeoutMs, int32_t lowPriorityTimeoutMs);
    ~NetworManager() override;

    // Queues the message for the listener (which may be null) at the priority; the outcome
    // reaches the listener. A connection that is not usable first has the user choose one
    // (holding the queue meanwhile) or is provisioned. A request of a higher priority than
    // the active one interrupts it, which goes back to the queue to resume later.
    void submit(SharedRef<ServerMessage> message, RequestListener* listener, int32_t priority);
    // Appends to the pending requests and wakes the task.
    void queue(std::unique_ptr<NetRequest> request) override;
    // The pending request of the highest effective priority, the first queued among equals;
    // null when none is pending.
    std::unique_ptr<NetRequest> takeNextPending();
    // Deletes ended requests and starts the next one when none is active.
    int32_t run() override;

    // Stores the state and wakes the task; running resumes sending.
    void setEnabled(int32_t state);
    int32_t state() const { return state_; }
    // A new base priority for the message's request: the live active one when it has the
    // message, else every pending one that has it.
    void setPriority(const SharedRef<ServerMessage>& message, int32_t priority);
    // Ends every request of the message without a listener call: the live active one is
    // interrupted, the pending ones deleted. The caller may release itself afterwards.
    void cancelRequests(const SharedRef<ServerMessage>& message);
    // Deletes every pending request without a listener call.
    void dropPending();
    // Ends every pending request with code and text: each tells its listener from its own run
    // step, as any failed request does, and is deleted afterwards. Used when the session
    // request failed, so that no owner waits for ever for a request that will never go.
    void failPending(int32_t code, const String& text);
    // The requests started so far (each attempt and each resumed copy counts), for the route
    // audit.
    int32_t startedCount() const { return startedCount_; }

    void setSessionId(const String& sessionId) { sessionId_ = sessionId; }
    int32_t pendingCount() const { return pending_.size(); }
    // Pending request i in queue order; null outside [0, pendingCount).
    const NetRequest* pendingAt(int32_t i) const;
    // The active request that is still under way; null when there is none.
    const NetRequest* activeRequest() const;

    // What the requests read.
    NetworkServices& network() override;
    TimeServices& time() override;
    Scheduler& scheduler() override;
    const NetConfigReader& config() const override;
    String serverBaseUrl() const override { return serverBaseUrl_; }
    String sessionId() const override { return sessionId_; }
    int32_t clientId() const override { return clientId_; }
    void setClientId(int32_t clientId) override { clientId_ = clientId; }
    int32_t highPriorityTimeoutMs() const override { return highPriorityTimeoutMs_; }
    int32_t lowPriorityTimeoutMs() const override { return lowPriorityTimeoutMs_; }
    int32_t attemptLimit() const override { return attemptLimit_; }
    void onRequestFinished(NetRequest& request) override;

private:
    std::unique_ptr<NetRequest> makeRequest(SharedRef<ServerMessage> message,
                                            RequestListener* listener, int32_t priority);
    // The one active request that may still talk to the server; null when there is none.
    NetRequest* liveActive() const;
    void wakeManager();

    NetworOwner& owner_;
    String serverBaseUrl_;
    Vector<std::unique_ptr<NetRequest>> pending_{8};
    // At most one request that is still under way; ended ones wait here for the next run.
    Vector<std::unique_ptr<NetRequest>> active_{1};
    // Pending requests ended by failPending, waiting for their report and then their deletion.
    Vector<std::unique_ptr<NetRequest>> failing_{1};
    int32_t startedCount_ = 0;
    int32_t attemptLimit_;
    int32_t highPriorityTimeoutMs_;
    int32_t lowPriorityTimeoutMs_;
    int32_t clientId_ = kInitialClientId;
    int32_t state_ = kStateRunning;
    String sessionId_ = String("FF");
    // Set by a wake during the task's own run, which the scheduler would not see.
    bool woken_ = false;
};

}  // namespace kelvor
