// The stand-in's internet functions against the stand-in server on loopback.

#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/LoopbackServer.h"
#include "tools/navserver/NavServer.h"

namespace kelvor {
namespace {

TEST(WinInetTest, AUrlSplitsIntoItsPartsOrSaysWhyNot) {
    struct Case {
        const char16_t* url;
        DWORD hostChars;  // the host buffer's size
        DWORD error;      // 0: split
        INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
        std::u16string host = u"";
        INTERNET_PORT port = 0;
        std::u16string path = u"";
        std::u16string extra = u"";
        std::u16string user = u"";
        std::u16string password = u"";
    };
    const Case cases[] = {
        {u"http://nav.example:8080/srv/a?sid=FF", 64, 0, INTERNET_SCHEME_HTTP, u"nav.example", 8080,
         u"/srv/a", u"?sid=FF"},
        {u"HTTPS://nav.example", 64, 0, INTERNET_SCHEME_HTTPS, u"nav.example", 443, u"", u""},
        {u"http://h/p", 64, 0, INTERNET_SCHEME_HTTP, u"h", 80, u"/p", u""},
        {u"ftp://h/p", 64, ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {u"nav.example/srv", 64, ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {u"http://h:70000/p", 64, ERROR_INTERNET_INVALID_URL},
        {u"http://:80/p", 64, ERROR_INTERNET_INVALID_URL},
        {u"http://nav.example/p", 11, ERROR_INSUFFICIENT_BUFFER},  // 11 letters and no room for 0
        {u"http://kel:s3cret@nav.example:81/srv?a#b", 64, 0, INTERNET_SCHEME_HTTP, u"nav.example",
         81, u"/srv", u"?a#b", u"kel", u"s3cret"},
        {u"http://kel@nav.example/", 64, 0, INTERNET_SCHEME_HTTP, u"nav.example", 80, u"/", u"",
         u"kel"},
        {u"http://[::1]:8080/srv", 64, 0, INTERNET_SCHEME_HTTP, u"::1", 8080, u"/srv"},
        {u"https://u:p@[2001:db8::7]/a/../b?q", 64, 0, INTERNET_SCHEME_HTTPS, u"2001:db8::7", 443,
         u"/a/../b", u"?q", u"u", u"p"},
        {u"http://[::1/srv", 64, ERROR_INTERNET_INVALID_URL},
        {u"http://h/p q", 64, ERROR_INTERNET_INVALID_URL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)));
        std::vector<WCHAR> host(c.hostChars), path(64), extra(64), user(64), password(64);
        URL_COMPONENTSW parts{};
        parts.dwStructSize = sizeof parts;
        parts.lpszUserName = user.data();
        parts.dwUserNameLength = 64;
        parts.lpszPassword = password.data();
        parts.dwPasswordLength = 64;
        parts.lpszHostName = host.data();
        parts.dwHostNameLength = c.hostChars;
        parts.lpszUrlPath = path.data();
        parts.dwUrlPathLength = 64;
        parts.lpszExtraInfo = extra.data();
        parts.dwExtraInfoLength = 64;
        const BOOL split = InternetCrackUrlW(c.url, 0, 0, &parts);
        if (c.error != 0) {
            EXPECT_FALSE(split);
            EXPECT_EQ(GetLastError(), c.error);
            continue;
        }
        ASSERT_TRUE(split);
        EXPECT_EQ(parts.nScheme, c.scheme);
        EXPECT_EQ(std::u16string(host.data(), parts.dwHostNameLength), c.host);
        EXPECT_EQ(parts.nPort, c.port);
        EXPECT_EQ(std::u16string(path.data(), parts.dwUrlPathLength), c.path);
        EXPECT_EQ(std::u16string(extra.data(), parts.dwExtraInfoLength), c.extra);
        EXPECT_EQ(std::u16string(user.data(), parts.dwUserNameLength), c.user);
        EXPECT_EQ(std::u16string(password.data(), parts.dwPasswordLength), c.password);
    }
}

TEST(WinInetTest, AWantedPartWithoutABufferPointsIntoTheUrl) {
    const char16_t* url = u"http://h:81/a/b";
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    ASSERT_TRUE(InternetCrackUrlW(url, 0, 0, &parts));
    EXPECT_EQ(parts.lpszHostName, url + 7);
    EXPECT_EQ(parts.dwHostNameLength, 1u);
    EXPECT_EQ(parts.lpszUrlPath, url + 11);
    EXPECT_EQ(parts.dwUrlPathLength, 4u);

    const char16_t* withUser = u"http://me:pw@[::1]:81/a";
    parts = URL_COMPONENTSW{};
    parts.dwStructSize = sizeof parts;
    parts.dwUserNameLength = 1;
    parts.dwPasswordLength = 1;
    parts.dwHostNameLength = 1;
    ASSERT_TRUE(InternetCrackUrlW(withUser, 0, 0, &parts));
    EXPECT_EQ(parts.lpszUserName, withUser + 7);
    EXPECT_EQ(parts.dwUserNameLength, 2u);
    EXPECT_EQ(parts.lpszPassword, withUser + 10);
    EXPECT_EQ(parts.dwPasswordLength, 2u);
    EXPECT_EQ(parts.lpszHostName, withUser + 14);
    EXPECT_EQ(parts.dwHostNameLength, 3u);
}

// A post of body to the object on the local port, each handle closed at the end.
class Post {
public:
    Post(INTERNET_PORT port, const std::u16string& object, DWORD receiveTimeoutMs = 0) {
        session_ = InternetOpenW(u"test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        connection_ = InternetConnectW(session_, u"127.0.0.1", port, nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 0);
        request_ = HttpOpenRequestW(connection_, u"POST", object.c_str(), nullptr, nullptr, nullptr,
                                    INTERNET_FLAG_KEEP_CONNECTION, 0);
        if (receiveTimeoutMs != 0) {
            EXPECT_TRUE(InternetSetOptionW(request_, INTERNET_OPTION_RECEIVE_TIMEOUT,
                                           &receiveTimeoutMs, sizeof receiveTimeoutMs));
        }
        // The session and connection may go first: the request keeps what it needs.
        EXPECT_TRUE(InternetCloseHandle(connection_));
        EXPECT_TRUE(InternetCloseHandle(session_));
    }
    ~Post() { InternetCloseHandle(request_); }

    // 0 or the failure's code.
    DWORD send() {
        static const char body[] = "hello";
        const std::u16string headers = u"X-Test: 1\r\n";
        return HttpSendRequestW(request_, headers.c_str(), static_cast<DWORD>(headers.size()),
                                const_cast<char*>(body), 5)
                   ? 0
                   : GetLastError();
    }
    DWORD status() {
        DWORD value = 0;
        DWORD size = sizeof value;
        return HttpQueryInfoW(request_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &value,
                              &size, nullptr)
                   ? value
                   : 0;
    }
    // Reads in pieces of at most piece bytes until the end or a failure (its code).
    DWORD readAll(std::string& body, DWORD piece) {
        char buffer[512];
        for (;;) {
            DWORD available = 0;
            if (!InternetQueryDataAvailable(request_, &available, 0, 0)) return GetLastError();
            DWORD count = 0;
            if (!InternetReadFile(request_, buffer, std::min(available, piece), &count)) {
                return GetLastError();
            }
            if (count == 0) return 0;
            EXPECT_LE(count, piece);
            body.append(buffer, count);
        }
    }

private:
    HINTERNET session_ = nullptr;
    HINTERNET connection_ = nullptr;
    HINTERNET request_ = nullptr;
};

TEST(WinInetTest, APostIsAnsweredWithItsStatusAndItsBodyInPieces) {
    NavServer server{ServerOptions()};
    const int32_t port = server.start();
    ASSERT_GT(port, 0);
    Post post(static_cast<INTERNET_PORT>(port), u"/fetch/" + std::u16string(300, u'x'));
    ASSERT_EQ(post.send(), 0u);
    EXPECT_EQ(post.status(), 200u);
    std::string body;
    EXPECT_EQ(post.readAll(body, 100), 0u);
    EXPECT_NE(body.find("Fetched /fetch/" + std::string(300, 'x') + " with 5 bytes"),
              std::string::npos);
}

TEST(WinInetTest, FailuresGiveTheirWinInetCodes) {
    struct Case {
        const char* name;
        ServerOptions options;
        bool listening;
        DWORD receiveTimeoutMs;
        DWORD sendError;
        DWORD readError;  // after a sent request
    };
    ServerOptions held;
    held.holdMs = 60000;
    ServerOptions cut;
    cut.closeAfter = 9;
    const Case cases[] = {
        {"nothing listens", ServerOptions(), false, 0, ERROR_INTERNET_CANNOT_CONNECT, 0},
        {"no status line in time", held, true, 300, ERROR_INTERNET_TIMEOUT, 0},
        {"closed inside the body", cut, true, 0, 0, ERROR_INTERNET_CONNECTION_ABORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavServer server(c.options);
        int32_t port = server.start();
        ASSERT_GT(port, 0);
        LoopbackServer closed;
        if (!c.listening) {
            port = closed.port();
            closed.close();
        }
        Post post(static_cast<INTERNET_PORT>(port), u"/fetch/a", c.receiveTimeoutMs);
        EXPECT_EQ(post.send(), c.sendError);
        if (c.sendError == 0) {
            EXPECT_EQ(post.status(), 200u);
            std::string body;
            EXPECT_EQ(post.readAll(body, 256), c.readError);
            EXPECT_EQ(body.size(), 9u);
        }
    }
}

}  // namespace
}  // namespace kelvor
