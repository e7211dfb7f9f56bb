// The internet functions: sessions, connections and requests are objects of a handle table of
// their own; a request holds its connection and session, so closing those first leaves the
// request whole. Each request's transfer is an InternetTransfer.
#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/winapi/src/InternetTransfer.h"
#include "platform/winapi/src/UrlParts.h"
#include "foundation/Utf8.h"

namespace kelvor {
namespace {

// Sends HTTP posts behind handles in the manner of WinINet. The calls build on each other:
// InternetOpenW makes a session, InternetConnectW a connection in it and HttpOpenRequestW a
// request on that; HttpSendRequestW then sends it, HttpQueryInfoW gives the status and
// InternetReadFile the body. Calls that take a handle find its object in one shared table, and
// failures leave their code with SetLastError. The request's transfer does the network work, under
// the request's mutex. InternetCrackUrlW stands apart: it splits the text of a URL and needs no
// handle.
struct InternetObject {
    enum class Kind { kSession, kConnection, kRequest };
    explicit InternetObject(Kind k) : kind(k) {}
    virtual ~InternetObject() = default;
    const Kind kind;
};

struct InternetSession final : InternetObject {
    InternetSession() : InternetObject(Kind::kSession) {}
    // UTF-8; stays empty for a direct session, and HttpOpenRequestW hands it to the transfer
    // either way.
    std::string proxy;
};

struct InternetConnection final : InternetObject {
    InternetConnection() : InternetObject(Kind::kConnection) {}
    std::shared_ptr<InternetSession> session;
    // UTF-8 and without brackets added; HttpOpenRequestW puts them around an IPv6 address when it
    // builds the URL.
    std::string host;
    INTERNET_PORT port = 0;
};

struct InternetRequest final : InternetObject {
    InternetRequest() : InternetObject(Kind::kRequest) {}
    std::shared_ptr<InternetConnection> connection;
    std::mutex mutex;  // one caller at a time drives the transfer
    std::unique_ptr<InternetTransfer> transfer;
    DWORD sendTimeoutMs = 0;
    DWORD receiveTimeoutMs = 0;
    DWORD connectTimeoutMs = 0;
    bool sent = false;
};

// Maps handles to objects and owns one reference to each. The mutex guards the map alone; the
// objects are used outside it, through the references that find gives out.
class InternetHandles {
public:
    static InternetHandles& instance() {
        // Created on first use and never deleted, so threads that still run while the process ends
        // do not meet a destroyed table.
        static InternetHandles* const handles = new InternetHandles();
        return *handles;
    }

    HINTERNET add(std::shared_ptr<InternetObject> object) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The handle is the object's address, unique for as long as the table holds the object. It
        // must be read before the next line, which moves the pointer away.
        HINTERNET handle = object.get();
        objects_[handle] = std::move(object);
        return handle;
    }

    // Gives out a shared reference, so the object stays alive for the caller even if another
    // thread closes the handle in the middle of a call.
    std::shared_ptr<InternetObject> find(HINTERNET handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = objects_.find(handle);
        return found == objects_.end() ? nullptr : found->second;
    }

    bool remove(HINTERNET handle) {
        // Declared before the lock, so it is destroyed after the lock is released. If this was the
        // last reference, the object's destructor, and with it a request's transfer, runs without
        // holding up other users of the table.
        std::shared_ptr<InternetObject> object;
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = objects_.find(handle);
        if (found == objects_.end()) {
            return false;
        }
        object = std::move(found->second);
        objects_.erase(found);
        return true;
    }

private:
    std::mutex mutex_;
    std::map<HINTERNET, std::shared_ptr<InternetObject>> objects_;
};

// Finds an object and checks its kind, setting the error itself, so callers just return on null.
// An unknown handle and a handle of the wrong kind give different codes.
template <class Object>
std::shared_ptr<Object> findAs(HINTERNET handle, InternetObject::Kind kind) {
    std::shared_ptr<InternetObject> object = InternetHandles::instance().find(handle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (object->kind != kind) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    // The static cast relies on the kind test above: each derived type passes its own kind to the
    // base, and kind is const.
    return std::static_pointer_cast<Object>(object);
}

// Returns FALSE so that a caller can set the error and leave in one statement.
BOOL fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

std::u16string textOf(LPCWSTR text) {
    return text == nullptr ? std::u16string() : std::u16string(text);
}

// Copies one part of a URL into the caller's buffer of capacity characters; false (capacity
// set to what it needs) when the part and its zero do not fit.
bool givePart(const std::u16string& url, size_t start, size_t length, LPWSTR buffer,
              DWORD& capacity) {
    // capacity changes its meaning: on entry and on failure it includes the closing zero, on
    // success it does not. For a part of 11 characters, a capacity of 8 fails and becomes 12; a
    // capacity of 20 succeeds and becomes 11.
    if (length + 1 > capacity) {
        capacity = static_cast<DWORD>(length + 1);
        return false;
    }
    std::memcpy(buffer, url.data() + start, length * sizeof(WCHAR));
    buffer[length] = 0;
    capacity = static_cast<DWORD>(length);
    return true;
}

}  // namespace
}  // namespace kelvor

