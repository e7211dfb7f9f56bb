#include "net/NetRequest.h"

#include "foundation/Scheduler.h"
#include "foundation/Utf8.h"
#include "net/NetConfigReader.h"
#include "net/RequestHost.h"
#include "net/RequestListener.h"
#include "platform/HttpRequest.h"
#include "platform/SysServices.h"

#include <string>

namespace kelvor {

namespace {

constexpr int32_t kSessionRequestType = 8;
constexpr int32_t kRouteTypes[] = {4, 21};
constexpr int32_t kClosingHeaderByte = 1;

bool isUrlSafe(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
           byte == '~';
}

}  // namespace

NetRequest::NetRequest(RequestHost& host, SharedRef<ServerMessage> message,
                       RequestListener* listener, int32_t priority)
    : Task("NetRequest", kTaskKind),
      host_(host),
      message_(std::move(message)),
      listener_(listener),
      response_(std::make_unique<ResponseStream>(host.scheduler(), kResponseStreamSize)),
      reader_(*response_, host.services(), *this),
      effectivePriority_(priority) {
    response_->setListener(this);
    host_.scheduler().addTask(*this, kTaskPriority);
}

NetRequest::~NetRequest() {
    if (http_) {
        http_->cancel();
    }
    http_.reset();
    response_->setListener(nullptr);
}

String NetRequest::encodeSessionId(const String& sessionId) {
    // Converted by its length, so that a unit 0 inside the id is encoded, not an end.
    int32_t size = 0;
    if (sessionId.isNull() || !wideToUtf8Length(sessionId.chars(), sessionId.length(), size) ||
        size <= 0) {
        return sessionId;
    }
    std::string utf8(static_cast<size_t>(size), '\0');
    if (!wideToUtf8(sessionId.chars(), sessionId.length(), utf8.data(), size)) {
        return sessionId;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    bool changed = false;
    for (const char c : utf8) {
        const auto byte = static_cast<uint8_t>(c);
        if (isUrlSafe(byte)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0f]);
            changed = true;
        }
    }
    return changed ? String(encoded.c_str()) : sessionId;
}

String NetRequest::attemptUrl() const {
    const String own = message_->text();
    if (!own.isNull()) {
        return own;
    }
    String base = host_.serverBaseUrl();
    if (message_->typeId() == kSessionRequestType) {
        const String sessionServer =
            host_.config().configText(NetConfigReader::kSessionServerUrlItem);
        if (!sessionServer.isNull() && sessionServer.length() > 0) {
            base = sessionServer;
        }
    }
    return String(String(base, "/?sid="), encodeSessionId(host_.sessionId()));
}

void NetRequest::send() {
    if (isOver()) {
        return;
    }
    url_ = attemptUrl();
    // Every wait of the reader is timed, whether or not the platform asks for the timer.
    response_->setWaitPeriod(waitPeriodMs());
    http_ = host_.services().CreateHttpRequest(*this, url_, *response_);
    if (!http_) {
        onAttemptFailed(kErrConnection, String("HttpConnection error"));
        return;
    }
    (void)body_.rewind();  // a writable stream always rewinds
    const int32_t written = writeHeader(body_) | message_->write(body_);
    if (written != ByteStream::kOk) {
        // A body that did not serialise whole would reach the server as a different request.
        setError(kErrConnection,
                 String(String("Unexpected error while writing the request: "), written));
        return;
    }
    http_->addHeader(String("User-Agent"), String("Kelvor"));
    http_->addHeader(String("Accept"), String("application/octet-stream"));
    http_->addHeader(String("Content-Type"), String("application/octet-stream"));
    http_->addHeader(String("Content-Length"), String::valueOf(body_.available()));
    if (!http_->send(body_.readPointer(), body_.available())) {
        onAttemptFailed(kErrConnection, String("HttpConnection error"));
    }
}

int32_t NetRequest::writeHeader(ByteStream& stream) const {
    int32_t result = stream.writeByte(kProtocol);
    result |= stream.writeInt(host_.clientId());
    result |= stream.writeByte(message_->typeId());
    result |= stream.writeInt(chunkCount_);
    result |= stream.writeBool(responseSeen_);
    result |= stream.writeByte(message_->replyType());
    result |= stream.writeByte(kClosingHeaderByte);
    return result;
}

void NetRequest::onHttpStatus(int32_t status) {
    if (isOver()) {
        return;
    }
    if (status != 200) {
        onAttemptFailed(kErrHttpStatus, String(String("HTTP error "), status));
        return;
    }
    responseSeen_ = true;
    reader_.start();
}

