/*
 * Checks single requests against a fake host: how they frame and address their post, how they read
 * a chunked response and how they end. Exchange sends a request and then plays the server,
 * reporting status, bytes and errors with scheduler passes in between, while the listener logs
 * each call as text. Tables pair a response with the exact log and the client id the host should
 * hold afterwards. Other tests cut one response at many offsets, let it fall silent, cancel it, or
 * break the connection while an answer is still waiting.
 */
#include "net/NetRequest.h"

#include "foundation/ByteStream.h"
#include "net/KeepAliveMessage.h"
#include "net/codec/GzipWriter.h"
#include "net/codec/RequestHeader.h"
#include "net/codec/ResponseBuilder.h"
#include "tests/support/FailingStream.h"
#include "tests/support/FakeHttpExchange.h"
#include "tests/support/NetFakes.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::string>;
using testing::FakeRequestHost;
using testing::RecordingListener;

// A message of any type, with a URL of its own when one is given.
class TestMessage final : public ServerMessage {
public:
    // With an empty ownUrl the request works out the address itself. The body byte AB and the
    // reply type 9 are there to be recognised in the hex dump of a posted request.
    TestMessage(int32_t type, String ownUrl = String()) : type_(type), ownUrl_(ownUrl) {}
    int32_t write(ByteStream& stream) const override { return stream.writeByte(0xAB); }
    int32_t typeId() const override { return type_; }
    int32_t replyType() const override { return 9; }
    String text() const override { return ownUrl_; }

private:
    int32_t type_;
    String ownUrl_;
};

SharedRef<ServerMessage> messageOf(int32_t type, String ownUrl = String()) {
    return SharedRef<ServerMessage>(std::make_unique<TestMessage>(type, ownUrl));
}

// One request at a time against a fresh host.
struct Exchange {
    // The request is sent right here, so a test starts with the post made and http pointing at its
    // exchange. The default type and priority are those with a silence limit of 45000 ms.
    explicit Exchange(int32_t type = 22, int32_t priority = 50)
        : request(host, messageOf(type), &listener, priority) {
        request.send();
        http = host.platform.lastRequest();
    }

    // Status 200, then the response in pieces cut at the given offsets, a scheduler pass
    // after each, then the end of the body.
    Events respond(const std::string& response, const std::vector<size_t>& cuts = {}) {
        EXPECT_TRUE(http->askTimeout());
        EXPECT_TRUE(http->reportStatus(200));
        size_t from = 0;
        // Offsets must ascend and lie inside the response, since a piece runs from the previous
        // offset to the next: {2, 5} gives bytes 0 to 1, bytes 2 to 4 and the rest. The pass after
        // a piece makes the reader run dry there, instead of finding the whole response buffered.
        for (const size_t cut : cuts) {
            http->reportBytes(response.substr(from, cut - from));
            host.runPasses();
            from = cut;
        }
        // No pass runs between the last bytes and the end of the body, so the request learns of
        // the end while bytes are still unread and has to read them before it judges the outcome.
        http->reportBytes(response.substr(from));
        http->reportEnd();
        host.runPasses();
        return listener.events;
    }

