#include "tools/navserver/NavServer.h"

#include "core/ResourceSync.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/DeviceIdentity.h"
#include "foundation/GeoPoint.h"
#include "foundation/GeoProjection.h"
#include "foundation/PlaneGeometry.h"
#include "foundation/TextTable.h"
#include "guidance/RouteData.h"
#include "guidance/RouteWalk.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SegmentShape.h"
#include "navigation/messages/RouteAlternative.h"
#include "navigation/messages/RouteResult.h"
#include "net/DeviceIdentityMessage.h"
#include "net/HttpFetchRequest.h"
#include "net/KeepAliveMessage.h"
#include "net/NetRequest.h"
#include "net/NetworkErrorText.h"
#include "net/PointMessage.h"
#include "net/RouteChoices.h"
#include "net/RouteRequestMessage.h"
#include "net/ServerRequest.h"
#include "tests/support/FakeDrawingServices.h"
#include "tests/support/FakeHttpExchange.h"
#include "tests/support/FakeUiConfig.h"
#include "tests/support/LocationFakes.h"
#include "tests/support/NetFakes.h"
#include "tools/navserver/CityWorld.h"
#include "ui/images/ImageCatalog.h"
#include "ui/text/TextFormatter.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::textOf;

// Session forces this seed on the server it starts, and the tests build their own CityWorld from
// it, so streets()[0] here is the same street there. Using another seed on one side would make the
// addresses and positions differ.
constexpr uint32_t kSeed = 7;

// A message of any type around body bytes made by the test.
class BodyMessage final : public ServerMessage {
public:
    // ownUrl matters for a fetch: text() hands it out, and the fetch test sends its request to
    // that address. For the other messages it stays at its default and the host's base URL is
    // used.
    BodyMessage(int32_t type, Bytes body, String ownUrl = String())
        : type_(type), body_(std::move(body)), ownUrl_(std::move(ownUrl)) {}
    int32_t write(ByteStream& stream) const override {
        return stream.write(body_.data(), static_cast<int32_t>(body_.size()));
    }
    int32_t typeId() const override { return type_; }
    int32_t replyType() const override { return 0; }
    String text() const override { return ownUrl_; }

private:
    int32_t type_;
    Bytes body_;
    String ownUrl_;
};

// What the client's request told its listener.
struct Heard {
    // Type and payload of each answer in the order they came. The bytes are copied out of the
    // stream, so they can be read again after the request is gone.
    std::vector<std::pair<int32_t, Bytes>> answers;
    std::vector<int32_t> lengths;  // as handed to the listener
    bool done = false;
    bool failed = false;
    int32_t code = 0;
    std::string text;

    // The bare sequence of types lets a test compare the whole course of an exchange at once, so
    // that a missing, extra or misplaced answer fails in one check.
    std::vector<int32_t> types() const {
        std::vector<int32_t> out;
        for (const auto& answer : answers) out.push_back(answer.first);
        return out;
    }
};

class HeardListener final : public RequestListener {
public:
    void onRequestFailed(const SharedRef<ServerMessage>&, int32_t code,
                         const String& text) override {
        // A failure keeps the answers that came before it, so a Heard can hold both. A text
        // without characters becomes an empty string, which the fault table compares with.
        heard.failed = true;
        heard.code = code;
        heard.text = text.length() > 0 ? textOf(text) : std::string();
    }
    void onAnswer(const SharedRef<ServerMessage>&, int32_t type, ByteStream& stream,
                  int32_t length) override {
        // What the stream holds: the payload, or for a fetch the whole string from its length.
        heard.answers.emplace_back(
            type, Bytes(stream.readPointer(), stream.readPointer() + stream.available()));
        // Kept apart from the payload size because the two can differ: for a fetch the stream
        // still begins with the string's length field, while this number counts the text alone.
        heard.lengths.push_back(length);
    }
    void onRequestDone(const SharedRef<ServerMessage>&) override { heard.done = true; }

    Heard heard;
};

// status stays 0 when no status line arrived, which is how a refused or silent connection is told
// from an HTTP error. The body may be partial; code then tells whether the time ran out or the
// connection broke.
struct Posted {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

// libcurl calls this once for each piece that arrives, so the pieces are appended. Returning fewer
// bytes than were given would make libcurl abort the transfer with a write error.
size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One POST with libcurl: what arrived before the end, an error or the time-out.
Posted post(const std::string& url, const Bytes& body, long timeoutMs) {
    Posted posted;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl keeps only the pointer and does not copy the data, so body has to live until the
    // transfer below has ended.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(body.data()));
    // The size is given because the body is binary: without it libcurl would take the length up to
    // the first zero byte.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &posted.body);
    // Limits the whole transfer and not just the connecting, so it also ends an answer that stalls
    // halfway.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    posted.code = curl_easy_perform(curl);
    // Has to come before the cleanup, which frees the handle. When no response was received
    // libcurl gives 0 here.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &posted.status);
    curl_easy_cleanup(curl);
    return posted;
}

// The folder of resource packs that the build lays out. Tests that need real packs look in it
// first and skip themselves when the files are missing.
std::string runtimeRes() { return std::string(KELVOR_RUNTIME_ROOT) + "/res"; }

// A server of the test's options on an ephemeral loopback port, and a client that frames its
// requests with the client's own request and reads the answers with the client's reader.
struct Session {
    // The options are adjusted before the server is built, since it takes them in its constructor.
    // A start that fails leaves a port that is not positive, so tests check the port or the
    // session before they go on.
    explicit Session(ServerOptions options = ServerOptions())
        : server(prepared(std::move(options))) {
        port = server.start();
        host.baseUrl = String(("http://127.0.0.1:" + std::to_string(port)).c_str());
    }

    // Port and seed are replaced whatever the test asked for: the free port lets tests run side by
    // side and the seed keeps the town known. A resource folder is filled in only when the test
    // gave none, so a test can lay out its own.
    static ServerOptions prepared(ServerOptions options) {
        options.port = 0;
        options.worldSeed = kSeed;
        if (options.resFolder.empty()) options.resFolder = runtimeRes();
        return options;
    }

    // Listener and request live on this stack frame. carry runs the request to its end before it
    // returns, and the result is handed back by value, so nothing refers to them afterwards.
    Heard exchange(std::unique_ptr<ServerMessage> message, long timeoutMs = 10000) {
        HeardListener listener;
        NetRequest request(host, SharedRef<ServerMessage>(std::move(message)), &listener, 50);
        return carry(request, listener, timeoutMs);
    }

    // The request's attempt carried by libcurl: its URL and body out, the status and bytes
    // back as the platform would report them.
    Heard carry(NetRequest& request, HeardListener& listener, long timeoutMs) {
        // The fake platform records the exchange instead of opening a connection. Its URL and
        // framed body are then sent for real, which puts the client's own framing on the wire.
        request.send();
        FakeHttpExchange* http = host.platform.lastRequest();
        const Posted posted = post(textOf(http->url()), http->body(), timeoutMs);
        (void)http->askTimeout();
        // No status line at all is reported as a failed connection. With one, the status goes to
        // the client first, and the body follows only if the client accepts the status and it is
        // 200.
        if (posted.status == 0) {
            (void)http->reportConnectionError(HttpListener::kConnectionFailed);
        } else if (http->reportStatus(static_cast<int32_t>(posted.status)) &&
                   posted.status == 200) {
            (void)http->reportBytes(posted.body);
            // A transfer that timed out fell silent: the body has not ended.
            if (posted.code != CURLE_OPERATION_TIMEDOUT) (void)http->reportEnd();
        }
        // Lets the client work through what was reported; the listener hears nothing before its
        // queued work has run.
        host.runPasses();
        // Still nothing heard means that the client is waiting. The fake clock is moved one second
        // past its waiting time, so its own time-out strikes without the test waiting that long. A
        // request that already has answers is left as it is.
        if (!listener.heard.done && !listener.heard.failed && listener.heard.answers.empty()) {
            host.runFor(NetRequest::kRouteWaitMs + 1000, 1000);
        }
        return listener.heard;
    }

    // For bodies written by hand, such as cut ones or types without a message class here. The
    // framing around them is still the client's.
    Heard exchange(int32_t type, Bytes body, long timeoutMs = 10000) {
        return exchange(std::make_unique<BodyMessage>(type, std::move(body)), timeoutMs);
    }

    // A session request (from a phone of the language, when one is given); its reply's session
    // id becomes the client's.
    std::string startSession(const char* language = nullptr) {
        // Reads just the beginning of the reply, as far as the flags; readsAsSessionReply checks
        // the whole layout. Without an answer of type 11 the returned id is empty, which is what
        // callers assert on.
        auto request = std::make_unique<ServerRequest>();
        if (language != nullptr)
            request->setLanguageCodes(String(language), String(language), false);
        const Heard heard = exchange(std::move(request));
        EXPECT_TRUE(heard.done);
        if (heard.answers.empty() || heard.answers[0].first != 11) return std::string();
        ByteStream reply(heard.answers[0].second.data(),
                         static_cast<int32_t>(heard.answers[0].second.size()));
        int8_t action = 0;
        String id;
        int32_t identity = 0;
        EXPECT_EQ(reply.readByte(action), 0);
        EXPECT_EQ(reply.readString(id), 0);
        EXPECT_EQ(reply.readInt(identity) | reply.readInt(identity) | reply.readInt(flags), 0);
        // From here on the requests of this host go out under the new id, until a test sets
        // another one.
        host.session = id;
        return textOf(id);
    }

    NavServer server;
    int32_t port = -1;
    testing::FakeRequestHost host;
    // Starts with all bits set, so testing a single flag tells something only after startSession
    // has read a reply.
    int32_t flags = -1;  // the last session reply's
};

// Copies the bytes between the read and the write position. For a stream that was only written to,
// that is the whole body.
Bytes unread(const ByteStream& stream) {
    return Bytes(stream.readPointer(), stream.readPointer() + stream.available());
}

// What a session reply asks the client to show: its status and first five texts.
struct SessionNotice {
    int8_t status = 0;
    std::vector<std::string> texts;
};

// The session reply field by field, as the client's session handler reads it; false when a
// field is missing or bytes are left over. params, when given, receives the server parameters,
// and notice the status and texts.
bool readsAsSessionReply(const Bytes& bytes, std::string& sessionId,
                         std::vector<std::pair<int32_t, std::string>>* params = nullptr,
                         SessionNotice* notice = nullptr) {
    ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    int8_t b = 0;
    int32_t i = 0;
    uint16_t count16 = 0;
    uint8_t count8 = 0;
    String text;
    // A successful read gives zero, so the results are gathered with OR: s stays zero only while
    // all the reads so far have succeeded, and one check at the end covers them.
    int32_t s = in.readByte(b);
    s |= in.readString(text);
    // Set as soon as it is read, so the caller may hold an id even when the function returns false
    // for a later field.
    sessionId = textOf(text);
    s |= in.readInt(i) | in.readInt(i) | in.readInt(i);  // identity halves, flags
    s |= in.readString(text) | in.readByte(b);           // transaction id, status
    // b is one scratch variable for the single bytes of the reply, so the status has to be taken
    // before the next byte overwrites it.
    if (notice != nullptr) notice->status = b;
    for (int32_t k = 0; k < 5; ++k) {
        s |= in.readString(text);
        // A null text and an empty one both count as no text here, so a reply without a notice
        // compares equal to five empty strings.
        if (notice != nullptr) notice->texts.push_back(text.isNull() ? "" : textOf(text));
    }
    s |= in.readByte(b) | in.readString(text) | in.readByte(b);  // second action, URL, byte
    for (int32_t k = 0; k < 3; ++k) s |= in.readString(text);
    s |= in.readByte(count8);
    // Stopping at the first failed read keeps a wrong count from running on through the rest of
    // the reply.
    for (int32_t k = 0; k < count8 && s == 0; ++k) s |= in.readString(text) | in.readByte(b);
    s |= in.readByte(b) | in.readString(text) | in.readString(text);
    s |= in.readByte(count8);
    if (count8 != 0) return false;  // the server sends no item groups yet
    // The number of parameters takes two bytes, unlike the one-byte counts before it; each
    // parameter is a two-byte id followed by its text.
    s |= in.readShort(count16);
    for (int32_t k = 0; k < count16 && s == 0; ++k) {
        uint16_t id = 0;
        s |= in.readShort(id) | in.readString(text);
        if (params != nullptr) params->emplace_back(id, textOf(text));
    }
    // Bytes left over mean that the server writes a field this reader does not expect, so both
    // conditions are needed for the layouts to agree.
    return s == 0 && in.available() == 0;
}

// Runs the real program as a child and reads its first output line through a pipe. The port is
// free to vary, so the line's fixed beginning is compared and the rest has to be a number above
// zero.
TEST(NavServerTest, TheProgramPrintsThePortItBoundForPortZero) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // From here the child's standard output runs into the pipe; the descriptor survives the
        // exec, so the program writes there without knowing it.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        execl(KELVOR_NAVSERVER, "navserver", "--port", "0", "--world-seed", "1",
              static_cast<char*>(nullptr));
        // Reached only if the exec failed. _exit leaves without the exit handlers and buffered
        // output that the child inherited from the test process.
        _exit(127);
    }
    // The parent gives up its own copy of the writing end. Otherwise read would not see the end of
    // the pipe if the child died without writing a line.
    close(fds[1]);
    std::string line;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    // Takes one byte at a time up to the line's end, because the program keeps running and keeps
    // the pipe open. Each wait is limited to 20 seconds, so a silent program fails the test
    // instead of hanging it.
    while (line.find('\n') == std::string::npos && poll(&ready, 1, 20000) == 1 &&
           read(fds[0], &c, 1) == 1) {
        line.push_back(c);
    }
    close(fds[0]);
    // The program serves until it is told to stop. The wait after it collects the child, so no
    // zombie process is left behind.
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);

    const std::string prefix = "navserver listening on 127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    EXPECT_GT(std::stoi(line.substr(prefix.size())), 0) << line;
}

