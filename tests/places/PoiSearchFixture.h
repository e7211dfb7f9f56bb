/*
 * Runs PoiSearch in memory, with no server behind it. The constructor connects the fakes to the
 * core and parses the category tree, and make builds the search on top of them. A test then begins
 * a search, chooses a centre, starts it and passes in a page of bytes; answer gives these straight
 * to the search, since nothing here replies by itself. Results are read back from the search, from
 * the core's recorded calls and from what the result set and the sender have kept.
 */
#pragma once
// The point-of-interest search over FakeCore: a small category tree read from bytes (Food 10 >
// Cafe 11, Bakery 12; Fuel 20), a navigation session, a request queue that keeps what is
// submitted, a sender that records resends and reported errors, and result sets whose state
// and phase the test sets. Pages are written with the stand-in server's place writer.

#include "core/api/PlaceRequester.h"
#include "core/api/RequestSender.h"
#include "foundation/ByteStream.h"
#include "foundation/GeoPoint.h"
#include "foundation/GpsFix.h"
#include "foundation/StoredLocation.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "net/codec/PlaceFormWriter.h"
#include "places/PoiCategories.h"
#include "places/PoiSearch.h"
#include "places/PoiSearchRequest.h"
#include "tests/support/QueueFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvor::poitest {

using Bytes = std::vector<uint8_t>;

// A null result of the conversion becomes an empty string, so null and empty texts look the same
// to a test that uses this.
inline std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string();
}

