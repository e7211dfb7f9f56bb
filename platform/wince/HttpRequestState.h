// What an HTTP request shares with its worker thread: the URL and its parts, the headers and
// a copy of the body, the requester's listener and response stream, the WinINet handles and
// the two flags. The interface object sets the cancelled flag, the worker the finished flag;
// both are set, and the release decided, under the state's own lock, so that exactly the side
// that sets the second frees the state.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kelvor {

class ByteStream;
class HttpListener;
class WinApplication;

class HttpRequestState {
public:
    static constexpr int32_t kReadBufferBytes = 256;
    static constexpr int32_t kMaxHostChars = 256;
    static constexpr int32_t kMaxObjectChars = 2048;
    static constexpr int32_t kDefaultTimeoutMs = 0x7fffffff;
    static constexpr int32_t kKeepDefaultTimeouts = -1;
    static constexpr DWORD kOpenFlags =
        INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_RESYNCHRONIZE;

    HttpRequestState(WinApplication& owner, HttpListener& listener, std::u16string url,
                     ByteStream& response);
    ~HttpRequestState();
    HttpRequestState(const HttpRequestState&) = delete;
    HttpRequestState& operator=(const HttpRequestState&) = delete;

    // States alive in the process (made and not yet freed), and workers still running.
    static int32_t liveCount();
    static int32_t runningWorkers();

    void addHeader(const std::u16string& line) { headers_ += line; }
    void setTimeout(int32_t ms) { timeoutMs_ = ms; }
    // Copies the body and starts the worker; false when it cannot start.
    [[nodiscard]] bool start(const uint8_t* body, int32_t length);
    // Sets the cancelled flag; frees the state when the worker has finished (or never ran).
    static void cancel(HttpRequestState* state);

private:
    static DWORD WINAPI run(LPVOID self);
    // The worker's steps; each answers whether the request goes on.
    void work();
    [[nodiscard]] bool connect();
    [[nodiscard]] bool resolveHost();
    [[nodiscard]] bool sendRequest();
    void readResponse();
    // Sets the finished flag; frees the state when it was cancelled.
    static void finish(HttpRequestState* state);

    // Runs call under the global lock while this request's application, its core and a core
    // that is not exiting are there and the request is not cancelled, then wakes the loop
    // when wake is set. Whether it ran.
    template <class Call>
    bool report(Call call, bool wake = true);
    void reportConnectionError(int32_t code);

    WinApplication& owner_;
    HttpListener& listener_;
    ByteStream& response_;
    const std::u16string url_;
    std::u16string host_;
    std::u16string object_;
    INTERNET_PORT port_ = 0;
    HINTERNET connection_ = nullptr;
    HINTERNET request_ = nullptr;
    std::vector<uint8_t> readBuffer_;
    HANDLE thread_ = nullptr;
    std::u16string headers_;
    std::vector<uint8_t> body_;
    int32_t timeoutMs_ = kDefaultTimeoutMs;

    std::mutex flagsMutex_;
    std::atomic<bool> cancelled_{false};
    bool finished_ = false;
    bool statusReported_ = false;
};

}  // namespace kelvor
