// The stand-in server's address book and inbox: its codec reads the entries the phone writes
// and writes them as the phone reads them; over loopback a client keeps its identity and its
// book across sessions, additions get ids, updates and deletions apply by id, and a fetch
// brings what changed since the client's counter, with the places of the command line.
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "net/RecordListMessage.h"
#include "net/ServerRequest.h"
#include "net/StoredDataStateMessage.h"
#include "net/codec/StoredDataAnswer.h"
#include "net/codec/StoredDataQuery.h"
#include "places/SavedLocation.h"
#include "tests/support/curl/LoopbackClient.h"
#include "tests/support/ui/FakeCore.h"
#include "tools/navserver/NavServer.h"
#include "tools/navserver/ServerOptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Drives the server's address book over a real loopback connection, with the client's own message
// classes on one side and an in-process NavServer on the other. The fixture's helpers build an
// entry, send one message and decode the answer of the expected type into a plain value that a
// test can compare. A test calls startServer first and then session, which puts the answered
// session id into the client's manager before fetch or change is used. The codec and flag tests
// need neither server nor client.
std::string utf8(const String& text) {
    // A null buffer becomes an empty string, because std::string must not be built from a null
    // pointer.
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? bytes.get() : "";
}

class NavServerAddressBook : public ::testing::Test {
public:
    // The kind picks the place's class: 13 gives a StoredLocation, 15 a RichLocation, and other
    // values an AppLocation made with that kind. The name goes into both the place and the entry.
    // An entry to be added keeps id 0, since the server hands out the id.
    std::unique_ptr<SavedLocation> entry(const char* name, int32_t kind, int64_t id = 0) {
        auto e = std::make_unique<SavedLocation>(core.richLocationContext());
        RichLocationContext& places = core.richLocationContext();
        if (kind == 13) {
            auto p = std::make_unique<StoredLocation>(places);
            p->storedText4 = name;
            p->storedText7 = "0123";
            p->latitude = 51000000;
            e->place = SharedRef<Location>(std::move(p));
        } else if (kind == 15) {
            auto p = std::make_unique<RichLocation>(places);
            p->name = name;
            p->phoneNumber = "0456";
            e->place = SharedRef<Location>(std::move(p));
        } else {
            auto p = std::make_unique<AppLocation>(places, kind);
            p->text3 = name;
            p->latitude = 51000000;
            e->place = SharedRef<Location>(std::move(p));
        }
        e->name = name;
        e->description = "d";
        e->phone = "p";
        e->id = id;
        return e;
    }

    void startServer(ServerOptions options) {
        // Port 0 lets the system pick a free port, so parallel runs do not collide. start()
        // answers the port the client has to connect to.
        options.port = 0;
        server = std::make_unique<NavServer>(std::move(options));
        port = server->start();
        ASSERT_GT(port, 0);
        client = std::make_unique<LoopbackClient>(core.services, core.scheduler(), port);
    }

    // A session with the identity given (-1, -1: none); answers the identity the server gave.
    std::pair<int32_t, int32_t> session(int32_t high, int32_t low) {
        auto request = std::make_unique<ServerRequest>();
        request->setIdentity(high, low);
        const LoopbackClient::Heard heard = client->exchange(SharedRef<ServerMessage>(std::move(request)));
        // An exchange can bring several answers, so the session answer is picked by its type, 11.
        for (const auto& [type, bytes] : heard.answers) {
            if (type != 11) continue;
            ByteStream reply(bytes.data(), static_cast<int32_t>(bytes.size()));
            int8_t action = 0;
            String id;
            int32_t h = 0;
            int32_t l = 0;
            // The reads follow the wire order: one byte, the session id, then the high and low
            // halves of the identity.
            EXPECT_EQ(reply.readByte(action), 0);
            EXPECT_EQ(reply.readString(id), 0);
            EXPECT_EQ(reply.readInt(h), 0);
            EXPECT_EQ(reply.readInt(l), 0);
            // Later messages go out under this session, which is how the server can tell whose
            // book they concern.
            client->manager().setSessionId(id);
            return {h, l};
        }
        ADD_FAILURE() << "no session answer";
        return {0, 0};
    }

