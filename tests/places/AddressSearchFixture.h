/*
 * Runs address searches without a network by playing the server's part in the test itself. A
 * search leaves a pending request in the handler, and answer() feeds it bytes built by
 * plainPlace() and answerOf(), so the handler reads the same format it would receive. Recent
 * places take a shorter way, through addRecent(), with no request involved. What happened is then
 * read from the handler, from the core's call log, or from what the requesters and the sender
 * recorded. The call log is shared by everything that uses the core and is emptied when calls()
 * reads it.
 */
#pragma once
// The address search handler over FakeCore: a country table of two groups (Europe with the
// United Kingdom and France, America with Mexico), a navigation session, a request queue that
// keeps what is submitted (never sent), a request sender that records, and test requesters
// whose codes and answer modes the test sets.

#include "core/api/PlaceRequester.h"
#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/GpsFix.h"
#include "foundation/Location.h"
#include "foundation/PositionSource.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "net/codec/AddressSearchAnswer.h"
#include "net/codec/PlaceFormWriter.h"
#include "places/AddressRecord.h"
#include "places/AddressSearchHandler.h"
#include "tests/support/LocationFakes.h"
#include "tests/support/QueueFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvor::placestest {

// A null result from the conversion becomes an empty string, so a comparison with "" cannot tell
// the two apart.
inline std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string();
}

// A level whose code and answer mode the test sets; it keeps what it is handed.
class TestRequester : public PlaceRequester {
public:
    explicit TestRequester(int32_t code = 5, int32_t mode = 0) : code(code), mode(mode) {}

    int32_t requestCode() override { return code; }
    int32_t answerMode() override { return mode; }
    int32_t deliverPlace(SharedRef<Location> place) override {
        // The shared reference keeps the place alive, so a test can later compare it by pointer
        // with the handler's result.
        delivered.push_back(place);
        return 0;
    }
    void takeValues(int32_t first, int32_t second) override { values.emplace_back(first, second); }
    void menuText(String& out, int32_t flag) override {
        // The code goes into the text, so with several levels stacked a test can tell which of
        // them supplied it.
        out = String(String("text of "), code);
        textFlags.push_back(flag);
    }
    String menuTitle(int32_t first, int32_t second) override {
        return String(String(String("title "), first), second);
    }

    int32_t code;
    int32_t mode;
    std::vector<SharedRef<Location>> delivered;
    std::vector<std::pair<int32_t, int32_t>> values;
    std::vector<int32_t> textFlags;
};

class RecordingSender : public RequestSender {
public:
    void send(SharedRef<ServerMessage> message, RequestListener* listener) override {
        sent.push_back(message);
        // The parameter hides the member of the same name, hence this->. All messages are kept but
        // only the latest listener, as a plain pointer that this class does not own.
        this->listener = listener;
    }
    void reportError(int32_t, const String&, int32_t) override {}

    std::vector<SharedRef<ServerMessage>> sent;
    RequestListener* listener = nullptr;
};

// NavSession takes its settings by reference; these fixed values keep stored data from influencing
// a test.
class NoStoredSettings : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

// Only availability can be switched, at any time through the public flag. getFix() leaves the
// caller's fix untouched and fixCount() stays 0, so no position ever comes from here.
class SwitchedSource : public PositionSource {
public:
    void start() override {}
    void stop() override {}
    bool isAvailable() const override { return available; }
    uint32_t getFix(GpsFix&) override { return 0; }
    uint32_t fixCount() override { return 0; }
    int32_t sourceKind() const override { return 0; }

    bool available = true;
};

inline std::vector<uint8_t> written(const std::function<int32_t(ByteStream&)>& write) {
    ByteStream out(512);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(write(out), ByteStream::kOk);
    return std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
}

// A place of the plain location form.
inline std::vector<uint8_t> plainPlace(int32_t kind, const char* region = "GB--",
                                       const char* city = "Kelby") {
    // Just region and city vary, along with the kind. The coordinates are the same for every
    // place, so tests must tell places apart by their texts.
    PlaceFormWriter::Place place;
    place.kind = kind;
    place.texts[0] = region;
    place.texts[1] = city;
    place.latitude = 51000000;
    place.longitude = -1000000;
    return written([&](ByteStream& out) { return PlaceFormWriter::writePlace(out, place); });
}