// A second server on a port that one holds is refused, in process and as the program, which
// says why and ends with a non-zero code: sharing the port, the two took requests in turn.
TEST(NavServerTest, APortAnotherServerHoldsIsRefused) {
    // Stays in scope to the end of the test and so keeps its port during both attempts. Its own
    // port comes from the options, which are left at their defaults here.
    NavServer holder{ServerOptions()};
    const int32_t port = holder.start();
    ASSERT_GT(port, 0);
    ServerOptions same;
    same.port = port;
    NavServer second{same};
    EXPECT_EQ(second.start(), -1);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The reason for the refusal is expected on standard error, so that is the stream sent
        // into the pipe.
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        const std::string portText = std::to_string(port);
        execl(KELVOR_NAVSERVER, "navserver", "--port", portText.c_str(), "--world-seed", "1",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // A program that listens keeps its end open: the guard ends the wait, and the program.
    std::string said;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    // Starts at 1, so a first wait that runs out counts as a program still running. Only a read
    // that returned 0, the end of the pipe, shows that the program closed its output.
    ssize_t got = 1;
    while (poll(&ready, 1, 20000) == 1 && (got = read(fds[0], &c, 1)) == 1) said.push_back(c);
    close(fds[0]);
    // A program that wrongly listens would not end by itself, so it is killed and collected before
    // the test is failed; without that the waitpid further down would block.
    if (got != 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "navserver listens on a port another server holds: " << said;
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The program has to end by itself: a crash or a signal is no refusal, and an exit code could
    // not be read from it.
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_NE(WEXITSTATUS(status), 0) << said;
    EXPECT_NE(said.find("127.0.0.1:" + std::to_string(port) + ": the port is in use"),
              std::string::npos)
        << said;
}

// There is nothing to compare at the end: the test passes by getting there, as a stop that waits
// for ever would hang it. The fifty rounds give the two threads a fair chance to meet in the
// awkward order.
TEST(NavServerTest, AServerStoppedRightAfterItStartedEnds) {
    // A stop that came before the listener ran used to leave it waiting for ever.
    for (int i = 0; i < 50; ++i) {
        NavServer server{ServerOptions()};
        ASSERT_GT(server.start(), 0);
        server.stop();
    }
}

TEST(NavServerTest, SessionKeepAliveAuditAndPointUnderTheSessionId) {
    // startSession is not used here, because the test checks the whole reply and the log line of
    // the first request as well.
    Session client;
    ASSERT_GT(client.port, 0);
    const Heard session = client.exchange(std::make_unique<ServerRequest>());
    ASSERT_EQ(session.types(), std::vector<int32_t>{11});
    std::string id;
    ASSERT_TRUE(readsAsSessionReply(session.answers[0].second, id));
    ASSERT_FALSE(id.empty());
    EXPECT_NE(id, NavServer::kNoSession);
    client.host.session = String(id.c_str());

    // The same town as the server's, built a second time: street, number, region and postcode of
    // the answer are compared with it and not with fixed texts.
    const CityWorld world(kSeed);
    CityWorld::Place place;
    // House 7 of the first street is turned into a position, which is then sent as a bare point.
    // The server has to find the way back to the same street and number.
    ASSERT_EQ(world.findAddress(world.streets()[0].name, 7, place), CityWorld::kOk);
    int32_t latitude = 0;
    int32_t longitude = 0;
    ASSERT_TRUE(CityWorld::toDegrees(place.point, latitude, longitude));

    const Heard keepAlive = client.exchange(std::make_unique<KeepAliveMessage>(1));
    EXPECT_EQ(keepAlive.types(), std::vector<int32_t>{35});
    EXPECT_EQ(keepAlive.answers.at(0).second, Bytes{1});
    EXPECT_TRUE(keepAlive.done);
    // One byte sent as type 23, a type answered with nothing but the end: done is set and the list
    // of answers is empty.
    const Heard audit = client.exchange(23, Bytes{0});
    EXPECT_TRUE(audit.done);
    EXPECT_TRUE(audit.answers.empty());

    const Heard point = client.exchange(std::make_unique<PointMessage>(latitude, longitude));
    ASSERT_EQ(point.types(), std::vector<int32_t>{14});
    ByteStream answer(point.answers[0].second.data(),
                      static_cast<int32_t>(point.answers[0].second.size()));
    // The kind comes first and on its own, because the location object is created with it; only
    // then can the remaining fields be read into that object.
    int8_t kind = 0;
    ASSERT_EQ(answer.readByte(kind), 0);
    FakeLocationContext context;
    AppLocation found(context, kind);
    ASSERT_EQ(found.readFrom(answer, false, false), 0);
    EXPECT_EQ(textOf(found.text3), world.streets()[0].name);
    EXPECT_EQ(textOf(found.text4), "7");
    // Region and postcode as the address search gives them.
    EXPECT_EQ(textOf(found.text1), world.regionCode());
    EXPECT_EQ(textOf(found.text6), world.streets()[0].postcode);
    EXPECT_FALSE(world.streets()[0].postcode.empty());

    // An id the server never gave is refused; a session request under it is still answered.
    // The log shows the id's space as '?', so each request stays one line of fields.
    client.host.session = String("gone away");
    const Heard refused = client.exchange(std::make_unique<KeepAliveMessage>(1));
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(refused.code, NavServer::kErrUnknownSession);
    EXPECT_EQ(client.exchange(std::make_unique<ServerRequest>()).types(), std::vector<int32_t>{11});

    // Read after the last exchange. The six requests of this test are compared in order, the
    // refused one included.
    const std::vector<std::string> log = client.server.requestLog();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"type=8 sid=FF ", " answers=11,end"},
        {"type=22 sid=" + id + " ", " answers=35,end"},
        {"type=23 sid=" + id + " ", " answers=end"},
        {"type=10 sid=" + id + " ", " answers=14,end"},
        {"type=22 sid=gone?away ", " answers=error-61"},
        {"type=8 sid=gone?away ", " answers=11,end"},
    };
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size(); ++i) {
        // Only the beginning and the end of a line are fixed. What stands between them is left
        // open, so it may change without breaking this test.
        EXPECT_EQ(log[i].rfind(expected[i].first, 0), 0u) << log[i];
        EXPECT_TRUE(log[i].ends_with(expected[i].second)) << log[i];
    }
}

TEST(NavServerTest, TheKeepAliveAnswerCarriesTheMinutesOfItsFlagAndTheStateIsKept) {
    ServerOptions options;
    std::string error;
    // The flag goes through the command line parser, so its name is tested together with its
    // effect.
    ASSERT_TRUE(options.parse({"--keep-alive-minutes", "3"}, error)) << error;
    Session client(options);
    ASSERT_GT(client.port, 0);
    std::string id;
    const Heard session = client.exchange(std::make_unique<ServerRequest>());
    ASSERT_EQ(session.types(), std::vector<int32_t>{11});
    ASSERT_TRUE(readsAsSessionReply(session.answers[0].second, id));
    client.host.session = String(id.c_str());

    const Heard keepAlive = client.exchange(std::make_unique<KeepAliveMessage>(2));
    ASSERT_EQ(keepAlive.types(), std::vector<int32_t>{35});
    // The message carries state 2 and the answer carries the 3 minutes from the flag, so the two
    // numbers cannot be mixed up unnoticed.
    EXPECT_EQ(keepAlive.answers[0].second, Bytes{3});
    EXPECT_EQ(client.server.keepAliveStates(), std::vector<int32_t>{2});

    // The minutes travel in one byte, so 256 no longer fits; a negative number and a word are
    // refused too.
    for (const char* bad : {"256", "-1", "x"}) {
        ServerOptions refused;
        EXPECT_FALSE(refused.parse({"--keep-alive-minutes", bad}, error)) << bad;
    }
}

TEST(NavServerTest, TheSessionReplyCarriesServerParametersAndAnIdentityGetsAPosition) {
    Session client;
    ASSERT_GT(client.port, 0);
    const Heard session = client.exchange(std::make_unique<ServerRequest>());
    ASSERT_EQ(session.types(), std::vector<int32_t>{11});
    std::string id;
    std::vector<std::pair<int32_t, std::string>> params;
    ASSERT_TRUE(readsAsSessionReply(session.answers[0].second, id, &params));
    // Number and text of each parameter, in the order they are sent; comparing the whole list also
    // rules out further ones.
    const std::vector<std::pair<int32_t, std::string>> expected = {{30, "navserver"}, {31, "1"}};
    EXPECT_EQ(params, expected);
    client.host.session = String(id.c_str());

    const String none(u"");
    // Of the identity's texts only two are filled in. The answer is a position, and it is the
    // origin of the town's coordinates.
    const Heard position = client.exchange(std::make_unique<DeviceIdentityMessage>(
        DeviceIdentity(none, none, String("262"), String("01"), none, none, none)));
    ASSERT_EQ(position.types(), std::vector<int32_t>{29});
    ByteStream answer(position.answers[0].second.data(),
                      static_cast<int32_t>(position.answers[0].second.size()));
    GeoPoint point;
    ASSERT_EQ(point.readFrom(answer), 0);
    // The point uses up the whole answer, so nothing else hides behind it.
    EXPECT_EQ(answer.available(), 0);
    EXPECT_EQ(point.latitude, CityWorld::kOriginLatitude);
    EXPECT_EQ(point.longitude, CityWorld::kOriginLongitude);
    EXPECT_GT(point.time, 0);
}

// A server with news tells it at its first session, with two buttons when it names two, and
// lets the sessions after it go on at once.
TEST(NavServerTest, TheFirstSessionReplyCarriesTheNoticeAndTheNextGoesOnAtOnce) {
    ServerOptions options;
    options.sessionNotice = {"News", "Traffic everywhere.", "Later", "More"};
    Session client(options);
    ASSERT_GT(client.port, 0);
    const std::vector<std::string> none(5, "");
    std::vector<std::string> told = options.sessionNotice;
    // The reply has room for five texts and the notice uses four, so the fifth is expected to be
    // empty.
    told.push_back("");
    struct Expected {
        int8_t status;
        const std::vector<std::string>* texts;
    };
    // Both rounds ask the same server. The first reply has status 2 and the notice, the second has
    // status -1 and five empty texts. The pointers refer to the two lists above, which outlive the
    // loop.
    for (const Expected& expected : {Expected{2, &told}, Expected{-1, &none}}) {
        // The host's session id is not set between the rounds, so the second request is a new
        // session and not a renewal of the first.
        const Heard session = client.exchange(std::make_unique<ServerRequest>());
        ASSERT_EQ(session.types(), std::vector<int32_t>{11});
        std::string id;
        SessionNotice notice;
        ASSERT_TRUE(readsAsSessionReply(session.answers[0].second, id, nullptr, &notice));
        EXPECT_EQ(notice.status, expected.status);
        EXPECT_EQ(notice.texts, *expected.texts);
    }
}

TEST(NavServerTest, ASessionForgottenOnceIsRenewedForGood) {
    ServerOptions options;
    // Takes effect at the first use of a session and not when it is handed out: the session
    // request below still succeeds.
    options.forgetSessionOnce = true;
    Session client(options);
    ASSERT_FALSE(client.startSession().empty());
    // The first keep-alive under the fresh id is refused, just as it would be under an id the
    // server never gave.
    const Heard forgotten = client.exchange(std::make_unique<KeepAliveMessage>(1));
    EXPECT_TRUE(forgotten.failed);
    EXPECT_EQ(forgotten.code, NavServer::kErrUnknownSession);
    // The old id stays unknown; a renewed session serves every request after it.
    EXPECT_TRUE(client.exchange(std::make_unique<KeepAliveMessage>(1)).failed);
    // Replaces the id in the host. The two requests after it show that the second session is not
    // forgotten in its turn.
    ASSERT_FALSE(client.startSession().empty());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(client.exchange(std::make_unique<KeepAliveMessage>(1)).types(),
                  std::vector<int32_t>{35});
    }
}

TEST(NavServerTest, TheForgettingFlagsParse) {
    ServerOptions options;
    std::string error;
    ASSERT_TRUE(options.parse({"--forget-session-once"}, error)) << error;
    EXPECT_TRUE(options.forgetSessionOnce);
    // The neighbouring flag, which refuses sessions by force, has to stay off: the two options are
    // set apart from each other.
    EXPECT_FALSE(options.forceUnknownSession);
}

TEST(NavServerTest, SessionRequestsAtOnceEachGetTheirOwnSession) {
    Session client;
    ASSERT_GT(client.port, 0);
    // The client's framed session request, sent 40 times at once.
    HeardListener listener;
    NetRequest request(client.host, SharedRef<ServerMessage>(std::make_unique<ServerRequest>()),
                       &listener, 50);
    // Sent only so that the fake platform records the framed bytes. The answers are not fed back
    // to this request; the threads post the recorded bytes themselves.
    request.send();
    const FakeHttpExchange* http = client.host.platform.lastRequest();
    const std::string url = textOf(http->url());
    // Copied out of the exchange, and from then on only read, so the threads can share it without
    // a lock.
    const Bytes body = http->body();
    // Done here, before the threads start: otherwise the first curl_easy_init calls would start
    // the global set-up from several threads at once.
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
    std::vector<Posted> answers(40);
    std::vector<std::thread> senders;
    // Each thread writes to its own element, and the list was given its full size beforehand, so
    // no element moves while the threads run.
    for (Posted& answer : answers) {
        senders.emplace_back([&url, &body, &answer] { answer = post(url, body, 20000); });
    }
    // After the joins no thread writes any more and the results can be read.
    for (std::thread& sender : senders) sender.join();
    std::set<std::string> bodies;
    for (const Posted& answer : answers) {
        EXPECT_EQ(answer.status, 200);
        // Two equal replies fall together in the set, so 40 distinct ones prove 40 different
        // replies, set apart by their session ids.
        bodies.insert(answer.body);
    }
    EXPECT_EQ(bodies.size(), answers.size()) << "two replies carried the same session";
}

TEST(NavServerTest, SessionsExpireAndTheLogKeepsItsLastLines) {
    // A clock that the test moves by hand. It is atomic because the server reads it while
    // answering, outside the test's own thread.
    std::atomic<int64_t> now{5000};
    ServerOptions options;
    options.clockMs = [&now] { return now.load(); };
    options.sessionIdleMs = 1000;
    // With room for two sessions the third one alive has to push one out, and with three log lines
    // the early requests drop off the log.
    options.maxSessions = 2;
    options.logLines = 3;
    Session client(options);
    ASSERT_GT(client.port, 0);
    // Tries one session id and gives back either the error code or the type of the first answer,
    // so a single number tells whether the session is still alive.
    auto keepAlive = [&client](const std::string& id) {
        client.host.session = String(id.c_str());
        const Heard heard = client.exchange(std::make_unique<KeepAliveMessage>(1));
        return heard.failed ? heard.code : heard.types().at(0);
    };

    // Each use keeps a session; a session unused for longer than the idle time is gone.
    const std::string first = client.startSession();
    // After 600 ms the session is used, which starts its idle time afresh. Another 1000 ms is
    // exactly the limit and still allowed; 1001 ms after that use is one too many.
    now += 600;
    EXPECT_EQ(keepAlive(first), 35);
    now += 1000;
    EXPECT_EQ(keepAlive(first), 35);
    now += 1001;
    EXPECT_EQ(keepAlive(first), NavServer::kErrUnknownSession);

    // A new session beyond the limit pushes out the one unused the longest.
    const std::string second = client.startSession();
    // The clock moves on between the sessions so that their last uses differ and it is clear which
    // one is the oldest.
    now += 1;
    const std::string third = client.startSession();
    now += 1;
    // Uses the second session once more. That leaves the third as the one unused the longest,
    // although it was opened later.
    EXPECT_EQ(keepAlive(second), 35);
    const std::string fourth = client.startSession();
    // Opening the fourth session pushed out the third. The check itself goes through a refused
    // request, which is logged like any other.
    EXPECT_EQ(keepAlive(third), NavServer::kErrUnknownSession);
    EXPECT_EQ(keepAlive(second), 35);
    EXPECT_EQ(keepAlive(fourth), 35);

    const std::vector<std::string> log = client.server.requestLog();
    // Only the last three requests remain: the refused one for the third session, then those for
    // the second and the fourth.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].starts_with("type=22 sid=" + third + " ")) << log[0];
    EXPECT_TRUE(log[1].starts_with("type=22 sid=" + second + " ")) << log[1];
    EXPECT_TRUE(log[2].starts_with("type=22 sid=" + fourth + " ")) << log[2];
}

// The resource request of the client: mode 2, its texts, then each pack with its stored version.
Bytes syncBody(const std::vector<std::pair<std::string, std::string>>& packs,
               const char* language = "en") {
    // Field by field what the client sends. A pack is written as its name, the version the client
    // has stored and a short that is 0 here; an empty version stands for a pack the client does
    // not have yet.
    ByteStream out(256);
    int32_t s = out.writeByte(2);
    for (const char* text : {"base", language, "4.57042", "device"}) {
        s |= out.writeString(String(text));
    }
    s |= out.writeInt(0x800000) | out.writeShort(static_cast<int32_t>(packs.size()));
    for (const auto& [name, version] : packs) {
        s |= out.writeString(String(name.c_str())) | out.writeString(String(version.c_str())) |
             out.writeShort(0);
    }
    // The stream's results were gathered with OR, so this one check covers all the writes. It does
    // not stop the function: the body is returned either way.
    EXPECT_EQ(s, 0);
    return unread(out);
}

// The packs a verify answer names, with their versions.
std::map<std::string, std::string> changedPacks(const Bytes& verify) {
    // A map, so the order of the packs in the answer plays no part. Packs that are up to date are
    // not named by the server, so an empty map means that nothing changed.
    std::map<std::string, std::string> out;
    ByteStream in(verify.data(), static_cast<int32_t>(verify.size()));
    uint16_t n = 0;
    EXPECT_EQ(in.readShort(n), 0);
    for (uint16_t i = 0; i < n; ++i) {
        String name, version;
        uint16_t unused = 0;
        EXPECT_EQ(in.readString(name) | in.readString(version) | in.readShort(unused), 0);
        out[textOf(name)] = textOf(version);
    }
    // Starts at 1 so that a failed read cannot be taken for the zero errors expected below.
    uint16_t errors = 1;
    EXPECT_EQ(in.readShort(errors), 0);
    EXPECT_EQ(errors, 0);
    return out;
}

