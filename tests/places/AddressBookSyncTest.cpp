// The address book's synchronisation over the request queue and a fake HTTP exchange: the
// bytes each request sends, the checks before it goes, the reading of both answers, the
// failures and their texts, the resend after a forgotten session and the cancel.
#include "places/AddressBookSync.h"

#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "net/RecordListMessage.h"
#include "net/StoredDataStateMessage.h"
#include "net/codec/ResponseBuilder.h"
#include "places/AddressBookSyncListener.h"
#include "places/SavedLocation.h"
#include "places/StoredDataReply.h"
#include "tests/support/QueueFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// A text without bytes shows as "<null>", which keeps it apart from an empty one in a log.
std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string("<null>");
}

// Bytes built by hand, big-endian.
struct Hand {
    // Keeps the low eight bits, which the wider writers rely on: u16(300) appends 1 and then 44.
    Hand& byte(int32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Hand& u16(int32_t v) { return byte(v >> 8).byte(v); }
    Hand& i32(uint32_t v) { return byte(int32_t(v >> 24)).byte(int32_t(v >> 16)).byte(int32_t(v >> 8)).byte(int32_t(v)); }
    // A 16-bit length in bytes, then the bytes without a terminator.
    Hand& text(const char* t) {
        u16(static_cast<int32_t>(std::string(t).size()));
        b.insert(b.end(), t, t + std::string(t).size());
        return *this;
    }
    Hand& raw(const Bytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    Bytes b;
};

// Turns each callback into one line of text, so a single comparison covers how many callbacks
// came, in which order and with what content.
class Recorder : public AddressBookSyncListener {
public:
    void onSyncFailed(const SharedRef<ServerMessage>& request, const String& text) override {
        (void)request;
        log += "failed " + utf8(text) + "\n";
    }
    // Ids straight after the answer type belong to the reply itself; those marked # inside
    // brackets belong to one entry. "reply 24 [1 v12 #7 Home]" is answer type 24 with one entry of
    // kind 1, value 12, id 7 and a record named Home.
    void onSyncReply(const SharedRef<ServerMessage>& request,
                     const StoredDataReply& reply) override {
        (void)request;
        log += "reply " + std::to_string(reply.answerType);
        for (const int64_t id : reply.ids) log += " " + std::to_string(id);
        for (const auto& e : reply.entries) {
            log += " [" + std::to_string(e.kind) + " v" + std::to_string(e.value);
            for (const int64_t id : e.ids) log += " #" + std::to_string(id);
            for (const auto& r : e.records) log += " " + utf8(r->name);
            log += "]";
        }
        log += "\n";
    }
    std::string log;
};

// Passes requests on to the real queue and counts them. Requests submitted to the queue directly
// are not in the count.
class CountingSender : public RequestSender {
public:
    explicit CountingSender(NetworManager& queue) : queue_(queue) {}
    void send(SharedRef<ServerMessage> message, RequestListener* listener) override {
        ++sends;
        queue_.submit(message, listener, ServerMessage::kUserPriority);
    }
    // Errors reported here are dropped, since the tests read failures from the listener.
    void reportError(int32_t, const String&, int32_t) override {}
    int32_t sends = 0;

private:
    NetworManager& queue_;
};

class AddressBookSyncTest : public ::testing::Test {
protected:
    AddressBookSyncTest() {
        // Each text carries its own number, so an expected "T57" names the text that was picked.
        // Text 46 also has a placeholder, which must come out replaced by the program's name.
        EXPECT_TRUE(core.setTexts("2\tT2\n28\tT28\n40\tT40\n41\tT41\n42\tT42\n43\tT43\n44\tT44\n45\tT45\n"
                                  "46\tT46 <app_name>\n57\tT57\n152\tT152\n153\tT153\n"
                                  "154\tT154\n155\tT155\n"));
        // Manager and sender lead to the same queue, so a request shows up in the rig by whichever
        // way it goes.
        core.manager = &rig.manager;
        core.sender = &sender;
        core.calls.clear();
    }

    std::unique_ptr<SavedLocation> entry(const char* name, int64_t id) {
        auto e = std::make_unique<SavedLocation>(core.richLocationContext());
        auto place = std::make_unique<AppLocation>(core.richLocationContext(), 8);
        place->text3 = name;
        e->place = SharedRef<Location>(std::move(place));
        e->name = name;
        e->id = id;
        return e;
    }

    // An empty list gives a message with count 0, which the synchronisation has to refuse.
    SharedRef<ServerMessage> fetch(std::initializer_list<std::pair<int32_t, int32_t>> stores) {
        auto m = std::make_unique<StoredDataStateMessage>();
        for (auto [kind, value] : stores) {
            EXPECT_TRUE(m->addEntry(kind, value));
        }
        return SharedRef<ServerMessage>(std::move(m));
    }
    // Kind 0 deletes by id, 1 adds "Home" without an id and 2 updates the entry with that id to
    // "Work". Each message holds one such change.
    SharedRef<ServerMessage> change(int32_t kind, int64_t id = 0) {
        auto m = std::make_unique<RecordListMessage>(RecordListMessage::kSessionMode);
        if (kind == 0) {
            EXPECT_TRUE(m->addId(id));
        }
        if (kind == 1) {
            EXPECT_TRUE(m->addEntry(entry("Home", 0)));
        }
        if (kind == 2) {
            EXPECT_TRUE(m->addSecondEntry(entry("Work", id)));
        }
        return SharedRef<ServerMessage>(std::move(m));
    }

    // The body the last exchange posted ends with the message's bytes.
    Bytes sentTail(size_t n) {
        // A body shorter than n is returned whole, so the comparison fails instead of reading
        // before its start.
        const Bytes& body = rig.last().body();
        return body.size() < n ? body : Bytes(body.end() - static_cast<std::ptrdiff_t>(n), body.end());
    }

    // Needs an exchange already started, so a test runs the queue's passes after send() and before
    // this. The passes made here carry the answer on to the listener.
    void answer(int32_t type, const Bytes& payload) {
        rig.last().respond(ResponseBuilder(7).plainChunk(type, payload).end().str());
        rig.runPasses();
    }

    // Reads and empties the record, so each check sees just what happened since the one before.
    std::string calls() {
        std::string text = core.callText();
        core.calls.clear();
        return text;
    }

    FakeCore core;
    testing::QueueRig rig;
    // Holds a reference to the rig's manager, so the rig has to be declared above it; sync depends
    // on core in the same way.
    CountingSender sender{rig.manager};
    AddressBookSync sync{core, AddressBookSync::kHandlerId};
    Recorder listener;
};

TEST_F(AddressBookSyncTest, RequestBytesAndProgress) {
    // The entry's bytes come from its own writer, so this test pins down what the message puts
    // around them and not the entry's format.
    const Bytes entryWire = [&] {
        ByteStream s(256);
        EXPECT_EQ(entry("Home", 0)->writeEntry(s), ByteStream::kOk);
        return Bytes(s.readPointer(), s.readPointer() + s.available());
    }();
    const Bytes updateWire = [&] {
        ByteStream s(256);
        EXPECT_EQ(entry("Work", 0x100000002LL)->writeEntry(s), ByteStream::kOk);
        return Bytes(s.readPointer(), s.readPointer() + s.available());
    }();
    struct Case {
        const char* name;
        SharedRef<ServerMessage> message;
        Bytes body;
        const char* progress;
    };
    // A fetch starts with the number of stores, then a kind byte and a four-byte value for each,
    // so 300 goes out as 0, 0, 1, 44. In a change, the second, third or fourth byte is 1 for a
    // deletion, an addition or an update. The deleted id travels as two words, high first:
    // 0x1800000005 is 0x18 and then 5.
    const Case cases[] = {
        {"fetch", fetch({{1, 7}, {2, 300}}),
         Hand().byte(2).byte(1).i32(7).byte(2).i32(300).byte(3).byte(1).byte(3).byte(13).byte(4)
             .byte(15).byte(0).b,
         "T155"},
        {"deletion", change(0, 0x1800000005LL),
         Hand().byte(1).byte(1).byte(0).byte(0).i32(0x18).i32(5).b, "T152"},
        {"addition", change(1), Hand().byte(1).byte(0).byte(1).byte(0).raw(entryWire).b, "T153"},
        {"update", change(2, 0x100000002LL), Hand().byte(1).byte(0).byte(0).byte(1).raw(updateWire).b,
         "T154"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)calls();
        // The last argument asks for the progress window, whose text depends on the kind of
        // request.
        sync.send(&listener, c.message, true);
        EXPECT_EQ(calls(), "showConfirmDefault(listener,\"" + std::string(c.progress) + "\")\n");
        rig.runPasses();
        EXPECT_EQ(sentTail(c.body.size()), c.body);
        // A fetch is answered by type 24 with no headers, a change by type 25. The addition,
        // recognised by its third byte, gets one id back, 9; the deletion and the update get an
        // empty payload.
        answer(c.message->typeId() == 15 ? 24 : 25,
               c.message->typeId() == 16 && c.body[2] == 1 ? Hand().byte(1).i32(0).i32(9).b
               : c.message->typeId() == 15                   ? Hand().byte(0).b
                                                             : Bytes{});
        // Has to hold before the next case, because a change is refused while another is under
        // way.
        EXPECT_FALSE(sync.isBusy());
    }
    EXPECT_EQ(listener.log, "reply 24\nreply 25\nreply 25 9\nreply 25\n");
}

TEST_F(AddressBookSyncTest, RefusedRequestsSendNothing) {
    // Accepted, and left unanswered so that the book stays busy for the requests below.
    sync.send(&listener, change(1), false);
    EXPECT_TRUE(sync.isBusy());
    sync.send(&listener, change(0, 4), false);                        // a second change
    sync.send(&listener, SharedRef<ServerMessage>(), false);          // none
    sync.send(&listener, fetch({}), false);                           // count 0
    sync.send(&listener,
              SharedRef<ServerMessage>(std::make_unique<RecordListMessage>(1)), false);  // no flag
    sync.send(&listener, fetch({{1, 0}}), false);                     // fetches may overlap
    rig.runPasses();
    // The four refusals in order: the second change, the missing message, the fetch of nothing and
    // the change without content. The fetch has a text of its own, T40. The last fetch is accepted
    // and adds no line.
    EXPECT_EQ(listener.log, "failed T46 KelvorNav\nfailed T46 KelvorNav\nfailed T40\n"
                            "failed T46 KelvorNav\n");
    EXPECT_EQ(calls(), "");
    // Six calls to send() have started a single exchange.
    EXPECT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.manager.pendingCount(), 1);
}

TEST_F(AddressBookSyncTest, SyncDataAnswers) {
    const auto home = entry("Home", 3);
    const auto work = entry("Work", 4);
    auto wire = [](const SavedLocation& e) {
        // The reader's form: the writer's with the unused byte after the kind.
        ByteStream s(256);
        EXPECT_EQ(e.writeEntry(s), ByteStream::kOk);
        Bytes b(s.readPointer(), s.readPointer() + s.available());
        // Comes to 18, and holds just for names of four letters with an empty description and
        // phone.
        const size_t kindAt = 8 + 2 + 4 + 2 + 2;  // id, "Home"/"Work", two empty texts
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(kindAt + 1), 0);
        // The insertion has already moved the later bytes up by one, so this removes what stood
        // two places after the kind. The length ends up unchanged.
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(kindAt + 3));  // the place's own kind byte
        return b;
    };
    struct Case {
        const char* name;
        Bytes payload;
        const char* log;
    };
    // A header is a kind byte, a four-byte value, an id count and a record count. All headers come
    // first, then each one's ids and records in header order. Ids are joined from two words with
    // the low one unsigned: 0 and 0x80000000 give 2147483648, and 1 and 2 give 4294967298. Kind 5
    // announces three records, but none are read.
    const Case cases[] = {
        {"one header", Hand().byte(1).byte(1).i32(12).u16(1).u16(1).i32(0).i32(0x80000000u)
                           .raw(wire(*home)).b,
         "reply 24 [1 v12 #2147483648 Home]\n"},
        {"two headers",
         Hand().byte(2).byte(1).i32(12).u16(0).u16(2).byte(2).i32(40).u16(1).u16(0)
             .raw(wire(*home)).raw(wire(*work)).i32(1).i32(2).b,
         "reply 24 [1 v12 Home Work] [2 v40 #4294967298]\n"},
        {"three headers: the third is skipped",
         Hand().byte(3).byte(1).i32(12).u16(0).u16(0).byte(2).i32(40).u16(0).u16(0).byte(1)
             .i32(99).u16(1).u16(1).i32(0).i32(7).raw(wire(*work)).b,
         "reply 24 [1 v12] [2 v40]\n"},
        {"kind 5: ids, no records, no value",
         Hand().byte(1).byte(5).i32(12).u16(1).u16(3).i32(0).i32(6).b, "reply 24 [5 v0 #6]\n"},
        {"id count beyond the bytes", Hand().byte(1).byte(1).i32(12).u16(60000).u16(0).b,
         "failed T57\n"},
        {"record cut", Hand().byte(1).byte(1).i32(12).u16(0).u16(2).raw(wire(*home)).b,
         "failed T57\n"},
        {"header cut", Hand().byte(2).byte(1).i32(12).u16(0).u16(0).byte(1).b, "failed T57\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.log.clear();
        sync.send(&listener, fetch({{1, 0}}), false);
        rig.runPasses();
        answer(24, c.payload);
        // An answer that breaks off gives one failure and no partial reply, even when its first
        // record was whole.
        EXPECT_EQ(listener.log, c.log);
    }
}