using kelvor::InternetConnection;
using kelvor::InternetHandles;
using kelvor::InternetObject;
using kelvor::InternetRequest;
using kelvor::InternetSession;

// Opens no connection; it records the proxy for later requests. The agent name and the bypass list
// are ignored, and access types other than direct and proxy are refused.
HINTERNET InternetOpenW(LPCWSTR lpszAgent, DWORD dwAccessType, LPCWSTR lpszProxy,
                        LPCWSTR lpszProxyBypass, DWORD dwFlags) {
    (void)lpszAgent;
    (void)lpszProxyBypass;
    if (dwFlags != 0 ||
        (dwAccessType != INTERNET_OPEN_TYPE_DIRECT && dwAccessType != INTERNET_OPEN_TYPE_PROXY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto session = std::make_shared<InternetSession>();
    if (dwAccessType == INTERNET_OPEN_TYPE_PROXY) {
        session->proxy = kelvor::utf8Of(kelvor::textOf(lpszProxy));
    }
    return InternetHandles::instance().add(std::move(session));
}

// For each part, the caller's pointer and length choose the result: length 0 skips the part, a
// null pointer with another length asks for a pointer into lpszUrl, and a buffer asks for a copy.
BOOL InternetCrackUrlW(LPCWSTR lpszUrl, DWORD dwUrlLength, DWORD dwFlags,
                       LPURL_COMPONENTSW lpUrlComponents) {
    (void)dwFlags;
    if (lpszUrl == nullptr || lpUrlComponents == nullptr ||
        lpUrlComponents->dwStructSize != sizeof(URL_COMPONENTSW)) {
        return kelvor::fail(ERROR_INVALID_PARAMETER);
    }
    // The parts point into the caller's text when no buffer is given: work on that text.
    const std::u16string url =
        dwUrlLength == 0 ? std::u16string(lpszUrl) : std::u16string(lpszUrl, dwUrlLength);
    kelvor::UrlParts split;
    DWORD error = 0;
    // A URL that cannot be split leaves before parts is written, so the caller's structure stays
    // as it was.
    if (!kelvor::UrlParts::split(url, split, error)) {
        return kelvor::fail(error);
    }
    URL_COMPONENTSW& parts = *lpUrlComponents;
    // A wanted part without a buffer points into the caller's own text.
    auto give = [&](const kelvor::UrlParts::Span& part, LPWSTR& buffer, DWORD& capacity) {
        if (capacity == 0) {
            return true;
        }
        if (buffer == nullptr) {
            // Offsets found in the copy hold for the caller's text, as both start at the same
            // character. The part has no zero of its own, so the caller must go by the length, and
            // the pointer lasts as long as that text does.
            buffer = const_cast<LPWSTR>(lpszUrl) + part.start;
            capacity = static_cast<DWORD>(part.length);
            return true;
        }
        return kelvor::givePart(url, part.start, part.length, buffer, capacity);
    };
    bool fits = give(split.schemeText, parts.lpszScheme, parts.dwSchemeLength);
    // give stands before fits so that it runs even after an earlier part failed. One call thus
    // reports the needed size of every part that was too long, not just of the first.
    fits = give(split.user, parts.lpszUserName, parts.dwUserNameLength) && fits;
    fits = give(split.password, parts.lpszPassword, parts.dwPasswordLength) && fits;
    fits = give(split.host, parts.lpszHostName, parts.dwHostNameLength) && fits;
    fits = give(split.path, parts.lpszUrlPath, parts.dwUrlPathLength) && fits;
    fits = give(split.extra, parts.lpszExtraInfo, parts.dwExtraInfoLength) && fits;
    // Set even when a buffer was too small, so the scheme and port are usable along with
    // ERROR_INSUFFICIENT_BUFFER.
    parts.nScheme = split.scheme;
    parts.nPort = split.port;
    return fits ? TRUE : kelvor::fail(ERROR_INSUFFICIENT_BUFFER);
}

// Records the server without contacting it; an unreachable host does not fail here. The user name
// and password are not used.
HINTERNET InternetConnectW(HINTERNET hInternet, LPCWSTR lpszServerName, INTERNET_PORT nServerPort,
                           LPCWSTR lpszUserName, LPCWSTR lpszPassword, DWORD dwService,
                           DWORD dwFlags, DWORD_PTR dwContext) {
    (void)lpszUserName;
    (void)lpszPassword;
    (void)dwFlags;
    (void)dwContext;
    auto session = kelvor::findAs<InternetSession>(hInternet, InternetObject::Kind::kSession);
    if (session == nullptr) {
        return nullptr;
    }
    const std::u16string host = kelvor::textOf(lpszServerName);
    if (dwService != INTERNET_SERVICE_HTTP || host.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto connection = std::make_shared<InternetConnection>();
    connection->session = std::move(session);
    connection->host = kelvor::utf8Of(host);
    // The default is the plain HTTP port, and whether a request is secure is not known until
    // HttpOpenRequestW, so a caller that wants HTTPS has to name its port here.
    connection->port =
        nServerPort != INTERNET_INVALID_PORT_NUMBER ? nServerPort : INTERNET_DEFAULT_HTTP_PORT;
    return InternetHandles::instance().add(std::move(connection));
}

HINTERNET HttpOpenRequestW(HINTERNET hConnect, LPCWSTR lpszVerb, LPCWSTR lpszObjectName,
                           LPCWSTR lpszVersion, LPCWSTR lpszReferrer, LPCWSTR* lplpszAcceptTypes,
                           DWORD dwFlags, DWORD_PTR dwContext) {
    (void)lpszVersion;
    (void)lpszReferrer;
    (void)lplpszAcceptTypes;
    (void)dwContext;
    auto connection =
        kelvor::findAs<InternetConnection>(hConnect, InternetObject::Kind::kConnection);
    if (connection == nullptr) {
        return nullptr;
    }
    // Requests here are posts: the one method the program uses.
    if (kelvor::textOf(lpszVerb) != u"POST") {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string object = kelvor::utf8Of(kelvor::textOf(lpszObjectName));
    // "submit" becomes "/submit", and a null or empty name becomes "/".
    if (object.empty() || object[0] != '/') {
        object.insert(0, "/");
    }
    const bool secure = (dwFlags & INTERNET_FLAG_SECURE) != 0;
    const std::string host = connection->host.find(':') != std::string::npos
                                 ? "[" + connection->host + "]"
                                 : connection->host;
    const std::string url = std::string(secure ? "https://" : "http://") + host + ":" +
                            std::to_string(connection->port) + object;
    auto request = std::make_shared<InternetRequest>();
    // The proxy is read through connection, so this has to come before the next line moves
    // connection into the request.
    request->transfer = std::make_unique<kelvor::InternetTransfer>(url, connection->session->proxy);
    request->connection = std::move(connection);
    return InternetHandles::instance().add(std::move(request));
}

// Takes request handles alone, so timeouts must be set on each request; a session or connection
// handle fails with the wrong-type error.
BOOL InternetSetOptionW(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer,
                        DWORD dwBufferLength) {
    auto request = kelvor::findAs<InternetRequest>(hInternet, InternetObject::Kind::kRequest);
    if (request == nullptr) {
        return FALSE;
    }
    if (dwOption != INTERNET_OPTION_SEND_TIMEOUT && dwOption != INTERNET_OPTION_RECEIVE_TIMEOUT &&
        dwOption != INTERNET_OPTION_CONNECT_TIMEOUT) {
        return kelvor::fail(ERROR_INTERNET_INVALID_OPTION);
    }
    if (lpBuffer == nullptr || dwBufferLength != sizeof(DWORD)) {
        return kelvor::fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
    }
    DWORD value = 0;
    // Copied by bytes, as the caller's buffer need not be aligned for a DWORD.
    std::memcpy(&value, lpBuffer, sizeof value);
    std::lock_guard<std::mutex> lock(request->mutex);
    if (dwOption == INTERNET_OPTION_SEND_TIMEOUT) {
        request->transfer->setSendTimeout(value);
    } else if (dwOption == INTERNET_OPTION_RECEIVE_TIMEOUT) {
        request->transfer->setReceiveTimeout(value);
    } else {
        request->transfer->setConnectTimeout(value);
    }
    return TRUE;
}

BOOL HttpSendRequestW(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength,
                      LPVOID lpOptional, DWORD dwOptionalLength) {
    auto request = kelvor::findAs<InternetRequest>(hRequest, InternetObject::Kind::kRequest);
    if (request == nullptr) {
        return FALSE;
    }
    if (lpOptional == nullptr && dwOptionalLength != 0) {
        return kelvor::fail(ERROR_INVALID_PARAMETER);
    }
    std::u16string headers;
    if (lpszHeaders != nullptr) {
        // A length of -1 means that the headers end at their zero; another length is taken as
        // given, and 0 then means no headers.
        headers = dwHeadersLength == static_cast<DWORD>(-1)
                      ? std::u16string(lpszHeaders)
                      : std::u16string(lpszHeaders, dwHeadersLength);
    }
    const auto* bytes = static_cast<const uint8_t*>(lpOptional);
    // Without a body both ends of the range are null, which makes an empty vector. The check above
    // has already refused a null pointer with a length.
    const std::vector<uint8_t> body(bytes, bytes + (bytes == nullptr ? 0 : dwOptionalLength));
    // Held for the whole send, so other calls that use this request's transfer wait for it;
    // InternetCloseHandle does not take this mutex. The lock is declared after request and so is
    // released before the reference that keeps the mutex alive.
    std::lock_guard<std::mutex> lock(request->mutex);
    const DWORD code = request->transfer->send(kelvor::utf8Of(headers), body);
    return code == 0 ? TRUE : kelvor::fail(code);
}

BOOL HttpQueryInfoW(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer,
                    LPDWORD lpdwBufferLength, LPDWORD lpdwIndex) {
    (void)lpdwIndex;
    auto request = kelvor::findAs<InternetRequest>(hRequest, InternetObject::Kind::kRequest);
    if (request == nullptr) {
        return FALSE;
    }
    // Answers one question, the status code as a number; both flags must be given and no others.
    if (dwInfoLevel != (HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER)) {
        return kelvor::fail(ERROR_HTTP_HEADER_NOT_FOUND);
    }
    // The needed size is reported even when lpBuffer is null, so a caller can ask for it first and
    // then call again.
    if (lpBuffer == nullptr || lpdwBufferLength == nullptr || *lpdwBufferLength < sizeof(DWORD)) {
        if (lpdwBufferLength != nullptr) {
            *lpdwBufferLength = sizeof(DWORD);
        }
        return kelvor::fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::lock_guard<std::mutex> lock(request->mutex);
    const int32_t status = request->transfer->status();
    // A negative status means that there is no answer to report, which is an error of order, not
    // of the network.
    if (status < 0) {
        return kelvor::fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    }
    const DWORD value = static_cast<DWORD>(status);
    std::memcpy(lpBuffer, &value, sizeof value);
    *lpdwBufferLength = sizeof value;
    return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET hFile, LPDWORD lpdwNumberOfBytesAvailable, DWORD dwFlags,
                                DWORD_PTR dwContext) {
    (void)dwFlags;
    (void)dwContext;
    auto request = kelvor::findAs<InternetRequest>(hFile, InternetObject::Kind::kRequest);
    if (request == nullptr) {
        return FALSE;
    }
    if (lpdwNumberOfBytesAvailable == nullptr) {
        return kelvor::fail(ERROR_INVALID_PARAMETER);
    }
    std::lock_guard<std::mutex> lock(request->mutex);
    // Starts at 0 and is handed over even on failure, so the caller does not read a stale number.
    DWORD count = 0;
    const DWORD code = request->transfer->available(count);
    *lpdwNumberOfBytesAvailable = count;
    return code == 0 ? TRUE : kelvor::fail(code);
}

BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                      LPDWORD lpdwNumberOfBytesRead) {
    auto request = kelvor::findAs<InternetRequest>(hFile, InternetObject::Kind::kRequest);
    if (request == nullptr) {
        return FALSE;
    }
    // A null buffer is accepted for a read of 0 bytes.
    if (lpdwNumberOfBytesRead == nullptr || (lpBuffer == nullptr && dwNumberOfBytesToRead != 0)) {
        return kelvor::fail(ERROR_INVALID_PARAMETER);
    }
    std::lock_guard<std::mutex> lock(request->mutex);
    DWORD count = 0;
    const DWORD code =
        request->transfer->read(static_cast<uint8_t*>(lpBuffer), dwNumberOfBytesToRead, count);
    *lpdwNumberOfBytesRead = count;
    return code == 0 ? TRUE : kelvor::fail(code);
}

// Closes handles of all three kinds; a second close of the same handle fails. Closing a session or
// connection leaves the handles opened from it in the table, so each needs a close of its own.
BOOL InternetCloseHandle(HINTERNET hInternet) {
    return InternetHandles::instance().remove(hInternet) ? TRUE
                                                         : kelvor::fail(ERROR_INVALID_HANDLE);
}