    // The order of these members matters: the request is given the host by reference and the
    // listener by address, so both must be built before it and destroyed after it.
    FakeRequestHost host;
    RecordingListener listener;
    NetRequest request;
    FakeHttpExchange* http = nullptr;
};

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The posted bytes are a version, four bytes of client id (4D is 77), the message type (16 is 22),
// four bytes of chunk count, the response-seen flag, the reply type and one more byte, 13 in all.
// The body, a single 02, follows and brings Content-Length to 14.
TEST(NetRequestTest, FramesTheBodyBehindTheHeader) {
    FakeRequestHost host;
    host.client = 77;
    NetRequest request(host, SharedRef<ServerMessage>(std::make_unique<KeepAliveMessage>(2)),
                       nullptr, 50);
    request.send();
    FakeHttpExchange* http = host.platform.lastRequest();
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(testing::hexOf(http->body()), "03 00 00 00 4D 16 00 00 00 00 00 00 01 02");

    // Reading the posted bytes back with RequestHeader shows that the writing and the reading side
    // agree on the layout.
    ByteStream body(http->body().data(), static_cast<int32_t>(http->body().size()));
    RequestHeader header;
    ASSERT_EQ(header.read(body), 0);
    EXPECT_TRUE(header.isValid());
    EXPECT_EQ(header.clientId, 77);
    EXPECT_EQ(header.typeId, KeepAliveMessage::kTypeId);

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"User-Agent", "Kelvor"},
        {"Accept", "application/octet-stream"},
        {"Content-Type", "application/octet-stream"},
        {"Content-Length", "14"},
    };
    // An assertion rather than an expectation, because the loop indexes the headers by position
    // and would run past a shorter list.
    ASSERT_EQ(http->headers().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(testing::textOf(http->headers()[i].first), expected[i].first);
        EXPECT_EQ(testing::textOf(http->headers()[i].second), expected[i].second);
    }
}

TEST(NetRequestTest, TheHeaderStopsAtTheFirstFailure) {
    FakeRequestHost host;
    const NetRequest request(host, messageOf(22), nullptr, 50);
    // Two writers go through the same helper, as the request has a writeHeader of its own beside
    // RequestHeader::write.
    EXPECT_EQ(testing::firstFailureFaults(
                  [&](ByteStream& stream) { return request.writeHeader(stream); }),
              "");
    const RequestHeader header;
    EXPECT_EQ(testing::firstFailureFaults([&](ByteStream& stream) { return header.write(stream); }),
              "");
}

TEST(NetRequestTest, TheHeaderOfALaterRequestCarriesWhatTheResponsesGave) {
    Exchange first;
    first.respond(ResponseBuilder(77).plainChunk(5, Bytes{1, 2, 3}).end().str());
    // The end chunk does not count: one answer and an end leave the count at 1.
    EXPECT_EQ(first.request.chunkCount(), 1);
    EXPECT_TRUE(first.request.responseSeen());
    EXPECT_EQ(first.host.client, 77);

    // The client id belongs to the host and the chunk count to the request. So 4D, learned from
    // the first response, appears in this header, while the count and the response-seen flag start
    // again at zero.
    NetRequest next(first.host, messageOf(21), nullptr, 50);
    next.send();
    EXPECT_EQ(testing::hexOf(first.host.platform.lastRequest()->body()),
              "03 00 00 00 4D 15 00 00 00 00 00 09 01 AB");
}

TEST(NetRequestTest, PostsToTheSessionUrl) {
    struct Case {
        const char* name;
        int32_t type;
        const char* ownUrl;
        const char* sessionServer;
        const char* session;
        const char* url;
    };
    // Type 8 is the session request. It goes to the session server if that setting holds a text,
    // and to the ordinary server if the text is empty. A URL of the message's own wins over both
    // and gets no sid. In the encoded case each byte outside the URL-safe set becomes a percent
    // sign and two hex digits, so a letter stored as the bytes C3 BC turns into %C3%BC.
    const Case cases[] = {
        {"before the session", 22, nullptr, nullptr, "FF", "http://nav.example/srv/?sid=FF"},
        {"a session id", 22, nullptr, nullptr, "a1B2-._~", "http://nav.example/srv/?sid=a1B2-._~"},
        {"an id with bytes outside the URL-safe set", 22, nullptr, nullptr, "a b/\xC3\xBC&",
         "http://nav.example/srv/?sid=a%20b%2F%C3%BC%26"},
        {"session request to its own server", 8, nullptr, "http://session.example", "FF",
         "http://session.example/?sid=FF"},
        {"session request without one", 8, nullptr, "", "FF", "http://nav.example/srv/?sid=FF"},
        {"only the session request goes there", 22, nullptr, "http://session.example", "FF",
         "http://nav.example/srv/?sid=FF"},
        {"a message with a URL of its own", 8, "http://elsewhere/x", "http://session.example", "FF",
         "http://elsewhere/x"},
    };
    for (const Case& c : cases) {
        FakeRequestHost host;
        if (c.sessionServer != nullptr) {
            host.configReader.texts[NetConfigReader::kSessionServerUrlItem] =
                String(c.sessionServer);
        }
        host.session = String(c.session);
        NetRequest request(host, messageOf(c.type, c.ownUrl ? String(c.ownUrl) : String()), nullptr,
                           50);
        request.send();
        ASSERT_NE(host.platform.lastRequest(), nullptr) << c.name;
        EXPECT_EQ(testing::textOf(host.platform.lastRequest()->url()), c.url) << c.name;
    }
    // A zero inside an id must not end it. The String is therefore built with an explicit count of
    // 3, and the zero comes out as %00.
    const char16_t withZero[] = {u'a', 0, u'b'};
    EXPECT_EQ(testing::textOf(NetRequest::encodeSessionId(String(withZero, 0, 3))), "a%00b");
}