void NetRequest::onConnectionError(int32_t code) {
    if (isOver()) {
        return;
    }
    switch (code) {
    case HttpListener::kConnectionFailed:
        onAttemptFailed(kErrConnection, String("HttpConnection error"));
        return;
    case HttpListener::kConnectionUnavailable:
        onAttemptFailed(kErrNetwork, String("Network error"));
        return;
    case HttpListener::kTimedOut:
        setError(kErrTimeout, String("Request timeout"));
        return;
    case HttpListener::kCancelledByUser:
        setError(kErrUserCancel, String("User cancel"));
        return;
    default:
        return;
    }
}

int32_t NetRequest::waitPeriodMs() const {
    if (effectivePriority_ < ServerMessage::kUserPriority) {
        return host_.lowPriorityTimeoutMs();
    }
    for (const int32_t type : kRouteTypes) {
        if (message_->typeId() == type) {
            return kRouteWaitMs;
        }
    }
    return host_.highPriorityTimeoutMs();
}

int32_t NetRequest::timeoutFor() {
    response_->setWaitPeriod(waitPeriodMs());
    return response_->startWaitTimer(waitPeriodMs());
}

void NetRequest::onDataReady(KVAsyncStream& stream, int32_t expected) {
    (void)stream;
    (void)expected;
    onResponseBytes();
}

void NetRequest::onStreamFailed(int32_t code, int32_t expected) {
    (void)expected;
    onReadError(code);
}

void NetRequest::onResponseBytes() {
    if (isOver()) {
        return;
    }
    reader_.onBytes();
}

void NetRequest::onReadError(int32_t code) {
    if (isOver()) {
        return;
    }
    reader_.stop();
    if (code == KVAsyncStream::kErrClosedShort) {
        onAttemptFailed(kErrNetwork, String("Network error"));
    } else if (code == KVAsyncStream::kErrTimedOut) {
        setError(kErrTimeout, String("Request timeout"));
    } else {
        setError(kErrConnection,
                 String(String("Unexpected error while reading from HTTP stream: "), code));
    }
}

void NetRequest::onClientId(int32_t clientId) { host_.setClientId(clientId); }

void NetRequest::onChunkAnswer(int32_t answerType) {
    (void)answerType;  // the reader keeps it until the answer is delivered
    result_ = Result::Answer;
    ++chunkCount_;
    wakeRequest();
}

void NetRequest::onResponseEnd() {
    result_ = Result::Done;
    wakeRequest();
}

void NetRequest::onResponseFailed(int32_t code, const String& text) { setError(code, text); }

void NetRequest::setError(int32_t code, const String& text) {
    if (isOver()) {
        return;
    }
    reader_.stop();
    result_ = Result::Error;
    errorCode_ = code;
    errorText_ = text;
    wakeRequest();
}

void NetRequest::onAttemptFailed(int32_t code, const String& text) { setError(code, text); }

bool NetRequest::isOver() const {
    return finished_ || cancelled_ || result_ == Result::Done || result_ == Result::Error;
}

void NetRequest::wakeRequest() {
    woken_ = true;
    wake();
}

void NetRequest::finish() {
    finished_ = true;
    host_.onRequestFinished(*this);
}

void NetRequest::cancel() {
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    reader_.stop();
    if (http_) {
        http_->cancel();
    }
    finish();
}

int32_t NetRequest::run() {
    woken_ = false;
    if (cancelled_ || finished_) {
        return Task::kWaitForWake;
    }
    const Result result = result_;
    switch (result) {
    case Result::Answer: {
        result_ = Result::None;
        if (listener_ != nullptr) {
            // The listener reads a view of this answer's payload alone: whatever it reads, it
            // cannot run into the next chunk, and the reader passes over the payload after.
            ByteStream payload(reader_.payloadBytes(), reader_.chunkLength());
            listener_->onAnswer(message_, reader_.chunkStatus(), payload, reader_.chunkLength());
        }
        reader_.finishAnswer();
        break;
    }
    case Result::Done:
        if (listener_ != nullptr) {
            listener_->onRequestDone(message_);
        }
        finish();
        break;
    case Result::Error:
        if (listener_ != nullptr) {
            listener_->onRequestFailed(message_, errorCode_, errorText_);
        }
        finish();
        break;
    case Result::None:
        break;
    }
    return woken_ ? Task::kRunAgain : Task::kWaitForWake;
}

}  // namespace kelvor
