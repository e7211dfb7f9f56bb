/*
 * Posts a framed message over HTTP and turns the callbacks that follow into one pending result,
 * result_, which run() later passes to the listener. Platform and stream callbacks check isOver()
 * first, so whatever arrives after a final result or a cancellation has no effect. Failures split
 * two ways: setError() ends the request, while onAttemptFailed() weighs the limits and may queue a
 * copy that carries the counters on. The order is scheduleSend(), send(), status, response bytes,
 * then one run() per result, with finish() telling the host that the object may go.
 */
#include "net/NetRequest.h"

#include "foundation/Scheduler.h"
#include "foundation/Utf8.h"
#include "net/NetConfigReader.h"
#include "net/RequestHost.h"
#include "net/RequestListener.h"
#include "platform/HttpRequest.h"
#include "platform/NetworkServices.h"
#include "platform/TimeServices.h"

#include <algorithm>
#include <string>

namespace kelvor {

namespace {

constexpr int32_t kSessionRequestType = 8;
constexpr int32_t kRouteTypes[] = {4, 21};
constexpr int32_t kClosingHeaderByte = 1;

// Compares explicit ranges rather than asking the C library, so the locale plays no part and every
// byte from 0x80 up, as in multi-byte UTF-8, counts as unsafe.
bool isUrlSafe(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

// The reader is built on *response_, so response_ has to stay declared before reader_ in the
// class: members are initialised in declaration order, whatever this list says.
NetRequest::NetRequest(RequestHost& host, SharedRef<ServerMessage> message,
                       RequestListener* listener, int32_t priority)
    : Task("NetRequest", kTaskKind),
      host_(host),
      message_(std::move(message)),
      listener_(listener),
      response_(std::make_unique<ResponseStream>(host.scheduler(), kResponseStreamSize)),
      reader_(*response_, host.network(), *this),
      basePriority_(priority),
      effectivePriority_(priority) {
    response_->setListener(this);
    host_.scheduler().addTask(*this, kTaskPriority);
}

// Bases are built afresh because the copy is a task and listener in its own right. finished_,
// cancelled_ and result_ keep their defaults, so a copy taken from a cancelled request starts
// live. A new field that must survive a retry has to be added to this list.
NetRequest::NetRequest(const NetRequest& source)
    : Task("NetRequest", kTaskKind),
      HttpListener(),
      KVAsyncStream::Listener(),
      ResponseReader::Owner(),
      TimerListener(),
      host_(source.host_),
      message_(source.message_),
      listener_(source.listener_),
      chunkCount_(source.chunkCount_),
      attempts_(source.attempts_),
      totalFailures_(source.totalFailures_),
      startMs_(source.startMs_),
      started_(source.started_),
      firstFailureMs_(source.firstFailureMs_),
      firstFailureSeen_(source.firstFailureSeen_),
      responseSeen_(source.responseSeen_),
      response_(std::make_unique<ResponseStream>(source.host_.scheduler(), kResponseStreamSize)),
      reader_(*response_, source.host_.network(), *this),
      basePriority_(source.basePriority_),
      effectivePriority_(source.effectivePriority_) {
    response_->setListener(this);
    host_.scheduler().addTask(*this, kTaskPriority);
}

std::unique_ptr<NetRequest> NetRequest::makeRetryCopy() const {
    // Plain new, since std::make_unique cannot reach the protected copy constructor.
    return std::unique_ptr<NetRequest>(new NetRequest(*this));
}

NetRequest::~NetRequest() {
    // The HTTP request holds references to this object and to the response stream, so it is
    // cancelled and destroyed before either goes. Clearing the listener then leaves the stream
    // with no pointer to a half-destroyed request.
    if (http_) {
        http_->cancel();
    }
    http_.reset();
    response_->setListener(nullptr);
}

String NetRequest::encodeSessionId(const String& sessionId) {
    // Converted by its length, so that a unit 0 inside the id is encoded, not an end.
    int32_t size = 0;
    // A null id, one that does not convert and an empty one are all handed back unchanged.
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
            // The high half of the byte comes first: '/' is 0x2F, so 2 and 15 pick '2' and 'F' and
            // give "%2F". A two-byte character such as C3 A9 becomes "%C3%A9".
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0f]);
            changed = true;
        }
    }
    // Building from c_str() loses nothing, because a zero byte has already become "%00".
    return changed ? String(encoded.c_str()) : sessionId;
}

void NetRequest::scheduleSend() {
    if (isOver()) {
        return;
    }
    // A copy queued by interrupt() before any failure still has a count of 0, so it goes out
    // without a wait.
    if (attempts_ < 1) {
        if (message_->localAnswer()) {
            result_ = Result::LocalAnswer;
            wakeRequest();
            return;
        }
        send();
        return;
    }
    // The cap is tested before the product, so a large count is never multiplied. The quotient is
    // 10: one failure waits 3000 ms, nine wait 27000, ten or more wait 30000.
    const int32_t waitMs =
        attempts_ >= kMaxRetryWaitMs / kRetryStepMs ? kMaxRetryWaitMs : attempts_ * kRetryStepMs;
    if (!retryTimer_) {
        retryTimer_ = std::make_unique<Timer>();
    }
    host_.scheduler().startTimer(*retryTimer_, *this, waitMs);
}