// When the platform cannot supply an HTTP request there is no exchange to report an error, so the
// request has to produce the failure itself. It uses the same -2 as a failed connection and tells
// the host once.
TEST(NetRequestTest, NoHttpRequestFailsTheAttempt) {
    FakeRequestHost host;
    host.platform.httpUnavailable = true;
    RecordingListener listener;
    NetRequest request(host, messageOf(22), &listener, 50);
    request.send();
    host.runPasses();
    EXPECT_EQ(listener.events, Events{"failed -2 HttpConnection error"});
    EXPECT_TRUE(request.isFinished());
    ASSERT_EQ(host.finished.size(), 1u);
}

TEST(NetRequestTest, ResponsesEndAsTheirChunksSay) {
    const Bytes payload = {0x0A, 0x0B, 0x0C};
    Bytes badCrc = GzipWriter::compress(ResponseBuilder::chunkBody(5, payload));
    // Gzip data ends with a four-byte checksum and a four-byte size, so the eighth byte from the
    // end is the first of the checksum. XOR with FF changes it whatever its value, and the
    // compressed data before it stays intact.
    badCrc[badCrc.size() - 8] ^= 0xFF;
    // A chunk body starts with a type byte and a four-byte length, high byte first. Index 4 is
    // therefore the low byte of the length, which was 3 for this payload.
    Bytes shortBody = ResponseBuilder::chunkBody(5, payload);
    shortBody[4] = 10;  // the length field says 10; 3 bytes follow
    const Bytes statusOnly = {5};
    // A server error carries a code byte and then a text with a two-byte length in front. This
    // payload is 1 + 2 + 2 bytes, and reading its text must stop at the chunk's edge rather than
    // run on into the end chunk behind it.
    ByteStream longText(16);
    ASSERT_EQ(longText.writeByte(3), 0);
    ASSERT_EQ(longText.writeShort(20), 0);  // a text of 20 bytes in a chunk of 5
    ASSERT_EQ(longText.writeShort(0x4142), 0);
    ByteStream zippedError(16);
    ASSERT_EQ(zippedError.writeByte(4), 0);
    ASSERT_EQ(zippedError.writeString(String("zipped")), 0);

    struct Case {
        const char* name;
        std::string response;
        Events events;
        // The id the host should hold at the end. It stays -1 for the unknown version, whose 4D in
        // the place of a client id must not be taken over.
        int32_t clientId;
    };
    // Type 0 is a server error and type 1 the end, compressed or not, while types such as 5 and -3
    // are answers. Lengths are judged before any payload is awaited: -1 and 4194305, one more than
    // 4 MiB, fail with nothing behind them. A compressed chunk is inflated first and its content
    // read by the same rules; 8 MiB of zeros make a small chunk but are refused on inflating. An
    // answer handed over before the body breaks off stays in the log, followed by the failure.
    const Case cases[] = {
        {"an unknown version",
         std::string("\x01\x00\x00\x00\x4D", 5),
         {"failed -2 Unknown header version: 1"},
         -1},
        {"one answer, then the end",
         ResponseBuilder(77).plainChunk(5, payload).end().str(),
         {"answer 5 3 0A 0B 0C", "done"},
         77},
        {"a negative answer type",
         ResponseBuilder(7).plainChunk(-3, {}).end().str(),
         {"answer -3 0", "done"},
         7},
        {"a server error", ResponseBuilder(7).serverError(3, String("x")).str(), {"failed 3 x"}, 7},
        {"a refusing chunk", ResponseBuilder(7).refused().str(), {"failed -60 chunk 100"}, 7},
        {"a negative chunk length",
         ResponseBuilder(7).plainChunkWithLength(5, -1, {}).str(),
         {"failed -2 Bad chunk length: -1"},
         7},
        {"an oversized chunk length",
         ResponseBuilder(7).plainChunkWithLength(5, 4 * 1024 * 1024 + 1, {}).str(),
         {"failed -2 Bad chunk length: 4194305"},
         7},
        {"a negative compressed length",
         ResponseBuilder(7).compressedBytesWithLength(-5, {}).str(),
         {"failed -2 Bad compressed chunk length: -5"},
         7},
        {"an oversized compressed length",
         ResponseBuilder(7).compressedBytesWithLength(0x7fffffff, {}).str(),
         {"failed -2 Bad compressed chunk length: 2147483647"},
         7},
        {"a compressed chunk of nothing",
         ResponseBuilder(7).compressedBytes({}).end().str(),
         {"failed -2 Compressed chunk does not inflate"},
         7},
        {"a compressed answer",
         ResponseBuilder(7).compressedChunk(5, payload, 99).end().str(),
         {"answer 5 3 0A 0B 0C", "done"},
         7},
        {"a compressed chunk whose bytes are not gzip passes them through",
         ResponseBuilder(7).compressedBytes(ResponseBuilder::chunkBody(9, payload)).end().str(),
         {"answer 9 3 0A 0B 0C", "done"},
         7},
        {"a corrupted CRC",
         ResponseBuilder(7).compressedBytes(badCrc).end().str(),
         {"failed -2 Compressed chunk does not inflate"},
         7},
        {"a gzip bomb",
         ResponseBuilder(7)
             .compressedBytes(
                 GzipWriter::compress(ResponseBuilder::chunkBody(5, Bytes(8 << 20)), 1))
             .end()
             .str(),
         {"failed -2 Compressed chunk does not inflate"},
         7},
        {"inflated data shorter than its length",
         ResponseBuilder(7).compressedBytes(GzipWriter::compress(shortBody)).end().str(),
         {"failed -2 Compressed chunk shorter than its length"},
         7},
        {"inflated data without a length",
         ResponseBuilder(7).compressedBytes(GzipWriter::compress(statusOnly)).end().str(),
         {"failed -2 Compressed chunk shorter than its length"},
         7},
        {"a compressed server error",
         ResponseBuilder(7).compressedChunk(0, ResponseBuilder::unreadBytes(zippedError)).str(),
         {"failed 4 zipped"},
         7},
        {"a compressed end", ResponseBuilder(7).compressedChunk(1, {}).str(), {"done"}, 7},
        {"a server error text longer than its chunk",
         ResponseBuilder(7).plainChunk(0, ResponseBuilder::unreadBytes(longText)).end().str(),
         {"failed -2 Unexpected error while reading from HTTP stream: -1"},
         7},
        {"the body ends before the end chunk",
         ResponseBuilder(7).plainChunk(5, payload).str(),
         {"answer 5 3 0A 0B 0C", "failed -1 Network error"},
         7},
        {"the body ends inside a chunk header",
         ResponseBuilder(7).str() + std::string(1, '\0'),
         {"failed -1 Network error"},
         7},
    };
    for (const Case& c : cases) {
        // A fresh host for each case, so that neither the client id nor the finished list carries
        // over from the one before.
        Exchange exchange;
        EXPECT_EQ(exchange.respond(c.response), c.events) << c.name;
        EXPECT_EQ(exchange.host.client, c.clientId) << c.name;
        EXPECT_TRUE(exchange.request.isFinished()) << c.name;
        // The host must hear of the end exactly once, however the request ended; a queue that
        // heard it twice would count a request too many as finished.
        EXPECT_EQ(exchange.host.finished.size(), 1u) << c.name;
    }
}

