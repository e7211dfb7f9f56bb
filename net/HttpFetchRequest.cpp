/*
 * Runs one fetch as a small state machine: a 200 status starts the wait for the length field, the
 * length sets the wait for the text, and the whole answer is announced with answerReady, after
 * which deliverAnswer hands it to the listener and finishes. A bad status or a time-out goes to
 * onAttemptFailed instead, which either queues a copy and ends this request or reports the error
 * as final.
 */
#include "net/HttpFetchRequest.h"

#include "foundation/ByteStream.h"
#include "foundation/SpanReader.h"
#include "net/NetConfigReader.h"
#include "net/RequestHost.h"
#include "net/RequestListener.h"
#include "net/ResponseStream.h"

#include <algorithm>
#include <span>

namespace kelvor {

namespace {

constexpr int32_t kLengthFieldBytes = 2;

}  // namespace

HttpFetchRequest::HttpFetchRequest(RequestHost& host, SharedRef<ServerMessage> message,
                                   RequestListener* listener, int32_t priority)
    : NetRequest(host, std::move(message), listener, priority) {}

// The read state and text length are not copied, so a retry starts again at the length field.
HttpFetchRequest::HttpFetchRequest(const HttpFetchRequest& source) : NetRequest(source) {}

HttpFetchRequest::~HttpFetchRequest() = default;

std::unique_ptr<NetRequest> HttpFetchRequest::makeRetryCopy() const {
    return std::unique_ptr<NetRequest>(new HttpFetchRequest(*this));
}

int32_t HttpFetchRequest::writeHeader(ByteStream& stream) const {
    (void)stream;
    return ByteStream::kOk;
}

void HttpFetchRequest::onHttpStatus(int32_t status) {
    if (isOver()) {
        return;
    }
    // Any other status counts as a failed attempt, other 2xx codes included.
    if (status != 200) {
        onAttemptFailed(kErrHttpStatus, String(String("HTTP error "), status));
        return;
    }
    setResponseSeen();
    readState_ = ReadState::Length;
    (void)responseStream().waitFor(kLengthFieldBytes);
}

void HttpFetchRequest::onResponseBytes() {
    if (isOver()) {
        return;
    }
    ResponseStream& stream = responseStream();
    switch (readState_) {
        case ReadState::Length: {
            // Looked at, not taken: the listener reads the answer from its length field.
            SpanReader field(std::span<const uint8_t>(
                stream.readPointer(), static_cast<size_t>(std::max(stream.available(), 0))));
            // A field of 00 05 gives 5, so the wait is for 7 bytes, counted from the length field
            // still in the stream. The largest wait is 2 + 65535 bytes.
            uint16_t textLength = 0;
            if (!field.readU16Be(textLength)) {
                return;  // the length field is not all there yet
            }
            textLength_ = textLength;
            readState_ = ReadState::Text;
            (void)stream.waitFor(kLengthFieldBytes + textLength_);
            return;
        }
        case ReadState::Text:
            if (stream.available() < kLengthFieldBytes + textLength_) {
                return;
            }
            // Set before the answer is announced, so that a further report of bytes falls into the
            // Answered case and cannot announce it twice.
            readState_ = ReadState::Answered;
            stream.stopWaiting();
            answerReady();
            return;
        case ReadState::Answered:
            return;
    }
}

void HttpFetchRequest::deliverAnswer() {
    ResponseStream& stream = responseStream();
    if (RequestListener* const target = listener(); target != nullptr) {
        // A view made now: the stream's bytes may have moved since the answer was whole.
        ByteStream answer(stream.readPointer(), kLengthFieldBytes + textLength_);
        target->onAnswer(message(), kAnswerType, answer, textLength_);
    }
    finish();
}

void HttpFetchRequest::setError(int32_t code, const String& text) {
    if (code == kErrTimeout) {
        onAttemptFailed(code, text);
        return;
    }
    NetRequest::setError(code, text);
}

void HttpFetchRequest::onAttemptFailed(int32_t code, const String& text) {
    if (isOver()) {
        return;
    }
    stopReading();
    // The limit is tested first, so at three counted attempts no copy is queued. The base setError
    // is called directly because this class's own would send a time-out straight back here.
    if (attempts() >= kAttemptLimit || !retry(true)) {
        NetRequest::setError(code, text);
        return;
    }
    finish();
}

bool HttpFetchRequest::retry(bool count) {
    if (!host().config().configFlag(NetConfigReader::kFetchRequestsItem)) {
        return false;
    }
    if (count) {
        // Count and priority change before the copy is made, so it is made from the updated
        // request; a refused retry changes neither.
        countAttempt();
    }
    raisePriority();
    host().queue(makeRetryCopy());
    return true;
}

}  // namespace kelvor