Bytes fileBytes(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty list and no error, so a comparison with it shows
    // up as a difference in the bytes.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(NavServerTest, ResourceSyncBeforeASessionSendsThePacksThatChanged) {
    if (!std::filesystem::exists(runtimeRes() + "/countries.bin")) {
        GTEST_SKIP() << "no runtime packs in " << runtimeRes();
    }
    const std::vector<std::string> asked = {"images", "sounds", "countries", "poi"};
    std::vector<std::pair<std::string, std::string>> none;
    // An empty version for each pack makes the request that of a client which has stored nothing
    // yet.
    for (const std::string& pack : asked) none.emplace_back(pack, "");

    Session client;
    // No session was started before this: the resource request is answered all the same.
    const Heard first = client.exchange(11, syncBody(none));
    ASSERT_TRUE(first.done) << first.code << " " << first.text;
    ASSERT_FALSE(first.answers.empty());
    ASSERT_EQ(first.answers[0].first, 15);
    // The first answer, type 15, names the changed packs with their versions; the answers of type
    // 16 after it each carry one file.
    const std::map<std::string, std::string> versions = changedPacks(first.answers[0].second);
    ASSERT_EQ(versions.count("countries"), 1u);

    // Each entry is written where the client keeps it, byte for byte the server's file.
    ResourceSync files(client.host.platform);
    size_t entries = 0;
    for (size_t i = 1; i < first.answers.size(); ++i) {
        ASSERT_EQ(first.answers[i].first, 16);
        const Bytes& entry = first.answers[i].second;
        ByteStream in(entry.data(), static_cast<int32_t>(entry.size()));
        String pack, file, version;
        int8_t status = 0;
        int32_t length = 0;
        ASSERT_EQ(in.readString(pack) | in.readString(file) | in.readByte(status) |
                      in.readString(version) | in.readInt(length),
                  0);
        // Status 1 marks an entry that carries a file: version, length and bytes follow it.
        EXPECT_EQ(status, 1);
        // at() throws for a pack that the verify answer did not announce, so an entry for an
        // unexpected pack cannot pass.
        EXPECT_EQ(versions.at(textOf(pack)), textOf(version));
        const String path(String("res/"), file);
        // The stream stands at the file's first byte by now, and the client's own writer takes the
        // bytes from there.
        ASSERT_TRUE(files.writeResourceFile(path, in, length));
        EXPECT_EQ(client.host.platform.files().bytes(path),
                  fileBytes(runtimeRes() + "/" + textOf(file)));
        ++entries;
    }
    // Each announced pack brings at least one file; a pack may bring many, so the number of
    // entries has no upper bound here.
    EXPECT_GE(entries, versions.size());

    // With the versions stored nothing is sent; a pack the server holds newer goes again.
    std::vector<std::pair<std::string, std::string>> stored;
    for (const std::string& pack : asked) {
        // A pack the server did not announce is asked for again with an empty version, and it
        // still counts as unchanged in the next answer.
        stored.emplace_back(pack, versions.count(pack) != 0 ? versions.at(pack) : "");
    }
    const Heard again = client.exchange(11, syncBody(stored));
    ASSERT_EQ(again.types(), std::vector<int32_t>{15});
    EXPECT_TRUE(changedPacks(again.answers[0].second).empty());

    ServerOptions newer;
    // Makes the server claim a newer version of this one pack, while the client's stored versions
    // are those of the first server.
    newer.newerPack = "countries";
    Session updated(newer);
    const Heard refreshed = updated.exchange(11, syncBody(stored));
    // One verify answer and one entry: of the four packs asked for, only the one that became newer
    // is sent.
    ASSERT_EQ(refreshed.types(), (std::vector<int32_t>{15, 16}));
    const std::map<std::string, std::string> changed = changedPacks(refreshed.answers[0].second);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_NE(changed.at("countries"), versions.at("countries"));
}

TEST(NavServerTest, AnErrorPackIsAnsweredWithAnErrorEntryInPlaceOfItsFiles) {
    if (!std::filesystem::exists(runtimeRes() + "/countries.bin")) {
        GTEST_SKIP() << "no runtime packs in " << runtimeRes();
    }
    ServerOptions options;
    std::string error;
    ASSERT_TRUE(options.parse({"--error-pack", "countries"}, error)) << error;
    EXPECT_EQ(options.errorPack, "countries");
    Session client(options);
    // The second pack is asked for as a control: the error has to stay with the first one and must
    // not stop the rest.
    const Heard heard = client.exchange(11, syncBody({{"countries", ""}, {"sounds", ""}}));
    ASSERT_TRUE(heard.done) << heard.code << " " << heard.text;
    ASSERT_FALSE(heard.answers.empty());
    const std::map<std::string, std::string> changed = changedPacks(heard.answers[0].second);
    EXPECT_EQ(changed.count("countries"), 1u);
    EXPECT_EQ(changed.count("sounds"), 1u);
    // Status of each entry by its pack: countries only as one error entry, sounds with its files.
    std::map<std::string, std::vector<int32_t>> statuses;
    for (size_t i = 1; i < heard.answers.size(); ++i) {
        ASSERT_EQ(heard.answers[i].first, 16);
        const Bytes& entry = heard.answers[i].second;
        ByteStream in(entry.data(), static_cast<int32_t>(entry.size()));
        String pack, file;
        int8_t status = 0;
        ASSERT_EQ(in.readString(pack) | in.readString(file) | in.readByte(status), 0);
        statuses[textOf(pack)].push_back(status);
        // An error entry is laid out differently after its status: a code and a text follow, with
        // no version, length or bytes.
        if (status == -1) {
            int32_t code = 0;
            String text;
            EXPECT_EQ(in.readInt(code) | in.readString(text), 0);
            EXPECT_EQ(in.available(), 0);
        }
    }
    // Exactly one entry for the whole pack, so none of its files slipped in next to the error.
    EXPECT_EQ(statuses["countries"], std::vector<int32_t>{-1});
    // A pack without entries would pass the loop below untested, so it is ruled out first.
    ASSERT_FALSE(statuses["sounds"].empty());
    for (const int32_t status : statuses["sounds"]) EXPECT_EQ(status, 1);
}

// The image pack is the server's i/ folder with its subfolders: each picture lands where the
// client's image catalogue looks for it, and a file beside the folder is no picture.
TEST(NavServerTest, TheImagePackIsTheFolderTheClientReadsPicturesFrom) {
    namespace fs = std::filesystem;
    // mkdtemp replaces the X characters in this very string, so it has to be writable; afterwards
    // it holds the name of the new folder.
    std::string pattern = (fs::temp_directory_path() / "kelvor-images-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path res = pattern;
    fs::create_directories(res / "i" / "general");
    // One picture directly in the folder and one in a subfolder, with different bytes, so that
    // neither can stand in for the other.
    const std::map<std::string, Bytes> pictures = {{"i/splash_screen.png", {1, 2, 3}},
                                                   {"i/general/pin.png", {4, 5}}};
    for (const auto& [name, bytes] : pictures) {
        std::ofstream(res / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // Lies beside the folder with a name that begins like the pack's. The two entries expected
    // below show that it is not sent.
    std::ofstream(res / "image_old.png") << "x";

    ServerOptions options;
    options.resFolder = res.string();
    Session client(options);
    const Heard heard = client.exchange(11, syncBody({{"images", ""}}));
    std::error_code ignored;
    // The folder goes before the first assertion that could end the test, so a failure does not
    // leave it behind. The answers are already in memory, and an error while removing it is
    // ignored.
    fs::remove_all(res, ignored);
    ASSERT_TRUE(heard.done) << heard.code << " " << heard.text;
    ASSERT_EQ(heard.types(), (std::vector<int32_t>{15, 16, 16}));
    EXPECT_EQ(changedPacks(heard.answers[0].second).count("images"), 1u);

    ResourceSync files(client.host.platform);
    for (size_t i = 1; i < heard.answers.size(); ++i) {
        const Bytes& entry = heard.answers[i].second;
        ByteStream in(entry.data(), static_cast<int32_t>(entry.size()));
        String pack, file, version;
        int8_t status = 0;
        int32_t length = 0;
        ASSERT_EQ(in.readString(pack) | in.readString(file) | in.readByte(status) |
                      in.readString(version) | in.readInt(length),
                  0);
        EXPECT_EQ(textOf(pack), "images");
        ASSERT_TRUE(files.writeResourceFile(String(String("res/"), file), in, length));
    }
    // The catalogue builds its paths from the same folder and ending as in the client, so the test
    // asks it for the path instead of writing it down for the splash screen.
    const ImageCatalog catalog(String("res/i/"), String(".png"));
    EXPECT_EQ(client.host.platform.files().bytes(catalog.imagePath(ImageCatalog::kSplashScreen)),
              pictures.at("i/splash_screen.png"));
    EXPECT_EQ(client.host.platform.files().bytes(String("res/i/general/pin.png")),
              pictures.at("i/general/pin.png"));
}

// The sound pack follows the client's language: a language whose pack the server holds gets
// that one, a regional variant its language's, any other the folder's own; each carries the
// language's texts, its own translation or else the English texts under the language's name. A
// client that changes language finds the version it stored no longer current and gets the new
// language's voice and texts at once. Text packs stay one per language.
TEST(NavServerTest, AClientGetsTheSoundAndTextPacksOfItsLanguageOrElseTheEnglishOnes) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "kelvor-sounds-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path res = pattern;
    // French has its own voice with one more clip but no texts, German has a voice and texts,
    // Spanish has only a voice. The English files lie directly in the folder. Each file's content
    // names its origin, so a mix-up shows in the comparison.
    const std::map<std::string, std::string> laid = {
        {"sound.bin", "en pack"},
        {"s/turn_left.mp3", "en clip"},
        {"text_en.bin", "en texts"},
        {"text_de.bin", "de texts"},
        {"language_packs/fr/res/sound.bin", "fr pack"},
        {"language_packs/es/res/sound.bin", "es pack"},
        {"language_packs/fr/res/s/turn_left.mp3", "fr clip"},
        {"language_packs/fr/res/s/numf_30.mp3", "fr number"},
        {"language_packs/de/res/sound.bin", "de pack"}};
    for (const auto& [name, text] : laid) {
        // The table's names contain folders, which have to exist before a file can be opened in
        // them.
        fs::create_directories((res / name).parent_path());
        std::ofstream(res / name, std::ios::binary) << text;
    }
    ServerOptions options;
    options.resFolder = res.string();
    Session client(options);

    // The files each language's client is handed (name: bytes), and the pack's version.
    const auto handed = [&](const char* language, const std::string& stored, std::string& version) {
        std::map<std::string, std::string> files;
        const Heard heard = client.exchange(11, syncBody({{"sounds", stored}}, language));
        EXPECT_TRUE(heard.done) << heard.code << " " << heard.text;
        if (heard.answers.empty()) return files;
        const std::map<std::string, std::string> changed = changedPacks(heard.answers[0].second);
        // Written through the reference: empty when the server names no change, which happens when
        // the stored version is still current.
        version = changed.count("sounds") != 0 ? changed.at("sounds") : std::string();
        for (size_t i = 1; i < heard.answers.size(); ++i) {
            const Bytes& entry = heard.answers[i].second;
            ByteStream in(entry.data(), static_cast<int32_t>(entry.size()));
            String pack, file, entryVersion;
            int8_t status = 0;
            int32_t length = 0;
            EXPECT_EQ(in.readString(pack) | in.readString(file) | in.readByte(status) |
                          in.readString(entryVersion) | in.readInt(length),
                      0);
            // Each entry repeats the version of its pack, and it has to be the one announced in
            // the first answer.
            EXPECT_EQ(textOf(entryVersion), version);
            files[textOf(file)] = std::string(in.readPointer(), in.readPointer() + length);
        }
        return files;
    };
    struct Case {
        const char* language;
        std::map<std::string, std::string> files;
    };
    // A voice comes as a whole from one place: German has no turn_left clip of its own and does
    // not get the English one. The text file is named for the language asked for, even where its
    // content is the English one.
    const Case cases[] = {
        {"en",
         {{"sound.bin", "en pack"}, {"s/turn_left.mp3", "en clip"}, {"text_en.bin", "en texts"}}},
        {"fr",
         {{"sound.bin", "fr pack"},
          {"s/turn_left.mp3", "fr clip"},
          {"s/numf_30.mp3", "fr number"},
          {"text_fr.bin", "en texts"}}},
        {"de", {{"sound.bin", "de pack"}, {"text_de.bin", "de texts"}}},
        {"it",
         {{"sound.bin", "en pack"}, {"s/turn_left.mp3", "en clip"}, {"text_it.bin", "en texts"}}},
        {"enuk",
         {{"sound.bin", "en pack"}, {"s/turn_left.mp3", "en clip"}, {"text_enuk.bin", "en texts"}}},
        {"esmx", {{"sound.bin", "es pack"}, {"text_esmx.bin", "en texts"}}},
        {"demx", {{"sound.bin", "de pack"}, {"text_demx.bin", "de texts"}}},
        // A code that cannot name a file gets no texts.
        {"../x", {{"sound.bin", "en pack"}, {"s/turn_left.mp3", "en clip"}}},
    };
    std::map<std::string, std::string> versions;
    // Receives the versions of the requests after the loop, while the map keeps the first one seen
    // for each language.
    std::string version;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // operator[] creates the language's entry, and the lambda fills it with the version; the
        // checks after the loop compare these.
        EXPECT_EQ(handed(c.language, "", versions[c.language]), c.files);
    }
    EXPECT_NE(versions["fr"], versions["en"]);
    EXPECT_NE(versions["de"], versions["fr"]);
    // The same voice under another name is another pack: its texts are named for the language.
    EXPECT_NE(versions["enuk"], versions["en"]);
    // Asked with the version the client stored, the server sends nothing, also for a variant that
    // has no folder of its own.
    EXPECT_TRUE(handed("enuk", versions["enuk"], version).empty());

    // An English phone switched to French gets the French pack; once stored it is current.
    EXPECT_EQ(handed("fr", versions["en"], version), cases[1].files);
    // The version of a language does not depend on what the client had before: it is the same as
    // for a client that started in French.
    EXPECT_EQ(version, versions["fr"]);
    EXPECT_TRUE(handed("fr", versions["fr"], version).empty());
    // The way back works in the same manner: the French version is not the current one for an
    // English phone, so the whole English pack goes again.
    EXPECT_EQ(handed("en", versions["fr"], version), cases[0].files);

    // A language without a text pack of its own gets none.
    const Heard texts = client.exchange(11, syncBody({{"text", ""}}, "fr"));
    std::error_code ignored;
    // Removed only now, because the server reads the folder at each request above.
    fs::remove_all(res, ignored);
    ASSERT_EQ(texts.types(), std::vector<int32_t>{15});
    EXPECT_TRUE(changedPacks(texts.answers[0].second).empty());
}

// The country table, the categories and the server-driven pages follow the client's language
// as the sound pack does: a language whose packs the server holds gets its own, a regional
// variant its language's, a language without one of them (or any other) the folder's own.
TEST(NavServerTest, AClientGetsTheCountriesCategoriesAndPagesOfItsLanguage) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "kelvor-languages-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path res = pattern;
    // French has all three packs, German only the countries. Both logos have the same content,
    // since a picture need not differ between languages.
    const std::map<std::string, std::string> laid = {
        {"countries.bin", "en countries"},
        {"poi.bin", "en categories"},
        {"cdeck/main.xml", "en page"},
        {"cdeck/logo.png", "logo"},
        {"language_packs/fr/res/countries.bin", "fr countries"},
        {"language_packs/fr/res/poi.bin", "fr categories"},
        {"language_packs/fr/res/cdeck/main.xml", "fr page"},
        {"language_packs/fr/res/cdeck/logo.png", "logo"},
        {"language_packs/de/res/countries.bin", "de countries"}};
    for (const auto& [name, text] : laid) {
        fs::create_directories((res / name).parent_path());
        std::ofstream(res / name, std::ios::binary) << text;
    }
    ServerOptions options;
    options.resFolder = res.string();
    Session client(options);

    // The files of each pack a client of the language is handed (name: bytes).
    const auto handed = [&](const char* language) {
        std::map<std::string, std::string> files;
        // All three packs are asked for at once, so the test also shows that each of them is
        // looked up for itself.
        const Heard heard = client.exchange(
            11, syncBody({{"countries", ""}, {"poi", ""}, {"cdeck", ""}}, language));
        EXPECT_TRUE(heard.done) << heard.code << " " << heard.text;
        for (size_t i = 1; i < heard.answers.size(); ++i) {
            const Bytes& entry = heard.answers[i].second;
            ByteStream in(entry.data(), static_cast<int32_t>(entry.size()));
            String pack, file, version;
            int8_t status = 0;
            int32_t length = 0;
            EXPECT_EQ(in.readString(pack) | in.readString(file) | in.readByte(status) |
                          in.readString(version) | in.readInt(length),
                      0);
            // File names do not repeat among the three packs, so one map can hold the files of all
            // of them.
            files[textOf(file)] = std::string(in.readPointer(), in.readPointer() + length);
        }
        return files;
    };
    // What a client gets when its language has nothing of its own; it serves two of the cases.
    const std::map<std::string, std::string> english = {{"countries.bin", "en countries"},
                                                        {"poi.bin", "en categories"},
                                                        {"cdeck/main.xml", "en page"},
                                                        {"cdeck/logo.png", "logo"}};
    const std::map<std::string, std::string> french = {{"countries.bin", "fr countries"},
                                                       {"poi.bin", "fr categories"},
                                                       {"cdeck/main.xml", "fr page"},
                                                       {"cdeck/logo.png", "logo"}};
    const struct {
        const char* language;
        std::map<std::string, std::string> files;
    } cases[] = {
        {"en", english},
        {"fr", french},
        {"frca", french},
        {"de",
         {{"countries.bin", "de countries"},
          {"poi.bin", "en categories"},
          {"cdeck/main.xml", "en page"},
          {"cdeck/logo.png", "logo"}}},
        {"it", english},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Comparing whole maps also finds a file too many, such as a page sent in two languages.
        EXPECT_EQ(handed(c.language), c.files);
    }
    std::error_code ignored;
    fs::remove_all(res, ignored);
}