// Answers of every shape, then the end: the response the split tests feed.
std::string mixedResponse(Events& events) {
    // The payload bytes run from 40 to 53 hex and are all different, so one that is lost, doubled
    // or swapped at a cut shows up in the log.
    Bytes twenty(20);
    for (size_t i = 0; i < twenty.size(); ++i) {
        twenty[i] = static_cast<uint8_t>(0x40 + i);
    }
    // The expected log goes out through the parameter and must match the chunks built below, in
    // the same order. Plain and compressed chunks alternate, and one payload is empty, so a cut
    // meets each of these forms.
    events = {"answer 5 3 01 02 03", "answer 7 20 " + testing::hexOf(twenty), "answer -3 0",
              "answer 6 1 FF", "done"};
    return ResponseBuilder(77)
        .plainChunk(5, Bytes{1, 2, 3})
        .compressedChunk(7, twenty)
        .plainChunk(-3, {})
        .compressedChunk(6, Bytes{0xFF})
        .end()
        .str();
}

TEST(NetRequestTest, AResponseReadsTheSameHoweverItIsCut) {
    Events expected;
    const std::string response = mixedResponse(expected);
    // Cuts run from 1 to one less than the size, so both pieces hold at least a byte and the break
    // falls once at each place: between chunks, inside a length, inside compressed data.
    for (size_t cut = 1; cut < response.size(); ++cut) {
        Exchange exchange;
        EXPECT_EQ(exchange.respond(response, {cut}), expected) << "cut at " << cut;
        EXPECT_EQ(exchange.host.client, 77) << "cut at " << cut;
    }
    {
        // Cutting at all offsets at once makes the reader stop and resume after each byte, which
        // catches state that survives one pause but not several in a row.
        std::vector<size_t> everyByte;
        for (size_t cut = 1; cut < response.size(); ++cut) {
            everyByte.push_back(cut);
        }
        Exchange exchange;
        EXPECT_EQ(exchange.respond(response, everyByte), expected) << "a byte at a time";
    }
    // The seed is constant and the standard defines the sequence of mt19937, so a failing run
    // number can be repeated with the same cuts.
    std::mt19937 random(20261212);
    for (int run = 0; run < 50; ++run) {
        std::vector<size_t> cuts;
        for (size_t at = 0;;) {
            // A piece is 1 to 12 bytes long: the remainder is 0 to 11, and the added 1 keeps the
            // loop moving forward.
            at += 1 + random() % 12;
            if (at >= response.size()) break;
            cuts.push_back(at);
        }
        Exchange exchange;
        EXPECT_EQ(exchange.respond(response, cuts), expected) << "run " << run;
    }
}