    // The answer of one type to a message; its bytes.
    std::vector<uint8_t> answerOf(SharedRef<ServerMessage> message, int32_t type) {
        const LoopbackClient::Heard heard = client->exchange(std::move(message));
        for (const auto& [t, bytes] : heard.answers) {
            if (t == type) return bytes;
        }
        ADD_FAILURE() << "no answer " << type;
        return {};
    }

    // A fetch of the book since counter: "counter | deleted ids | name:id ...".
    std::string fetch(int32_t since) {
        auto message = std::make_unique<StoredDataStateMessage>();
        // Asks about one kind of data, 1, from the given counter on; the reply must therefore hold
        // exactly one block.
        EXPECT_TRUE(message->addEntry(1, since));
        const std::vector<uint8_t> bytes = answerOf(SharedRef<ServerMessage>(std::move(message)), 24);
        ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        uint8_t count = 0;
        int8_t kind = 0;
        int32_t value = 0;
        uint16_t ids = 0;
        uint16_t records = 0;
        EXPECT_EQ(in.readByte(count), 0);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(in.readByte(kind), 0);
        EXPECT_EQ(in.readInt(value), 0);
        // Both counts precede the two lists, so they are read before the first deleted id.
        EXPECT_EQ(in.readShort(ids), 0);
        EXPECT_EQ(in.readShort(records), 0);
        std::string out = std::to_string(value) + " |";
        // Ids travel as two 32-bit halves, high half first, and are joined again here.
        for (int i = 0; i < ids; ++i) {
            int32_t high = 0;
            int32_t low = 0;
            EXPECT_EQ(in.readInt(high), 0);
            EXPECT_EQ(in.readInt(low), 0);
            out += " " + std::to_string(SavedLocation::joinId(high, low));
        }
        out += " |";
        for (int i = 0; i < records; ++i) {
            SavedLocation e(core.richLocationContext());
            EXPECT_EQ(e.read(in, false), 0);
            out += " " + utf8(e.name) + ":" + std::to_string(e.id);
        }
        // Leftover bytes would mean that a count or an entry's layout differs between server and
        // client.
        EXPECT_EQ(in.available(), 0);
        return out;
    }

    // A change of one kind (0 delete, 1 add, 2 update); the ids answered.
    std::vector<int64_t> change(int32_t kind, const char* name, int64_t id) {
        // The message carries a single change, so the ids answered can be tied to it.
        auto message = std::make_unique<RecordListMessage>(RecordListMessage::kSessionMode);
        if (kind == 0) {
            EXPECT_TRUE(message->addId(id));
        } else if (kind == 1) {
            // Kind 8 takes the AppLocation branch of entry(), and the id stays 0.
            EXPECT_TRUE(message->addEntry(entry(name, 8)));
        } else {
            EXPECT_TRUE(message->addSecondEntry(entry(name, 8, id)));
        }
        const std::vector<uint8_t> bytes = answerOf(SharedRef<ServerMessage>(std::move(message)), 25);
        std::vector<int64_t> out;
        ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        uint8_t count = 0;
        // An empty body and a count of zero both give an empty list, which is what the tests
        // expect for updates and deletions.
        if (in.available() > 0 && in.readByte(count) == 0) {
            for (int i = 0; i < count; ++i) {
                int32_t high = 0;
                int32_t low = 0;
                EXPECT_EQ(in.readInt(high), 0);
                EXPECT_EQ(in.readInt(low), 0);
                out.push_back(SavedLocation::joinId(high, low));
            }
        }
        return out;
    }

    // Members are destroyed in reverse order, so the client goes first, then the server, and last
    // the core whose services and scheduler the client was given.
    FakeCore core;
    std::unique_ptr<NavServer> server;
    int32_t port = -1;
    std::unique_ptr<LoopbackClient> client;
};

