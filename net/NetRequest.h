// One server request on its way: it frames the message behind the 13-byte header, posts it
// to the session's URL through the platform's HTTP request, reads the chunked response as it
// arrives and hands each answer, the end or the failure to its listener from its own run
// step on the scheduler's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ByteStream.h"
#include "foundation/KVAsyncStream.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/Task.h"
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
                   private ResponseReader::Owner {
public:
    static constexpr int32_t kTaskKind = 992;
    static constexpr int32_t kTaskPriority = 5;
    static constexpr int32_t kResponseStreamSize = 8192;
    static constexpr int32_t kBodyStreamSize = 2048;
    static constexpr int32_t kProtocol = 3;
    // The longer wait of a user's request for a route (types 4 and 21): the server computes.
    static constexpr int32_t kRouteWaitMs = 90000;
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

    // One attempt: the URL, the HTTP request, the header and body, the headers, the post.
    void send();
    // The 13-byte header; answers the OR of the writes.
    [[nodiscard]] virtual int32_t writeHeader(ByteStream& stream) const;

    void onHttpStatus(int32_t status) override;
    void onConnectionError(int32_t code) override;
    // Starts the response wait timer (1 when it started); the period depends on the
    // priority and the message type.
    int32_t timeoutFor() override;

    void onDataReady(KVAsyncStream& stream, int32_t expected) override;
    void onStreamFailed(int32_t code, int32_t expected) override;
    // A reader step, and a failure of the response stream (-1 closed short, -8 silent).
    void onResponseBytes();
    void onReadError(int32_t code);

    // The request fails for good with code and text.
    virtual void setError(int32_t code, const String& text);
    // An attempt failed in a way another attempt may mend (network, connection, HTTP status).
    // This request makes no further attempt: the failure is final.
    virtual void onAttemptFailed(int32_t code, const String& text);

    // Delivers what the response produced to the listener, one answer per run.
    int32_t run() override;

    // Stops the request without telling the listener anything more.
    void cancel();

    const SharedRef<ServerMessage>& message() const { return message_; }
    bool isFinished() const { return finished_; }
    bool isCancelled() const { return cancelled_; }
    int32_t chunkCount() const { return chunkCount_; }
    bool responseSeen() const { return responseSeen_; }
    int32_t effectivePriority() const { return effectivePriority_; }
    // The URL of the last attempt.
    const String& url() const { return url_; }
    // Where the platform writes the response.
    ResponseStream& responseStream() { return *response_; }

    // The URL-safe form of a session id: each byte of its UTF-8 outside letters, digits and
    // "-._~" becomes %XX; an id without such bytes is used as it is.
    static String encodeSessionId(const String& sessionId);

protected:
    void finish();
    void wakeRequest();

private:
    enum class Result : int32_t { None, Answer, Done, Error };

    void onClientId(int32_t clientId) override;
    void onChunkAnswer(int32_t answerType) override;
    void onResponseEnd() override;
    void onResponseFailed(int32_t code, const String& text) override;

    // Ended, cancelled or holding a final result: later reports change nothing.
    bool isOver() const;
    String attemptUrl() const;
    int32_t waitPeriodMs() const;

    RequestHost& host_;
    SharedRef<ServerMessage> message_;
    RequestListener* listener_;
    int32_t chunkCount_ = 0;
    bool finished_ = false;
    bool cancelled_ = false;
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
    bool woken_ = false;
    int32_t effectivePriority_;
};

}  // namespace kelvor
