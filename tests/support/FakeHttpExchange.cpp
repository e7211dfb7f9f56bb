/*
 * Keeps what a requester sent and plays the network worker towards its listener and response
 * stream. A report goes through only while the request is active, so neither object is touched
 * before a send or after a cancel or delete. Both are held by reference and must outlive the last
 * active report.
 */
#include "tests/support/FakeHttpExchange.h"

#include "foundation/ByteStream.h"
#include "platform/HttpListener.h"

namespace kelvor {

FakeHttpExchange::FakeHttpExchange(HttpListener& listener, String url, ByteStream& response)
    : listener_(listener), url_(std::move(url)), response_(response) {}

String FakeHttpExchange::header(const char* name) const {
    for (const auto& entry : headers_) {
        if (entry.first.equals(name)) {
            return entry.second;
        }
    }
    return String();
}

bool FakeHttpExchange::askTimeout() {
    if (!active()) {
        return false;
    }
    (void)listener_.timeoutFor();  // the platform does not use the answer either
    return true;
}

bool FakeHttpExchange::reportStatus(int32_t status) {
    if (!active()) {
        return false;
    }
    listener_.onHttpStatus(status);
    return true;
}

bool FakeHttpExchange::reportBytes(const std::string& bytes) {
    if (!active()) {
        return false;
    }
    // The stream answers 0 for success, so false here can also mean that an active request's
    // stream refused the bytes.
    return response_.write(bytes.data(), static_cast<int32_t>(bytes.size())) == 0;
}

bool FakeHttpExchange::reportEnd() {
    if (!active()) {
        return false;
    }
    (void)response_.close();  // answers the bytes available, not a status
    return true;
}

bool FakeHttpExchange::reportConnectionError(int32_t code) {
    if (!active()) {
        return false;
    }
    listener_.onConnectionError(code);
    return true;
}

// The chain stops at the first false. An empty body skips the write, yet the stream is still
// closed.
bool FakeHttpExchange::respond(const std::string& body) {
    // Each step may end the request (a listener that cancels), so each is checked.
    return askTimeout() && reportStatus(200) && (body.empty() || reportBytes(body)) && reportEnd();
}

void FakeHttpExchange::addHeader(const String& name, const String& value) {
    headers_.emplace_back(name, value);
}

// Replaces the stored body; the count rises even for an empty one, which is what makes the request
// active.
void FakeHttpExchange::send(const uint8_t* body, int32_t length) {
    body_.assign(body, body + length);
    ++sendCount_;
}

}  // namespace kelvor
