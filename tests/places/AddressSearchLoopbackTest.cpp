// The address search of the real core against the stand-in server on loopback: a typed
// address of the server's world comes back as its house and goes to the requester and the
// recent list; a whole address that the world does not hold ends in the question to search
// again.
#include "core/ComponentFactories.h"
#include "core/NavigatorCoreImpl.h"
#include "tests/places/AddressSearchFixture.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/NavServer.h"

#include <fstream>
#include <iterator>

namespace kelvor::placestest {
namespace {

// The file is read in binary mode, so no byte is changed on the way. A file that cannot be opened
// gives an empty vector and no error here.
std::vector<uint8_t> runtimePack(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The real core; the screens it shows by id and the questions it asks are noted.
class NotingCore : public NavigatorCoreImpl {
public:
    using NavigatorCoreImpl::NavigatorCoreImpl;

    // The id is noted before the real call, and the real screen is still shown, so the core
    // behaves as it does without the notes.
    void showComponent(int32_t id, HandlerBase* handler) override {
        shownIds.push_back(id);
        NavigatorCoreImpl::showComponent(id, handler);
    }
    void showChoice(const String& text, DialogListener* listener, int32_t count,
                    int32_t firstTextId, int32_t secondTextId, int32_t flag, Font* font) override {
        questions.push_back(utf8(text));
        NavigatorCoreImpl::showChoice(text, listener, count, firstTextId, secondTextId, flag, font);
    }

    // Both lists grow from the core's start and are not cleared, so they also hold what opening
    // the session showed and asked.
    std::vector<int32_t> shownIds;
    std::vector<std::string> questions;
};

class AddressSearchLoopback : public LoopbackCoreTest {
protected:
    // The test's own world is built from the seed that the server's options carry, so an address
    // picked here also exists on the server.
    AddressSearchLoopback() : world(serverOptions().worldSeed) {
        // The packs are put into the device's files before the core starts, because the texts and
        // countries of the real core come from them.
        for (const char* name : {"text_en.bin", "customization.bin", "countries.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()), runtimePack(name));
        }
        // The factory makes a NotingCore, which is what makes the unchecked cast in noted() valid.
        startOnLoopback(serverOptions(), StubbedProgram{}.table(),
                        [](DeviceServices& device, ComponentFactories table) {
                            return std::make_unique<NotingCore>(device, std::move(table));
                        });
    }

    NotingCore& noted() const { return static_cast<NotingCore&>(*core); }

    // Opens the server session first, then hands over the address search for requester.
    AddressSearchHandler* openSearch(PlaceRequester& requester) {
        // An expectation and not an assertion, because a fatal assertion cannot stand in a
        // function that returns a value. The tests check the returned pointer themselves, as the
        // cast gives null for a handler of another type.
        EXPECT_TRUE(openSession());
        core->openAddressSearch(&requester);
        return dynamic_cast<AddressSearchHandler*>(
            core->createHandler(AddressSearchHandler::kHandlerId));
    }

    // True if the screen was shown at some time since the start, not if it is in front now.
    bool shown(int32_t id) const {
        const std::vector<int32_t>& ids = noted().shownIds;
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    CityWorld world;
};

TEST_F(AddressSearchLoopback, ATypedAddressIsFoundAndHandedToTheRequester) {
    ASSERT_GT(port, 0);
    TestRequester requester(5);
    AddressSearchHandler* search = openSearch(requester);
    ASSERT_NE(search, nullptr);
    // The search sends the selected region, so the default country must already be the world's;
    // the test does not choose one.
    ASSERT_EQ(utf8(search->selectedRegionCode()), world.regionCode());

    const CityWorld::Address address = world.sampleAddresses(1).at(0);
    // An address holds its street as an index into the world's list, from which the name to type
    // is taken.
    const std::string street = world.streets().at(static_cast<size_t>(address.street)).name;
    search->searchFromEntry(String(world.cityName().c_str()), String(street.c_str()),
                            String(std::to_string(address.number).c_str()), String(), String());
    runUntil([&] { return shown(AddressSearchHandler::kResultsScreenId); });
    // The wait reports nothing here, so the condition is asserted again before the results are
    // read.
    ASSERT_TRUE(shown(AddressSearchHandler::kResultsScreenId));
    ASSERT_EQ(search->resultCount(), 1);
    const SharedRef<Location> place = search->resultAt(0);
    EXPECT_EQ(place->kind, 1);
    int32_t latitude = 0;
    int32_t longitude = 0;
    // The world's own conversion turns the house's position into the units of a Location, so the
    // values can be compared exactly.
    ASSERT_TRUE(CityWorld::toDegrees(address.place.house, latitude, longitude));
    EXPECT_EQ(place->latitude, latitude);
    EXPECT_EQ(place->longitude, longitude);
    EXPECT_EQ(utf8(place->text3), street);

    search->openSelectedResult(0);
    ASSERT_EQ(requester.delivered.size(), 1u);
    EXPECT_EQ(requester.delivered[0], place);
    // A separate list is loaded from the device's files, so the place is shown to have reached
    // storage and not merely the handler's memory.
    RecentLocations stored(services, core->richLocationContext());
    ASSERT_EQ(stored.load(), RecentLocations::kOk);
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(stored.entryAt(0)->latitude, latitude);
    EXPECT_EQ(utf8(stored.entryAt(0)->text3), street);
}

TEST_F(AddressSearchLoopback, AWholeAddressThatTheWorldLacksAsksToSearchAgain) {
    ASSERT_GT(port, 0);
    TestRequester requester(5);
    AddressSearchHandler* search = openSearch(requester);
    ASSERT_NE(search, nullptr);
    AddressFields fields;
    // The city is real and the street is not, so the search fails on the street and not on the
    // region or the city.
    fields.city = String(world.cityName().c_str());
    fields.street = String("Nowhere Street");
    fields.houseNumber = String("3");
    search->searchForAddress(fields, String("Nowhere"));
    // The session may have asked its own questions before.
    const size_t asked = noted().questions.size();
    // Waiting for more than the noted count skips earlier questions, and asked + 1 then shows that
    // the failed search asked exactly once.
    runUntil([&] { return noted().questions.size() > asked; });
    ASSERT_EQ(noted().questions.size(), asked + 1);
    // The expected words come from the core's own text table, so the test does not depend on their
    // wording.
    EXPECT_EQ(noted().questions.back(), utf8(core->textTable().getText(321)));
    EXPECT_EQ(search->resultCount(), 0);
    EXPECT_FALSE(shown(AddressSearchHandler::kResultsScreenId));
}

}  // namespace
}  // namespace kelvor::placestest
