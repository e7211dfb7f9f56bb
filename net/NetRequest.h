// One server request on its way: it frames the message behind the 13-byte header, posts it
// to the session's URL through the platform's HTTP request, reads the chunked response as it
// arrives and hands each answer, the end or the failure to its listener from its own run
// step on the scheduler's thread. A failed attempt is not repeated by the same object: a copy
// with a raised priority goes back to the queue, which sends it after a growing wait.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ByteStream.h"
#include "foundation/KVAsyncStream.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/Task.h"
#include "foundation/Timer.h"
#include "foundation/TimerListener.h"
#include "net/ResponseReader.h"
#include "net/ResponseStream.h"
#include "net/ServerMessage.h"
#include "platform/HttpListener.h"

namespace kelvor {

class HttpRequest;
class RequestHost;
class RequestListener;

class NetRequest : public Task,
                   public HttpListener,
                   public KVAsyncStream::Listener,
                   private ResponseReader::Owner,
                   private TimerListener {
public:
    static constexpr int32_t kTaskKind = 992;
    static constexpr int32_t kTaskPriority = 5;
    static constexpr int32_t kResponseStreamSize = 8192;
    static constexpr int32_t kBodyStreamSize = 2048;
    static constexpr int32_t kProtocol = 3;
    // The longer wait of a user's request for a route (types 4 and 21): the server computes.
    static constexpr int32_t kRouteWaitMs = 90000;
    // A retried or resumed request goes before fresh ones of its own base priority.
    static constexpr int32_t kRetryBonus = 5;
    // The wait before a retry grows by this much with every failed attempt, up to the cap.
    static constexpr int32_t kRetryStepMs = 3000;
    static constexpr int32_t kMaxRetryWaitMs = 30000;
    // Answers reset the per-attempt count and budget, so a server that answers a little and
    // then drops every connection would keep a request alive for ever. These bound the
    // request as a whole: its failed attempts, and the time from its first attempt to a
    // failure, answers or not (the time at least the host's low-priority time-out). Both lie
    // well past what one failure window without answers allows.
    static constexpr int32_t kMaxTotalFailures = 100;
    static constexpr uint32_t kMaxRequestMs = 3600000;
    // Failure codes.
    static constexpr int32_t kErrNetwork = -1;
    static constexpr int32_t kErrConnection = -2;
    static constexpr int32_t kErrTimeout = -3;
    static constexpr int32_t kErrUserCancel = -4;
    static constexpr int32_t kErrHttpStatus = -5;

    // Registers with the host's scheduler as an idle task.
    NetRequest(RequestHost& host, SharedRef<ServerMessage> message, RequestListener* listener,
               int32_t priority);
    ~NetRequest() override;

    // The request has become the active one: a message that answers itself answers at once;
    // a first attempt is sent now; a retry waits attempts x 3000 ms (at most 30000) first.
    void scheduleSend();
    // One attempt: the URL, the HTTP request, the header and body, the headers, the post.
    void send();
    // The 13-byte header; stops at the first failed write and answers its status.
    [[nodiscard]] virtual int32_t writeHeader(ByteStream& stream) const;

    void onHttpStatus(int32_t status) override;
    void onConnectionError(int32_t code) override;
    // Starts the response wait timer (1 when it started); the period depends on the
    // priority and the message type.
    int32_t timeoutFor() override;

    void onDataReady(KVAsyncStream& stream, int32_t expected) override;
    void onStreamFailed(int32_t code, int32_t expected) override;
    // A reader step, and a failure of the response stream (-1 closed short, -8 silent).
    virtual void onResponseBytes();
    void onReadError(int32_t code);

    // The request fails for good with code and text.
    virtual void setError(int32_t code, const String& text);
    // An attempt failed in a way another attempt may mend (network, connection, HTTP status):
    // a copy retries unless the budget is spent, which makes the failure final. A request a
    // user waits for has the host's attempt limit; a background one is retried until the
    // host's low-priority time-out has passed since its first failure.
    virtual void onAttemptFailed(int32_t code, const String& text);
    // Queues the copy that carries this request on, at base priority + 5, counting one more
    // failed attempt when count. Answers whether a copy was queued; the caller finishes this
    // request either way.
    virtual bool retry(bool count);
    // Stops the request and calls its listener no more; with requeue a copy that resumes it
    // goes back to the queue (without counting an attempt).
    void interrupt(bool requeue);

    // Delivers what the response produced to the listener, one answer per run.
    int32_t run() override;

    // A new base priority keeps the bonus of a retry.
    void setBasePriority(int32_t priority);

    const SharedRef<ServerMessage>& message() const { return message_; }
    bool isFinished() const { return finished_; }
    bool isCancelled() const { return cancelled_; }
    // Ended, cancelled or holding a final result: it talks to the server no more.
    bool isOver() const;
    int32_t chunkCount() const { return chunkCount_; }
    bool responseSeen() const { return responseSeen_; }
    int32_t attempts() const { return attempts_; }
    int32_t basePriority() const { return basePriority_; }
    int32_t effectivePriority() const { return effectivePriority_; }
    // The URL of the last attempt.
    const String& url() const { return url_; }
    // Where the platform writes the response.
    ResponseStream& responseStream() { return *response_; }

    // The URL-safe form of a session id: each byte of its UTF-8 outside letters, digits and
    // "-._~" becomes %XX; an id without such bytes is used as it is.
    static String encodeSessionId(const String& sessionId);

protected:
    // The copy that retries or resumes source: the same host, message, listener, resume
    // values (chunk count, response seen), attempts, first failure and priorities; the rest
    // fresh.
    explicit NetRequest(const NetRequest& source);
    // A copy of this request's own kind.
    virtual std::unique_ptr<NetRequest> makeRetryCopy() const;
    // The silence a response may keep.
    virtual int32_t waitPeriodMs() const;
    // Hands the answer that is ready to the listener (from the run step).
    virtual void deliverAnswer();

    void finish();
    void wakeRequest();
    // An answer is ready for the next run step.
    void answerReady();
    void setResponseSeen() { responseSeen_ = true; }
    // No more reading of this attempt's response.
    void stopReading() { reader_.stop(); }
    // The failure at hand would pass the whole request's cap of failures or time.
    bool pastTotalCap() const;
    void countAttempt() {
        ++attempts_;
        ++totalFailures_;
    }
    void raisePriority() { effectivePriority_ = basePriority_ + kRetryBonus; }
    RequestHost& host() const { return host_; }
    RequestListener* listener() const { return listener_; }

private:
    enum class Result : int32_t { None, Answer, Done, Error, LocalAnswer };

    void onClientId(int32_t clientId) override;
    void onChunkAnswer(int32_t answerType) override;
    void onResponseEnd() override;
    void onResponseFailed(int32_t code, const String& text) override;
    // The retry wait has passed.
    int32_t onTimer(int32_t timerId) override;

    String attemptUrl() const;
    void deliverLocalAnswer();

    RequestHost& host_;
    SharedRef<ServerMessage> message_;
    RequestListener* listener_;
    // Answers handed to the listener over every attempt, which a resumed attempt tells the
    // server so that it sends only the rest.
    int32_t chunkCount_ = 0;
    bool finished_ = false;
    bool cancelled_ = false;
    // Failed attempts since the last answer.
    int32_t attempts_ = 0;
    // Failed attempts over the request's life, and the clock at its first attempt.
    int32_t totalFailures_ = 0;
    uint32_t startMs_ = 0;
    bool started_ = false;
    // The first failure since the last answer, when firstFailureSeen_; the clock may read
    // any value, 0 included, so the flag and not the time says whether there was one.
    uint32_t firstFailureMs_ = 0;
    bool firstFailureSeen_ = false;
    bool responseSeen_ = false;
    std::unique_ptr<ResponseStream> response_;
    ResponseReader reader_;
    ByteStream body_{kBodyStreamSize};
    // Declared after the response stream: it goes first, so nothing writes into a dead one.
    std::unique_ptr<HttpRequest> http_;
    String url_;
    Result result_ = Result::None;
    int32_t errorCode_ = 0;
    String errorText_;
    std::unique_ptr<Timer> retryTimer_;
    bool woken_ = false;
    int32_t basePriority_;
    int32_t effectivePriority_;
};

}  // namespace kelvor
