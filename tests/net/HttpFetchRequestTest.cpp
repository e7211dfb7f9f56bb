/*
 * Runs messages that carry a URL of their own through the request queue, against a fake platform
 * and clock, with the setting that sends them as plain fetches switched on. A fetch posts the
 * message body with no header and expects a single answer: a two-byte length, then that many
 * bytes. The tests submit a message, run scheduler passes so that it goes out, play the server on
 * the last exchange and compare what the listener recorded. The retry timetable is checked too, as
 * is the framed form the same message takes without the setting.
 */
#include "net/HttpFetchRequest.h"

#include "net/NetConfigReader.h"
#include "net/codec/ResponseBuilder.h"
#include "tests/support/NetFakes.h"
#include "tests/support/QueueFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::string>;
using testing::idMessage;
using testing::QueueRig;
using testing::RecordingListener;

const char* const kOwnUrl = "http://fetch.example/t?q=1";

// A queue that sends messages with their own URL as fetches.
struct FetchRig : QueueRig {
    // Set while the rig is being built, so the flag is in place before a test can submit anything.
    FetchRig() { owner.configReader.flags[NetConfigReader::kFetchRequestsItem] = true; }
};

// An event lists the answer type, the length and then the bytes the listener took. A fetch gives
// type -1 and the length of the text alone, but its stream starts at the length field: "abc" is
// announced as 3 while 5 bytes can be read. No "done" follows the answer.
TEST(HttpFetchRequestTest, PostsTheBodyAloneAndHandsOverOneText) {
    struct Case {
        const char* name;
        std::string response;
        int32_t toRead;
        Events events;
    };
    // The first literal is split because "\x03abc" would be one hex escape, and sizes are given
    // because a zero byte would end the string. In the third case the field says 1, so the stream
    // holds 2 + 1 bytes and a read of 4 fails with -1, although the server sent 4.
    const Case cases[] = {
        {"00 03 abc",
         std::string("\x00\x03"
                     "abc",
                     5),
         5,
         {"answer -1 3 00 03 61 62 63"}},
        {"an empty text", std::string("\x00\x00", 2), -1, {"answer -1 0"}},
        {"bytes after the text are not the answer's",
         std::string("\x00\x01xy", 4),
         4,
         {"answer -1 1 read -1"}},
        {"a text that fills the length field",
         [] {
             // 0xffff is the largest length two bytes can hold, so this is the upper limit of the
             // format.
             const Bytes answer = ResponseBuilder::fetchAnswer(Bytes(0xffff, 'a'));
             return std::string(answer.begin(), answer.end());
         }(),
         2,
         {"answer -1 65535 FF FF"}},
    };
    for (const Case& c : cases) {
        FetchRig rig;
        RecordingListener listener;
        listener.toRead = c.toRead;
        rig.manager.submit(idMessage(1, String(kOwnUrl)), &listener, 50);
        rig.runPasses();
        ASSERT_EQ(rig.sent().size(), 1u) << c.name;
        EXPECT_EQ(testing::textOf(rig.last().url()), kOwnUrl) << c.name;
        EXPECT_EQ(rig.last().body(), Bytes{1}) << c.name;
        rig.last().respond(c.response);
        // Longer than the 3000 ms before a first retry, so a fetch repeated after its answer would
        // show in the checks below.
        rig.runFor(20000);
        EXPECT_EQ(listener.events, c.events) << c.name;
        EXPECT_EQ(rig.sent().size(), 1u) << c.name;
        EXPECT_EQ(rig.manager.activeRequest(), nullptr) << c.name;
    }
}

TEST(HttpFetchRequestTest, TheTextIsAByteStreamString) {
    struct TextListener final : RequestListener {
        void onRequestFailed(const SharedRef<ServerMessage>&, int32_t, const String&) override {}
        void onAnswer(const SharedRef<ServerMessage>&, int32_t, ByteStream& stream,
                      int32_t) override {
            // readString takes the length field as well, which is why the stream must be handed
            // over positioned in front of it.
            EXPECT_EQ(stream.readString(text), 0);
        }
        void onRequestDone(const SharedRef<ServerMessage>&) override {}
        String text;
    };
    FetchRig rig;
    TextListener listener;
    rig.manager.submit(idMessage(1, String(kOwnUrl)), &listener, 50);
    rig.runPasses();
    // The 8 bytes are 2 of length and 6 of text, the accented letter taking two.
    rig.last().respond(std::string("\x00\x06h\xC3\xA9llo", 8) + "trailing");
    rig.runPasses();
    EXPECT_EQ(testing::textOf(listener.text), "h\xC3\xA9llo");
}