// The category pack's fields, big-endian, texts as a 16-bit length and UTF-8.
class PackBytes {
public:
    // Writes the high byte first and keeps only the low 16 bits: 10 becomes 00 0A. Returning the
    // object allows the fields to be chained in pack order.
    PackBytes& i16(int32_t value) {
        bytes.push_back(static_cast<uint8_t>(value >> 8));
        bytes.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    // Writes the id as two 16-bit halves, then the name, an empty second text and the child count.
    // Node 10 "Food" with 2 children takes 4 + 6 + 2 + 2 = 14 bytes. The children have to follow
    // directly, each with its own subtree.
    PackBytes& node(int32_t id, const std::string& name, int32_t children) {
        i16(id >> 16).i16(id & 0xFFFF).str(name).str("").i16(children);
        return *this;
    }
    // The length counts UTF-8 bytes, not characters, and has to fit in 16 bits, since the text
    // itself is written whole.
    PackBytes& str(const std::string& text) {
        i16(static_cast<int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    Bytes bytes;
};

// A result set whose state and phase the test sets; it keeps what it is handed.
class TestResultSet : public PlaceRequester {
public:
    int32_t requestCode() override { return state; }
    // Folds both arguments into the result, so a test can see which were passed: 2 and 3 give 23.
    // This is unambiguous as long as the second stays between 0 and 9.
    int32_t requestCodeFor(int32_t first, int32_t second) override { return first * 10 + second; }
    int32_t answerMode() override { return phase; }
    int32_t deliverPlace(SharedRef<Location> place) override {
        taken.push_back(std::move(place));
        return 0;
    }
    // Takes only the first count entries, so count must not exceed the size of the list. A new
    // pick replaces the previous one, whereas deliverPlace adds to what is there.
    void onObjectsPicked(const std::vector<SharedRef<Location>>& objects, int32_t count) override {
        picked.assign(objects.begin(), objects.begin() + count);
    }
    void takeValues(int32_t first, int32_t second) override { cleared.emplace_back(first, second); }

    int32_t state = 0;
    int32_t phase = 0;
    std::vector<SharedRef<Location>> taken;
    std::vector<SharedRef<Location>> picked;
    std::vector<std::pair<int32_t, int32_t>> cleared;
};

class RecordingSender : public RequestSender {
public:
    // Keeps the message and never calls the listener, so a test decides if and when a reply comes.
    // Only the listener of the latest send is remembered.
    void send(SharedRef<ServerMessage> message, RequestListener* listener) override {
        sent.push_back(message);
        this->listener = listener;
    }
    // Joins the three values with commas, so that code 3, text "Lost" and 5000 ms are kept as
    // "3,Lost,5000".
    void reportError(int32_t code, const String& text, int32_t durationMs) override {
        reported.push_back(std::to_string(code) + "," + utf8(text) + "," +
                           std::to_string(durationMs));
    }

    std::vector<SharedRef<ServerMessage>> sent;
    RequestListener* listener = nullptr;
    std::vector<std::string> reported;
};

// Gives the navigation session a default fix and no alternative routes, so no test depends on
// saved settings.
class NoStoredSettings : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

// One found place as the server writes it.
struct Found {
    // Only the name is required, which lets placesFrom build entries from a string alone. The
    // default category 11 is Cafe in the fixture's tree.
    Found(std::string name, int32_t category = 11, int32_t distance = -1, std::string phone = "",
          std::string street = "", std::string town = "")
        : name(std::move(name)),
          category(category),
          distance(distance),
          phone(std::move(phone)),
          street(std::move(street)),
          town(std::move(town)) {}

    std::string name;
    int32_t category = 11;
    int32_t distance = -1;
    std::string phone;
    std::string street;
    std::string town;
};

// The three header numbers are written as given and not derived from the places, so a test can
// also describe a page that disagrees with its contents. A second page of ten out of 25 would be
// pageOf(25, 10, 10, placesFrom(10, 10)), holding P10 to P19.
inline Bytes pageOf(int32_t total, int32_t first, int32_t count, const std::vector<Found>& places) {
    ByteStream out(1024);
    // EXPECT and not ASSERT, because the fatal checks of GoogleTest can only be used in functions
    // that return void.
    EXPECT_EQ(out.writeInt(total), ByteStream::kOk);
    EXPECT_EQ(out.writeInt(first), ByteStream::kOk);
    EXPECT_EQ(out.writeInt(count), ByteStream::kOk);
    for (const Found& found : places) {
        PlaceFormWriter::Stored stored;
        // Texts 2, 3, 4, 5, 7, 6 in travel order.
        stored.texts = {found.street, found.town, found.name, "", found.phone, ""};
        stored.place.kind = 3;
        stored.place.texts[0] = "GB--";
        stored.place.latitude = 51500000;
        stored.place.longitude = -100000;
        stored.storedValue = found.distance;
        stored.iconId = found.category;
        EXPECT_EQ(PlaceFormWriter::writeStoredForm(out, stored), ByteStream::kOk);
    }
    // Copies the unread bytes out, because the stream ends with this function.
    return Bytes(out.readPointer(), out.readPointer() + out.available());
}

// count places named "P<first + i>".
inline std::vector<Found> placesFrom(int32_t first, int32_t count) {
    std::vector<Found> places;
    // The number in the name is the position in the whole result and not in the page, so a name
    // tells which page an entry came from.
    for (int32_t i = 0; i < count; ++i) {
        places.emplace_back("P" + std::to_string(first + i));
    }
    return places;
}

class PoiSearchFixture : public ::testing::Test {
public:
    // Each text spells its own id, so a recorded message such as "T74" shows which text was
    // chosen.
    static constexpr const char* kTexts =
        "74\tT74\n108\tT108\n109\tT109\n135\tT135\n246\tT246\n261\tT261\n325\tT325\n"
        "526\tT526\n527\tT527\n612\tT612\n";

    PoiSearchFixture() {
        EXPECT_TRUE(core.setTexts(kTexts)) << core.error();
        // The core has to be connected before make is called below, because make runs the search's
        // init against it.
        core.manager = &queue.manager;
        core.sender = &sender;
        core.navigation = &session;
        core.placeData.storedPosition = false;
        // Nodes are written depth first: the root announces two children, and Food's Cafe and
        // Bakery come before Fuel, the root's second child.
        const Bytes pack = PackBytes()
                               .i16(1)
                               .node(0, "", 2)
                               .node(10, "Food", 2)
                               .node(11, "Cafe", 0)
                               .node(12, "Bakery", 0)
                               .node(20, "Fuel", 0)
                               .i16(0)
                               .bytes;
        ByteStream stream(pack.data(), static_cast<int32_t>(pack.size()));
        EXPECT_TRUE(tree.parse(stream, static_cast<int32_t>(pack.size())));
        make(&tree);
    }

    // Can be called again to rebuild the search over other categories. The handler entry is a
    // plain pointer, so it is renewed along with the search, and the calls made by init are
    // dropped from the record.
    void make(PoiCategories* categories) {
        search = std::make_unique<PoiSearch>(core, PoiSearch::kHandlerId, categories, nullptr);
        core.handlers[PoiSearch::kHandlerId] = search.get();
        search->init();
        core.calls.clear();
    }

    // The recorded core calls since the last look, without the fix look-ups.
    std::string calls() {
        std::string text;
        for (const std::string& call : core.calls) {
            // Image look-ups are left out as well. Searching backwards from position 0 matches
            // only at the start of a call, so the name inside an argument does not hide it.
            if (call.rfind("getCurrentFixQuiet", 0) != 0 && call.rfind("getImage", 0) != 0) {
                text += call + "\n";
            }
        }
        core.calls.clear();
        return text;
    }

    // Usable only once the search holds a request; the cast is unchecked.
    PoiSearchRequest& request() { return static_cast<PoiSearchRequest&>(*search->request()); }
    int32_t submitted() const { return queue.manager.pendingCount(); }

    // Passes the bytes on as the reply to the search's current request. Another type than the
    // default shows how the search treats a reply it did not expect.
    void answer(const Bytes& bytes, int32_t type = PoiSearchRequest::kAnswerType) {
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        search->onAnswer(search->request(), type, stream, static_cast<int32_t>(bytes.size()));
    }

    // A place centre of kind 3, chosen through the address search.
    void chooseCentre() {
        auto place = std::make_unique<StoredLocation>(core.richLocationContext());
        place->kind = 3;
        (void)search->onCentreChosen(SharedRef<Location>(std::move(place)));
    }

    // Set A with a chosen centre, its first page of count places out of total answered.
    void searchWithPage(int32_t total, int32_t first, int32_t count) {
        // The order matters: the centre belongs to the search just begun, and the page answers the
        // request that starting it created. For 25, 0 and 10 the page announces 25 places and
        // carries P0 to P9.
        search->beginSearch(&results, 0);
        chooseCentre();
        search->startSearch();
        answer(pageOf(total, first, count, placesFrom(first, count)));
        core.calls.clear();
    }

    std::string nameAt(int32_t index) const {
        const SharedRef<Location> result = search->resultAt(index);
        // An index without a result gives "none" instead of reaching through an empty reference.
        return result.isEmpty() ? "none" : utf8(result->titleText(true));
    }

    // The members are built in this order and destroyed in reverse. The session needs the core and
    // the settings above it, and the search comes last so that it goes first, while everything it
    // refers to still exists.
    FakeCore core;
    testing::QueueRig queue;
    RecordingSender sender;
    NoStoredSettings noStored;
    NavSession session{core.services, core.richLocationContext(), noStored};
    // The same fake services object fills both roles the tree asks for, files and drawing.
    PoiCategories tree{core.services, core.services};
    TestResultSet results;
    std::unique_ptr<PoiSearch> search;
};

}  // namespace kelvor::poitest