TEST(NavServerTest, TheCdeckPackIsTheFolderOfTheServerDrivenPages) {
    if (!std::filesystem::exists(runtimeRes() + "/cdeck/main.xml")) {
        GTEST_SKIP() << "no pages laid in " << runtimeRes();
    }
    Session client;
    const Heard heard = client.exchange(11, syncBody({{"cdeck", ""}}));
    ASSERT_TRUE(heard.done) << heard.code << " " << heard.text;
    // One verify answer and at least one file; the number of files depends on the pages laid out
    // by the build.
    ASSERT_GE(heard.answers.size(), 2u);
    EXPECT_EQ(changedPacks(heard.answers[0].second).count("cdeck"), 1u);
    ResourceSync files(client.host.platform);
    std::vector<std::string> written;
    for (size_t i = 1; i < heard.answers.size(); ++i) {
        const Bytes& entry = heard.answers[i].second;
        ByteStream in(entry.data(), static_cast<int32_t>(entry.size()));
        String pack, file, version;
        int8_t status = 0;
        int32_t length = 0;
        ASSERT_EQ(in.readString(pack) | in.readString(file) | in.readByte(status) |
                      in.readString(version) | in.readInt(length),
                  0);
        EXPECT_EQ(textOf(pack), "cdeck");
        written.push_back(textOf(file));
        // The writer puts each file below the client's resource folder and creates the path the
        // page reader uses, which is looked up again at the end.
        ASSERT_TRUE(files.writeResourceFile(String(String("res/"), file), in, length));
    }
    // Only the pages' folder: no file beside res/ whose name merely begins with "cdeck".
    for (const std::string& name : written) EXPECT_EQ(name.rfind("cdeck/", 0), 0u) << name;
    EXPECT_EQ(client.host.platform.files().bytes(String("res/cdeck/main.xml")),
              fileBytes(runtimeRes() + "/cdeck/main.xml"));
}

// A route's end: a street and house number, or a position.
struct End {
    // Lets a test write an end as street and number in braces. The number 0 is meant for a street
    // line that already contains the house.
    End(std::string name, int32_t houseNumber) : street(std::move(name)), number(houseNumber) {}
    // An empty street is what marks an end given by position, so this constructor leaves it empty.
    // It is explicit so that a point does not turn into an end unnoticed.
    explicit End(CityWorld::Point position) : at(position) {}

    std::string street;  // empty: by position
    int32_t number = 0;
    CityWorld::Point at;
};

// A failed lookup is recorded as a test failure, but the function goes on and returns the default
// point, so follow-up failures may come from here.
CityWorld::Point addressPoint(const CityWorld& world, const std::string& street, int32_t number) {
    CityWorld::Place place;
    EXPECT_EQ(world.findAddress(street, number, place), CityWorld::kOk);
    return place.point;
}

// The route request body: no route id, the two places, then the route parameters.
Bytes routeBody(const End& from, const End& to, int32_t trafficMode = 0) {
    ByteStream out(512);
    FakeLocationContext context;
    // A single byte in this place is the id of a route offered or planned earlier. The value -1,
    // sent as 255, says that none is meant and that the places follow.
    int32_t s = out.writeByte(-1);
    for (const End& end : {from, to}) {
        // An end by position is written as a location with coordinates, an end by address as one
        // with a street and a number; the server has to handle the two differently.
        AppLocation place(context, end.street.empty() ? Location::kKindCoordinates : 1);
        if (end.street.empty()) {
            EXPECT_TRUE(CityWorld::toDegrees(end.at, place.latitude, place.longitude));
        } else {
            place.text3 = String(end.street.c_str());
            place.text4 = String(std::to_string(end.number).c_str());
        }
        s |= place.writeTo(out, false, true);
    }
    s |= out.writeInt(Location::kUnset) | out.writeByte(0);
    // These values are the same for all tests. Of the whole parameter block only the traffic mode,
    // sixth in the byte list below, can be chosen by the caller.
    s |= out.writeInt(300) | out.writeInt(600) | out.writeInt(600) | out.writeShort(0);
    s |= out.writeShort(0) | out.writeShort(0);
    for (const int32_t value : {0, 100, 3, 0, 0, trafficMode, 0, -1, -1, 0})
        s |= out.writeByte(value);
    EXPECT_EQ(s, 0);
    return unread(out);
}

// Where the test's own town puts an end, for comparison with the first and last point of the
// server's route.
CityWorld::Point placeOf(const CityWorld& world, const End& end) {
    if (end.street.empty()) {
        return end.at;
    }
    // A street line that names the house first ("78 Castle Road"), without a number.
    const size_t space = end.street.find(' ');
    // A line such as 130 followed by a street name is split at its first space: 130 becomes the
    // house number and the rest the street. The number has to be 0, so an ordinary address does
    // not get here.
    if (end.number == 0 && std::isdigit(static_cast<unsigned char>(end.street[0])) != 0) {
        return addressPoint(world, end.street.substr(space + 1),
                            std::stoi(end.street.substr(0, space)));
    }
    return addressPoint(world, end.street, end.number);
}