int32_t NetRequest::onTimer(int32_t timerId) {
    (void)timerId;
    send();
    return 0;  // one attempt per wait
}

// A message with its own URL gets it untouched, without the session id. Otherwise the configured
// session server, if not empty, replaces the base for the session request type alone. The id is
// read from the host at each attempt, so a retry carries the one current by then.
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
    // Copies take over both fields, so a retry does not restart the clock that pastTotalCap()
    // measures from.
    if (!started_) {
        started_ = true;
        startMs_ = host_.time().GetUptimeMillis();
    }
    url_ = attemptUrl();
    // Every wait of the reader is timed, whether or not the platform asks for the timer.
    response_->setWaitPeriod(waitPeriodMs());
    http_ = host_.network().CreateHttpRequest(*this, url_, *response_);
    if (!http_) {
        onAttemptFailed(kErrConnection, String("HttpConnection error"));
        return;
    }
    (void)body_.rewind();  // a writable stream always rewinds
    // The header must come first in the body, and the message is written only if the header went
    // in whole.
    int32_t written = writeHeader(body_);
    if (written == ByteStream::kOk) written = message_->write(body_);
    if (written != ByteStream::kOk) {
        // A body that did not serialise whole would reach the server as a different request.
        setError(kErrConnection,
                 String(String("Unexpected error while writing the request: "), written));
        return;
    }
    http_->addHeader(String("User-Agent"), String("Kelvor"));
    http_->addHeader(String("Accept"), String("application/octet-stream"));
    http_->addHeader(String("Content-Type"), String("application/octet-stream"));
    // Read after header and message are written, since the length covers both.
    http_->addHeader(String("Content-Length"), String::valueOf(body_.available()));
    // If the platform has also reported this failure through onConnectionError(), the second
    // report is ignored, because isOver() holds by then.
    if (!http_->send(body_.readPointer(), body_.available())) {
        onAttemptFailed(kErrConnection, String("HttpConnection error"));
    }
}

// Sizes in order are 1 + 4 + 1 + 4 + 1 + 1 + 1 = 13 bytes. chunkCount_ and responseSeen_ are the
// values that let a later attempt resume, so they must be current before send() runs.
int32_t NetRequest::writeHeader(ByteStream& stream) const {
    int32_t result = stream.writeByte(kProtocol);
    if (result == ByteStream::kOk) result = stream.writeInt(host_.clientId());
    if (result == ByteStream::kOk) result = stream.writeByte(message_->typeId());
    if (result == ByteStream::kOk) result = stream.writeInt(chunkCount_);
    if (result == ByteStream::kOk) result = stream.writeBool(responseSeen_);
    if (result == ByteStream::kOk) result = stream.writeByte(message_->replyType());
    if (result == ByteStream::kOk) result = stream.writeByte(kClosingHeaderByte);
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
    // Set before any byte is read, so a copy made after a break ahead of the first answer still
    // reports that a response had begun.
    responseSeen_ = true;
    reader_.start();
}

// Connection and network failures may be retried; a time-out or a user's cancellation is final.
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
            // A code the platform added later is still a failed connection: dropping it would
            // leave the request waiting for an answer that never comes.
            onAttemptFailed(kErrConnection, String("HttpConnection error"));
            return;
    }
}

