// What an HTTP request tells its requester (the server request of the core) about the
// connection. The request's worker thread calls it under the global lock, then wakes the loop.
#pragma once

#include <cstdint>

namespace kelvor {

class HttpListener {
public:
    // Codes of onConnectionError.
    static constexpr int32_t kConnectionFailed = -1;
    static constexpr int32_t kConnectionUnavailable = -2;
    static constexpr int32_t kTimedOut = -3;
    static constexpr int32_t kCancelledByUser = -4;

    virtual ~HttpListener() = default;

    // The response's status once the status line is known (-1 when it cannot be read). For
    // 200 it comes before the first body byte reaches the response stream.
    virtual void onHttpStatus(int32_t status) = 0;
    // The connection failed: -1 or -2, -3 for a time-out, -4 for a cancel by the user.
    virtual void onConnectionError(int32_t code) = 0;
    // Called right before the request is sent, to start the requester's response wait timer;
    // the request does not use the answer.
    virtual int32_t timeoutFor() = 0;
};

}  // namespace kelvor