TEST(HttpFetchRequestTest, WithoutTheSettingAMessageWithItsOwnUrlGoesAsAnyRequest) {
    QueueRig rig;
    RecordingListener listener;
    rig.manager.submit(idMessage(1, String(kOwnUrl)), &listener, 50);
    rig.runPasses();
    EXPECT_EQ(testing::textOf(rig.last().url()), kOwnUrl);
    EXPECT_EQ(rig.last().body().size(), 14u);  // the 13-byte header, then the body
    rig.last().respond(ResponseBuilder(7).plainChunk(5, Bytes{9}).end().str());
    rig.runPasses();
    EXPECT_EQ(listener.events, (Events{"answer 5 1 09", "done"}));
}

// Four attempts leave three gaps, and the wait grows by 3000 ms with each failure. In the first
// case a gap also holds the 3000 ms spent on the missing answer: 3000 + 3000, then 3000 + 6000,
// then 3000 + 9000.
TEST(HttpFetchRequestTest, AFetchIsTriedFourTimesWhateverItsPriority) {
    struct Case {
        const char* name;
        std::function<void(FakeHttpExchange&)> answer;
        std::vector<uint32_t> gaps;  // between the attempts
        const char* failure;
    };
    const Case cases[] = {
        {"no answer within 3000 ms",
         [](FakeHttpExchange& http) { http.askTimeout(); },
         {6000, 9000, 12000},
         "failed -3 Request timeout"},
        {"the platform's time-out",
         [](FakeHttpExchange& http) { http.reportConnectionError(HttpListener::kTimedOut); },
         {3000, 6000, 9000},
         "failed -3 Request timeout"},
        {"HTTP 404",
         [](FakeHttpExchange& http) { http.reportStatus(404); },
         {3000, 6000, 9000},
         "failed -5 HTTP error 404"},
        {"the text ends short",
         [](FakeHttpExchange& http) {
             http.respond(
                 std::string("\x00\x05"
                             "ab",
                             4));
         },
         {3000, 6000, 9000},
         "failed -1 Network error"},
        {"the length field ends short",
         [](FakeHttpExchange& http) { http.respond(std::string("\x00", 1)); },
         {3000, 6000, 9000},
         "failed -1 Network error"},
        {"a cancel by the user is final",
         [](FakeHttpExchange& http) { http.reportConnectionError(HttpListener::kCancelledByUser); },
         {},
         "failed -4 User cancel"},
    };
    for (const int32_t priority : {50, 10}) {
        for (const Case& c : cases) {
            FetchRig rig;
            std::vector<uint32_t> times;
            rig.owner.platform.httpResponder = [&](FakeHttpExchange& http) {
                times.push_back(rig.owner.platform.GetUptimeMillis());
                c.answer(http);
            };
            RecordingListener listener;
            rig.manager.submit(idMessage(1, String(kOwnUrl)), &listener, priority);
            // The slowest case sends at 0, 6000, 15000 and 27000 ms and gives up at 30000, which
            // leaves plenty of time for a fifth attempt to show itself.
            rig.runFor(120000);
            std::vector<uint32_t> gaps;
            for (size_t i = 1; i < times.size(); ++i) {
                gaps.push_back(times[i] - times[i - 1]);
            }
            EXPECT_EQ(gaps, c.gaps) << c.name << " at " << priority;
            // Comparing the whole list also proves that the failures before the last one were kept
            // from the listener.
            EXPECT_EQ(listener.events, Events{c.failure}) << c.name << " at " << priority;
        }
    }
}

TEST(HttpFetchRequestTest, ARetriedFetchStillAnswers) {
    FetchRig rig;
    RecordingListener listener;
    listener.toRead = 3;
    rig.manager.submit(idMessage(1, String(kOwnUrl)), &listener, 10);
    rig.runPasses();
    rig.last().reportStatus(500);
    rig.runPasses();
    // The retry goes out when this wait is over; from here on last() is the second exchange.
    rig.runFor(3000);
    ASSERT_EQ(rig.sent().size(), 2u);
    EXPECT_EQ(rig.last().body(), Bytes{1});
    rig.last().respond(std::string("\x00\x01z", 3));
    rig.runPasses();
    EXPECT_EQ(listener.events, Events{"answer -1 1 00 01 7A"});
}

}  // namespace
}  // namespace kelvor
