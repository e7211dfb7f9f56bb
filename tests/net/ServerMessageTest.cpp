/*
 * Pins the wire form of the client's messages by writing them to a byte stream and comparing the
 * result as hex text. Small fakes for places, route choices and list entries supply known bytes,
 * so each expected string can be read field by field. Integers appear with the high byte first,
 * and texts as a two-byte length followed by their characters. Further tests cover type and reply
 * numbers, list limits, how a failing stream is reported, and the moment at which settings are
 * read.
 */
#include "net/ServerMessage.h"

#include "foundation/ByteStream.h"
#include "foundation/DeviceIdentity.h"
#include "foundation/Location.h"
#include "net/AddressBookEntry.h"
#include "net/AuditRecord.h"
#include "net/DeviceIdentityMessage.h"
#include "net/KeepAliveMessage.h"
#include "net/PointMessage.h"
#include "net/RecordListMessage.h"
#include "net/RouteChoices.h"
#include "net/RouteRequestMessage.h"
#include "net/ServerRequest.h"
#include "net/StoredDataStateMessage.h"
#include "net/SyncRequest.h"
#include "tests/support/FailingStream.h"
#include "tests/support/NetFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using testing::hexOf;

// Returns the body as spaced upper-case hex. The check on the status does not stop the caller, so
// a failed write is reported and whatever reached the stream is still compared.
std::string bodyOf(const ServerMessage& message) {
    ByteStream stream(64);
    EXPECT_EQ(message.write(stream), ByteStream::kOk);
    return hexOf(stream);
}

// A place that writes the shared location form.
class Place final : public Location {
public:
    // Fills the coordinates held by the base class, which are what its writeTo has to work with,
    // as this class adds no writing of its own.
    Place(int32_t latitudeValue, int32_t longitudeValue) : Location(kKindCoordinates, 0) {
        latitude = latitudeValue;
        longitude = longitudeValue;
    }
    std::unique_ptr<Location> clone() const override { return std::make_unique<Place>(*this); }
    bool equals(const Location&) const override { return false; }
    void icon(SharedRef<Image>&, bool) override {}
    String displayText(bool) const override { return String(""); }
};

// The route test pastes this hex into its expected bodies, so the two flags have to give the same
// form that RouteRequestMessage uses for its ends.
std::string placeHex(const Location& place) {
    ByteStream stream(64);
    EXPECT_EQ(place.writeTo(stream, false, true), ByteStream::kOk);
    return hexOf(stream);
}

// Supplies fixed lists for both route modes. An option takes four bytes, namely id, two-byte value
// and flag: (0, 99, false) becomes 00 00 63 00 and (4, 1, true) becomes 04 00 01 01.
class FixedChoices final : public RouteChoices {
public:
    void addRouteOptions(std::vector<RouteOption>& options) const override {
        options = {RouteOption(0, 99, false), RouteOption(4, 1, true)};
    }
    // Assigns the whole list instead of adding to it, so a false withParams leaves it empty and
    // the body carries the count 00 00.
    void addRouteParams(std::vector<RouteParam>& params) const override {
        params = withParams ? std::vector<RouteParam>{RouteParam(1, String("true"))}
                            : std::vector<RouteParam>{};
    }
    bool withParams = true;
};

// An entry that writes its marker byte.
class MarkerEntry final : public AddressBookEntry {
public:
    explicit MarkerEntry(uint8_t marker) : marker_(marker) {}
    // Passes the stream's status on, so a failure inside an entry can reach the list that writes
    // it.
    int32_t writeEntry(ByteStream& stream) const override { return stream.writeByte(marker_); }

private:
    uint8_t marker_;
};

TEST(ServerMessageTest, EachKindHasItsTypeAndReplyType) {
    testing::TableConfigReader settings;
    struct Case {
        std::unique_ptr<ServerMessage> message;
        int32_t typeId;
        int32_t replyType;
    };
    // The unique_ptr makes Case movable but not copyable. A plain array builds its rows in place,
    // whereas a std::vector made from a braced list would have to copy them and would not compile.
    Case cases[] = {
        {std::make_unique<ServerRequest>(), 8, 15},
        {std::make_unique<PointMessage>(1, 2), 10, 0},
        {std::make_unique<StoredDataStateMessage>(), 15, 1},
        {std::make_unique<RecordListMessage>(1), 16, 1},
        {std::make_unique<SyncRequest>(2, std::vector<String>{}, std::vector<String>{}), 11, 3},
        {std::make_unique<DeviceIdentityMessage>(DeviceIdentity("", "", "", "", "", "", "")), 19,
         0},
        {std::make_unique<RouteRequestMessage>(settings), 21, 0},
        {std::make_unique<KeepAliveMessage>(1), 22, 0},
        {std::make_unique<AuditRecord>(), 23, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.message->typeId(), c.typeId);
        EXPECT_EQ(c.message->replyType(), c.replyType) << c.typeId;
        EXPECT_FALSE(c.message->localAnswer()) << c.typeId;
        EXPECT_TRUE(c.message->text().isNull()) << c.typeId;
        ByteStream reply(8);
        // None of these kinds has a sample reply: the call returns 0 and must leave the stream
        // empty as well.
        EXPECT_EQ(c.message->writeSampleReply(reply), 0) << c.typeId;
        EXPECT_EQ(reply.available(), 0) << c.typeId;
    }
}