TEST(NetRequestTest, TheNextChunkIsReadFromItsPlaceWhateverTheListenerRead) {
    struct Case {
        int32_t toRead;
        Events events;
    };
    // The listener gets a stream that covers one payload. If it reads 0 or 1 of 3 bytes, the rest
    // must be skipped and not be taken for the next chunk; if it asks for 4, the read fails with
    // -1 instead of reaching into what follows. The second chunk is compressed, so both ways of
    // reading a chunk are held to this.
    const Case cases[] = {
        {0, {"answer 5 3", "answer 6 2", "done"}},
        {1, {"answer 5 3 0A", "answer 6 2 0D", "done"}},
        {4, {"answer 5 3 read -1", "answer 6 2 read -1", "done"}},
    };
    for (const Case& c : cases) {
        Exchange exchange;
        exchange.listener.toRead = c.toRead;
        const std::string response = ResponseBuilder(7)
                                         .plainChunk(5, Bytes{0x0A, 0x0B, 0x0C})
                                         .compressedChunk(6, Bytes{0x0D, 0x0E})
                                         .end()
                                         .str();
        EXPECT_EQ(exchange.respond(response), c.events) << c.toRead;
    }
}

TEST(NetRequestTest, StatusesAndConnectionErrors) {
    struct Case {
        const char* name;
        std::function<void(Exchange&)> report;
        Events events;
    };
    // The platform and the listener number their errors differently, which is easy to trip over:
    // platform -1 is reported as -2 and platform -2 as -1, while -3 and -4 keep their numbers. A
    // code outside these four becomes -2, and a bad HTTP status becomes -5.
    const Case cases[] = {
        {"HTTP 404", [](Exchange& e) { e.http->reportStatus(404); }, {"failed -5 HTTP error 404"}},
        {"connection failed",
         [](Exchange& e) { e.http->reportConnectionError(-1); },
         {"failed -2 HttpConnection error"}},
        {"no network",
         [](Exchange& e) { e.http->reportConnectionError(-2); },
         {"failed -1 Network error"}},
        {"the platform timed out",
         [](Exchange& e) { e.http->reportConnectionError(-3); },
         {"failed -3 Request timeout"}},
        {"the user cancelled",
         [](Exchange& e) { e.http->reportConnectionError(-4); },
         {"failed -4 User cancel"}},
        {"an unknown code is a failed connection",
         [](Exchange& e) { e.http->reportConnectionError(-9); },
         {"failed -2 HttpConnection error"}},
        {"reports after the end change nothing",
         [](Exchange& e) {
             e.http->reportStatus(200);
             e.http->reportBytes(ResponseBuilder(7).end().str());
             // The passes have to run here, before the late reports, because they bring the
             // request to its end. Without them the connection error would hit a response not yet
             // read.
             e.host.runPasses();
             e.http->reportConnectionError(-2);
             e.http->reportStatus(500);
             e.http->reportEnd();
         },
         {"done"}},
    };
    for (const Case& c : cases) {
        Exchange exchange;
        c.report(exchange);
        exchange.host.runPasses();
        EXPECT_EQ(exchange.listener.events, c.events) << c.name;
    }
}

