// The record of one fake HTTP request and the test's handle to script its answer: what the
// requester sent, and reports made as the platform's worker would make them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/String.h"

namespace kelvor {

class ByteStream;
class HttpListener;

class FakeHttpExchange {
public:
    FakeHttpExchange(HttpListener& listener, String url, ByteStream& response);

    // What the requester did.
    const String& url() const { return url_; }
    const std::vector<std::pair<String, String>>& headers() const { return headers_; }
    // The value of the first header of that name; a null string when there is none.
    String header(const char* name) const;
    const std::vector<uint8_t>& body() const { return body_; }
    int32_t sendCount() const { return sendCount_; }
    bool cancelled() const { return cancelled_; }
    bool deleted() const { return deleted_; }
    // Sent and neither cancelled nor deleted: reports still reach the requester.
    bool active() const { return sendCount_ > 0 && !cancelled_ && !deleted_; }

    // Reports as the worker makes them (the test holds the global lock where it models it).
    // Each does nothing and answers false once the request is not active.
    bool askTimeout();
    bool reportStatus(int32_t status);
    bool reportBytes(const std::string& bytes);
    bool reportEnd();
    bool reportConnectionError(int32_t code);
    // The whole of a good answer: time-out start, status 200, the body, the end.
    bool respond(const std::string& body);

    // Called by the fake request.
    void addHeader(const String& name, const String& value);
    void send(const uint8_t* body, int32_t length);
    void cancel() { cancelled_ = true; }
    void markDeleted() { deleted_ = true; }

private:
    HttpListener& listener_;
    String url_;
    ByteStream& response_;
    std::vector<std::pair<String, String>> headers_;
    std::vector<uint8_t> body_;
    int32_t sendCount_ = 0;
    bool cancelled_ = false;
    bool deleted_ = false;
};

}  // namespace kelvor
