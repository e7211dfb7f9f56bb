// A request for a message that carries its own URL, sent as a plain fetch: the message body
// alone is posted, and the answer is one length-prefixed text instead of a chunked response.
// It is retried on time-outs too, at most four attempts whatever its priority.
#pragma once

#include <cstdint>
#include <memory>

#include "net/NetRequest.h"

namespace kelvor {

// The answer is a 16-bit big-endian length L and then L bytes of text, the form of a
// ByteStream string: L counts the text alone, not its two length bytes. The listener gets one
// answer of type -1 and length L, with the stream at the length field and holding the whole
// string (L + 2 bytes), so that reading it as a string gives the text; the request then ends
// without a done report. Like every answer, it is handed over from the request's run step,
// never from inside the stream's report.
class HttpFetchRequest final : public NetRequest {
public:
    static constexpr int32_t kAnswerType = -1;
    // A fetch waits this long for each piece of its answer, whatever the priority or type.
    static constexpr int32_t kWaitMs = 3000;
    // Failed attempts after which the failure is final: four attempts in all.
    static constexpr int32_t kAttemptLimit = 3;

    HttpFetchRequest(RequestHost& host, SharedRef<ServerMessage> message, RequestListener* listener,
                     int32_t priority);
    ~HttpFetchRequest() override;

    // No header: the body is the message's own.
    [[nodiscard]] int32_t writeHeader(ByteStream& stream) const override;
    void onHttpStatus(int32_t status) override;
    void onResponseBytes() override;
    // A time-out is one more failed attempt; every other failure is final.
    void setError(int32_t code, const String& text) override;
    void onAttemptFailed(int32_t code, const String& text) override;
    // Queues a copy only while fetches are configured (they always are while one exists,
    // since the configuration does not change at run time).
    bool retry(bool count) override;

protected:
    std::unique_ptr<NetRequest> makeRetryCopy() const override;
    int32_t waitPeriodMs() const override { return kWaitMs; }
    void deliverAnswer() override;

private:
    enum class ReadState : int32_t { Length = 0, Text = 1, Answered = 2 };

    HttpFetchRequest(const HttpFetchRequest& source);

    ReadState readState_ = ReadState::Length;
    // The length field of the answer: the text's bytes.
    int32_t textLength_ = 0;
};

}  // namespace kelvor