int32_t NetRequest::waitPeriodMs() const {
    // Priority is tested before type, so a background route request gets the low-priority time-out
    // and not the 90 seconds. The effective priority counts, so a retry's bonus can move a request
    // into the longer or shorter class.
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
    // Set again although send() did so, because setBasePriority() may have changed the period
    // since.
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

// Only a response cut short can lead to a retry. Unlike an unknown connection code, an unknown
// read code ends the request.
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

// Kept in the host, so the headers of later requests carry the new id too.
void NetRequest::onClientId(int32_t clientId) { host_.setClientId(clientId); }

void NetRequest::onChunkAnswer(int32_t answerType) {
    (void)answerType;  // the reader keeps it until the answer is delivered
    // Progress: the failures so far no longer count against the request.
    attempts_ = 0;
    firstFailureSeen_ = false;
    firstFailureMs_ = 0;
    answerReady();
}

void NetRequest::answerReady() {
    result_ = Result::Answer;
    wakeRequest();
}

void NetRequest::onResponseEnd() {
    // From here isOver() holds, although the listener hears of the end only in the next run.
    result_ = Result::Done;
    wakeRequest();
}

void NetRequest::onResponseFailed(int32_t code, const String& text) { setError(code, text); }

// The first error wins, as a later one stops at the isOver() check. The listener is not called
// from here, so a platform callback never runs listener code on its own stack.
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

void NetRequest::onAttemptFailed(int32_t code, const String& text) {
    if (isOver()) {
        return;
    }
    reader_.stop();
    if (pastTotalCap()) {
        setError(code, text);
        return;
    }
    const uint32_t now = host_.time().GetUptimeMillis();
    if (effectivePriority_ >= ServerMessage::kUserPriority) {
        // At or past the limit: a count raised past it (a background request whose
        // priority was raised) ends too.
        if (attempts_ >= host_.attemptLimit()) {
            setError(code, text);
            return;
        }
    } else {
        if (!firstFailureSeen_) {
            firstFailureSeen_ = true;
            firstFailureMs_ = now;
        }
        const uint32_t budgetMs = static_cast<uint32_t>(std::max(host_.lowPriorityTimeoutMs(), 0));
        // Unsigned subtraction survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32 ms. A
        // first failure gives a difference of 0, so it passes even with a budget of 0.
        if (now - firstFailureMs_ > budgetMs) {
            setError(code, text);
            return;
        }
    }
    if (!retry(true)) {
        setError(code, text);
        return;
    }
    // The listener is told nothing here, since the queued copy now answers for the message.
    finish();
}

bool NetRequest::pastTotalCap() const {
    const uint32_t limitMs =
        std::max(kMaxRequestMs, static_cast<uint32_t>(std::max(host_.lowPriorityTimeoutMs(), 0)));
    // The 1 is the failure at hand, not yet counted: with 99 recorded, the hundredth is final. The
    // time limit is one hour unless the low-priority time-out is longer.
    return totalFailures_ + 1 >= kMaxTotalFailures ||
           host_.time().GetUptimeMillis() - startMs_ > limitMs;
}

// Counting and raising come before the copy, which takes the fields as they stand. The bonus is
// added to the base and not to the last effective value, so base 2 gives 7 however many retries
// follow.
bool NetRequest::retry(bool count) {
    if (count) {
        countAttempt();
    }
    raisePriority();
    host_.queue(makeRetryCopy());
    return true;
}

void NetRequest::interrupt(bool requeue) {
    if (cancelled_ || finished_) {
        return;
    }
    // Set before the cancel below, so that callbacks it may cause are ignored. A result not yet
    // delivered is dropped as well, because run() returns early for a cancelled request.
    cancelled_ = true;
    if (retryTimer_) {
        host_.scheduler().cancelTimer(retryTimer_.get());
    }
    reader_.stop();
    if (http_) {
        http_->cancel();
    }
    if (requeue) {
        (void)retry(false);  // a fetch that cannot be retried just stops
    }
    finish();
}

void NetRequest::setBasePriority(int32_t priority) {
    // Must run while basePriority_ still holds the old value: base 3 with effective 8 and a new
    // base of 6 gives 11, which keeps the bonus of 5.
    effectivePriority_ = effectivePriority_ - basePriority_ + priority;
    basePriority_ = priority;
}

bool NetRequest::isOver() const {
    // Answer and LocalAnswer are absent because neither is final: more results follow them.
    return finished_ || cancelled_ || result_ == Result::Done || result_ == Result::Error;
}

void NetRequest::wakeRequest() {
    woken_ = true;
    wake();
}

// The host must not delete the request inside this call, since run() still reads woken_
// afterwards.
void NetRequest::finish() {
    finished_ = true;
    host_.onRequestFinished(*this);
}

int32_t NetRequest::run() {
    // Cleared first, so at the end it tells of a wake during this run, which then asks for
    // another.
    woken_ = false;
    if (cancelled_ || finished_) {
        return Task::kWaitForWake;
    }
    const Result result = result_;
    switch (result) {
        case Result::Answer:
            // Cleared before the delivery, so a result recorded while the listener runs is kept
            // for the next run.
            result_ = Result::None;
            deliverAnswer();
            break;
        case Result::LocalAnswer:
            deliverLocalAnswer();
            break;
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

void NetRequest::deliverAnswer() {
    // Counted as it is handed over, not when it arrived: a copy made while it waited asks the
    // server for it again instead of losing it, and one made from inside the listener's call
    // does not ask for it twice.
    ++chunkCount_;
    if (listener_ != nullptr) {
        // The listener reads a view of this answer's payload alone: whatever it reads, it
        // cannot run into the next chunk, and the reader passes over the payload after.
        ByteStream payload(reader_.payloadBytes(), reader_.chunkLength());
        listener_->onAnswer(message_, reader_.chunkStatus(), payload, reader_.chunkLength());
    }
    reader_.finishAnswer();  // nothing when the listener stopped the request
}

void NetRequest::deliverLocalAnswer() {
    // The done report follows in the next run, as after a server's answers.
    result_ = Result::Done;
    // This stream lives only for the call, so the listener has to read or copy the reply before it
    // returns.
    ByteStream local(kBodyStreamSize);
    const int32_t answerType = message_->writeSampleReply(local);
    if (listener_ != nullptr) {
        listener_->onAnswer(message_, answerType, local, local.available());
    }
    // Called from within run(), this sets woken_, so run() asks to go again and then reports Done.
    wakeRequest();
}

}  // namespace kelvor