TEST(NetRequestTest, AResponseThatFallsSilentTimesOut) {
    const std::string response = ResponseBuilder(7).plainChunk(5, Bytes(40, 1)).end().str();
    struct Case {
        const char* name;
        int32_t type;
        int32_t priority;
        size_t firstBytes;
        uint32_t gapMs;  // before the next bytes, which still leave the reader short
        size_t moreBytes;
        uint32_t periodMs;
    };
    // The limit depends on type and priority: 45000 ms for type 22 at 50, 90000 for type 21 at 50
    // and 900000 for type 21 at 10. In the fourth case 20 more bytes come 30000 ms after the first
    // 3, so the failure is due 75000 ms after the first bytes. The 23 bytes are fewer than the 40
    // of the payload, so the reader still waits for more.
    const Case cases[] = {
        {"nothing after the status", 22, 50, 0, 0, 0, 45000},
        {"silent after the first bytes", 22, 50, 3, 0, 0, 45000},
        {"silent inside a payload", 22, 50, 20, 0, 0, 45000},
        {"the wait counts from the last bytes", 22, 50, 3, 30000, 20, 45000},
        {"a user's route request", 21, 50, 3, 0, 0, 90000},
        {"a background request", 21, 10, 3, 0, 0, 900000},
    };
    for (const Case& c : cases) {
        Exchange exchange(c.type, c.priority);
        FakeHttpExchange& http = *exchange.http;
        http.askTimeout();
        http.reportStatus(200);
        http.reportBytes(response.substr(0, c.firstBytes));
        exchange.host.runPasses();
        if (c.moreBytes > 0) {
            exchange.host.runFor(c.gapMs);
            http.reportBytes(response.substr(c.firstBytes, c.moreBytes));
            exchange.host.runPasses();
        }
        // One millisecond short of the limit nothing may have been reported, and the next one must
        // bring the failure, which pins the limit from both sides.
        exchange.host.runFor(c.periodMs - 1);
        EXPECT_TRUE(exchange.listener.events.empty()) << c.name;
        exchange.host.runFor(1);
        EXPECT_EQ(exchange.listener.events, Events{"failed -3 Request timeout"}) << c.name;
    }
}