TEST(NavServerTest, RouteBetweenTwoPlacesLeadsFromOriginToDestination) {
    const CityWorld world(kSeed);
    const std::string first = world.streets()[0].name;   // east-west, the southern edge
    const std::string last = world.streets()[15].name;   // north-south, the eastern edge
    const std::string oneWay = world.streets()[1].name;  // east-west, one way east
    const std::string middle = world.streets()[4].name;  // east-west, through the roundabout
    // Taken as the last point of the last edge of the street numbered M12, so the route has to use
    // the motorway to get there.
    CityWorld::Point northEnd;
    for (const CityWorld::Street& street : world.streets()) {
        if (street.number == "M12")
            northEnd = world.edges()[static_cast<size_t>(street.edges.back())].shape.back();
    }
    struct Case {
        const char* name;
        End from;
        End to;
        // The two values are compared with the road class and type of each segment driven. They
        // make sure that the route really passes the feature the case is about and does not go
        // round it.
        int32_t roadClass;  // the route drives on a road of this class and type (-1: any)
        int32_t roadType;
    };
    const Case cases[] = {
        {"two addresses across town", {first, 5}, {last, 130}, -1, -1},
        {"against a one-way street", {oneWay, 130}, {oneWay, 5}, -1, -1},
        {"through the roundabout",
         {middle, 50},
         {middle, 110},
         CityWorld::kClassRoundabout,
         CityWorld::kTypeRoundabout},
        {"to a place as the server lists it, its house in the street line",
         {first, 5},
         {"130 " + last, 0},
         -1,
         -1},
        {"from a position",
         End(addressPoint(world, world.streets()[3].name, 45)),
         {first, 31},
         -1,
         -1},
        {"over the ring road and the motorway's fork",
         {first, 5},
         End(northEnd),
         CityWorld::kClassMotorway,
         CityWorld::kTypePlain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each case, so that no route of an earlier case can influence the next
        // one.
        Session client;
        ASSERT_FALSE(client.startSession().empty());
        const Heard heard = client.exchange(4, routeBody(c.from, c.to));
        ASSERT_TRUE(heard.done) << heard.code << " " << heard.text;
        const std::vector<int32_t> types = heard.types();
        // The leading answer 18 and the route's first record, 5, are followed by at least one more
        // record.
        ASSERT_GE(types.size(), 3u);
        EXPECT_EQ(types[0], 18);
        EXPECT_EQ(types[1], 5);

        RouteData route(client.host.platform);
        for (size_t i = 1; i < heard.answers.size(); ++i) {
            // Answer types and the numbers RouteData knows its records by: 5 is record 1, 6 is
            // record 2 and 36 is record 4. Any other type after the first answer fails the check
            // below.
            const std::map<int32_t, int32_t> parts = {{5, 1}, {6, 2}, {36, 4}};
            ASSERT_EQ(parts.count(heard.answers[i].first), 1u) << heard.answers[i].first;
            const int32_t part = parts.at(heard.answers[i].first);
            ASSERT_EQ(route.receiveRecord(part, heard.answers[i].second), RouteData::kTaken);
        }

        // The chain of next segments runs from the origin to the destination, each segment's
        // remaining distance its own length more than the next one's.
        const int32_t slack = (1 << route.shift1()) + 1;
        RouteWalk walk;
        SegmentRecord record;
        SegmentShape shape;
        std::vector<std::array<int32_t, 4>> legs;            // start x, y, end x, y
        std::vector<std::pair<int32_t, int32_t>> remaining;  // remaining distance, own length
        // Already true when the case names no road class, so that any way will do; otherwise it
        // turns true at the first segment with both the class and the type.
        bool drivesTheRoad = c.roadClass < 0;
        // Walks the chain from segment 1. The function is called for each segment in driving order
        // and returns true to go on; the result tells why the walk ended.
        const RouteWalk::End end =
            walk.followNext(route, 1, record, [&](const SegmentRecord& segment) {
                EXPECT_EQ(route.fillShape(segment.travelId, shape), RouteData::kFound);
                int32_t length = 0;
                // Adds up the distances between neighbouring points, which gives the length of the
                // drawn shape to compare with the distances the record claims.
                for (int32_t p = 1; p < shape.pointCount; ++p) {
                    const auto at = static_cast<size_t>(p);
                    length +=
                        distance(shape.xs[at - 1], shape.ys[at - 1], shape.xs[at], shape.ys[at]);
                }
                const auto lastPoint = static_cast<size_t>(shape.pointCount - 1);
                legs.push_back(
                    {shape.xs[0], shape.ys[0], shape.xs[lastPoint], shape.ys[lastPoint]});
                remaining.emplace_back(segment.remainingDistance, length);
                drivesTheRoad =
                    drivesTheRoad || (route.roadClass(segment.travelId) == c.roadClass &&
                                      route.roadType(segment.travelId) == c.roadType);
                return true;
            });
        // The walk has to end because the route ends, and not because a segment was missing on the
        // way.
        EXPECT_EQ(end, RouteWalk::End::kRouteEnd);
        ASSERT_FALSE(legs.empty());
        EXPECT_TRUE(drivesTheRoad);
        const CityWorld::Point origin = placeOf(world, c.from);
        const CityWorld::Point destination = placeOf(world, c.to);
        // A position lands on the nearest road within a metre of the address it was taken from.
        const int32_t nearStart = c.from.street.empty() ? 1 : 0;
        const int32_t nearEnd = c.to.street.empty() ? 1 : 0;
        EXPECT_NEAR(legs.front()[0], origin.x, nearStart);
        EXPECT_NEAR(legs.front()[1], origin.y, nearStart);
        EXPECT_NEAR(legs.back()[2], destination.x, nearEnd);
        EXPECT_NEAR(legs.back()[3], destination.y, nearEnd);
        for (size_t i = 0; i < legs.size(); ++i) {
            // Neighbouring segments share a point exactly, without leeway, so the drawn line has
            // no gaps.
            if (i + 1 < legs.size()) {
                EXPECT_EQ(legs[i][2], legs[i + 1][0]);
                EXPECT_EQ(legs[i][3], legs[i + 1][1]);
                // The remaining distance drops by the segment's length from one segment to the
                // next. With 900 m left at one start and 700 m at the next, the first has to be
                // about 200 m long. The leeway depends on the route's shift: a shift of 2 allows 5
                // m.
                EXPECT_NEAR(remaining[i].first - remaining[i + 1].first, remaining[i].second, slack)
                    << i;
            } else {
                // After the last segment nothing follows, so its remaining distance is its own
                // length.
                EXPECT_NEAR(remaining[i].first, remaining[i].second, slack);
            }
        }
        // The route's data names its last segment itself, and that has to be the number of
        // segments the walk has counted.
        EXPECT_EQ(route.endIds()[0], static_cast<int32_t>(legs.size()));
        // Only the roadworks on the motorway are marked; town routes pass no event.
        EXPECT_EQ(route.markCount(), c.roadClass == CityWorld::kClassMotorway ? 1 : 0);

        // The first stretch carries its street's name.
        ASSERT_EQ(route.fillShapeAndNames(1, shape), RouteData::kFound);
        ASSERT_GT(shape.elementCount, 0);
        // A position carries no street, so the name is the one of the street whose house 45 the
        // position was taken from.
        const std::string originStreet =
            c.from.street.empty() ? world.streets()[3].name : c.from.street;
        EXPECT_EQ(textOf(route.nameText(shape.elements[0]->namePosition)), originStreet);
    }
}

TEST(NavServerTest, RouteUpdatesChangeNothingAndRouteLinesGiveKindAndOrigin) {
    const CityWorld world(kSeed);
    Session client;
    ASSERT_FALSE(client.startSession().empty());
    const CityWorld::Point start = addressPoint(world, world.streets()[3].name, 45);
    int32_t latitude = 0;
    int32_t longitude = 0;
    ASSERT_TRUE(CityWorld::toDegrees(start, latitude, longitude));
    // The start is given by position, so the degrees in the log line can be compared with those
    // the client sent.
    ASSERT_TRUE(client.exchange(4, routeBody(End(start), {world.streets()[0].name, 31})).done);
    EXPECT_TRUE(client.server.requestLog().back().ends_with(
        " kind=0 origin=" + std::to_string(latitude) + "," + std::to_string(longitude)));

    // A patch header with no flags, then the update's two closing bytes.
    const Heard update = client.exchange(14, Bytes{0, 3, 0, 40, 1, 20});
    // An update without news still gets an answer: a patch that changes nothing, then answer 32
    // and the end.
    ASSERT_TRUE(update.done);
    ASSERT_EQ(update.types(), (std::vector<int32_t>{27, 32}));
    EXPECT_EQ(update.answers[0].second, Bytes{0});
    EXPECT_EQ(update.answers[1].second, (Bytes{0, 0}));
    // The update begins with two shorts, high byte first: 0, 3 is segment 3 and 0, 40 is 40
    // metres, which the log shows as 3,40.
    EXPECT_TRUE(client.server.requestLog().back().ends_with("answers=27,32,end at=3,40"));

    // Two bytes are only the first of the two shorts, so the body breaks off before the metres.
    const Heard cut = client.exchange(14, Bytes{0, 3});
    EXPECT_EQ(cut.code, NavServer::kErrBadRequest);
}

// An offer of route alternatives (answer 33) as the client reads it.
struct Offer {
    int32_t validity = 0;
    int32_t setId = 0;
    int32_t delay = 0;  // what the traffic alert speaks
    struct Alternative {
        int32_t id = 0;
        // Ready to be shown: the route's letter, its length, its minutes and the number of traffic
        // events on it.
        std::string summary;
        std::vector<int32_t> eventKinds;
    };
    std::vector<Alternative> alternatives;
};

// Reads the whole offer and is strict about it: a failed read, bytes left over, a time that is not
// a second of the day or a negative delay all make it return false. out may be partly filled then.
bool readOffer(const Bytes& bytes, Offer& out) {
    ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    int16_t setId = 0;
    int32_t delay = 0;
    int32_t time = 0;
    int8_t count = 0;
    int32_t s = in.readInt(out.validity) | in.readShort(setId) | in.readInt(delay) |
                in.readInt(time) | in.readByte(count);
    out.setId = setId;
    out.delay = delay;
    for (int8_t i = 0; i < count && s == 0; ++i) {
        int8_t index = 0;
        uint8_t id = 0;
        int32_t flags = 0;
        String summary;
        int8_t mode = 0;
        int16_t events = 0;
        s |= in.readByte(index) | in.readByte(id) | in.readInt(flags) | in.readString(summary) |
             in.readByte(mode) | in.readShort(events);
        // The id is read as an unsigned byte because it goes back to the server as the single byte
        // of a short request.
        Offer::Alternative alternative{id, textOf(summary), {}};
        for (int16_t e = 0; e < events && s == 0; ++e) {
            int8_t kind = 0;
            String text;
            s |= in.readByte(kind) | in.readString(text);
            alternative.eventKinds.push_back(kind);
        }
        out.alternatives.push_back(alternative);
    }
    // A day has 86400 seconds, so the last valid time is 86399.
    return s == 0 && in.available() == 0 && time >= 0 && time < 86400 && delay >= 0;
}

TEST(NavServerTest, TrafficOffersAlternativesAndServesThemById) {
    const CityWorld world(kSeed);
    const End from{world.streets()[0].name, 5};
    const End to{world.streets()[15].name, 130};
    // Without the traffic flag a drive that wants traffic gets its route as before.
    {
        Session plain;
        ASSERT_FALSE(plain.startSession().empty());
        // The comparison for the traffic server below: without its flag the same bit is clear in
        // the session reply.
        EXPECT_EQ(plain.flags & 2, 0);
        // The drive wants traffic, but the server has none to offer, so it answers with the route
        // straight away.
        const Heard heard = plain.exchange(4, routeBody(from, to, 2));
        ASSERT_GE(heard.types().size(), 2u);
        EXPECT_EQ(heard.types()[1], 5);
    }
    ServerOptions options;
    options.traffic = true;
    Session client(options);
    ASSERT_FALSE(client.startSession().empty());
    // The session grants the client traffic (flag value 2), which turns its setting on.
    EXPECT_EQ(client.flags & 2, 2);
    // A drive that does not want traffic is not offered anything.
    const Heard untroubled = client.exchange(4, routeBody(from, to, 0));
    ASSERT_GE(untroubled.types().size(), 2u);
    EXPECT_EQ(untroubled.types()[1], 5);

    const Heard offered = client.exchange(4, routeBody(from, to, 2));
    ASSERT_TRUE(offered.done);
    ASSERT_EQ(offered.types(), (std::vector<int32_t>{18, 33}));
    // The offer takes the place of the route: after answer 18 comes 33, and no route record is
    // sent until the client has chosen.
    Offer offer;
    ASSERT_TRUE(readOffer(offered.answers[1].second, offer));
    EXPECT_GT(offer.validity, 0);
    EXPECT_GT(offer.setId, 0);
    // Two routes, the first through the traffic and the second around it.
    ASSERT_EQ(offer.alternatives.size(), 2u);
    // The first goes through the city's traffic, an event for each jam on its way.
    ASSERT_FALSE(offer.alternatives[0].eventKinds.empty());
    for (const int32_t kind : offer.alternatives[0].eventKinds) EXPECT_EQ(kind, 3);
    EXPECT_TRUE(offer.alternatives[1].eventKinds.empty());
    EXPECT_NE(offer.alternatives[0].id, offer.alternatives[1].id);
    // The letter tells the routes apart in the text, while the id does so in the requests.
    EXPECT_TRUE(offer.alternatives[1].summary.starts_with("Route B: "))
        << offer.alternatives[1].summary;
    EXPECT_TRUE(client.server.requestLog().back().ends_with(" traffic"));

    // Each alternative is served by its id (the short body); an id never offered is not.
    for (const Offer::Alternative& alternative : offer.alternatives) {
        // The short body is the id alone. The server must have kept the routes of the offer to
        // answer it.
        const Heard route = client.exchange(4, Bytes{static_cast<uint8_t>(alternative.id)});
        ASSERT_TRUE(route.done) << route.code << " " << route.text;
        ASSERT_GE(route.types().size(), 3u);
        EXPECT_EQ(route.types()[0], 18);
        EXPECT_EQ(route.types()[1], 5);
        RouteData data(client.host.platform);
        EXPECT_EQ(data.receiveRecord(1, route.answers[1].second), RouteData::kTaken);
    }
    // The id 200 belongs to no route of this session, and that has its own error code, different
    // from an unreadable request.
    EXPECT_EQ(client.exchange(4, Bytes{200}).code, NavServer::kErrRouteGone);
    // A drive whose way meets no traffic (a block along a street) gets its route.
    const Heard clear = client.exchange(4, routeBody(from, {from.street, 45}, 2));
    ASSERT_GE(clear.types().size(), 2u);
    EXPECT_EQ(clear.types()[1], 5);
}

// With traffic on, every jam a route drives through is one of its event entries: kind 3, the
// jammed street's name, where it lies as a remaining distance on that street's stretch, and
// the minutes it costs.
TEST(NavServerTest, TrafficPutsTheJamsOnTheRouteInItsEventEntries) {
    const CityWorld world(kSeed);
    const End from{world.streets()[0].name, 5};
    const End to{world.streets()[15].name, 130};
    // Asks for the route without wishing for traffic, so that the server answers with the route
    // itself and not with an offer. The lambda returns nothing, as ASSERT needs; a failure leaves
    // it early with the route incomplete.
    const auto routeOf = [&](Session& client, RouteData& route) {
        ASSERT_FALSE(client.startSession().empty());
        const Heard heard = client.exchange(4, routeBody(from, to));
        ASSERT_TRUE(heard.done) << heard.code << " " << heard.text;
        const std::map<int32_t, int32_t> parts = {{5, 1}, {6, 2}, {36, 4}};
        for (size_t i = 1; i < heard.answers.size(); ++i) {
            ASSERT_EQ(parts.count(heard.answers[i].first), 1u);
            ASSERT_EQ(
                route.receiveRecord(parts.at(heard.answers[i].first), heard.answers[i].second),
                RouteData::kTaken);
        }
    };
    {
        Session plain;
        RouteData route(plain.host.platform);
        routeOf(plain, route);
        // Without the server's traffic flag the same route carries no events, so those counted
        // below come from the traffic.
        EXPECT_EQ(route.eventCount(), 0);
    }
    ServerOptions options;
    options.traffic = true;
    Session client(options);
    RouteData route(client.host.platform);
    // The second of the day before and after the request. The server's time stamp has to lie
    // between the two, whatever the speed of the machine.
    const int64_t asked = std::time(nullptr) % 86400;
    routeOf(client, route);
    const int64_t answered = std::time(nullptr) % 86400;
    ASSERT_GT(route.eventCount(), 0);
    // The route says when its traffic was taken: the server's second of the day, as its other
    // answers give it (unless the day turned meanwhile).
    if (answered >= asked) {
        EXPECT_GE(route.timeStamp(), asked);
        EXPECT_LE(route.timeStamp(), answered);
    }

    // The route's stretches: remaining distance at the start, own length and street name.
    struct Stretch {
        // Measured to the end of the route, so the values fall along the way and reach the
        // stretch's own length at its last one.
        int32_t remaining;
        int32_t length;
        std::string street;
    };
    std::vector<Stretch> stretches;
    RouteWalk walk;
    SegmentRecord record;
    (void)walk.followNext(route, 1, record, [&](const SegmentRecord& segment) {
        SegmentShape shape;
        EXPECT_EQ(route.fillShapeAndNames(segment.travelId, shape), RouteData::kFound);
        int32_t length = 0;
        for (int32_t p = 1; p < shape.pointCount; ++p) {
            const auto at = static_cast<size_t>(p);
            length += distance(shape.xs[at - 1], shape.ys[at - 1], shape.xs[at], shape.ys[at]);
        }
        std::string street;
        if (shape.elementCount > 0)
            street = textOf(route.nameText(shape.elements[0]->namePosition));
        // A stretch without a named element is kept with an empty street, so it cannot match the
        // street of a jam.
        stretches.push_back({segment.remainingDistance, length, street});
        return true;
    });
    // Distances are compared with a leeway that grows with the route's shift: one shifted unit and
    // one metre, so a shift of 3 allows 9 metres.
    const int32_t slack = (1 << route.shift1()) + 1;
    // Larger than any distance, so the first event passes the order check and only the ones after
    // it are compared with each other.
    int32_t before = INT32_MAX;
    for (int32_t i = 0; i < route.eventCount(); ++i) {
        SCOPED_TRACE(i);
        RouteEventRecord event;
        ASSERT_EQ(route.eventEntryAt(i, &event), 1);
        EXPECT_EQ(event.kind(), 3);
        EXPECT_GE(event.delayMinutes(), 1);
        EXPECT_FALSE(event.updated());
        const std::string text = textOf(event.text);
        ASSERT_TRUE(text.starts_with("Traffic jam on ")) << text;
        // The fixed beginning is 15 characters long, the last space included; the street's name is
        // what follows.
        const std::string street = text.substr(15);
        EXPECT_LT(event.remainingDistance(), before);  // in route order
        before = event.remainingDistance();
        // A stretch that starts 900 m before the end and is 200 m long covers the remaining
        // distances from 900 down to 700. The jam has to lie in that range of a stretch with its
        // street's name; the same street may have several.
        const bool onItsStreet =
            std::any_of(stretches.begin(), stretches.end(), [&](const Stretch& stretch) {
                return stretch.street == street &&
                       event.remainingDistance() <= stretch.remaining + slack &&
                       event.remainingDistance() >= stretch.remaining - stretch.length - slack;
            });
        EXPECT_TRUE(onItsStreet) << street << " at " << event.remainingDistance();
    }
}

TEST(NavServerTest, AScheduledTrafficChangeBringsANewRoute) {
    const CityWorld world(kSeed);
    ServerOptions options;
    options.traffic = true;
    // Counted in updates: the first one finds nothing new, the second announces the change and the
    // third brings the offer.
    options.trafficChangeAt = 2;
    options.trafficOfferAt = 3;
    Session client(options);
    ASSERT_FALSE(client.startSession().empty());
    ASSERT_TRUE(
        client.exchange(4, routeBody({world.streets()[0].name, 5}, {world.streets()[15].name, 130}))
            .done);
    // The same update serves for all three requests. What changes between the answers is the
    // server's count and not the reported place.
    const Bytes update{0, 3, 0, 40, 1, 20};
    const Heard plain = client.exchange(14, update);
    EXPECT_EQ(plain.types(), (std::vector<int32_t>{27, 32}));
    // With traffic on, an update without a change says the route's traffic is current: the
    // point flag with an empty point table.
    EXPECT_EQ(plain.answers[0].second, (Bytes{2, 0, 0}));
    // Answer 34 in place of the patch says that another route should be driven. It holds two
    // bytes, the new route's id and the reason.
    const Heard change = client.exchange(14, update);
    ASSERT_EQ(change.types(), (std::vector<int32_t>{34, 32}));
    ASSERT_EQ(change.answers[0].second.size(), 2u);
    EXPECT_EQ(change.answers[0].second[1], 2);  // the traffic's reason
    const int32_t id = change.answers[0].second[0];
    EXPECT_GE(id, 0);
    // 255 is left out because that value in a route request says that no route id is given.
    EXPECT_LE(id, 254);
    EXPECT_TRUE(client.server.requestLog().back().ends_with(" traffic=change"));
    // The change carries no route itself. The client fetches it with the short request, in the
    // same way as an alternative it was offered.
    const Heard route = client.exchange(4, Bytes{static_cast<uint8_t>(id)});
    ASSERT_GE(route.types().size(), 2u);
    EXPECT_EQ(route.types()[1], 5);

    // Here the offer takes the place that the patch has in an ordinary update, and answer 32 still
    // closes it.
    const Heard offered = client.exchange(14, update);
    ASSERT_EQ(offered.types(), (std::vector<int32_t>{33, 32}));
    Offer offer;
    EXPECT_TRUE(readOffer(offered.answers[0].second, offer));
    EXPECT_EQ(offer.alternatives.size(), 2u);
}

// An offer during the drive starts where the update says the drive is: the route through the
// traffic from there is what is left of the route being driven.
TEST(NavServerTest, AnOfferDuringTheDriveStartsAtTheDrivesPosition) {
    const CityWorld world(kSeed);
    ServerOptions options;
    options.traffic = true;
    options.trafficOfferAt = 1;
    // The segments (the route's and those of the roads off it) of the route driven, and of the
    // route through the traffic offered at an update from route position (segment, metres).
    const auto segments = [&](int16_t segment, int16_t metres, int32_t& driven, int32_t& offered) {
        // A new server for each call, so the first update is again the one that brings the offer.
        Session client(options);
        ASSERT_FALSE(client.startSession().empty());
        // Counts the segments in the first record of a route. With no route in the answer it
        // returns -1, which equals no real count.
        const auto countOf = [&](const Heard& route) {
            RouteData data(client.host.platform);
            EXPECT_GE(route.types().size(), 2u);
            if (route.types().size() < 2) return -1;
            EXPECT_EQ(data.receiveRecord(1, route.answers[1].second), RouteData::kTaken);
            return data.primaryCount();
        };
        driven = countOf(client.exchange(
            4, routeBody({world.streets()[0].name, 5}, {world.streets()[15].name, 130})));
        // Both numbers are split into two bytes, the high one first: segment 4 and 10 metres
        // become 0, 4, 0, 10. The last two bytes are the same as in the other updates.
        const Heard heard = client.exchange(
            14, Bytes{static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment),
                      static_cast<uint8_t>(metres >> 8), static_cast<uint8_t>(metres), 1, 20});
        ASSERT_EQ(heard.types(), (std::vector<int32_t>{33, 32}));
        Offer offer;
        ASSERT_TRUE(readOffer(heard.answers[0].second, offer));
        ASSERT_EQ(offer.alternatives.size(), 2u);
        // The first alternative is the one through the traffic, so it follows the way already
        // being driven and its size can be compared.
        offered =
            countOf(client.exchange(4, Bytes{static_cast<uint8_t>(offer.alternatives[0].id)}));
    };
    int32_t driven = 0;
    int32_t offered = 0;
    // No known position (segment 0): from the drive's start, the very route driven.
    segments(0, 0, driven, offered);
    EXPECT_EQ(offered, driven);
    // Segment 4, 10 m in: what is left is shorter.
    segments(4, 10, driven, offered);
    // Equal counts would mean that the offer started again at the drive's origin. The check for
    // more than zero rules out the -1 of a missing route as well.
    EXPECT_LT(offered, driven);
    EXPECT_GT(offered, 0);
}

TEST(NavServerTest, TheTurnsOfOnlyTheLastRoutesAreKept) {
    const CityWorld world(kSeed);
    ServerOptions options;
    // One fewer than the number of routes asked for below, so that exactly one of them has to go.
    options.routeTurnsKept = 2;
    Session client(options);
    ASSERT_FALSE(client.startSession().empty());
    const std::string south = world.streets()[0].name;
    const std::string east = world.streets()[15].name;
    const std::string oneWay = world.streets()[1].name;
    const std::pair<End, End> routes[] = {
        {{south, 5}, {east, 130}}, {{oneWay, 130}, {oneWay, 5}}, {{east, 130}, {south, 5}}};
    std::vector<std::vector<NavServer::Turn>> asked;  // each route's turns as it was answered
    for (const auto& [from, to] : routes) {
        ASSERT_TRUE(client.exchange(4, routeBody(from, to)).done);
        // The newest route stands last in the server's list, so its turns are noted here before a
        // later route can push them out.
        const std::vector<std::vector<NavServer::Turn>> kept = client.server.routeTurns();
        ASSERT_FALSE(kept.empty());
        asked.push_back(kept.back());
    }
    // The first route's turns went when the third was computed.
    EXPECT_EQ(client.server.routeTurns(),
              (std::vector<std::vector<NavServer::Turn>>{asked[1], asked[2]}));
    // With equal turns the comparison above could not tell which of the routes was dropped.
    EXPECT_NE(asked[0], asked[1]);
}

TEST(NavServerTest, TheLogFileNamesTheTurnsOfEachRoute) {
    const CityWorld world(kSeed);
    // An array and not a pointer to a literal, because mkstemp writes the final name into it.
    char pattern[] = "/tmp/kelvor-navlog-XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    // Only the name is needed. The server opens the file by itself.
    close(fd);
    ServerOptions options;
    options.logFile = pattern;
    std::vector<NavServer::Turn> turns;
    {
        Session client(options);
        ASSERT_FALSE(client.startSession().empty());
        ASSERT_TRUE(client
                        .exchange(4, routeBody({world.streets()[0].name, 5},
                                               {world.streets()[15].name, 130}))
                        .done);
        ASSERT_EQ(client.server.routeTurns().size(), 1u);
        // Copied, because the server and its list end with this block; the file is read only after
        // that.
        turns = client.server.routeTurns()[0];
    }
    ASSERT_FALSE(turns.empty());
    std::ifstream file(pattern);
    // The expected text is put together from the server's own turns, so the test checks that log
    // and memory agree whatever the town looks like.
    std::string expected = "turns=" + std::to_string(turns.size()) + "\n";
    for (const NavServer::Turn& turn : turns) {
        expected += "turn street=\"" + turn.street + "\" side=" + std::to_string(turn.side) +
                    " x=" + std::to_string(turn.x) + " y=" + std::to_string(turn.y) +
                    " remaining=" + std::to_string(turn.remainingM) + "\n";
    }
    std::string line;
    std::string logged;
    std::vector<std::string> requests;
    while (std::getline(file, line)) {
        // The beginning is 13 characters long, so the number starts at position 13. Its value is
        // checked on its own and then cut off, as the turns alone do not tell the whole length.
        if (line.rfind("route length=", 0) == 0) {
            // The length reaches at least from the first turn to the end.
            EXPECT_GE(std::atoi(line.c_str() + 13), turns.front().remainingM) << line;
            // Keeps what follows the first space after the number, which is the count of turns.
            logged += line.substr(line.find(' ', 13) + 1) + "\n";
        } else if (line.rfind("turn ", 0) == 0) {
            logged += line + "\n";
        } else {
            // Of the other lines only the first field is kept, since the rest holds things such as
            // the session id that differ from run to run.
            requests.push_back(line.substr(0, line.find(' ')));
        }
    }
    // Removed before the comparisons. They would not end the test, but the file is no longer
    // needed once its lines are in memory.
    std::remove(pattern);
    EXPECT_EQ(logged, expected);
    // The request lines stay as they were: the session, then the route.
    EXPECT_EQ(requests, (std::vector<std::string>{"type=8", "type=4"}));
}

