/*
 * Sends one HTTP POST on its own thread and passes the status, body and failures to a listener and
 * a byte stream. After start, the worker goes through work: connect, split the URL, open the
 * request, send, read. Everything it tells the program goes through report, which holds the global
 * lock and drops the call once the request is cancelled or the application is gone. The state is
 * deleted by whichever of cancel and finish comes second, so its owner must call cancel once and
 * not touch it afterwards.
 */
#include "platform/wince/HttpRequestState.h"

#include <winsock2.h>

#include <algorithm>

#include "core/Settings.h"
#include "core/api/NavigatorCore.h"
#include "foundation/ByteStream.h"
#include "foundation/ConnectionId.h"
#include "foundation/Utf8.h"
#include "platform/HttpListener.h"
#include "platform/wince/WinApplication.h"
#include "platform/wince/WinNetworkSession.h"

namespace kelvor {
namespace {

// Both counters lie outside the object, so they can still be changed when a state has been
// deleted.
std::atomic<int32_t> liveStates{0};
std::atomic<int32_t> workersRunning{0};

// Winsock error 997 (an operation still pending) means the data connection is not there.
constexpr DWORD kIoPending = 997;

}  // namespace

// The listener and the response are held by reference and used from the worker, so they must live
// until cancel has returned.
HttpRequestState::HttpRequestState(WinApplication& owner, HttpListener& listener,
                                   std::u16string url, ByteStream& response)
    : owner_(owner),
      listener_(listener),
      response_(response),
      url_(std::move(url)),
      readBuffer_(kReadBufferBytes) {
    ++liveStates;
}

HttpRequestState::~HttpRequestState() {
    // Closing the handle does not stop the thread. That matters because the worker itself may be
    // the one deleting the state, from finish.
    if (thread_ != nullptr) {
        CloseHandle(thread_);
    }
    // The request is closed before the connection it was opened on.
    if (request_ != nullptr) {
        InternetCloseHandle(request_);
    }
    if (connection_ != nullptr) {
        InternetCloseHandle(connection_);
    }
    --liveStates;
}

int32_t HttpRequestState::liveCount() { return liveStates.load(); }

int32_t HttpRequestState::runningWorkers() { return workersRunning.load(); }

bool HttpRequestState::start(const uint8_t* body, int32_t length) {
    // The body is copied, so the caller may release its bytes as soon as this returns.
    body_.assign(body, body + length);
    // Counted before the thread exists; a quick worker could otherwise count itself out first and
    // take the number below zero.
    ++workersRunning;
    thread_ = CreateThread(nullptr, 0, &HttpRequestState::run, this, 0, nullptr);
    if (thread_ == nullptr) {
        --workersRunning;
        // No worker will set the flag: the state is finished already.
        std::lock_guard<std::mutex> lock(flagsMutex_);
        // This lets cancel delete the state at once. A failed start frees nothing itself, so the
        // owner still has to call cancel.
        finished_ = true;
        return false;
    }
    return true;
}

void HttpRequestState::cancel(HttpRequestState* state) {
    // Under the global lock, so that a report that has begun ends before this returns.
    std::lock_guard<GlobalLock> global(WinApplication::globalLock());
    bool release = false;
    {
        // The inner block lets go of the mutex before the delete, as the mutex is a member of the
        // state being deleted.
        std::lock_guard<std::mutex> lock(state->flagsMutex_);
        state->cancelled_ = true;
        // If the worker is still running, only the flag is set and finish deletes the state later.
        // A state that was never started has no thread and is deleted here.
        release = state->finished_ || state->thread_ == nullptr;
    }
    if (release) {
        delete state;
    }
}

// The counterpart of cancel. Both flags are changed and tested under the same mutex, so exactly
// one side sees the other's flag already set and deletes.
void HttpRequestState::finish(HttpRequestState* state) {
    bool release = false;
    {
        std::lock_guard<std::mutex> lock(state->flagsMutex_);
        state->finished_ = true;
        release = state->cancelled_;
    }
    if (release) {
        delete state;
    }
}

DWORD WINAPI HttpRequestState::run(LPVOID self) {
    auto* state = static_cast<HttpRequestState*>(self);
    state->work();
    finish(state);
    // finish may have deleted the state, so nothing after it may use the pointer; this touches
    // only the shared counter.
    --workersRunning;
    return 0;
}

template <class Call>
bool HttpRequestState::report(Call call, bool wake) {
    // cancel takes the same lock, so the flag cannot change between the test below and the end of
    // the call.
    std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
    WinApplication* const application = WinApplication::current();
    // The current application is compared with the owner before anything of it is used, since the
    // worker can outlast the application that started it.
    if (application != &owner_ || cancelled_) {
        return false;
    }
    NavigatorCore* const core = application->core();
    if (core == nullptr || core->isExiting()) {
        return false;
    }
    // Runs on the worker's thread with the global lock held.
    call();
    if (wake) {
        application->wake();
    }
    return true;
}

void HttpRequestState::reportConnectionError(int32_t code) {
    (void)report([this, code] { listener_.onConnectionError(code); });
}

// Each step returns early on failure. Handles opened so far stay in the members, and the
// destructor closes them.
void HttpRequestState::work() {
    if (!connect()) {
        reportConnectionError(HttpListener::kConnectionUnavailable);
        return;
    }
    const HINTERNET session = WinNetworkSession::instance().openSession();
    // cancelled_ is tested between the steps so that a cancelled request stops before the next
    // slow one. resolveHost reports its own failure, so nothing is added here.
    if (session == nullptr || cancelled_ || !resolveHost()) {
        return;
    }
    connection_ = InternetConnectW(session, host_.c_str(), port_, u"", u"", INTERNET_SERVICE_HTTP,
                                   0, reinterpret_cast<DWORD_PTR>(this));
    if (connection_ == nullptr) {
        return;
    }
    // Secure by the scheme alone: "https" elsewhere in a plain URL changes nothing.
    const bool secure = url_.size() >= 5 && (url_[0] | 0x20) == u'h' && (url_[1] | 0x20) == u't' &&
                        (url_[2] | 0x20) == u't' && (url_[3] | 0x20) == u'p' &&
                        (url_[4] | 0x20) == u's';
    // A secure request gets the secure flag in place of keep-connection, not both.
    const DWORD flags =
        kOpenFlags | (secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_KEEP_CONNECTION);
    request_ = HttpOpenRequestW(connection_, u"POST", object_.c_str(), nullptr, nullptr, nullptr,
                                flags, reinterpret_cast<DWORD_PTR>(this));
    if (request_ == nullptr || !sendRequest()) {
        return;
    }
    readResponse();
}

bool HttpRequestState::connect() {
    ConnectionId destination;
    {
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        WinApplication* const application = WinApplication::current();
        NavigatorCore* const core = application == &owner_ ? application->core() : nullptr;
        if (core == nullptr) {
            return false;
        }
        // The destination is copied under the lock, so that the connecting below can run without
        // holding it and blocking the rest of the program.
        destination = core->settings().connection();
    }
    return WinNetworkSession::instance().connect(destination);
}

bool HttpRequestState::resolveHost() {
    // One unit more than the limit leaves room for the terminating zero.
    std::vector<WCHAR> host(kMaxHostChars + 1, 0);
    std::vector<WCHAR> path(kMaxObjectChars + 1, 0);
    std::vector<WCHAR> extra(kMaxObjectChars + 1, 0);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = static_cast<DWORD>(host.size());
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = static_cast<DWORD>(path.size());
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
    bool split = InternetCrackUrlW(url_.c_str(), 0, 0, &parts) != FALSE;
    if (split) {
        // The lengths now hold what was written, not the buffer sizes set above. The extra
        // information is the query part, joined back on so that "/a" and "?b=1" give the object
        // "/a?b=1".
        host_.assign(host.data(), parts.dwHostNameLength);
        object_.assign(path.data(), parts.dwUrlPathLength);
        object_.append(extra.data(), parts.dwExtraInfoLength);
        port_ = parts.nPort;
        // The path and its extra information share one buffer of the object name.
        split = object_.size() <= static_cast<size_t>(kMaxObjectChars);
    }
    WSADATA data;
    // Winsock is started only for a URL that was split; either failure ends in the same report.
    const bool started = split && WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!started) {
        reportConnectionError(HttpListener::kConnectionFailed);
        return false;
    }
    // Looked up once, so that the name is known before the connection is made; a name that
    // does not resolve here is left for the connection to report.
    const std::string name = utf8Of(host_);
    (void)gethostbyname(name.c_str());
    WSACleanup();
    return true;
}