TEST(NetRequestTest, ReadsAChunkThatTheGzipToolCompressed) {
    if (std::system("gzip --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no gzip tool";
    }
    const Bytes payload = bytesOf("Continue on the A12 for 14 kilometres.");
    // The process id in the name keeps test runs that share the temporary directory apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("netrequest-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        const Bytes body = ResponseBuilder::chunkBody(12, payload);
        // The stream lives in a block of its own so that it is flushed and closed before the tool
        // opens the file.
        std::ofstream file(dir / "chunk", std::ios::binary);
        file.write(reinterpret_cast<const char*>(body.data()), static_cast<long>(body.size()));
    }
    // Given a file by name, the tool stores that name in the gzip header, a field the reader has
    // to get past to reach the data. It also replaces the file with one ending in .gz, which is
    // the one read next.
    ASSERT_EQ(std::system(("gzip -9 '" + (dir / "chunk").string() + "'").c_str()), 0);
    std::ifstream file(dir / "chunk.gz", std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const Bytes gzip((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);

    Exchange exchange;
    EXPECT_EQ(exchange.respond(ResponseBuilder(7).compressedBytes(gzip).end().str()),
              (Events{"answer 12 " + std::to_string(payload.size()) + " " + testing::hexOf(payload),
                      "done"}));
}

TEST(NetRequestTest, ACancelledRequestIsSilent) {
    Exchange exchange;
    exchange.http->reportStatus(200);
    exchange.request.interrupt(false);
    EXPECT_TRUE(exchange.http->cancelled());
    EXPECT_FALSE(exchange.http->reportBytes(ResponseBuilder(7).end().str()));
    // The fake exchange turns bytes away once it is cancelled, so the request's own entry points
    // are called directly, as a callback already under way would do. The request has to ignore
    // them by itself.
    exchange.request.onResponseBytes();
    exchange.request.onConnectionError(-4);
    exchange.host.runPasses();
    EXPECT_TRUE(exchange.listener.events.empty());
    EXPECT_TRUE(exchange.request.isFinished());
}

TEST(NetRequestTest, AnAnswerNotYetHandedOverIsAskedForAgain) {
    FakeRequestHost host;
    // Two attempts are allowed, so the failure below leads to a queued request instead of ending
    // this one.
    host.limit = 2;
    RecordingListener listener;
    NetRequest request(host, messageOf(22), &listener, 50);
    request.send();
    FakeHttpExchange& http = *host.platform.lastRequest();
    http.reportStatus(200);
    http.reportBytes(ResponseBuilder(7).plainChunk(5, Bytes{1}).str());
    // The reader's steps, driven here one by one: version, client id, kind, chunk head and
    // payload. The answer is then whole, and waits for the run step to hand it over.
    for (int32_t step = 0; step < 5; ++step) {
        request.onResponseBytes();
    }
    // The error must come before a scheduler pass is run: a pass would hand the answer over, and
    // the case under test, an answer read in full but not delivered, would be gone.
    http.reportConnectionError(HttpListener::kConnectionUnavailable);
    host.runPasses();

    EXPECT_TRUE(listener.events.empty());
    ASSERT_EQ(host.queued.size(), 1u);
    // An undelivered answer is not counted, so the next header says 0 and the server sends it
    // again. The response-seen flag is set all the same, because the response had begun. The
    // priority is the base of 50 plus the bonus of 5.
    EXPECT_EQ(host.queued[0]->chunkCount(), 0);
    EXPECT_TRUE(host.queued[0]->responseSeen());
    EXPECT_EQ(host.queued[0]->effectivePriority(), 55);
    // The answer was progress: the failure that followed is the first to count.
    EXPECT_EQ(host.queued[0]->attempts(), 1);
}

}  // namespace
}  // namespace kelvor