TEST(NavServerTest, PlainFetchAnswersOneTextThatTheClientsFetchReads) {
    Session client;
    const std::string url = "http://127.0.0.1:" + std::to_string(client.port) + "/fetch/news";
    HeardListener listener;
    // A fetch has its own request class with its own idea of an answer, so it cannot go through
    // exchange, which builds a NetRequest. It is carried by the same steps.
    HttpFetchRequest request(client.host,
                             SharedRef<ServerMessage>(std::make_unique<BodyMessage>(
                                 3, Bytes{'a', 'b'}, String(url.c_str()))),
                             &listener, 50);
    const Heard heard = client.carry(request, listener, 5000);
    ASSERT_EQ(heard.types(), std::vector<int32_t>{HttpFetchRequest::kAnswerType});
    EXPECT_FALSE(heard.failed);
    // The answer is handed over from its length field, whose length counts the text alone.
    const Bytes& answer = heard.answers[0].second;
    // The stream begins with the text's length, so readString takes it as it stands.
    ByteStream in(answer.data(), static_cast<int32_t>(answer.size()));
    String text;
    ASSERT_EQ(in.readString(text), 0);
    EXPECT_EQ(textOf(text), "Fetched /fetch/news with 2 bytes");
    // The length told to the listener leaves out the length field, although the stream still
    // contains it.
    EXPECT_EQ(heard.lengths[0], text.length());
    EXPECT_EQ(client.server.requestLog().back(), "fetch path=/fetch/news bytes=2 answers=text");
}

