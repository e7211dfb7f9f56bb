// One HTTP POST over the phone's data connection: WinINet on a worker thread of its own,
// which first makes sure that the data connection to the chosen destination network is up
// (WinNetworkSession). Results reach the requester's listener and response stream under the
// global lock, each followed by a wake of the loop; after cancel or deletion none does.
#pragma once

#include <cstdint>

#include "platform/HttpRequest.h"

namespace kelvor {

class ByteStream;
class HttpListener;
class HttpRequestState;
class String;
class WinApplication;

class WinHttpRequest final : public HttpRequest {
public:
    WinHttpRequest(WinApplication& owner, HttpListener& listener, const String& url,
                   ByteStream& response);
    // Cancels the request.
    ~WinHttpRequest() override;
    WinHttpRequest(const WinHttpRequest&) = delete;
    WinHttpRequest& operator=(const WinHttpRequest&) = delete;

    void addHeader(const String& name, const String& value) override;
    [[nodiscard]] bool send(const uint8_t* body, int32_t length) override;
    void cancel() override;
    // The send and receive time-out in ms; called before send, which hands it to the worker.
    // -1 keeps WinINet's own.
    void setOption(int32_t timeoutMs);

private:
    HttpRequestState* state_;
    bool sent_ = false;
};

}  // namespace kelvor