// Sends one filled session request per language pair and compares the whole body. With the
// language choice on, an interface code of "ar" or "u2" turns the voice "de" into "he" (68 65); in
// the other rows the voice stays 64 65.
TEST(ServerMessageTest, SessionRequestBody) {
    struct Case {
        const char* name;
        const char* interfaceCode;
        const char* voiceCode;
        bool languageChoice;
        std::string languagesHex;
    };
    const Case cases[] = {
        {"voice as chosen", "ar", "de", false, "00 02 61 72 00 02 64 65"},
        {"he voice for ar with the language choice", "ar", "de", true, "00 02 61 72 00 02 68 65"},
        {"he voice for u2 with the language choice", "u2", "de", true, "00 02 75 32 00 02 68 65"},
        {"other interfaces keep their voice", "en", "de", true, "00 02 65 6E 00 02 64 65"},
    };
    for (const Case& c : cases) {
        ServerRequest request;
        request.setProjectName(String("base"));
        request.setLanguageCodes(String(c.interfaceCode), String(c.voiceCode), c.languageChoice);
        request.setPlatformName(String("PocketPC"));
        // A null text is written as length 00 00, just like the empty texts in the sound list of
        // the next test.
        request.setDeviceText(String());
        request.setSystemParameter(String("x"));
        request.setIdentityEntries({{7, String("1")}});
        request.setRequestKind(1);
        request.setStartByte(4);
        // Ends the body as the count 00 01, the id 24 as 00 18, and the length 17 as 00 11 before
        // the characters. The client version earlier in the body does not come from this
        // parameter, since the next test gets the same version without it.
        request.addParameter(24, String("4.57.42.01.08.R21"));
        const std::string expected =
            "FF FF FF FF FF FF FF FF "  // no registration identity
            "00 04 62 61 73 65 " +      // project "base"
            c.languagesHex +
            " 00 07 34 2E 35 37 30 34 32 "    // client version "4.57042"
            "00 08 50 6F 63 6B 65 74 50 43 "  // platform "PocketPC"
            "00 00 "                          // null device text
            "00 01 78 "                       // system parameter "x"
            "00 00 "                          // always empty
            "00 80 00 00 "                    // the constant
            "01 07 00 01 31 "                 // identity entries
            "01 00 00 04 "                    // kind, kind text, start byte
            "00 00 00 00 "                    // no ids
            "00 "                             // no sound format
            "00 01 00 18 00 11 34 2E 35 37 2E 34 32 2E 30 31 2E 30 38 2E 52 32 31";
        EXPECT_EQ(bodyOf(request), expected) << c.name;
    }
}

TEST(ServerMessageTest, SessionRequestListsAndIdentity) {
    ServerRequest request;
    // The two numbers take the place of the eight FF bytes seen without an identity; -2 becomes FF
    // FF FF FE.
    request.setIdentity(0x01020304, -2);
    request.setRequestKind(4);
    request.setKindText(String("k"));
    request.setIdList({5, -1});
    // Two entries more than the body carries: the count is written as 0A, and only the first ten
    // entries, tags 0 to 9, follow it.
    std::vector<DeviceEntry> twelve;
    for (int32_t i = 0; i < 12; ++i) {
        twelve.push_back({static_cast<uint8_t>(i), String("")});
    }
    request.setSoundFormat(twelve);
    std::string sound = "0A";
    for (int32_t i = 0; i < 10; ++i) {
        // Builds a tag byte and an empty text per entry, such as 03 00 00. The leading zero is
        // fixed, so this works only for tags of a single digit.
        sound += " 0" + std::string(1, "0123456789"[i]) + " 00 00";
    }
    const std::string expected =
        "01 02 03 04 FF FF FF FE "
        "00 00 00 00 00 00 00 07 34 2E 35 37 30 34 32 00 00 00 00 00 00 00 00 "
        "00 80 00 00 00 "
        "04 00 01 6B 00 "
        "00 00 00 02 00 00 00 05 FF FF FF FF " +
        sound + " 00 00";
    EXPECT_EQ(bodyOf(request), expected);
}

