/*
 * Runs one HTTP POST through libcurl and turns its outcome into ERROR_INTERNET_* codes. send comes
 * first and works once: it sets up the handles and drives the transfer until onHeader has seen the
 * final header block, and only then do available and read work. All three go through drive, which
 * performs the transfer on the caller's thread, so onHeader and onBody run there too and share
 * their fields with it without a lock. onBody appends to pending_, and read takes from it at
 * pendingStart_.
 */
#include "platform/winapi/src/InternetTransfer.h"

#include <wininet.h>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace kelvor {
namespace {

// The longest single wait for the sockets, so that time-outs are looked at now and then.
constexpr int kPollSliceMs = 100;

// Taken from the steady clock, so a change of the system time neither triggers nor delays a
// time-out.
uint64_t nowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// curl's global set-up has to come before its other calls and must not race, so the first transfer
// of the process does it and transfers made at the same moment wait for it.
void startCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* easyOf(void* handle) { return static_cast<CURL*>(handle); }
CURLM* multiOf(void* handle) { return static_cast<CURLM*>(handle); }

}  // namespace

InternetTransfer::InternetTransfer(std::string url, std::string proxy)
    : url_(std::move(url)), proxy_(std::move(proxy)) {
    startCurl();
}

// The order matters: the easy handle leaves the multi handle before either is cleaned up, and the
// header list goes last because the easy handle refers to it without a copy.
InternetTransfer::~InternetTransfer() {
    if (multi_ != nullptr && easy_ != nullptr) {
        curl_multi_remove_handle(multiOf(multi_), easyOf(easy_));
    }
    if (easy_ != nullptr) {
        curl_easy_cleanup(easyOf(easy_));
    }
    if (multi_ != nullptr) {
        curl_multi_cleanup(multiOf(multi_));
    }
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
}

// Called by curl once for each header line. A status line opens a block and sets lineStatus_, and
// the blank line closes it; status_ is filled only there, so an interim code never shows through
// status().
size_t InternetTransfer::onHeader(char* data, size_t size, size_t count, void* self) {
    auto& transfer = *static_cast<InternetTransfer*>(self);
    const std::string line(data, size * count);
    transfer.lastActivityMs_ = nowMs();
    if (line.rfind("HTTP/", 0) == 0) {
        const size_t space = line.find(' ');
        transfer.lineStatus_ = -1;
        // The code is the three characters after the first space: in "HTTP/1.1 200 OK" the space
        // is at 8, and positions 9 to 11 give 2, 20, 200. A shorter line or a character that is no
        // digit leaves -1.
        if (space != std::string::npos && line.size() >= space + 4) {
            int code = 0;
            bool digits = true;
            for (size_t i = space + 1; i < space + 4; ++i) {
                digits = digits && line[i] >= '0' && line[i] <= '9';
                code = code * 10 + (line[i] - '0');
            }
            transfer.lineStatus_ = digits ? code : -1;
        }
    } else if (line == "\r\n" || line == "\n") {
        // The end of one header block; an interim answer (1xx) is followed by the real one.
        if (transfer.lineStatus_ < 100 || transfer.lineStatus_ >= 200) {
            transfer.headersDone_ = true;
            transfer.status_ = transfer.lineStatus_;
        }
    }
    // Any other number than the one offered would make curl abort the transfer.
    return size * count;
}

size_t InternetTransfer::onBody(char* data, size_t size, size_t count, void* self) {
    auto& transfer = *static_cast<InternetTransfer*>(self);
    transfer.lastActivityMs_ = nowMs();
    // Bytes already read are dropped only once they are at least half of the buffer, which keeps
    // the moving of the rest cheap. With 600 of 1000 bytes read, 1200 >= 1000 holds and 400 move
    // to the front; with 400 read, nothing moves.
    if (transfer.pendingStart_ > 0 && transfer.pendingStart_ * 2 >= transfer.pending_.size()) {
        transfer.pending_.erase(0, transfer.pendingStart_);
        transfer.pendingStart_ = 0;
    }
    transfer.pending_.append(data, size * count);
    return size * count;
}