bool HttpRequestState::sendRequest() {
    // With the special value no option is set and WinINet's own time-outs apply.
    if (timeoutMs_ != kKeepDefaultTimeouts) {
        DWORD timeout = static_cast<DWORD>(timeoutMs_);
        InternetSetOptionW(request_, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
        InternetSetOptionW(request_, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
    }
    // Also serves as a last gate: a false result means that the request was cancelled or the
    // application is gone or exiting, and then nothing is sent.
    if (!report([this] { (void)listener_.timeoutFor(); }, false) || cancelled_) {
        return false;
    }
    if (HttpSendRequestW(request_, headers_.c_str(), static_cast<DWORD>(headers_.size()),
                         body_.empty() ? nullptr : body_.data(),
                         static_cast<DWORD>(body_.size())) == FALSE) {
        // Read straight after the failed call, before another system call can replace it.
        const DWORD error = GetLastError();
        reportConnectionError(error == kIoPending ? HttpListener::kConnectionUnavailable
                              : error == ERROR_INTERNET_TIMEOUT ? HttpListener::kTimedOut
                                                                : HttpListener::kConnectionFailed);
        return false;
    }
    return true;
}

void HttpRequestState::readResponse() {
    DWORD value = 0;
    DWORD size = sizeof value;
    // Stays -1 when the status cannot be read, and is then reported to the listener like any
    // status other than 200.
    int32_t status = -1;
    if (HttpQueryInfoW(request_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &value, &size,
                       nullptr) != FALSE) {
        status = static_cast<int32_t>(value);
    }
    // For any other status the body is not read and the response stream is left as it is.
    if (status != 200) {
        (void)report([this, status] { listener_.onHttpStatus(status); });
        return;
    }
    while (!cancelled_) {
        DWORD available = 0;
        DWORD count = 0;
        // A failed query, as a failed read, means that the answer was cut: reported as the
        // connection's failure (a time-out as one), so that the requester tries again now
        // rather than at the end of its own wait.
        if (InternetQueryDataAvailable(request_, &available, 0, 0) == FALSE ||
            InternetReadFile(request_, readBuffer_.data(),
                             std::min<DWORD>(available, kReadBufferBytes), &count) == FALSE) {
            reportConnectionError(GetLastError() == ERROR_INTERNET_TIMEOUT
                                      ? HttpListener::kTimedOut
                                      : HttpListener::kConnectionFailed);
            return;
        }
        // At the end of the answer no bytes are available, so the read asks for 0 and gets 0.
        // Before that each pass takes at most one buffer, and what is left waits for the next
        // pass.
        const bool end = count == 0;
        (void)report([this, end, count] {
            // The 200 goes out once, in the same locked call as the first bytes, so the listener
            // hears it before the stream changes. An empty body still gets it, just before the
            // close.
            if (!statusReported_) {
                statusReported_ = true;
                listener_.onHttpStatus(200);
            }
            if (end) {
                response_.close();
            } else {
                (void)response_.write(readBuffer_.data(), static_cast<int32_t>(count));
            }
        });
        if (end) {
            return;
        }
    }
}

}  // namespace kelvor
