#pragma once
// A real HTTP request for tests that talk to the stand-in server over loopback: the POST is made
// with libcurl when the request is sent (the server answers from a thread of its own), and what
// came back is reported afterwards on the scheduler's thread, one report per step, as the
// platform's request would: the time-out start, the status (or a connection error), the body in
// pieces, the end. Nothing is reported after cancel or deletion.
//
// CurlTransfers is the scheduler task that delivers the reports; it hands out the requests (the
// services' CreateHttpRequest) and must outlive them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "foundation/Task.h"
#include "platform/HttpRequest.h"

namespace kelvor {

class ByteStream;
class HttpListener;
class Scheduler;

class CurlHttpRequest;

class CurlTransfers final : public Task {
public:
    // Bytes of the body written to the response stream per report.
    static constexpr size_t kPieceBytes = 4096;

    explicit CurlTransfers(Scheduler& scheduler, long timeoutMs = 20000);
    ~CurlTransfers() override;

    std::unique_ptr<HttpRequest> create(HttpListener& listener, const String& url,
                                        ByteStream& response);
    int32_t run() override;
    long timeoutMs() const { return timeoutMs_; }
    // Requests posted so far.
    int32_t posted() const { return posted_; }

private:
    friend class CurlHttpRequest;
    void ready(CurlHttpRequest* request);
    void forget(CurlHttpRequest* request);
    bool holds(const CurlHttpRequest* request) const;

    long timeoutMs_;
    int32_t posted_ = 0;
    std::vector<CurlHttpRequest*> ready_;
};

class CurlHttpRequest final : public HttpRequest {
public:
    CurlHttpRequest(CurlTransfers& transfers, HttpListener& listener, std::string url,
                    ByteStream& response);
    ~CurlHttpRequest() override;

    void addHeader(const String& name, const String& value) override;
    [[nodiscard]] bool send(const uint8_t* body, int32_t length) override;
    void cancel() override;

    // Delivers the next report; false when it was the last.
    bool reportNext();

private:
    enum class Stage { kIdle, kTimeout, kStatus, kBody, kEnd, kDone };

    CurlTransfers& transfers_;
    HttpListener& listener_;
    std::string url_;
    ByteStream& response_;
    std::vector<std::string> headers_;
    Stage stage_ = Stage::kIdle;
    long status_ = 0;
    bool timedOut_ = false;
    std::string body_;
    size_t written_ = 0;
};

}  // namespace kelvor