DWORD InternetTransfer::send(const std::string& headers, const std::vector<uint8_t>& body) {
    if (sent_) {
        return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    }
    // Set before anything can fail, so a failed send cannot be tried again on the same object.
    sent_ = true;
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (easy_ == nullptr || multi_ == nullptr) {
        ended_ = true;
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
    CURL* easy = easyOf(easy_);
    // curl keeps only a pointer to the posted bytes, so they are copied into a member that lives
    // as long as the transfer.
    body_ = body;
    curl_slist* list = nullptr;
    size_t start = 0;
    // Cuts the text at each '\n' and drops a '\r' before it, as curl adds the line ends itself. A
    // last line without '\n' counts too: end becomes the text's size, and start passes it and ends
    // the loop.
    while (start < headers.size()) {
        size_t end = headers.find('\n', start);
        if (end == std::string::npos) {
            end = headers.size();
        }
        std::string line = headers.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            list = curl_slist_append(list, line.c_str());
        }
        start = end + 1;
    }
    // The body goes at once, without asking the server to continue first.
    list = curl_slist_append(list, "Expect:");
    headerList_ = list;

    // An empty vector may give a null pointer, and with null post fields curl would ask its read
    // callback for the body; the empty text keeps it to a body of 0 bytes.
    static const char kNoBody[] = "";
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                     body_.empty() ? kNoBody : reinterpret_cast<const char*>(body_.data()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    // An empty proxy text goes straight, whatever the environment says.
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy_.c_str());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &InternetTransfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &InternetTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // The send time-out stands in when no connect time-out is set.
    const DWORD connectMs = connectTimeoutMs_ != 0 ? connectTimeoutMs_ : sendTimeoutMs_;
    if (connectMs != 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs));
    }
    if (curl_multi_add_handle(multiOf(multi_), easy) != CURLM_OK) {
        ended_ = true;
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
    // The silence is counted from here; left at 0, the first look in drive would take the whole
    // clock value for silence and time out at once.
    lastActivityMs_ = nowMs();
    const DWORD code = drive([this] { return headersDone_; });
    // Complete headers count as success even when the transfer has failed since; available and
    // read report that failure once the buffered bytes are used up.
    if (headersDone_) {
        return 0;
    }
    // Ended without a status line: cut short.
    return code != 0 ? code : ERROR_INTERNET_CONNECTION_ABORTED;
}

DWORD InternetTransfer::available(DWORD& count) {
    count = 0;
    if (!headersDone_) {
        return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    }
    const DWORD code = drive([this] { return pending_.size() > pendingStart_ || ended_; });
    count = static_cast<DWORD>(std::min<size_t>(pending_.size() - pendingStart_, 0x7fffffff));
    // Bytes at hand come before a failure: the code is returned only when nothing is left to read.
    return count > 0 ? 0 : code;
}

DWORD InternetTransfer::read(uint8_t* target, DWORD size, DWORD& count) {
    count = 0;
    if (!headersDone_) {
        return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    }
    // Returns before drive, so a read of no bytes never waits.
    if (size == 0) {
        return 0;
    }
    const DWORD code = drive([this] { return pending_.size() > pendingStart_ || ended_; });
    const size_t ready = pending_.size() - pendingStart_;
    if (ready == 0) {
        return code;
    }
    count = static_cast<DWORD>(std::min<size_t>(ready, size));
    std::copy_n(pending_.data() + pendingStart_, count, target);
    pendingStart_ += count;
    return 0;
}

// Each pass lets curl work, collects its end message, checks ready and then the silence, and
// sleeps last. Once ended_ is set the loop is skipped, so later calls return the same code without
// touching curl.
template <class Ready>
DWORD InternetTransfer::drive(Ready ready) {
    while (!ended_ && !ready()) {
        int running = 0;
        // Comes before the silence check, so that bytes which arrived while the caller was away
        // renew lastActivityMs_ first.
        curl_multi_perform(multiOf(multi_), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multiOf(multi_), &left)) {
            if (message->msg == CURLMSG_DONE) {
                ended_ = true;
                result_ = message->data.result;
            }
        }
        if (ended_ || ready()) {
            break;
        }
        int waitMs = kPollSliceMs;
        if (receiveTimeoutMs_ != 0) {
            const uint64_t silent = nowMs() - lastActivityMs_;
            if (silent >= receiveTimeoutMs_) {
                timedOut_ = ERROR_INTERNET_TIMEOUT;
                ended_ = true;
                break;
            }
            // Sleeps no longer than the time-out has left: with a limit of 250 ms and 200 ms of
            // silence it waits 50 ms, not the full slice. The subtraction cannot wrap, as silent
            // is below the limit here.
            waitMs = static_cast<int>(std::min<uint64_t>(receiveTimeoutMs_ - silent, waitMs));
        }
        curl_multi_poll(multiOf(multi_), nullptr, 0, waitMs, nullptr);
    }
    return failureCode();
}

DWORD InternetTransfer::failureCode() const {
    // Looked at first because a silence ends the transfer without a message from curl, and result_
    // would still read as CURLE_OK.
    if (timedOut_ != 0) {
        return timedOut_;
    }
    switch (result_) {
        case CURLE_OK:
            return 0;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return ERROR_INTERNET_INVALID_URL;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return ERROR_INTERNET_CONNECTION_RESET;
        default:
            return ERROR_INTERNET_CONNECTION_ABORTED;
    }
}

}  // namespace kelvor
