// The place result list of the real core against the stand-in server on loopback: a bare
// position at a house of the world is looked up and shown on the details screen with the
// house's street, number, region and postcode.
#include "core/ComponentFactories.h"
#include "core/NavigatorCoreImpl.h"
#include "foundation/AppLocation.h"
#include "places/PoiResultList.h"
#include "screens/Screen102.h"
#include "tests/places/AddressSearchFixture.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"
#include "tools/navserver/CityWorld.h"

#include <fstream>
#include <iterator>

namespace kelvor::placestest {
namespace {

std::vector<uint8_t> packOfTheBuild(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class PoiResultListLoopback : public LoopbackCoreTest {
protected:
    PoiResultListLoopback() : world(serverOptions().worldSeed) {
        for (const char* name : {"text_en.bin", "customization.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()),
                                 packOfTheBuild(name));
        }
        // The real details screen over the stubbed program.
        ComponentFactories table = StubbedProgram{}.table();
        table.screenRow(Screen102::kScreenId)->make =
            ComponentFactories::program().screenRow(Screen102::kScreenId)->make;
        startOnLoopback(serverOptions(), std::move(table));
    }

    CityWorld world;
};

TEST_F(PoiResultListLoopback, ABarePositionAtAHouseIsResolvedAndShown) {
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    // A pin at a house; the world's nearest place to it is the house the server names.
    const CityWorld::Address address = world.sampleAddresses(1).at(0);
    auto pin = std::make_unique<AppLocation>(core->richLocationContext(), Location::kKindCoordinates);
    ASSERT_TRUE(CityWorld::toDegrees(address.place.point, pin->latitude, pin->longitude));
    CityWorld::Point metres;
    ASSERT_TRUE(CityWorld::toMetres(pin->latitude, pin->longitude, metres));
    CityWorld::Place house;
    ASSERT_EQ(world.findNearest(metres, house), CityWorld::kOk);
    ASSERT_GT(house.houseNumber, 0);
    const int32_t streetId = world.edges().at(static_cast<size_t>(house.edge)).street;
    const CityWorld::Street& street = world.streets().at(static_cast<size_t>(streetId));
    ASSERT_FALSE(pin->flag);
    core->showPlaceResults(SharedRef<Location>(std::move(pin)), nullptr);
    runUntil([&] { return core->currentScreenId() == Screen102::kScreenId; });
    ASSERT_EQ(core->currentScreenId(), Screen102::kScreenId);

    auto* list = dynamic_cast<PoiResultList*>(core->createHandler(PoiResultList::kHandlerId));
    ASSERT_NE(list, nullptr);
    const SharedRef<Location>& place = list->location();
    ASSERT_TRUE(place);
    EXPECT_EQ(utf8(place->text3), street.name);
    EXPECT_EQ(utf8(place->text4), std::to_string(house.houseNumber));
    EXPECT_EQ(utf8(place->text1), world.regionCode());
    EXPECT_EQ(utf8(place->text6), street.postcode);

    // The screen shows the house's address line as the place's description.
    UiComponent* screen = core->createComponent(Screen102::kScreenId, list);
    ASSERT_NE(screen, nullptr);
    RecordingGraphics graphics(kWidth, kHeight);
    screen->paint(graphics);
    const std::string line =
        std::to_string(house.houseNumber) + " " + street.name + ", " + world.cityName();
    bool shown = false;
    for (const std::string& text : screentest::drawnTexts(graphics, "drawString")) {
        shown = shown || text.rfind(line + "@", 0) == 0;
    }
    EXPECT_TRUE(shown) << line;
}

}  // namespace
}  // namespace kelvor::placestest
