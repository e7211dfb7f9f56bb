#pragma once
// One HTTP request of the internet functions: a transfer of its own (libcurl's easy handle on
// a multi handle) that the calling thread drives only while it waits in send, in the query
// of available data or in a read, so the body comes in piece by piece as the reader asks.
// A silence longer than the receive time-out ends the transfer with ERROR_INTERNET_TIMEOUT.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class InternetTransfer {
public:
    // Where the request goes: the full URL (scheme, host, port, object) and the proxy
    // ("host:port"; empty: straight).
    InternetTransfer(std::string url, std::string proxy);
    ~InternetTransfer();
    InternetTransfer(const InternetTransfer&) = delete;
    InternetTransfer& operator=(const InternetTransfer&) = delete;

    // Milliseconds; 0 is no limit.
    void setSendTimeout(DWORD ms) { sendTimeoutMs_ = ms; }
    void setReceiveTimeout(DWORD ms) { receiveTimeoutMs_ = ms; }
    void setConnectTimeout(DWORD ms) { connectTimeoutMs_ = ms; }

    // Posts the body with the header lines ("Name: value\r\n" each) and waits for the status
    // line and the headers. 0, or the ERROR_INTERNET_* code of the failure.
    [[nodiscard]] DWORD send(const std::string& headers, const std::vector<uint8_t>& body);
    // The status code once send succeeded; -1 before.
    int32_t status() const { return status_; }
    // The bytes that can be read without waiting, after waiting for at least one or the end
    // (0). 0 or the failure's code.
    [[nodiscard]] DWORD available(DWORD& count);
    // Up to size bytes of the body; count 0 at its end. 0 or the failure's code.
    [[nodiscard]] DWORD read(uint8_t* target, DWORD size, DWORD& count);

private:
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    // Drives the transfer until ready() holds, the transfer ends or the receive time-out
    // passes in silence. The failure's code, 0 while none (a transfer that ended well).
    template <class Ready>
    DWORD drive(Ready ready);
    // 0 while running or after a good end, else the ERROR_INTERNET_* code.
    DWORD failureCode() const;

    std::string url_;
    std::string proxy_;
    DWORD sendTimeoutMs_ = 0;
    DWORD receiveTimeoutMs_ = 0;
    DWORD connectTimeoutMs_ = 0;
    void* easy_ = nullptr;
    void* multi_ = nullptr;
    void* headerList_ = nullptr;
    std::vector<uint8_t> body_;
    std::string pending_;
    size_t pendingStart_ = 0;
    int32_t status_ = -1;
    int32_t lineStatus_ = -1;
    bool headersDone_ = false;
    bool sent_ = false;
    bool ended_ = false;
    int result_ = 0;
    DWORD timedOut_ = 0;
    uint64_t lastActivityMs_ = 0;
};

}  // namespace kelvor