TEST(NavServerTest, EachFaultReachesTheClientAsItsErrorCode) {
    struct Case {
        // Each case sets one fault. The table pairs it with the time libcurl may take and with the
        // code and text the client has to report.
        const char* name;
        void (*set)(ServerOptions&);
        long curlTimeoutMs;
        int32_t code;  // 0: the answer arrives whole
        const char* text;
    };
    const Case cases[] = {
        {"HTTP 500", [](ServerOptions& o) { o.httpStatus = 500; }, 10000,
         NetRequest::kErrHttpStatus, "HTTP error 500"},
        {"HTTP 404", [](ServerOptions& o) { o.httpStatus = 404; }, 10000,
         NetRequest::kErrHttpStatus, "HTTP error 404"},
        {"error chunk",
         [](ServerOptions& o) {
             // The code and the text are the server's own, and they have to arrive at the listener
             // unchanged.
             o.errorChunk = true;
             o.errorCode = 7;
             o.errorText = "Down for maintenance";
         },
         10000, 7, "Down for maintenance"},
        {"stall inside a chunk",
         [](ServerOptions& o) {
             // After nine bytes the server is silent for 5000 ms, while libcurl gives up after
             // 300. The status has arrived by then, so carry leaves the body open and runs the
             // fake clock until the client's own time-out strikes.
             o.stallAfter = 9;
             o.stallMs = 5000;
         },
         300, NetRequest::kErrTimeout, "Request timeout"},
        // No status line arrives: the client hears a failed connection, not a silent answer.
        {"held before the status line", [](ServerOptions& o) { o.holdMs = 60000; }, 300,
         NetRequest::kErrConnection, "HttpConnection error"},
        {"closed inside a chunk", [](ServerOptions& o) { o.closeAfter = 9; }, 10000,
         NetRequest::kErrNetwork, "Network error"},
        {"forced unknown session", [](ServerOptions& o) { o.forceUnknownSession = true; }, 10000,
         NavServer::kErrUnknownSession, ""},
        {"gzip chunks", [](ServerOptions& o) { o.gzip = true; }, 10000, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerOptions options;
        // Only keep-alives are faulted, so the session request before them still works and the
        // fault meets a client that is set up.
        options.faultType = KeepAliveMessage::kTypeId;
        c.set(options);
        Session client(options);
        ASSERT_FALSE(client.startSession().empty());
        // A connection closed by the server ends the transfer without a time-out. carry then
        // reports the end of the body, and the client notices that a chunk is incomplete.
        const Heard heard = client.exchange(std::make_unique<KeepAliveMessage>(1), c.curlTimeoutMs);
        if (c.code == 0) {
            EXPECT_TRUE(heard.done);
            EXPECT_EQ(heard.types(), std::vector<int32_t>{35});
            EXPECT_EQ(heard.answers.at(0).second, Bytes{1});
            // Compression has to be invisible in what the listener hears; the log line is what
            // shows that it was really used.
            EXPECT_TRUE(client.server.requestLog().back().ends_with("answers=35,end gzip"));
        } else {
            EXPECT_TRUE(heard.failed);
            EXPECT_EQ(heard.code, c.code);
            EXPECT_EQ(heard.text, c.text);
        }
    }
}

// A map request body (type 6) as the client's map request writes it: kind 1 around a
// position, 2 a stored view, 3 the current view.
struct MapAsk {
    // The fields are in the order in which tests fill them in braces, so a new one belongs at the
    // end. Fields that a kind does not use are not written.
    int32_t kind = 1;
    int32_t spanX = 5000;
    int32_t spanY = 5000;
    int32_t width = 240;
    int32_t height = 200;
    int32_t zoomPair = 0x0305;
    // 255 stands for no zoom given. For a stored view or a planned route this same byte can carry
    // the route's id.
    int32_t zoom = 255;
    int32_t latitude = Location::kUnset;
    int32_t longitude = Location::kUnset;
    // For a planned route this is the index of the first step asked for, and otherwise the id of a
    // stored view.
    int32_t viewId = 0xffff;
    int32_t last = 255;  // kind 2: how many steps of a planned route, 255 none
};

// The first part is the same for the three kinds; what follows the kind byte differs. Kind 1 has a
// place and the zoom, kind 2 the zoom, an id and a last byte, and kind 3 the zoom alone.
Bytes mapBody(const MapAsk& ask) {
    ByteStream out(256);
    FakeLocationContext context;
    int32_t s = out.writeByte(5) | out.writeByte(100) | out.writeInt(ask.spanX) |
                out.writeInt(ask.spanY) | out.writeShort(ask.width) | out.writeShort(ask.height) |
                out.writeShort(200) | out.writeShort(ask.zoomPair);
    for (const int32_t value : {1, 0, 3, 0, ask.kind}) s |= out.writeByte(value);
    if (ask.kind == 1) {
        AppLocation place(context, Location::kKindCoordinates);
        place.latitude = ask.latitude;
        place.longitude = ask.longitude;
        s |= place.writeTo(out, false, false) | out.writeByte(ask.zoom);
    } else if (ask.kind == 2) {
        s |= out.writeByte(ask.zoom) | out.writeShort(ask.viewId) | out.writeByte(ask.last);
    } else {
        s |= out.writeByte(ask.zoom);
    }
    EXPECT_EQ(s, 0);
    return unread(out);
}

// The plain body (kind 4) of the traffic alternatives' pictures.
Bytes plainMapBody(int32_t width, int32_t height) {
    // There are no spans, no position and nothing after the leading part: the server works out by
    // itself what the picture has to show.
    ByteStream out(64);
    int32_t s = out.writeByte(5) | out.writeByte(100) | out.writeInt(0) | out.writeInt(0) |
                out.writeShort(width) | out.writeShort(height) | out.writeShort(120) |
                out.writeShort(0);
    for (const int32_t value : {0, 0, 0, 0}) s |= out.writeByte(value);
    EXPECT_EQ(s, 0);
    return unread(out);
}

// A decoded PNG: its size and RGB pixels.
struct Decoded {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;

    // Three bytes for each pixel, row by row. In a picture 240 wide the pixel at 120, 100 starts
    // at (100 * 240 + 120) * 3 = 72360. Coordinates outside the picture are not checked.
    std::array<int32_t, 3> at(int32_t x, int32_t y) const {
        const size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

bool decodePng(const std::vector<uint8_t>& bytes, Decoded& out) {
    png_image image{};
    // libpng's simplified reader checks this version first and refuses a structure in which it is
    // not set.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return false;
    // Asks libpng to convert whatever the file holds to three bytes per pixel. It has to be set
    // before the buffer's size is worked out, since the size depends on it.
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int32_t>(image.width);
    out.height = static_cast<int32_t>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which is what at() relies on.
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// An answer 9 read as the client's route result reads it.
struct ReadView {
    // The result is given the context, so the context is declared first: it is created before the
    // result and destroyed after it.
    explicit ReadView(testing::FakeRequestHost& host) : result(host.platform, context) {
        result.init(nullptr);
    }
    bool read(const Bytes& bytes) {
        ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        return result.read(in) == RouteResult::kStatusRead && in.available() == 0;
    }
    // Answer 7: the record id it names, and the places into the result.
    int32_t readPlaces(const Bytes& bytes) {
        // Meant to follow read on the same object, as the two answers describe one view. The id
        // returned is compared with the record of answer 9 by the callers.
        ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        int32_t id = 0;
        EXPECT_EQ(in.readInt(id), 0);
        EXPECT_EQ(result.readLocations(in), 0);
        EXPECT_EQ(in.available(), 0);
        return id;
    }
    // Needs a result that was read before, since the values come from its package. In these tests
    // 0 and 1 are the centre's latitude and longitude, 2 the projection's longitude and 3 and 4
    // the spans.
    int32_t header(int32_t i) const { return result.package()->headerValue(i); }

    FakeLocationContext context;
    RouteResult result;
};

TEST(NavServerMapView, AViewIsAPictureOfTheAskedSizeFollowedByThePlacesInIt) {
    const CityWorld world(kSeed);
    const End from{world.streets()[0].name, 5};
    const End to{world.streets()[15].name, 130};
    const CityWorld::Point destination = placeOf(world, to);
    int32_t latitude = 0;
    int32_t longitude = 0;
    ASSERT_TRUE(CityWorld::toDegrees(destination, latitude, longitude));
    Session client;
    ASSERT_FALSE(client.startSession().empty());
    // The route is driven first: its destination has to appear in the list of places, and the
    // plain request has nothing else to show.
    ASSERT_TRUE(client.exchange(4, routeBody(from, to)).done);

    struct Case {
        const char* name;
        MapAsk ask;
        bool storesView;
    };
    const Case cases[] = {
        {"around the destination", {1, 5000, 5000, 240, 200, 0x0305, 4, latitude, longitude}, true},
        {"plain: the route being driven", {4, 0, 0, 120, 90, 0, 255}, false},
    };
    // Record ids have to rise from view to view, beginning above zero.
    int32_t lastRecord = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain kind has a shorter body, so it is written by its own function, which takes
        // just the size.
        const Bytes body =
            c.ask.kind == 4 ? plainMapBody(c.ask.width, c.ask.height) : mapBody(c.ask);
        const Heard heard = client.exchange(6, body);
        ASSERT_TRUE(heard.done) << heard.code << " " << heard.text;
        ASSERT_EQ(heard.types(), (std::vector<int32_t>{9, 7}));
        ReadView view(client.host);
        ASSERT_TRUE(view.read(heard.answers[0].second));
        const RouteResult& result = view.result;
        EXPECT_GT(result.distance(), lastRecord);  // a new record id each time
        lastRecord = result.distance();
        // The zoom comes back as a signed byte, so the 255 that was sent reads as -1.
        EXPECT_EQ(result.flag(), c.ask.zoom == 255 ? -1 : c.ask.zoom);
        // A negative value says that the view was not kept. Only a kept one can be asked for again
        // by its id.
        EXPECT_EQ(result.value() >= 0, c.storesView);
        if (c.ask.kind != 4) {
            EXPECT_EQ(view.header(0), latitude);
            EXPECT_EQ(view.header(1), longitude);
            EXPECT_EQ(view.header(3), c.ask.spanX);
            EXPECT_EQ(view.header(4), c.ask.spanY);
        }
        EXPECT_EQ(view.header(2), CityWorld::kOriginLongitude);
        EXPECT_EQ(view.header(5), 0);
        EXPECT_EQ(result.package()->value16(), c.ask.kind == 4 ? 0 : c.ask.zoomPair);
        Decoded picture;
        // The package holds a complete PNG file, so its size is taken from the picture itself and
        // not from the answer's fields.
        ASSERT_TRUE(decodePng(result.package()->bytes(), picture));
        EXPECT_EQ(picture.width, c.ask.width);
        EXPECT_EQ(picture.height, c.ask.height);
        if (c.ask.kind != 4) {
            // The destination, at the view's centre, is marked there.
            EXPECT_EQ(picture.at(c.ask.width / 2, c.ask.height / 2),
                      (std::array<int32_t, 3>{200, 30, 30}));
        }

        // Answer 7 names the record; its places lie in the view and include the route's
        // destination.
        EXPECT_EQ(view.readPlaces(heard.answers[1].second), result.distance());
        bool destinationListed = false;
        for (const auto& place : result.locations()) {
            // A fresh projection with its origin at the view's centre, so the metres it gives are
            // the distance from the middle.
            EXPECT_EQ(place->storedKind, 1);
            GeoProjection centre;
            centre.setOrigin(view.header(0), view.header(1), view.header(2));
            ASSERT_TRUE(centre.toMetres(place->latitude, place->longitude));
            // A span of 5000 allows 250 m to either side of the centre, and one more for rounding.
            EXPECT_LE(std::abs(centre.first()), view.header(3) / 20 + 1);
            EXPECT_LE(std::abs(centre.second()), view.header(4) / 20 + 1);
            // One match is enough, so the results are gathered with OR over all the places.
            // Position, street and number have to fit in the same place.
            destinationListed |= place->latitude == latitude && place->longitude == longitude &&
                                 textOf(place->text3) == world.streets()[15].name &&
                                 textOf(place->text4) == "130";
        }
        EXPECT_TRUE(destinationListed);
    }
    EXPECT_TRUE(client.server.requestLog().back().find(" kind=4 centre=") != std::string::npos);
    // The last line belongs to the plain request, so the one before it is that of the first case.
    const std::string first = client.server.requestLog()[client.server.requestLog().size() - 2];
    EXPECT_TRUE(first.find("answers=9,7,end kind=1 centre=" + std::to_string(latitude) + "," +
                           std::to_string(longitude) + " spans=5000,5000") != std::string::npos)
        << first;
}

// The current view (kind 3) is drawn around where the device is: the start of the route it
// drives until a route update names a place on it, then that place.
TEST(NavServerMapView, TheCurrentViewIsAroundTheDrivesLastReportedPlace) {
    const CityWorld world(kSeed);
    const End from{world.streets()[0].name, 5};
    const End to{world.streets()[15].name, 130};
    CityWorld::Place origin;
    CityWorld::Place destination;
    ASSERT_EQ(world.findAddress(from.street, from.number, origin), CityWorld::kOk);
    ASSERT_EQ(world.findAddress(to.street, to.number, destination), CityWorld::kOk);
    std::vector<CityWorld::Piece> pieces;
    // The test works out the same route in its own town, to know which road the third segment lies
    // on.
    ASSERT_EQ(world.findRoute(origin, destination, pieces), CityWorld::kOk);
    ASSERT_GE(pieces.size(), 3u);
    const CityWorld::Piece& third = pieces[2];
    // The third piece has to be at least as long as the 40 m reported on it, otherwise the place
    // would lie beyond its end.
    ASSERT_GE(std::abs(third.toAlong - third.fromAlong), 40);
    // On a piece driven against its edge's direction the position along the edge falls: from 100
    // it is 60 after 40 m, and 140 in the other direction.
    const CityWorld::Point reported =
        world.pointAlong(third.edge, third.reverse ? third.fromAlong - 40 : third.fromAlong + 40);

    Session client;
    ASSERT_FALSE(client.startSession().empty());
    ASSERT_TRUE(client.exchange(4, routeBody(from, to)).done);
    // A view elsewhere first: the current view is not the last one shown.
    ASSERT_TRUE(
        client.exchange(6, mapBody({1, 5000, 5000, 200, 150, 1, 255, 47010000, 8010000})).done);
    const struct {
        const char* name;
        Bytes update;  // empty: none sent before the view
        // The point expected in the middle of the view, worked out in the test's own town.
        CityWorld::Point centre;
    } cases[] = {
        {"before any update: the route's start", {}, origin.point},
        {"40 m into the route's third segment", {0, 3, 0, 40, 1, 20}, reported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Skipped in the first case, so that the server knows the route but has not heard of any
        // progress on it.
        if (!c.update.empty()) {
            ASSERT_TRUE(client.exchange(14, c.update).done);
        }
        // Kind 3 sends no position, so the centre in the answer can only come from what the server
        // knows of the drive.
        const Heard heard = client.exchange(6, mapBody({3, 20000, 20000, 160, 160, 7, 255}));
        ASSERT_TRUE(heard.done) << heard.code << " " << heard.text;
        ASSERT_EQ(heard.types(), (std::vector<int32_t>{9, 7}));
        ReadView view(client.host);
        ASSERT_TRUE(view.read(heard.answers[0].second));
        int32_t latitude = 0;
        int32_t longitude = 0;
        ASSERT_TRUE(CityWorld::toDegrees(c.centre, latitude, longitude));
        EXPECT_EQ(view.header(0), latitude);
        EXPECT_EQ(view.header(1), longitude);
        EXPECT_EQ(view.header(3), 20000);
        EXPECT_GE(view.result.value(), 0);  // stored for a later kind 2
    }
}

TEST(NavServerMapView, AStoredViewIsServedAgainByTheIdItWasHandedOut) {
    const CityWorld world(kSeed);
    int32_t latitude = 0;
    int32_t longitude = 0;
    ASSERT_TRUE(CityWorld::toDegrees(addressPoint(world, world.streets()[3].name, 45), latitude,
                                     longitude));
    Session client;
    ASSERT_FALSE(client.startSession().empty());
    // Before any view there is no current one.
    EXPECT_EQ(client.exchange(6, mapBody({3})).code, NavServer::kErrNotServed);
    const Heard first =
        client.exchange(6, mapBody({1, 8000, 6000, 200, 150, 1, 255, latitude, longitude}));
    ASSERT_EQ(first.types(), (std::vector<int32_t>{9, 7}));
    ReadView handedOut(client.host);
    ASSERT_TRUE(handedOut.read(first.answers[0].second));
    // Handed out with the first picture. It is the number by which the client asks for the same
    // view later.
    const int32_t viewId = handedOut.result.value();
    ASSERT_GE(viewId, 0);
    // Another view in between: the stored one is still served by its id.
    ASSERT_TRUE(
        client.exchange(6, mapBody({1, 5000, 5000, 200, 150, 1, 255, 47010000, 8010000})).done);

    // The spans stay 0 and no place is given; only the picture's new size is sent. Centre and
    // spans in the answer have to come from the stored view.
    MapAsk stored{2, 0, 0, 320, 240};
    stored.viewId = viewId;
    const Heard again = client.exchange(6, mapBody(stored));
    ASSERT_TRUE(again.done) << again.code << " " << again.text;
    ASSERT_EQ(again.types(), (std::vector<int32_t>{9, 7}));
    ReadView view(client.host);
    ASSERT_TRUE(view.read(again.answers[0].second));
    EXPECT_EQ(view.result.value(), viewId);
    // The view keeps its id while each picture of it gets a record of its own.
    EXPECT_NE(view.result.distance(), handedOut.result.distance());
    EXPECT_EQ(view.header(0), latitude);
    EXPECT_EQ(view.header(1), longitude);
    // The spans are those of the first request and not the zeros sent now.
    EXPECT_EQ(view.header(3), 8000);
    EXPECT_EQ(view.header(4), 6000);
    Decoded picture;
    ASSERT_TRUE(decodePng(view.result.package()->bytes(), picture));
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(view.readPlaces(again.answers[1].second), view.result.distance());
    EXPECT_EQ(view.result.locations().size(), 1u);  // the house the view was asked around

    // An id that was not handed out. Only two views have been stored, so 100 further on there is
    // none.
    stored.viewId = viewId + 100;
    const Heard unknown = client.exchange(6, mapBody(stored));
    EXPECT_TRUE(unknown.failed);
    EXPECT_EQ(unknown.code, NavServer::kErrNotServed);
}

TEST(NavServerMapView, APlainRequestDuringAnOfferGetsAPictureOfEachAlternative) {
    const CityWorld world(kSeed);
    ServerOptions options;
    options.traffic = true;
    Session client(options);
    ASSERT_FALSE(client.startSession().empty());
    // The request wants traffic and is answered with an offer. No route has been chosen yet, so
    // the offer is still open when the map request comes.
    const Heard offered = client.exchange(
        4, routeBody({world.streets()[0].name, 5}, {world.streets()[15].name, 130}, 2));
    ASSERT_EQ(offered.types(), (std::vector<int32_t>{18, 33}));
    Offer offer;
    ASSERT_TRUE(readOffer(offered.answers[1].second, offer));
    const Heard pictures = client.exchange(6, plainMapBody(100, 80));
    ASSERT_TRUE(pictures.done);
    // Two pictures and no list of places, unlike the plain request of a route being driven.
    ASSERT_EQ(pictures.types(), (std::vector<int32_t>{9, 9}));
    for (size_t i = 0; i < 2; ++i) {
        ReadView view(client.host);
        ASSERT_TRUE(view.read(pictures.answers[i].second));
        // The flag comes back signed, so its low byte is compared: an id of 200 would read as -56.
        EXPECT_EQ(view.result.flag() & 0xff, offer.alternatives[i].id);
        Decoded picture;
        ASSERT_TRUE(decodePng(view.result.package()->bytes(), picture));
        EXPECT_EQ(picture.height, 80);
    }
}

TEST(NavServerMapView, BadBodiesGetAnErrorChunkAndTheServerGoesOn) {
    Session client;
    ASSERT_FALSE(client.startSession().empty());
    const Bytes whole = mapBody({1, 5000, 5000, 100, 100, 0, 255, 47001000, 8001000});
    // Each length from 0 up to one byte short of the whole body, so a break inside every field is
    // tried.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Heard heard = client.exchange(6, Bytes(whole.begin(), whole.begin() + cut));
        EXPECT_TRUE(heard.failed);
        EXPECT_EQ(heard.code, NavServer::kErrBadRequest);
    }
    // Three complete bodies that make no sense: a width of 0, a height of 5000 and a place without
    // a position. The third leaves latitude and longitude unset.
    for (const MapAsk& ask : {MapAsk{1, 5000, 5000, 0, 100, 0, 255, 47001000, 8001000},
                              MapAsk{1, 5000, 5000, 100, 5000, 0, 255, 47001000, 8001000},
                              MapAsk{1, 5000, 5000, 100, 100}}) {
        EXPECT_EQ(client.exchange(6, mapBody(ask)).code, NavServer::kErrBadRequest);
    }
    // The very body that was cut above is answered when it is whole, so the failures came from the
    // cuts and the session has survived them.
    EXPECT_EQ(client.exchange(6, whole).types(), (std::vector<int32_t>{9, 7}));
}

// The route planning request (type 21) as the client writes it, between two addresses.
class PlanChoices final : public RouteChoices {
public:
    // One option and one parameter, just enough for both lists in the request to have an entry
    // that the server must read past.
    void addRouteOptions(std::vector<RouteOption>& options) const override {
        options = {RouteOption(3, 100, true)};
    }
    void addRouteParams(std::vector<RouteParam>& params) const override {
        params = {RouteParam(7, String("avoid tolls"))};
    }
};

// Returns the message ready to send, so a test can hand it to exchange or write it to a stream and
// cut it. The two ends may each be an address or a position.
std::unique_ptr<ServerMessage> planRequest(const NetConfigReader& config, int32_t mode,
                                           const End& from, const End& to) {
    // Static, so it outlives the message: the places created with it are still used after this
    // function has returned.
    static FakeLocationContext context;
    auto message = std::make_unique<RouteRequestMessage>(config);
    SharedRef<Location> places[2];
    const End* ends[2] = {&from, &to};
    for (int32_t i = 0; i < 2; ++i) {
        // The same rule as in routeBody: an empty street marks an end given by position.
        const bool byPosition = ends[i]->street.empty();
        auto place =
            std::make_unique<AppLocation>(context, byPosition ? Location::kKindCoordinates : 1);
        if (byPosition) {
            EXPECT_TRUE(CityWorld::toDegrees(ends[i]->at, place->latitude, place->longitude));
        } else {
            place->text3 = String(ends[i]->street.c_str());
            place->text4 = String(std::to_string(ends[i]->number).c_str());
        }
        places[i] = SharedRef<Location>(std::move(place));
    }
    message->set(mode, places[0], places[1], PlanChoices());
    return message;
}

// Answer 31 read as the client's planning handler reads it.
struct ReadPlan {
    bool read(const Bytes& bytes) {
        ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        int32_t note = 0;
        int8_t lines = 0;
        int8_t count = 0;
        // A number of lines other than 0 is refused, because this reader does not know how to step
        // over them.
        if (in.readInt(note) != 0 || in.readByte(lines) != 0 || lines != 0 ||
            in.readByte(count) != 0) {
            return false;
        }
        for (int8_t i = 0; i < count; ++i) {
            alternatives.push_back(std::make_unique<RouteAlternative>(nullptr));
            // On the first route that cannot be read the reader stops, with that incomplete route
            // already in the list; so the return value matters and not only the size.
            if (alternatives.back()->read(in) != ByteStream::kOk) return false;
        }
        // The last route has to end where the answer ends.
        return in.available() == 0;
    }
    std::vector<std::unique_ptr<RouteAlternative>> alternatives;
};

// Server, session and a finished planning request in one object, so a test can start from the
// planned routes. The answer is kept beside the routes read from it.
struct PlanFixture {
    explicit PlanFixture(int32_t routes = 1, int32_t mode = 1, const char* language = nullptr)
        : client(options(routes)) {
        // The language is given with the session request and not with the planning request, so the
        // server has to remember it for the session.
        EXPECT_FALSE(client.startSession(language).empty());
        answer = client.exchange(planRequest(client.host.configReader, mode, from, to));
        EXPECT_TRUE(answer.done) << answer.code << " " << answer.text;
        // With any other answer the list of routes stays empty, and the size checks in the tests
        // report it.
        if (answer.types() == std::vector<int32_t>{31}) {
            EXPECT_TRUE(plan.read(answer.answers[0].second));
        }
    }
    static ServerOptions options(int32_t routes) {
        ServerOptions o;
        o.plannedRoutes = routes;
        return o;
    }

    // The order matters: the two ends below take their street names from this town, so it has to
    // be built first.
    const CityWorld world{kSeed};
    End from{world.streets()[0].name, 5};
    End to{world.streets()[15].name, 130};
    Session client;
    Heard answer;
    ReadPlan plan;
};

// The routes offered are named in the phone's language, as its screens name the route kinds; a
// regional variant takes its language's names, any other language the English ones.
TEST(NavServerPlannedRoutes, TheRoutesAreNamedInThePhonesLanguage) {
    const struct {
        const char* language;
        std::vector<std::string> names;
    } cases[] = {
        {"fr",
         {"Itin\u00e9raire le plus rapide", "Itin\u00e9raire le plus court",
          "Troisi\u00e8me itin\u00e9raire"}},
        {"de", {"Schnellste Route", "K\u00fcrzeste Route", "Dritte Route"}},
        {"esmx", {"Ruta m\u00e1s r\u00e1pida", "Ruta m\u00e1s corta", "Tercera ruta"}},
        {"it", {"Fastest route", "Shortest route", "Third route"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // A new server and session for each language, since the language belongs to the session.
        PlanFixture f(3, 1, c.language);
        ASSERT_EQ(f.plan.alternatives.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const RouteAlternative& a = *f.plan.alternatives[i];
            EXPECT_EQ(textOf(a.name), c.names[i]);
            // The summary starts with the same name, followed by a colon. A search from position 0
            // that finds its text only at the very start gives 0.
            EXPECT_EQ(textOf(a.secondText).rfind(c.names[i] + ": ", 0), 0u) << textOf(a.secondText);
        }
    }
}

TEST(NavServerPlannedRoutes, OneRouteOrUnderTheFlagTheFastestShortestAndAThird) {
    for (const int32_t routes : {1, 3}) {
        SCOPED_TRACE(routes);
        PlanFixture f(routes);
        ASSERT_EQ(f.answer.types(), std::vector<int32_t>{31});
        ASSERT_EQ(f.plan.alternatives.size(), static_cast<size_t>(routes));
        // Planning leaves one list of turns for each route, in the order of the routes in the
        // answer, so the steps can be compared with them.
        const std::vector<std::vector<NavServer::Turn>> turns = f.client.server.routeTurns();
        ASSERT_EQ(turns.size(), static_cast<size_t>(routes));
        const std::string names[] = {"Fastest route", "Shortest route", "Third route"};
        std::string ids;
        for (int32_t i = 0; i < routes; ++i) {
            const RouteAlternative& a = *f.plan.alternatives[static_cast<size_t>(i)];
            // The ids are collected separated by commas, as the log line at the end of the test
            // lists them.
            ids += (i == 0 ? "" : ",") + std::to_string(a.id);
            // A separate bit for each route: 1, 2 and 4.
            EXPECT_EQ(a.secondByte, 1 << i);
            EXPECT_EQ(textOf(a.name), names[i]);
            EXPECT_EQ(textOf(a.secondText).rfind(names[i] + ": ", 0), 0u) << textOf(a.secondText);
            EXPECT_GT(a.totalDistance, 0);
            EXPECT_GT(a.totalTime, 0);
            // A step per turn of the route, its details numbered in order, then the arrival.
            const std::vector<NavServer::Turn>& routeTurns = turns[static_cast<size_t>(i)];
            // With five turns a route has six steps, the sixth being the arrival.
            ASSERT_EQ(a.steps.size(), routeTurns.size() + 1);
            for (size_t k = 0; k < routeTurns.size(); ++k) {
                EXPECT_EQ(textOf(a.steps[k]->name), routeTurns[k].street);
                EXPECT_EQ(a.steps[k]->value, static_cast<int32_t>(k));
                // The turn's maneuver kind (1 left, 2 right), which names its picture.
                EXPECT_EQ(a.steps[k]->id, routeTurns[k].side > 0 ? 2 : 1);
                EXPECT_FALSE(a.steps[k]->flag);
                int32_t latitude = 0, longitude = 0;
                // The server's turns are in metres and the steps in degrees, so the test converts
                // with the town's own function before it compares.
                ASSERT_TRUE(
                    CityWorld::toDegrees({routeTurns[k].x, routeTurns[k].y}, latitude, longitude));
                EXPECT_EQ(a.steps[k]->latitude, latitude);
                EXPECT_EQ(a.steps[k]->longitude, longitude);
            }
            EXPECT_EQ(textOf(a.steps.back()->name), f.to.street);
            // The arrival has no details of its own and so carries -1 where the turns carry their
            // index.
            EXPECT_EQ(a.steps.back()->value, -1);
            EXPECT_EQ(a.steps.back()->id, 23);  // the destination
            EXPECT_FALSE(a.steps.back()->flag);
        }
        if (routes == 3) {
            const auto& a = f.plan.alternatives;
            // The fastest route may take as long as the others but no longer, and the shortest may
            // not be longer than the fastest. Equal values are allowed, as one way can be both.
            EXPECT_LE(a[0]->totalTime, a[1]->totalTime);
            EXPECT_LE(a[0]->totalTime, a[2]->totalTime);
            EXPECT_LE(a[1]->totalDistance, a[0]->totalDistance);
            // Routes that happen to be alike still need ids of their own, since a later request
            // names a route by nothing else.
            EXPECT_NE(a[0]->id, a[1]->id);
            EXPECT_NE(a[1]->id, a[2]->id);
        }
        EXPECT_TRUE(
            f.client.server.requestLog().back().ends_with("answers=31,end mode=1 routes=" + ids))
            << f.client.server.requestLog().back();
    }
}

TEST(NavServerPlannedRoutes, UnknownPlacesAndCutBodiesAnswerAnError) {
    PlanFixture f;
    // The body is complete and well formed here; it is the street that the town does not have.
    // That gives another code than the cut bodies below.
    const Heard nowhere =
        f.client.exchange(planRequest(f.client.host.configReader, 0, {"Nowhere Lane", 1}, f.to));
    EXPECT_EQ(nowhere.code, NavServer::kErrNoAddress);
    ByteStream out(1024);
    ASSERT_EQ(planRequest(f.client.host.configReader, 0, f.from, f.to)->write(out), 0);
    const Bytes whole = unread(out);
    // Almost nothing, half, and all but the last byte.
    for (const size_t cut : {size_t{1}, whole.size() / 2, whole.size() - 1}) {
        EXPECT_EQ(f.client.exchange(21, Bytes(whole.begin(), whole.begin() + cut)).code,
                  NavServer::kErrBadRequest)
            << cut;
    }
    // One byte too many is refused as well, so the server reads a planning request to its exact
    // end.
    Bytes longer = whole;
    longer.push_back(0);
    EXPECT_EQ(f.client.exchange(21, longer).code, NavServer::kErrBadRequest);
    // The same body without changes is accepted, so the refusals above were due to its length
    // alone.
    EXPECT_TRUE(f.client.exchange(21, whole).done);
}

// The steps of a planned route come as one view each, centred on the step, the route's id in
// the flag and the step's index in the 16-bit value.
TEST(NavServerPlannedRoutes, EachStepAskedForIsAViewCentredOnIt) {
    PlanFixture f(3);
    ASSERT_EQ(f.plan.alternatives.size(), 3u);
    const RouteAlternative& second = *f.plan.alternatives[1];
    // At least three steps, so that leaving out the first one still leaves more than one view to
    // compare.
    ASSERT_GE(second.stepCount(), 3);
    MapAsk ask{2, 0, 0, 200, 150};
    // In a request of kind 2 the zoom byte names the planned route here, and the two fields after
    // it give the first and the last step wanted.
    ask.zoom = second.id;
    ask.viewId = 1;
    ask.last = 5;  // beyond the last step: only the steps there are
    // Steps 1 to 5 are asked for, and the first step, index 0, is not among them. A route with
    // four steps has the indexes 1 to 3 left and gives three views.
    const int32_t views = std::min(5, second.stepCount() - 1);
    const Heard heard = f.client.exchange(6, mapBody(ask));
    ASSERT_TRUE(heard.done) << heard.code << " " << heard.text;
    ASSERT_EQ(heard.types(), std::vector<int32_t>(static_cast<size_t>(views), 9));
    std::set<int32_t> records;
    for (int32_t i = 0; i < views; ++i) {
        const RouteStep& step = *second.steps[static_cast<size_t>(i + 1)];
        ReadView view(f.client.host);
        ASSERT_TRUE(view.read(heard.answers[static_cast<size_t>(i)].second));
        // In the answers about steps this field holds the step's index and no view id. The steps
        // begin at 1, hence i + 1.
        EXPECT_EQ(view.result.value(), i + 1);
        EXPECT_EQ(view.result.flag() & 0xff, second.id);
        EXPECT_EQ(view.header(0), step.latitude);
        EXPECT_EQ(view.header(1), step.longitude);
        Decoded picture;
        ASSERT_TRUE(decodePng(view.result.package()->bytes(), picture));
        EXPECT_EQ(picture.width, 200);
        records.insert(view.result.distance());
    }
    // Each view has its own record id, even though all of them answer one request.
    EXPECT_EQ(records.size(), static_cast<size_t>(views));
    // The log line shows the range as it was asked for, with the number of views really sent
    // behind it.
    EXPECT_TRUE(f.client.server.requestLog().back().ends_with(
        "kind=2 route=" + std::to_string(second.id) + " steps=1..5 views=" + std::to_string(views)))
        << f.client.server.requestLog().back();
    // A route id that was not planned is a stored view's, which is unknown.
    ask.zoom = 200;
    // The id 200 is not one of the three planned routes, so the request falls through to the
    // stored views and finds nothing there either.
    EXPECT_EQ(f.client.exchange(6, mapBody(ask)).code, NavServer::kErrNotServed);
}

// A guidance request naming a planned route's id (the short body) drives that route.
TEST(NavServerPlannedRoutes, TheShortBodyServesThePlannedRouteOfItsId) {
    PlanFixture f(3);
    ASSERT_EQ(f.plan.alternatives.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const RouteAlternative& planned = *f.plan.alternatives[i];
        // The body is the planned route's id alone, as for an alternative from a traffic offer.
        const Heard heard = f.client.exchange(4, Bytes{planned.id});
        ASSERT_TRUE(heard.done) << heard.code << " " << heard.text;
        EXPECT_EQ(heard.types().at(0), 18);
        // Serving the route adds its turns at the end of the server's list, so the last entry is
        // the route just asked for.
        const std::vector<NavServer::Turn> driven = f.client.server.routeTurns().back();
        // The planned route has one step more, its arrival, which is not a turn.
        ASSERT_EQ(driven.size() + 1, planned.steps.size());
        for (size_t k = 0; k < driven.size(); ++k) {
            EXPECT_EQ(driven[k].street, textOf(planned.steps[k]->name));
        }
    }
}

// The faults of a type reach the planning request as they reach any other.
TEST(NavServerPlannedRoutes, FaultsOfTypeTwentyOneReachThePlanningRequest) {
    struct Case {
        const char* name;
        void (*set)(ServerOptions&);
        int32_t code;
    };
    const Case cases[] = {
        {"error chunk",
         [](ServerOptions& o) {
             o.errorChunk = true;
             o.errorCode = 7;
             o.errorText = "No planning now";
         },
         7},
        {"forced unknown session", [](ServerOptions& o) { o.forceUnknownSession = true; },
         NavServer::kErrUnknownSession},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerOptions options;
        // Limits the faults to planning requests. The session request before and the keep-alive
        // after show that other types go through.
        options.faultType = RouteRequestMessage::kTypeId;
        c.set(options);
        Session client(options);
        ASSERT_FALSE(client.startSession().empty());
        const CityWorld world(kSeed);
        const End from{world.streets()[0].name, 5};
        const End to{world.streets()[15].name, 130};
        const Heard heard = client.exchange(planRequest(client.host.configReader, 1, from, to));
        EXPECT_TRUE(heard.failed);
        EXPECT_EQ(heard.code, c.code);
        // Other types are not faulted.
        EXPECT_TRUE(client.exchange(std::make_unique<KeepAliveMessage>(1)).done);
    }
}

TEST(NavServerPlannedRoutes, TheFlagTakesOneToThreeRoutes) {
    // Both ends of the allowed range and the first value outside on either side.
    for (const auto& [value, ok] : std::vector<std::pair<std::string, bool>>{
             {"1", true}, {"3", true}, {"0", false}, {"4", false}}) {
        ServerOptions options;
        std::string error;
        EXPECT_EQ(options.parse({"--planned-routes", value}, error), ok) << value;
        if (ok) {
            // After a refusal the option is not looked at, since only an accepted value has to be
            // stored.
            EXPECT_EQ(options.plannedRoutes, std::stoi(value));
        }
    }
}

// The English text pack the build makes from resources/texts/en.tsv.
bool loadEnglishTexts(TextTable& texts) {
    std::ifstream in(KELVOR_RUNTIME_ROOT "/res/text_en.bin", std::ios::binary);
    // The extra brackets around the first iterator matter: without them the line would declare a
    // function and not a list.
    const Bytes pack((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file leaves the pack empty, which is caught before the loader sees it; the callers
    // assert on the result.
    return !pack.empty() &&
           texts.load(pack.data(), static_cast<int32_t>(pack.size())) == TextTable::kOk;
}

// Each error answer of the server, and what the client shows for it: the code's text says what
// happened (a place elsewhere on the earth is not a version the server refuses).
TEST(NavServerErrors, EachErrorAnswerCarriesTheCodeWhoseTextSaysWhatHappened) {
    // The table is loaded from the pack the build has made, so the sentences below are those a
    // user would read.
    TextTable texts;
    ASSERT_TRUE(loadEnglishTexts(texts));
    const CityWorld world(kSeed);
    const End house{world.streets()[0].name, 5};
    const End other{world.streets()[15].name, 130};
    // Where a receiver's capture of the test data lies (34 N 117 W), and a point some 7 km
    // north of the town's ring road, more than a kilometre from any road.
    CityWorld::Point elsewhere;
    // Latitude and longitude are whole numbers in millionths of a degree, so 34032940 is 34.03294
    // degrees north.
    ASSERT_TRUE(CityWorld::toMetres(34032940, -117747123, elsewhere));
    const End faraway(elsewhere);
    // Measured from the town's centre, 8000 m further along y.
    const End beyond(CityWorld::Point{world.centre().x, world.centre().y + 8000});
    // Checks the premise of that case first: if the town had a road near this point, the route
    // would be found and no error could be expected.
    CityWorld::Place nearest;
    ASSERT_EQ(world.findNearest(beyond.at, nearest), CityWorld::kNotFound);
    int32_t farLatitude = 0;
    int32_t farLongitude = 0;
    ASSERT_TRUE(CityWorld::toDegrees(elsewhere, farLatitude, farLongitude));

    const char* const outside = "The place lies outside the area that Kelvor Navigator covers.";
    const char* const noAddress = "No address was found.";
    const char* const unreadable = "The server could not read the request. Please try again.";
    struct Case {
        const char* what;
        // Each case is a function of the session, so that requests made in quite different ways
        // can stand in one table and share one server.
        std::function<Heard(Session&)> ask;
        int32_t code;
        const char* shown;
    };
    const Case cases[] = {
        {"a route from a receiver far away",
         [&](Session& c) { return c.exchange(4, routeBody(faraway, other)); },
         NavServer::kErrOutsideWorld, outside},
        {"a route from beyond the ring road",
         [&](Session& c) { return c.exchange(4, routeBody(beyond, other)); },
         NavServer::kErrOutsideWorld, outside},
        {"a route to a place far away",
         [&](Session& c) { return c.exchange(4, routeBody(house, faraway)); },
         NavServer::kErrOutsideWorld, outside},
        {"a route from a street the town has not",
         [&](Session& c) {
             return c.exchange(4, routeBody({"Nowhere Lane", 1}, other));
         },
         NavServer::kErrNoAddress, noAddress},
        {"a route to a house number the street has not",
         [&](Session& c) {
             return c.exchange(4, routeBody(house, {other.street, 9000}));
         },
         NavServer::kErrNoAddress, noAddress},
        {"a cut route request",
         [](Session& c) {
             return c.exchange(4, Bytes{0xff, 1, 0});
         },
         NavServer::kErrBadRequest, unreadable},
        {"a route by the id of no offer", [](Session& c) { return c.exchange(4, Bytes{200}); },
         NavServer::kErrRouteGone, "The route could not be calculated. Please try again."},
        {"a planned route from far away",
         [&](Session& c) {
             return c.exchange(planRequest(c.host.configReader, 1, faraway, other));
         },
         NavServer::kErrOutsideWorld, outside},
        {"a planned route to a street the town has not",
         [&](Session& c) {
             return c.exchange(planRequest(c.host.configReader, 1, house, {"Nowhere Lane", 1}));
         },
         NavServer::kErrNoAddress, noAddress},
        {"a cut planned route request", [](Session& c) { return c.exchange(21, Bytes{0}); },
         NavServer::kErrBadRequest, unreadable},
        {"the address of a point far away",
         [&](Session& c) {
             return c.exchange(std::make_unique<PointMessage>(farLatitude, farLongitude));
         },
         NavServer::kErrOutsideWorld, outside},
        {"a request of a type the server has not",
         [](Session& c) { return c.exchange(99, Bytes{0}); }, NavServer::kErrBadRequest,
         unreadable},
        {"a stored view the server has not",
         [](Session& c) {
             MapAsk ask{2, 0, 0, 200, 150};
             ask.zoom = 200;
             ask.viewId = 1;
             ask.last = 1;
             return c.exchange(6, mapBody(ask));
         },
         NavServer::kErrNotServed,
         "The service is not available at the moment. Please try again later."},
    };
    // One session serves the whole table: an error answer has to leave it usable for the case
    // after it.
    Session client;
    ASSERT_FALSE(client.startSession().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Heard heard = c.ask(client);
        ASSERT_TRUE(heard.failed);
        EXPECT_EQ(heard.code, c.code);
        // The client's own function turns the code and the server's text into the sentence shown.
        // The code has to be the right one, but it is this sentence that tells the user what
        // happened.
        EXPECT_EQ(textOf(networkErrorText(heard.code, String(heard.text.c_str()), texts,
                                          String("Kelvor Navigator"))),
                  c.shown);
    }
    // A session the server forgot: no text, the client opens a new one and asks again.
    client.host.session = String("forgotten");
    const Heard forgotten = client.exchange(std::make_unique<KeepAliveMessage>(1));
    EXPECT_EQ(forgotten.code, NavServer::kErrUnknownSession);
    EXPECT_EQ(textOf(networkErrorText(forgotten.code, String(forgotten.text.c_str()), texts,
                                      String("Kelvor Navigator"))),
              "");
}

// One jam's figures agree wherever the user meets them: the delay the traffic alert speaks is
// the delay of the route's event entries (which guidance and the traffic list show), each
// summary's length reads as guidance writes the route's length and it counts the events the
// route carries; the summary's minutes are the route's whole time, jams and all.
TEST(NavServerTest, AnOffersFiguresAreThoseOfTheRoutesItServes) {
    TextTable texts;
    ASSERT_TRUE(loadEnglishTexts(texts));
    FakeUiConfig config;
    FakeDrawingServices drawing;
    // The client's own formatter, so lengths are rounded here just as on its screens.
    TextFormatter formatter(&texts, config, drawing);
    const CityWorld world(kSeed);
    ServerOptions options;
    options.traffic = true;
    Session client(options);
    ASSERT_FALSE(client.startSession().empty());
    const Heard offered = client.exchange(
        4, routeBody({world.streets()[0].name, 5}, {world.streets()[15].name, 130}, 2));
    ASSERT_EQ(offered.types(), (std::vector<int32_t>{18, 33}));
    Offer offer;
    ASSERT_TRUE(readOffer(offered.answers[1].second, offer));
    ASSERT_EQ(offer.alternatives.size(), 2u);
    // Both alternatives are fetched by their ids and measured, and the offer's text about each is
    // then held against the route itself.
    for (size_t a = 0; a < 2; ++a) {
        SCOPED_TRACE(a);
        const Heard served =
            client.exchange(4, Bytes{static_cast<uint8_t>(offer.alternatives[a].id)});
        ASSERT_TRUE(served.done) << served.code << " " << served.text;
        RouteData route(client.host.platform);
        const std::map<int32_t, int32_t> parts = {{5, 1}, {6, 2}, {36, 4}};
        for (size_t i = 1; i < served.answers.size(); ++i) {
            ASSERT_EQ(
                route.receiveRecord(parts.at(served.answers[i].first), served.answers[i].second),
                RouteData::kTaken);
        }
        // The remaining distance at the first segment is the length of the whole route. -1 marks
        // that it has not been taken yet, so the later segments leave it alone.
        int32_t lengthM = -1;
        RouteWalk walk;
        SegmentRecord record;
        (void)walk.followNext(route, 1, record, [&](const SegmentRecord& segment) {
            if (lengthM < 0) lengthM = segment.remainingDistance;
            return true;
        });
        // The length is formatted from the route's own metres, and the result has to stand in the
        // summary word for word. A server that rounded differently would fail here.
        const std::string length =
            textOf(String(formatter.formatMetricDistance(lengthM, 2, ' ', false)));
        const std::string name = a == 0 ? "Route A: " : "Route B: ";
        EXPECT_TRUE(offer.alternatives[a].summary.starts_with(name + length + ", "))
            << offer.alternatives[a].summary << " for " << lengthM << " m";
        // Summed over the events, because the offer gives one delay for the whole route.
        int32_t delays = 0;
        for (int32_t i = 0; i < route.eventCount(); ++i) {
            RouteEventRecord event;
            ASSERT_EQ(route.eventEntryAt(i, &event), 1);
            delays += event.delayMinutes();
        }
        // The summary and the offer's list count the events the route carries.
        const size_t count = static_cast<size_t>(route.eventCount());
        // Three wordings, for no event, for one and for more; with two events the summary ends in
        // the plural form with a 2.
        const std::string counted = count == 0 ? "no traffic events on route"
                                    : count == 1
                                        ? "1 traffic event on route"
                                        : std::to_string(count) + " traffic events on route";
        EXPECT_TRUE(offer.alternatives[a].summary.ends_with(" min, " + counted))
            << offer.alternatives[a].summary;
        EXPECT_EQ(offer.alternatives[a].eventKinds.size(), count);
        if (a == 0) {
            // The route through the jams: the alert speaks what they add to it, the sum of
            // their delays (one jam's own where there is one).
            ASSERT_GE(route.eventCount(), 1);
            // The delay is compared only for the first alternative. The second has no events, so
            // its sum would be 0.
            EXPECT_EQ(offer.delay, delays);
        } else {
            EXPECT_EQ(route.eventCount(), 0);
        }
    }
    // The planned routes' summaries, for the same lengths the route plan's own rows show.
    PlanFixture plan(3);
    // These routes come from a separate server without traffic and go through the same formatter,
    // so plan and guidance write equal lengths in the same way.
    ASSERT_EQ(plan.plan.alternatives.size(), 3u);
    for (const auto& planned : plan.plan.alternatives) {
        const std::string length =
            textOf(String(formatter.formatMetricDistance(planned->totalDistance, 2, ' ', false)));
        const std::string summary = textOf(planned->secondText);
        // The length stands between the name's colon and the next comma, so both are part of the
        // search and a number inside another one does not match.
        EXPECT_NE(summary.find(": " + length + ", "), std::string::npos)
            << summary << " for " << planned->totalDistance << " m";
    }
}

}  // namespace
}  // namespace kelvor
