/*
 * Performs a POST with libcurl inside send, blocking until it ends, and then replays the outcome
 * step by step through a small state machine. send puts the request in the transfer task's queue,
 * and each run of the task calls reportNext once on the request at the front. That request keeps
 * its place until its last report, so the reports of two requests do not mix. The queue holds bare
 * pointers, which is why cancel and the destructor both take the request out of it.
 */
#include "tests/support/curl/CurlHttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "platform/HttpListener.h"

namespace kelvor {

namespace {

// libcurl may call this many times for one body, and the data has no terminating zero, so the
// length decides. Returning anything but size * count would make libcurl abort the transfer with a
// write error.
size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// A null from toMultiByte becomes an empty string, because a std::string must not be built from a
// null pointer.
std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string();
}

}  // namespace

CurlTransfers::CurlTransfers(Scheduler& scheduler, long timeoutMs)
    : Task("CurlTransfers"), timeoutMs_(timeoutMs) {
    scheduler.addTask(*this, 5);
}

CurlTransfers::~CurlTransfers() {
    if (scheduler() != nullptr) {
        scheduler()->removeTask(*this);
    }
}

std::unique_ptr<HttpRequest> CurlTransfers::create(HttpListener& listener, const String& url,
                                                   ByteStream& response) {
    return std::make_unique<CurlHttpRequest>(*this, listener, utf8(url), response);
}

// The wake matters because run asks to wait when the queue is empty; without it the new request
// would sit there unreported.
void CurlTransfers::ready(CurlHttpRequest* request) {
    ++posted_;
    ready_.push_back(request);
    wake();
}

// A request that is not in the queue changes nothing, so cancel followed by the destructor may
// both call this.
void CurlTransfers::forget(CurlHttpRequest* request) {
    ready_.erase(std::remove(ready_.begin(), ready_.end(), request), ready_.end());
}

// Compares addresses without following them, so run may ask about a request that its own report
// has deleted.
bool CurlTransfers::holds(const CurlHttpRequest* request) const {
    return std::find(ready_.begin(), ready_.end(), request) != ready_.end();
}

int32_t CurlTransfers::run() {
    // One report per run, so that the requester works on each before the next arrives.
    if (ready_.empty()) {
        return kWaitForWake;
    }
    // The request is read but not removed, so one with reports left is at the front again on the
    // next run.
    CurlHttpRequest* request = ready_.front();
    const bool more = request->reportNext();
    // The report may have cancelled or deleted the request.
    if (!more && holds(request)) {
        forget(request);
    }
    return ready_.empty() ? kWaitForWake : kRunAgain;
}

CurlHttpRequest::CurlHttpRequest(CurlTransfers& transfers, HttpListener& listener, std::string url,
                                 ByteStream& response)
    : transfers_(transfers), listener_(listener), url_(std::move(url)), response_(response) {}

CurlHttpRequest::~CurlHttpRequest() { transfers_.forget(this); }

void CurlHttpRequest::addHeader(const String& name, const String& value) {
    headers_.push_back(utf8(name) + ": " + utf8(value));
}

bool CurlHttpRequest::send(const uint8_t* body, int32_t length) {
    // A request goes out at most once: nothing sets the stage back to kIdle, and a request
    // cancelled before sending is refused too.
    if (stage_ != Stage::kIdle || length < 0) {
        return false;
    }
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const std::string& header : headers_) {
        headers = curl_slist_append(headers, header.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy the body here; it has to stay valid until the perform call below
    // returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(body));
    // The explicit size lets the body contain zero bytes, which would otherwise end it early.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(length));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body_);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, transfers_.timeoutMs());
    const CURLcode code = curl_easy_perform(curl);
    // Without any HTTP response the status stays 0, which reportNext takes as a connection error.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status_);
    // The list may be freed only after the transfer, since libcurl keeps the pointer it was given
    // and not a copy.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    timedOut_ = code == CURLE_OPERATION_TIMEDOUT;
    stage_ = Stage::kTimeout;
    // A failed transfer is queued as well and send still returns true; the listener learns of the
    // failure at the kStatus step.
    transfers_.ready(this);
    return true;
}

void CurlHttpRequest::cancel() {
    stage_ = Stage::kDone;
    transfers_.forget(this);
}

// The stage moves on before the listener or the stream is called, so a cancel made inside that
// call leaves kDone standing and the result is false.
bool CurlHttpRequest::reportNext() {
    switch (stage_) {
        case Stage::kTimeout:
            stage_ = Stage::kStatus;
            (void)listener_.timeoutFor();  // the platform does not use the answer either
            return true;
        case Stage::kStatus:
            if (status_ == 0) {
                stage_ = Stage::kDone;
                listener_.onConnectionError(timedOut_ ? HttpListener::kTimedOut
                                                      : HttpListener::kConnectionFailed);
                return false;
            }
            // Only a 200 leads on to the body. A 404, for example, reports its status and ends
            // there, and the collected bytes are not delivered.
            stage_ = status_ == 200 ? Stage::kBody : Stage::kDone;
            listener_.onHttpStatus(static_cast<int32_t>(status_));
            return stage_ != Stage::kDone;
        case Stage::kBody: {
            // A body of 10000 bytes goes out as 4096, 4096 and 1808. An empty body gives a piece
            // of 0, which skips the write and moves straight on.
            const size_t piece = std::min(CurlTransfers::kPieceBytes, body_.size() - written_);
            const size_t from = written_;
            written_ += piece;
            // A transfer that timed out fell silent: its body has not ended.
            if (written_ == body_.size()) {
                stage_ = timedOut_ ? Stage::kDone : Stage::kEnd;
            }
            if (piece > 0) {
                (void)response_.write(body_.data() + from, static_cast<int32_t>(piece));
            }
            return stage_ != Stage::kDone;
        }
        case Stage::kEnd:
            stage_ = Stage::kDone;
            (void)response_.close();
            return false;
        default:
            return false;
    }
}

}  // namespace kelvor