inline std::vector<uint8_t> answerOf(const std::vector<std::vector<uint8_t>>& places) {
    AddressSearchAnswer answer;
    // The total always equals the number of places carried: three places give 3, an empty list
    // gives 0. An answer that reports more matches than it holds has to be built by hand.
    answer.totalMatches = static_cast<int32_t>(places.size());
    answer.places = places;
    return written([&](ByteStream& out) { return answer.write(out); });
}

class AddressSearchFixture : public ::testing::Test {
public:  // the tables' steps reach the fixture through a reference
    // Texts read "T<id>"; text 63 carries its tag, 57 the application name.
    static constexpr const char* kTexts =
        "5\tT5\n28\tT28\n57\tT57\n63\tDelete <LOCATION>?\n100\tT100\n102\tT102\n135\tT135\n"
        "136\tT136\n161\tT161\n162\tT162\n165\tT165\n238\tT238\n239\tT239\n241\tT241\n"
        "242\tT242\n"
        "321\tT321\n590\tT590\n";

    // The order counts: the core gets its manager, sender, session and countries before the
    // handler is made, and the countries must be in the table before a default is chosen from it.
    AddressSearchFixture() {
        EXPECT_TRUE(core.setTexts(kTexts)) << core.error();
        core.manager = &queue.manager;
        core.sender = &sender;
        core.navigation = &session;
        core.placeData.addCountry("Europe", "United Kingdom", "eu_gb", "GB--");
        core.placeData.addCountry("Europe", "France", "eu_fr", "FR--");
        core.placeData.addCountry("America", "Mexico", "na_mx", "MX--");
        handler = std::make_unique<AddressSearchHandler>(core, AddressSearchHandler::kHandlerId);
        handler->init();
        handler->chooseDefaultCountry(false, false);
        // Drops the calls made during set-up, so that a test sees its own calls only.
        core.calls.clear();
    }

    // The recorded core calls since the last look, one per line.
    std::string calls() {
        std::string text = core.callText();
        core.calls.clear();
        return text;
    }

    // Neither the reference nor the cast is checked, so use this only while an AddressRecord is
    // pending.
    AddressRecord& record() { return static_cast<AddressRecord&>(*handler->pendingRequest()); }

    static std::vector<uint8_t> bytesOf(const ServerMessage& message) {
        ByteStream out(256);
        EXPECT_EQ(message.write(out), ByteStream::kOk);
        return std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
    }

    // Hands bytes to the handler as an answer of type to the pending request (or message).
    void answer(const std::vector<uint8_t>& bytes, int32_t type = AddressRecord::kAnswerType,
                SharedRef<ServerMessage> message = SharedRef<ServerMessage>()) {
        // An empty message stands for the pending request. Passing another message lets a test
        // answer a request that is not the pending one.
        if (message.isEmpty()) {
            message = handler->pendingRequest();
        }
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        handler->onAnswer(message, type, stream, static_cast<int32_t>(bytes.size()));
    }

    // Fills the entry form's fields one by one; the last two are left empty.
    void search() {
        handler->searchFromEntry(String("Kelby"), String("Mill Lane"), String("7"), String(),
                                 String());
    }
    // Takes the way of an address given as a whole, which also sets the entry title. This is the
    // kind of search for which the results screen offers Refine.
    void searchWholeAddress() {
        AddressFields fields;
        fields.country = String("United Kingdom");
        fields.state = String("England");
        fields.city = String("Kelby");
        fields.street = String("Mill Lane");
        fields.houseNumber = String("7");
        fields.zipCode = String("KB1");
        fields.phone = String("0123");
        handler->searchForAddress(fields, String("Home"));
    }

    // Puts places into the recent list, oldest first.
    void addRecent(std::initializer_list<const char*> cities) {
        for (const char* city : cities) {
            // The texts must be set before the move, after which place is null. The region is FR--
            // here while plainPlace() defaults to GB--, so the two sources can be told apart.
            auto place = std::make_unique<AppLocation>(core.richLocationContext(), 1);
            place->text1 = String("FR--");
            place->text2 = String(city);
            place->text7 = String(city);
            handler->addRecentLocation(SharedRef<Location>(std::move(place)));
        }
    }

    // The order of these members matters: session is built from core and noStored and so follows
    // both, and handler comes last so that it is destroyed first, while all it was given still
    // exists.
    FakeCore core;
    testing::QueueRig queue;
    RecordingSender sender;
    NoStoredSettings noStored;
    NavSession session{core.services, core.richLocationContext(), noStored};
    std::unique_ptr<AddressSearchHandler> handler;
};

}  // namespace kelvor::placestest