TEST_F(NavServerAddressBook, CodecTakesTheWritersFormAndGivesTheReaders) {
    // These three kinds run through the three branches of entry() once each.
    for (const int32_t kind : {8, 13, 15}) {
        SCOPED_TRACE(kind);
        // The low half has its top bit set and is negative as an int32_t, the pattern where a sign
        // extension could spill into the high half, 3.
        const auto sent = entry("Mill Inn", kind, SavedLocation::joinId(3, static_cast<int32_t>(0x80000000)));
        ByteStream wire(256);
        ASSERT_EQ(sent->writeEntry(wire), ByteStream::kOk);
        StoredDataQuery::Entry kept;
        // The entry passes through the server's own form: the client writes, the server reads into
        // kept and writes it again, and the client reads that. Both server codecs are thus held
        // against the client's.
        ASSERT_EQ(StoredDataQuery::readEntry(wire, core.richLocationContext(), kept), ByteStream::kOk);
        EXPECT_EQ(wire.available(), 0);

        ByteStream answer(256);
        ASSERT_EQ(StoredDataAnswer::writeEntry(answer, kept), ByteStream::kOk);
        SavedLocation read(core.richLocationContext());
        ASSERT_EQ(read.read(answer, false), ByteStream::kOk);
        EXPECT_EQ(answer.available(), 0);
        EXPECT_TRUE(read.equalsIgnoringId(*sent, true));
    }
}

TEST_F(NavServerAddressBook, ABookKeptByIdentityAcrossSessions) {
    ServerOptions options;
    options.bookPlaces.push_back({"Cafe", 51000000, -1000000, "0777"});
    startServer(options);
    const auto identity = session(-1, -1);
    // The command line's place is already in the new book as id 1, with the counter at 1.
    EXPECT_EQ(fetch(0), "1 | | Cafe:1");
    // The counter goes from 1 to 2 with this addition, to 3 with the update of id 2 and to 4 with
    // the deletion of id 1. The unknown ids 99 and 77 leave it alone, hence the 4 in the next
    // fetch.
    EXPECT_EQ(change(1, "Home", 0), (std::vector<int64_t>{2}));
    EXPECT_EQ(change(2, "Home 2", 2), std::vector<int64_t>{});
    EXPECT_EQ(change(2, "Ghost", 99), std::vector<int64_t>{});  // unknown: acknowledged
    EXPECT_EQ(change(0, "", 1), std::vector<int64_t>{});
    EXPECT_EQ(change(0, "", 77), std::vector<int64_t>{});
    EXPECT_EQ(fetch(1), "4 | 1 | Home 2:2");

    // The same client in a new session keeps its identity and its book.
    EXPECT_EQ(session(identity.first, identity.second), identity);
    // A fetch from 0 still names the deleted id 1.
    EXPECT_EQ(fetch(0), "4 | 1 | Home 2:2");
    // Another client gets an identity and a book of its own.
    EXPECT_NE(session(-1, -1), identity);
    // The new book starts from the command line's place again, untouched by the first client's
    // changes.
    EXPECT_EQ(fetch(0), "1 | | Cafe:1");
}

TEST_F(NavServerAddressBook, DropFirstTakesEffectAtTheNextFetch) {
    ServerOptions options;
    options.bookPlaces.push_back({"Cafe", 51000000, -1000000, "0777"});
    options.bookDropFirst = true;
    startServer(options);
    (void)session(-1, -1);
    EXPECT_EQ(fetch(0), "1 | | Cafe:1");
    // The first fetch still shows the place; the second reports it as deleted and moves the
    // counter from 1 to 2.
    EXPECT_EQ(fetch(1), "2 | 1 |");
}

TEST_F(NavServerAddressBook, SyncPlaceFlags) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // A place is name;latitude;longitude;phone in millionths of a degree. The phone may be empty
    // but its semicolon may not be missing. The refused rows lack the fourth field, have no name,
    // or lie past the pole at 91 degrees.
    const Case cases[] = {
        {{"--book-place", "Cafe;51000000;-1000000;0777"}, true},
        {{"--inbox-place", "Cafe;51000000;-1000000;"}, true},
        {{"--book-drop-first"}, true},
        {{"--book-place", "Cafe;51000000;-1000000"}, false},
        {{"--book-place", ";1;2;3"}, false},
        {{"--book-place", "Cafe;91000000;0;3"}, false},
    };
    for (const Case& c : cases) {
        // Fresh options for each row keep places and flags of earlier rows out of the result.
        ServerOptions options;
        std::string error;
        EXPECT_EQ(options.parse(c.args, error), c.ok) << c.args[0] << " " << error;
    }
}

}  // namespace
}  // namespace kelvor
