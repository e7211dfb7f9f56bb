// One HTTP POST to the navigation server, made by SysServices::CreateHttpRequest with the
// requester's listener, the URL and the stream that receives the response body.
#pragma once

#include <cstdint>

namespace kelvor {

class String;

// Where the Windows layer and the core differ, this interface takes:
//
// | Operation  | The core                   | The phone layer              | Here |
// |------------|----------------------------|------------------------------|------------------------|
// | send       | keeps a copy of the body   | keeps only the pointer; the  | copies the body, so |
// |            |                            | caller keeps it alive        | the caller may free it
// | | send       | —                          | returns the thread handle    | true when started |
// | setOption  | never called               | sets the time-out            | not in the interface |
// | secure     | URL begins with "https"    | "https" anywhere in the URL  | the scheme decides |
//
// The response bytes go to the stream given at creation (ByteStream::write, in pieces as
// they arrive, then ByteStream::close at the end of the body), each under the global lock and
// followed by a wake of the loop, after HttpListener::onHttpStatus(200). Other statuses and
// connection failures go to the HttpListener. After cancel() or deletion nothing more reaches
// the listener or the stream.
class HttpRequest {
public:
    // Deleting the request cancels it.
    virtual ~HttpRequest() = default;

    // Adds one request header "name: value".
    virtual void addHeader(const String& name, const String& value) = 0;
    // Copies length bytes of body and starts posting them (method "POST"; a secure
    // connection when the URL begins with "https", whatever else the URL holds). False when
    // the request cannot start (a negative length, a second send).
    [[nodiscard]] virtual bool send(const uint8_t* body, int32_t length) = 0;
    // Stops the request; no report follows.
    virtual void cancel() = 0;
};

}  // namespace kelvor