TEST_F(AddressBookSyncTest, ChangeAnswerIdsAreChecked) {
    sync.send(&listener, change(1), false);
    rig.runPasses();
    // Announces three ids and carries one; the one that did arrive is not reported either.
    answer(25, Hand().byte(3).i32(0).i32(1).b);
    EXPECT_EQ(listener.log, "failed T57\n");
    EXPECT_FALSE(sync.isBusy());
}

TEST_F(AddressBookSyncTest, ErrorTexts) {
    struct Case {
        bool isChange;
        int32_t code;
        const char* text;
    };
    // The same code gives different texts for a change and a fetch: -98 is T43 for one and T41 for
    // the other. The text the server sent along does not appear.
    const Case cases[] = {
        {true, -98, "T43"}, {true, -97, "T45"}, {true, -96, "T44"}, {true, -95, "T42"},
        {false, -98, "T41"}, {false, -95, "T40"}, {false, -97, "T28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        listener.log.clear();
        sync.send(&listener, c.isChange ? change(1) : fetch({{1, 0}}), true);
        rig.runPasses();
        rig.last().respond(ResponseBuilder(7).serverError(c.code, String("server says")).str());
        rig.runPasses();
        EXPECT_EQ(listener.log, "failed " + std::string(c.text) + "\n");
        EXPECT_FALSE(sync.isBusy());
    }
}

TEST_F(AddressBookSyncTest, ForgottenSessionIsResentOnce) {
    sync.send(&listener, change(2, 5), false);
    rig.runPasses();
    rig.last().respond(ResponseBuilder(7).serverError(-61, String("")).str());
    rig.runPasses();
    // After the first -61 the listener hears nothing and the change still counts as under way.
    EXPECT_EQ(sender.sends, 1);
    EXPECT_EQ(listener.log, "");
    EXPECT_TRUE(sync.isBusy());

    // A second -61 ends the request: nothing more goes through the sender, the listener is told
    // and the book is free again.
    rig.last().respond(ResponseBuilder(7).serverError(-61, String("")).str());
    rig.runPasses();
    EXPECT_EQ(sender.sends, 1);
    EXPECT_NE(listener.log, "");
    EXPECT_FALSE(sync.isBusy());
}

TEST_F(AddressBookSyncTest, CancelWhilePending) {
    sync.send(&listener, change(1), true);
    rig.runPasses();
    // The cancel must meet a running exchange, or the checks after it would prove nothing.
    ASSERT_TRUE(rig.last().active());
    (void)calls();
    sync.onCancel(1);
    EXPECT_FALSE(rig.last().active());
    EXPECT_FALSE(sync.isBusy());
    EXPECT_EQ(calls(), "dismissDialog(1)\nreleaseHelper(0,0)\n");
    // Further passes must not bring a late callback for the cancelled request.
    rig.runPasses();
    EXPECT_EQ(listener.log, "");
    // A new change is accepted straight after the cancel.
    sync.send(&listener, change(1), false);
    EXPECT_TRUE(sync.isBusy());
}

}  // namespace
}  // namespace kelvor
