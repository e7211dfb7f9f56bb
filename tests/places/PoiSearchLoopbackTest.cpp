// The point-of-interest search of the real core against the stand-in server on loopback,
// started through the core's startSearch with a result set of the test: a category around a
// street finds its places nearest first, page by page, a page of 25 keeps 20, and the details
// of a place show its phone and position.
#include "core/ComponentFactories.h"
#include "core/NavigatorCoreImpl.h"
#include "foundation/AppLocation.h"
#include "foundation/StoredLocation.h"
#include "places/PoiCategories.h"
#include "places/PoiResultList.h"
#include "places/PoiSearch.h"
#include "screens/AddressMatchScreen.h"
#include "screens/Screen102.h"
#include "ui/CdeckItem.h"
#include "ui/ListScreen.h"
#include "tests/places/PoiSearchFixture.h"
#include "tests/support/app/LoopbackCoreTest.h"
#include "tests/support/ui/StubbedProgram.h"
#include "tools/navserver/CityWorld.h"

#include <fstream>
#include <iterator>

namespace kelvor::poitest {
namespace {

std::vector<uint8_t> packOfTheBuild(const std::string& name) {
    std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class PoiSearchLoopback : public LoopbackCoreTest {
protected:
    void start(ServerOptions options) {
        world = std::make_unique<CityWorld>(options.worldSeed);
        for (const char* name : {"text_en.bin", "customization.bin", "poi.bin"}) {
            services.files().put(String(("res/" + std::string(name)).c_str()),
                                 packOfTheBuild(name));
        }
        // The real search, its screens and the details list over the stubbed program.
        const ComponentFactories program = ComponentFactories::program();
        ComponentFactories table = StubbedProgram{}.table();
        for (const int32_t id : {PoiSearch::kHandlerId, PoiResultList::kHandlerId}) {
            table.handlerRow(id)->make = program.handlerRow(id)->make;
        }
        for (const int32_t id : {610, 611, 612, 102}) {
            table.screenRow(id)->make = program.screenRow(id)->make;
        }
        startOnLoopback(options, std::move(table));
    }

    // Starts the search through the core: the category Cafe, around a house of the world.
    PoiSearch* searchCafes() {
        auto* search = dynamic_cast<PoiSearch*>(core->startSearch(nullptr, &results, 0));
        if (search == nullptr) {
            return nullptr;
        }
        const CityWorld::Address address = world->sampleAddresses(1).at(0);
        centre = address.place.house;
        auto place = std::make_unique<AppLocation>(core->richLocationContext(),
                                                   Location::kKindCoordinates);
        EXPECT_TRUE(CityWorld::toDegrees(centre, place->latitude, place->longitude));
        (void)search->onCentreChosen(SharedRef<Location>(std::move(place)));
        search->openCategoryRoot();
        search->chooseCategoryAt(0);  // Food and drink
        search->chooseCategoryAt(1);  // Cafe
        search->startSearch();
        return search;
    }

    bool pageFrom(PoiSearch& search, int32_t first) {
        runUntil([&] {
            return core->currentScreenId() == AddressMatchScreen::kScreenId &&
                   search.firstIndex() == first && !search.resultAt(0).isEmpty();
        });
        return search.firstIndex() == first && !search.resultAt(0).isEmpty();
    }

    std::unique_ptr<CityWorld> world;
    CityWorld::Point centre;
    TestResultSet results;
};

TEST_F(PoiSearchLoopback, ACategoryAroundAStreetIsFoundPageByPageNearestFirst) {
    start(serverOptions());
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    PoiSearch* search = searchCafes();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(pageFrom(*search, 0));
    EXPECT_EQ(search->nextIndex(), 20);
    ASSERT_GT(search->totalCount(), 20);
    auto* tree = core->poiCategories();
    ASSERT_NE(tree, nullptr);
    int32_t last = 0;
    for (int32_t i = 0; i < 20; ++i) {
        auto* place = dynamic_cast<StoredLocation*>(search->resultAt(i).get());
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->iconId, 102);
        EXPECT_NE(tree->findCategory(place->iconId), nullptr);
        EXPECT_GE(place->storedValue, last);
        last = place->storedValue;
    }
    search->requestResultPage(true);
    ASSERT_TRUE(pageFrom(*search, 20));
    EXPECT_GE(dynamic_cast<StoredLocation*>(search->resultAt(0).get())->storedValue, last);
    search->requestResultPage(false);
    ASSERT_TRUE(pageFrom(*search, 0));

    // The details of the nearest place: its phone and position on screen 102.
    const SharedRef<Location> nearest = search->resultAt(0);
    search->setSelectedIndex(0);
    search->showSelectedDetails();
    runUntil([&] { return core->currentScreenId() == Screen102::kScreenId; });
    ASSERT_EQ(core->currentScreenId(), Screen102::kScreenId);
    auto* list = dynamic_cast<PoiResultList*>(core->createHandler(PoiResultList::kHandlerId));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(utf8(list->phone()), utf8(nearest->extraText()));
    EXPECT_EQ(utf8(list->phone()).rfind("01632 ", 0), 0u);
    // Its name heads the screen; the address follows under its own label, and no description
    // repeats the name.
    const auto* stored = dynamic_cast<const StoredLocation*>(nearest.get());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(utf8(list->name()), utf8(stored->storedText4));
    EXPECT_TRUE(list->description().isNull() || list->description().length() == 0)
        << utf8(list->description());
    EXPECT_EQ(utf8(list->displayText()), utf8(stored->storedText4) + ", " +
                                             utf8(stored->storedText2) + ", " +
                                             utf8(stored->storedText3));
    ASSERT_TRUE(list->location());
    EXPECT_EQ(list->location()->latitude, nearest->latitude);
    EXPECT_EQ(list->location()->longitude, nearest->longitude);
}

TEST_F(PoiSearchLoopback, APageOfTwentyFiveKeepsTwenty) {
    ServerOptions options = serverOptions();
    options.poiPageSize = 25;
    start(options);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(openSession());
    PoiSearch* search = searchCafes();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(pageFrom(*search, 0));
    EXPECT_EQ(search->nextIndex(), 20);
    EXPECT_TRUE(search->resultAt(20).isEmpty());
}

TEST_F(PoiSearchLoopback, ACentreChosenFromAnAddressResultShowsItsAddress) {
    start(serverOptions());
    ASSERT_GT(port, 0);
    auto* search = dynamic_cast<PoiSearch*>(core->startSearch(nullptr, &results, 0));
    ASSERT_NE(search, nullptr);
    // An address found by the search: no name of its own, its address as its display text.
    auto address = std::make_unique<AppLocation>(core->richLocationContext(), 1);
    address->text4 = String("Alder Street");
    address->text5 = String("81");
    address->text7 = String("Alder Street 81, Kelvor");
    (void)search->onCentreChosen(SharedRef<Location>(std::move(address)));
    EXPECT_EQ(utf8(search->searchCentreLabel()), "Alder Street 81, Kelvor");
    // The row of screen 610 shows it beside the centre's icon.
    auto* form = dynamic_cast<ListScreen*>(core->createComponent(610, search));
    ASSERT_NE(form, nullptr);
    const CdeckItem* row = form->findItemById(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(utf8(String(row->getLabel())), "Alder Street 81, Kelvor");
}

}  // namespace
}  // namespace kelvor::poitest
