// What a server request reads from and tells the request queue that runs it: the platform,
// the scheduler, the server's address, the session and client ids, the response waits and the
// attempt limit; it takes back the copies that retry.
// The request queue implements it; tests fake it.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/String.h"

namespace kelvor {

class NetConfigReader;
class NetRequest;
class NetworkServices;
class Scheduler;
class TimeServices;

class RequestHost {
public:
    virtual ~RequestHost() = default;

    // The platform's network (the HTTP requests, the inflating of compressed answers) and its
    // clock (the time budget of retries).
    virtual NetworkServices& network() = 0;
    virtual TimeServices& time() = 0;
    virtual Scheduler& scheduler() = 0;
    virtual const NetConfigReader& config() const = 0;
    virtual String serverBaseUrl() const = 0;
    // The id the server gave the session ("FF" before it gave one).
    virtual String sessionId() const = 0;
    // The client id every request header carries; each response sets it.
    virtual int32_t clientId() const = 0;
    virtual void setClientId(int32_t clientId) = 0;
    // The silence a response may keep before the request fails, for requests that a user
    // waits for and for background ones.
    virtual int32_t highPriorityTimeoutMs() const = 0;
    virtual int32_t lowPriorityTimeoutMs() const = 0;
    // The failed attempts after which a failure of a request a user waits for is final.
    virtual int32_t attemptLimit() const = 0;
    // Takes a request (the copy that retries or resumes another) into the pending queue.
    virtual void queue(std::unique_ptr<NetRequest> request) = 0;
    // The request has ended and may be deleted, but not from inside this call.
    virtual void onRequestFinished(NetRequest& request) = 0;
};

}  // namespace kelvor
