#include "platform/winapi/src/UrlParts.h"

#include "foundation/Utf8.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace kelvor {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// The part as the URL writes it (not decoded); false when the URL has none.
bool partOf(CURLU* url, CURLUPart part, std::u16string& text, unsigned int flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) {
        return false;
    }
    text = wideOf(value);
    curl_free(value);
    return true;
}

// Whether text stands in url at position at.
bool standsAt(const std::u16string& url, size_t at, const std::u16string& text) {
    return at <= url.size() && url.compare(at, text.size(), text) == 0;
}

bool fail(DWORD code, DWORD& error) {
    error = code;
    return false;
}

}  // namespace

bool UrlParts::split(const std::u16string& url, UrlParts& parts, DWORD& error) {
    UrlHandle handle(curl_url(), &curl_url_cleanup);
    if (handle == nullptr) {
        return fail(ERROR_NOT_ENOUGH_MEMORY, error);
    }
    // Any scheme is read, so that a well-formed URL of another one is told apart from a
    // damaged one; dot segments of the path are left as written, as the parts point into it.
    // A zero unit would end the text that the parser sees before the caller's text ends.
    const std::string bytes = utf8Of(url);
    if (url.find(u'\0') != std::u16string::npos ||
        curl_url_set(handle.get(), CURLUPART_URL, bytes.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) != CURLUE_OK) {
        return fail(url.find(u"://") == std::u16string::npos ? ERROR_INTERNET_UNRECOGNIZED_SCHEME
                                                             : ERROR_INTERNET_INVALID_URL,
                    error);
    }
    std::u16string scheme;
    (void)partOf(handle.get(), CURLUPART_SCHEME, scheme);
    UrlParts found;
    if (scheme == u"http") {
        found.scheme = INTERNET_SCHEME_HTTP;
    } else if (scheme == u"https") {
        found.scheme = INTERNET_SCHEME_HTTPS;
    } else {
        return fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME, error);
    }
    std::u16string port;
    if (!partOf(handle.get(), CURLUPART_PORT, port, CURLU_DEFAULT_PORT) || port.empty() ||
        port.size() > 5) {
        return fail(ERROR_INTERNET_INVALID_URL, error);
    }
    uint32_t number = 0;
    for (const char16_t digit : port) {
        number = number * 10 + static_cast<uint32_t>(digit - u'0');
    }
    found.port = static_cast<INTERNET_PORT>(number);
    found.schemeText = {0, scheme.size()};
    size_t at = scheme.size();
    if (!standsAt(url, at, u"://")) {
        return fail(ERROR_INTERNET_INVALID_URL, error);
    }
    at += 3;
    // The user and password, as the parser read them, stand at the start of the authority.
    std::u16string user;
    if (partOf(handle.get(), CURLUPART_USER, user)) {
        std::u16string password;
        if (!standsAt(url, at, user)) {
            return fail(ERROR_INTERNET_INVALID_URL, error);
        }
        found.user = {at, user.size()};
        at += user.size();
        if (partOf(handle.get(), CURLUPART_PASSWORD, password)) {
            if (!standsAt(url, at, u":") || !standsAt(url, at + 1, password)) {
                return fail(ERROR_INTERNET_INVALID_URL, error);
            }
            found.password = {at + 1, password.size()};
            at += 1 + password.size();
        }
        if (!standsAt(url, at, u"@")) {
            return fail(ERROR_INTERNET_INVALID_URL, error);
        }
        ++at;
    }
    // What remains of the authority is the host and, after the last colon outside an IPv6
    // address's brackets, the port that the parser has checked.
    const size_t authorityEnd = std::min(url.find_first_of(u"/?#", at), url.size());
    size_t hostEnd = authorityEnd;
    const size_t colon = url.find_last_of(u":]", authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (colon != std::u16string::npos && colon >= at && url[colon] == u':') {
        hostEnd = colon;
    }
    size_t hostStart = at;
    if (hostEnd - hostStart >= 2 && url[hostStart] == u'[' && url[hostEnd - 1] == u']') {
        ++hostStart;
        --hostEnd;
    }
    if (hostEnd == hostStart) {
        return fail(ERROR_INTERNET_INVALID_URL, error);
    }
    found.host = {hostStart, hostEnd - hostStart};
    // The parser writes "/" for a URL without a path; the URL's own text decides.
    size_t pathEnd = authorityEnd;
    std::u16string path;
    if (standsAt(url, authorityEnd, u"/")) {
        if (!partOf(handle.get(), CURLUPART_PATH, path) || !standsAt(url, authorityEnd, path)) {
            return fail(ERROR_INTERNET_INVALID_URL, error);
        }
        pathEnd += path.size();
    }
    found.path = {authorityEnd, pathEnd - authorityEnd};
    found.extra = {pathEnd, url.size() - pathEnd};
    parts = found;
    return true;
}

}  // namespace kelvor