TEST(ServerMessageTest, SmallBodies) {
    StoredDataStateMessage state;
    EXPECT_TRUE(state.addEntry(StoredDataStateMessage::kAddressBook, 7));
    EXPECT_TRUE(state.addEntry(StoredDataStateMessage::kInbox, 3));

    RecordListMessage records(RecordListMessage::kSessionMode);
    // An id with both halves set shows that all 64 bits are written, high half first: 00 00 00 01
    // 00 00 00 02.
    EXPECT_TRUE(records.addId((int64_t{1} << 32) | 2));
    EXPECT_TRUE(records.addEntry(std::make_unique<MarkerEntry>(0xE1)));
    EXPECT_TRUE(records.addEntry(std::make_unique<MarkerEntry>(0xE2)));
    EXPECT_TRUE(records.addSecondEntry(std::make_unique<MarkerEntry>(0xE3)));
    RecordListMessage emptied(1);
    EXPECT_TRUE(emptied.addEntry(std::make_unique<MarkerEntry>(0xE1)));
    // Drops the entry but keeps the mode given at construction, so the body is the mode byte 01
    // and three zero counts.
    emptied.reset();

    // Seven different texts make a swapped field visible. The body has a four-byte count, then a
    // four-byte tag and a text per field; tag 5, for example, carries "1" as 00 00 00 05 00 01 31.
    const DeviceIdentityMessage identity(DeviceIdentity("1", "2", "3", "4", "5", "6", "7"));

    struct Case {
        const char* name;
        // Held by reference to the base class, so write still runs on the concrete message and
        // nothing is sliced or copied.
        const ServerMessage& message;
        std::string expected;
    };
    const PointMessage point(52500000, 13400000);
    const PointMessage unsetPoint(PointMessage::kUnset, PointMessage::kUnset);
    const KeepAliveMessage keepAlive(KeepAliveMessage::kPedestrian);
    // Another mode than 2 ends its pack entries after the version; a missing version is empty.
    SyncRequest sync(1, {String("a"), String("b")}, {String("7")});
    // These four texts follow the mode byte in this order, as 70, 6C, 76 and 64. After the
    // constant come the pack count 00 02 and the name and version of each pack.
    sync.setProject(String("p"));
    sync.setLanguage(String("l"));
    sync.setApplicationVersion(String("v"));
    sync.setDevice(String("d"));
    const Case cases[] = {
        {"resource sync, mode 1", sync,
         "01 00 01 70 00 01 6C 00 01 76 00 01 64 00 80 00 00 00 02 00 01 61 00 01 37 00 01 62 00 "
         "00"},
        {"point", point, "03 21 16 20 00 CC 77 C0"},
        {"unset point", unsetPoint, "80 00 00 00 80 00 00 00"},
        {"stored data state: 1 + 2 x (1 + 4) + 7 bytes", state,
         "02 01 00 00 00 07 02 00 00 00 03 03 01 03 0D 04 0F 00"},
        {"record list", records, "01 01 02 01 00 00 00 01 00 00 00 02 E1 E2 E3"},
        {"emptied record list", emptied, "01 00 00 00"},
        {"keep-alive", keepAlive, "02"},
        {"device identity: tags 1..7 carry texts 5, 6, 3, 4, 1, 2, 7", identity,
         "00 00 00 07 00 00 00 01 00 01 35 00 00 00 02 00 01 36 00 00 00 03 00 01 33 "
         "00 00 00 04 00 01 34 00 00 00 05 00 01 31 00 00 00 06 00 01 32 00 00 00 07 00 01 37"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bodyOf(c.message), c.expected) << c.name;
    }
}

TEST(ServerMessageTest, EachWriterStopsAtTheFirstFailure) {
    // Route requests read their settings while writing, so this object has to live until the loop
    // below is done.
    testing::TableConfigReader settings;
    const SharedRef<Location> origin =
        SharedRef<Location>(std::make_unique<Place>(52500000, 13400000));
    FixedChoices choices;
    RouteRequestMessage options(settings);
    // The two route modes write different tails, so each needs its own request. Both ends may be
    // the same place here, because the bytes themselves are not compared.
    options.set(RouteRequestMessage::kOptionsMode, origin, origin, choices);
    RouteRequestMessage params(settings);
    params.set(RouteRequestMessage::kParamsMode, origin, origin, choices);

    ServerRequest session;
    // One element in each list makes the writer enter its loops, so failures inside them are
    // covered too and not just those at the fixed fields.
    session.setIdentityEntries({{7, String("1")}});
    session.setIdList({5, 6});
    session.setSoundFormat({{1, String("a")}});
    session.addParameter(24, String("x"));

    StoredDataStateMessage state;
    EXPECT_TRUE(state.addEntry(StoredDataStateMessage::kAddressBook, 7));
    RecordListMessage records(RecordListMessage::kSessionMode);
    EXPECT_TRUE(records.addId(3));
    EXPECT_TRUE(records.addEntry(std::make_unique<MarkerEntry>(0xE1)));

    AuditRecord routeAudit;
    AuditRecord sessionAudit;
    sessionAudit.setKind(AuditRecord::kSessionKind);
    const PointMessage point(1, 2);
    const DeviceIdentityMessage identity(DeviceIdentity("1", "2", "3", "4", "5", "6", "7"));
    SyncRequest sync(SyncRequest::kMode, {String("images")}, {String("1")});
    sync.setDevice(String("d"));

    const struct {
        const char* name;
        const ServerMessage& message;
    } cases[] = {
        {"route request with options", options},
        {"route request with parameters", params},
        {"session request", session},
        {"point", point},
        {"stored data state", state},
        {"record list", records},
        {"device identity", identity},
        {"route audit", routeAudit},
        {"session audit", sessionAudit},
        {"resource sync", sync},
    };
    for (const auto& c : cases) {
        // The writer gets the stream from the helper and returns its status to it. An empty result
        // means no fault was found; otherwise the text shows up in the failed comparison.
        EXPECT_EQ(testing::firstFailureFaults(
                      [&](ByteStream& stream) { return c.message.write(stream); }),
                  "")
            << c.name;
    }
}

