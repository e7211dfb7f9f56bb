// The core's own server requests on the real core: the identity asked of a device that answers
// late or never, the place at a point with its answers and failures, the position for the
// identity, and a forgotten session renewed once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ServerReplyListener.h"
#include "core/api/LocationReplyListener.h"
#include "core/api/RequestSender.h"
#include "foundation/ByteStream.h"
#include "foundation/DeviceIdentity.h"
#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "tests/core/CoreDialogFixture.h"

namespace kelvor::dialogtest {
namespace {

// Records what the core tells the asker. Both callbacks raise calls, so calls == 1 proves exactly
// one callback of either kind. A null place does not mean failure on its own, because onLocation
// may hand over an empty reference; failed tells the two apart.
struct Caller final : LocationReplyListener {
    void onLocation(const SharedRef<Location>& location) override {
        ++calls;
        place = location;
    }
    void onLocationError(const String& text) override {
        ++calls;
        error = str(text);
        failed = true;
    }
    int32_t calls = 0;
    SharedRef<Location> place;
    bool failed = false;
    std::string error;
};

// Copies the unread bytes out of the stream, so two streams can be compared by content and the
// copy can be shortened or replayed.
std::vector<uint8_t> bytesOf(ByteStream& out) {
    const uint8_t* start = out.readPointer();
    return std::vector<uint8_t>(start, start + out.available());
}

class CoreRequestTest : public CoreDialogFixture {
protected:
    ServerReplyListener& replies() { return *core->serverReplies(); }
    NetworManager& manager() { return *core->networManager(); }
    // The message of the request waiting last in the queue.
    SharedRef<ServerMessage> lastQueued() {
        // With an empty queue there is no index n - 1 to ask for, so a null reference comes back,
        // and tests that read the message assert on it first.
        const int32_t n = manager().pendingCount();
        return n > 0 ? manager().pendingAt(n - 1)->message() : SharedRef<ServerMessage>();
    }
    // Plays the server: hands the bytes written to out straight to the reply listener as the
    // answer to message, with no network step between. The bytes go through a new stream, so
    // reading starts at the first one and the size passed is exactly what was written.
    void answer(const SharedRef<ServerMessage>& message, int32_t type, ByteStream& out) {
        std::vector<uint8_t> bytes = bytesOf(out);
        ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        replies().onAnswer(message, type, in, static_cast<int32_t>(bytes.size()));
    }
};

TEST_F(CoreRequestTest, TheIdentityIsAskedUntilTheDeviceAnswersAtMostTenTimes) {
    struct Case {
        int32_t failures;
        int32_t calls;
        int64_t sleptMs;
        bool texts;
    };
    // A try that fails is followed by a pause of 1000 ms, but the last one is not. Three failures
    // give 4 calls and 3000 ms; a device that never answers gives 10 calls and 9 pauses, 9000 ms.
    // The request still goes out then, with every text empty.
    const Case cases[] = {{0, 1, 0, true}, {3, 4, 3000, true}, {100, 10, 9000, false}};
    for (const Case& c : cases) {
        device.cellInfoFailures = c.failures;
        // The rows share one fixture, so both counters start again at zero; otherwise the calls
        // and pauses of earlier rows would add up.
        device.cellInfoCalls = 0;
        services.sleptMs = 0;
        // Slots 2 and 5 are expected back as the third and sixth texts of the identity, while the
        // other five stay empty.
        device.cellTexts[2] = String("262");
        device.cellTexts[5] = String("4711");
        Caller caller;
        core->sendIdentityRequest(&caller, 10, false);
        EXPECT_EQ(device.cellInfoCalls, c.calls) << c.failures;
        EXPECT_EQ(services.sleptMs, c.sleptMs) << c.failures;
        const SharedRef<ServerMessage> sent = lastQueued();
        ASSERT_NE(sent.get(), nullptr);
        EXPECT_EQ(sent->typeId(), ServerReplyListener::kTypeIdentity);
        const String none(u"");
        const DeviceIdentity expected =
            c.texts ? DeviceIdentity(none, none, String("262"), none, none, String("4711"), none)
                    : DeviceIdentity(none, none, none, none, none, none, none);
        // Comparing the message's written form with that of the expected identity checks all seven
        // texts and their order at once.
        ByteStream want(256);
        ByteStream got(256);
        ASSERT_EQ(expected.writeTo(want), ByteStream::kOk);
        ASSERT_EQ(sent->write(got), ByteStream::kOk);
        EXPECT_EQ(bytesOf(got), bytesOf(want)) << c.failures;
        // Drops the outstanding identity request, so the next row starts without a current one.
        core->cancelCurrentRequest();
        EXPECT_FALSE(replies().hasCurrentRequest());
    }
}

TEST_F(CoreRequestTest, AFailedPointRequestGivesThePointOrTheErrorText) {
    struct Case {
        int32_t code;
        bool place;
        const char* error;
    };
    // Codes -10, -11 and -12 still count as an answer: the caller gets a bare position made from
    // the coordinates it asked about. The other two codes reach onLocationError.
    const Case cases[] = {
        {-10, true, ""}, {-11, true, ""}, {-12, true, ""}, {-5, false, "T58"}, {-3, false, ""}};
    for (const Case& c : cases) {
        Caller caller;
        core->sendPointRequest(&caller, 52500000, 13400000);
        const SharedRef<ServerMessage> sent = lastQueued();
        ASSERT_NE(sent.get(), nullptr);
        EXPECT_EQ(sent->typeId(), ServerReplyListener::kTypePoint);
        replies().onRequestFailed(sent, c.code, String("HTTP error 500"));
        ASSERT_EQ(caller.calls, 1) << c.code;
        if (c.place) {
            ASSERT_NE(caller.place.get(), nullptr) << c.code;
            EXPECT_EQ(caller.place->kind, ServerReplyListener::kKindBarePosition);
            EXPECT_EQ(caller.place->latitude, 52500000);
            EXPECT_EQ(caller.place->longitude, 13400000);
        } else {
            EXPECT_TRUE(caller.failed) << c.code;
        }
        // Only this row pins the text: the caller gets T58 and not the "HTTP error 500" that came
        // with the failure.
        if (c.code == -5) {
            EXPECT_EQ(caller.error, c.error);
        }
        // Whichever way the failure is reported, the point request must be forgotten.
        EXPECT_FALSE(replies().hasPointRequest()) << c.code;
    }
}

TEST_F(CoreRequestTest, APlaceAnswerReadsTheFormOfItsKind) {
    struct Case {
        int32_t kind;
        const char* text;
    };
    const Case cases[] = {{13, "Stored name"}, {15, "Rich name"}, {1, "1 Main Street"}};
    for (const Case& c : cases) {
        ByteStream out(1024);
        if (c.kind == 13) {
            StoredLocation stored(*core);
            stored.storedText4 = String(c.text);
            // Kind 13 needs its kind byte written by hand ahead of the record; the other two forms
            // are complete with writeTo alone.
            ASSERT_EQ(out.writeByte(static_cast<int8_t>(13)), ByteStream::kOk);
            ASSERT_EQ(stored.writeTo(out, false, false), ByteStream::kOk);
        } else if (c.kind == 15) {
            RichLocation rich(*core);
            rich.kind = 15;
            rich.name = String(c.text);
            ASSERT_EQ(rich.writeTo(out, false, false), ByteStream::kOk);
        } else {
            AppLocation plain(*core, 1);
            plain.text7 = String(c.text);
            ASSERT_EQ(plain.writeTo(out, false, false), ByteStream::kOk);
        }
        Caller caller;
        core->sendPointRequest(&caller, 100, 200);
        answer(lastQueued(), ServerReplyListener::kAnswerPlace, out);
        ASSERT_EQ(caller.calls, 1) << c.kind;
        ASSERT_NE(caller.place.get(), nullptr) << c.kind;
        EXPECT_EQ(caller.place->kind, c.kind);
        // The test sets no position on the written record, so 100 and 200 are the coordinates of
        // the request, put into the place that was read.
        EXPECT_EQ(caller.place->latitude, 100);
        EXPECT_EQ(caller.place->longitude, 200);
        if (c.kind == 13) {
            // The cast shows that the object really has the class of its kind and does not merely
            // carry the right kind number.
            auto* stored = dynamic_cast<StoredLocation*>(caller.place.get());
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(str(stored->storedText4), c.text);
        } else if (c.kind == 15) {
            auto* rich = dynamic_cast<RichLocation*>(caller.place.get());
            ASSERT_NE(rich, nullptr);
            EXPECT_EQ(str(rich->name), c.text);
        } else {
            ASSERT_NE(dynamic_cast<AppLocation*>(caller.place.get()), nullptr);
            EXPECT_EQ(str(caller.place->text7), c.text);
        }
    }
}

TEST_F(CoreRequestTest, ACutPlaceAnswerGivesTheParseError) {
    AppLocation plain(*core, 1);
    plain.text7 = String("1 Main Street");
    ByteStream whole(512);
    ASSERT_EQ(plain.writeTo(whole, false, false), ByteStream::kOk);
    std::vector<uint8_t> bytes = bytesOf(whole);
    // Half the record is gone, so reading runs out of bytes midway. The caller must then get one
    // error and no half-filled place.
    bytes.resize(bytes.size() / 2);
    ByteStream cut(bytes.data(), static_cast<int32_t>(bytes.size()));
    Caller caller;
    core->sendPointRequest(&caller, 1, 2);
    answer(lastQueued(), ServerReplyListener::kAnswerPlace, cut);
    EXPECT_EQ(caller.calls, 1);
    EXPECT_TRUE(caller.failed);
    EXPECT_EQ(caller.place.get(), nullptr);
}

TEST_F(CoreRequestTest, ThePositionForTheIdentityHoldsForItsValidity) {
    struct Case {
        int32_t seconds;
        uint32_t validMs;
    };
    // In the answer, time holds a validity in seconds; in the session it becomes the uptime at
    // which the position expires. 30 is stored as now + 30000, while 0 and -1 fall back to 60000
    // ms.
    const Case cases[] = {{30, 30000}, {0, 60000}, {-1, 60000}};
    for (const Case& c : cases) {
        Caller caller;
        core->sendIdentityRequest(&caller, 50, false);
        GeoPoint point;
        point.latitude = 48100000;
        point.longitude = 11500000;
        point.attribute = 0;
        point.time = c.seconds;
        ByteStream out(64);
        ASSERT_EQ(point.writeTo(out), ByteStream::kOk);
        // Taken before the answer is handled, since the expiry is counted from that moment.
        const uint32_t now = services.GetUptimeMillis();
        answer(lastQueued(), ServerReplyListener::kAnswerPosition, out);
        ASSERT_TRUE(session().storedPosition.has_value()) << c.seconds;
        EXPECT_EQ(static_cast<uint32_t>(session().storedPosition->time), now + c.validMs);
        EXPECT_EQ(session().storedPosition->latitude, 48100000);
        ASSERT_EQ(caller.calls, 1);
        ASSERT_NE(caller.place.get(), nullptr);
        EXPECT_EQ(caller.place->kind, ServerReplyListener::kKindDevicePosition);
        EXPECT_EQ(caller.place->latitude, 48100000);
        EXPECT_EQ(caller.place->longitude, 11500000);
        EXPECT_FALSE(replies().hasCurrentRequest());
        // Moves the clock so each row expects a different expiry. The last two rows both add
        // 60000, and with a still clock a value left by the one would satisfy the other.
        services.advance(1000);
    }
}

TEST_F(CoreRequestTest, AnIdentityTakenWithoutAPositionHandsAnEmptyHolder) {
    Caller caller;
    core->sendIdentityRequest(&caller, 50, false);
    // Nothing is written to this stream, so the answer has a length of zero; 4 is only the size it
    // is created with.
    ByteStream none(4);
    answer(lastQueued(), ServerReplyListener::kAnswerIdentityDone, none);
    EXPECT_EQ(caller.calls, 1);
    EXPECT_FALSE(caller.failed);
    EXPECT_EQ(caller.place.get(), nullptr);
    EXPECT_FALSE(replies().hasCurrentRequest());
}

TEST_F(CoreRequestTest, AFailedIdentityIsShownOnlyWhenTheCallerAllowsAndTheCoreIsNotQuiet) {
    struct Case {
        bool report;
        bool quiet;
        int32_t code;
        bool shown;
        bool markKept;
    };
    // The message appears only with report set and quiet clear, for both codes. The mark follows
    // another rule: it is lost when code 3 meets report, even if quiet keeps the message away, and
    // -5 leaves it alone.
    const Case cases[] = {
        {false, false, -5, false, true}, {true, false, -5, true, true},
        {true, true, -5, false, true},   {true, false, 3, true, false},
        {true, true, 3, false, false},   {false, false, 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.report << c.quiet << " " << c.code);
        (void)core->dismissProgress(true);  // the message of the row before
        // Cleared after the dismissal, so nothing logged by closing the old message counts for
        // this row.
        log.clear();
        // Sets the mark again each time, because a row with code 3 may have cleared it.
        replies().setReportBytes(c.quiet, true);
        Caller caller;
        core->sendIdentityRequest(&caller, 50, c.report);
        replies().onRequestFailed(lastQueued(), c.code, String("HTTP error 500"));
        EXPECT_EQ(caller.calls, 1);
        EXPECT_TRUE(caller.failed);
        // The caller's own text stays empty in every row; the wording goes to the progress message
        // alone.
        EXPECT_EQ(caller.error, "");
        // rfind with position 0 matches only at the start, so this asks whether the last log entry
        // begins with "progress ".
        const bool shown = !log.empty() && log.back().rfind("progress ", 0) == 0;
        EXPECT_EQ(shown, c.shown) << (log.empty() ? "" : log.back());
        if (c.shown && c.code == -5) {
            EXPECT_EQ(log.back(), "progress [T58] 3 6000");
        }
        EXPECT_EQ(replies().reportMark(), c.markKept);
    }
}

}  // namespace
}  // namespace kelvor::dialogtest
