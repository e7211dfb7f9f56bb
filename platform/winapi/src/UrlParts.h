#pragma once
// Where the parts of an http or https URL stand in its text: libcurl's URL parser decides
// whether the URL is well formed and what its user, password, host and port are; the parts are
// then found in the caller's own text, as the internet functions hand them out (copied or as
// pointers into it).

#include <windows.h>
#include <wininet.h>

#include <cstddef>
#include <string>

namespace kelvor {

class UrlParts {
public:
    // One part: its first character and its length in the URL's text.
    struct Span {
        size_t start = 0;
        size_t length = 0;
    };

    // Splits url; false with the Windows error code (ERROR_INTERNET_UNRECOGNIZED_SCHEME,
    // ERROR_INTERNET_INVALID_URL) when it is not a well-formed http or https URL.
    [[nodiscard]] static bool split(const std::u16string& url, UrlParts& parts, DWORD& error);

    INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
    // The URL's port, or the scheme's when it names none.
    INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
    Span schemeText;
    Span user;
    Span password;
    // The host as written, an IPv6 address without its brackets.
    Span host;
    // From the first "/" after the host up to the query or fragment; empty when there is none.
    Span path;
    // The query and the fragment with their "?" and "#".
    Span extra;
};

}  // namespace kelvor