// The count is a single byte, so the 256th entry must be refused. The repeated kind 1 also shows
// that entries with the same kind are kept side by side rather than replaced.
TEST(ServerMessageTest, StoredDataStateHoldsAtMost255Entries) {
    StoredDataStateMessage state;
    for (int32_t i = 0; i < 255; ++i) {
        ASSERT_TRUE(state.addEntry(1, i));
    }
    EXPECT_FALSE(state.addEntry(1, 255));
    ByteStream stream(64);
    ASSERT_EQ(state.write(stream), ByteStream::kOk);
    // One count byte, 255 entries of five bytes and seven fixed bytes make 1283, so the 64 given
    // to the stream is not an upper limit.
    EXPECT_EQ(stream.available(), 1 + 255 * 5 + 7);
}

TEST(ServerMessageTest, RouteRequestBodies) {
    testing::TableConfigReader settings;
    // These values open the tail after the two places. The options mode writes both, as 01 02,
    // while the parameters mode writes only the distance units, as 01.
    settings.settings[NetConfigReader::kDistanceUnitsTag] = 1;
    settings.settings[NetConfigReader::kRouteTypeTag] = 2;
    const SharedRef<Location> origin =
        SharedRef<Location>(std::make_unique<Place>(52500000, 13400000));
    // Differs from the origin, so a body with the two ends swapped would not match.
    const SharedRef<Location> destination =
        SharedRef<Location>(std::make_unique<Place>(48100000, 11500000));
    const std::string places = placeHex(*origin) + " " + placeHex(*destination);

    struct Case {
        const char* name;
        int32_t mode;
        bool withParams;
        std::string tail;
    };
    const Case cases[] = {
        {"options", RouteRequestMessage::kOptionsMode, true,
         "01 02 00 02 00 00 63 00 04 00 01 01 FF FF FF FF"},
        {"parameters", RouteRequestMessage::kParamsMode, true,
         "01 00 01 00 01 00 04 74 72 75 65 FF FF FF FF"},
        {"no parameters", RouteRequestMessage::kParamsMode, false, "01 00 00 FF FF FF FF"},
    };
    for (const Case& c : cases) {
        FixedChoices choices;
        choices.withParams = c.withParams;
        RouteRequestMessage request(settings);
        request.set(c.mode, origin, destination, choices);
        // A literal + a temporary string makes g++ 12 at -O3 warn falsely (restrict): append
        // instead.
        EXPECT_EQ(bodyOf(request),
                  std::string("0").append(std::to_string(c.mode)) + " " + places + " " + c.tail)
            << c.name;
    }

    // The settings are read when the body is written, not when it is set.
    FixedChoices choices;
    RouteRequestMessage request(settings);
    request.set(RouteRequestMessage::kParamsMode, origin, destination, choices);
    // Changed between set and write: the byte after the places must be 00, although the units were
    // still 1 when set was called.
    settings.settings[NetConfigReader::kDistanceUnitsTag] = 0;
    EXPECT_EQ(bodyOf(request), "01 " + places + " 00 00 01 00 01 00 04 74 72 75 65 FF FF FF FF");

    RouteRequestMessage withoutEnds(settings);
    // The destination is a null reference. The write must report an error for it, so the test
    // calls write directly instead of bodyOf, which expects success.
    withoutEnds.set(RouteRequestMessage::kOptionsMode, origin, SharedRef<Location>(), choices);
    ByteStream stream(64);
    EXPECT_NE(withoutEnds.write(stream), ByteStream::kOk);
}

}  // namespace
}  // namespace kelvor
