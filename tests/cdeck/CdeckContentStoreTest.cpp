/*
 * Fills a content store record by record and reads it back, without a controller or parser in
 * between. add() hands over a record with or without a place, and names() turns the places read
 * back into plain words, "-" standing for a record that has none. The tests pin three different
 * views of the same records: the chain under one item, the count of located records and the list
 * of places bounded by that count. They also cover parameters shared into a screen's map and the
 * emptying of the store.
 */
#include "cdeck/CdeckContentStore.h"

#include "foundation/RichLocation.h"
#include "tests/support/LocationFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// A null buffer is turned into "(null)", since building a std::string from a null pointer is
// undefined.
std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? bytes.get() : "(null)";
}

class CdeckContentStoreTest : public ::testing::Test {
protected:
    // Declared before the store and so destroyed after it: the places the store holds are built on
    // this core's location context.
    FakeCore core;
    CdeckContentStore store;

    // Adds a record of itemId whose place is named name; no place when name is null.
    void add(const char* itemId, const char* name) {
        auto record = std::make_unique<DataRecord>();
        record->itemId = String(itemId);
        if (name != nullptr) {
            auto place = std::make_unique<RichLocation>(core.richLocationContext());
            place->name = String(name);
            record->location = SharedRef<Location>(std::move(place));
        }
        // The place has to be set before this call, because the store counts located records as
        // they are added.
        store.addRecord(std::move(record));
    }

    static std::vector<std::string> names(const CdeckContentStore::Places& places) {
        std::vector<std::string> out;
        for (const SharedRef<Location>& place : places) {
            // The cast is unchecked and holds only while the tests put nothing but RichLocation
            // into the store.
            out.push_back(place ? utf8(static_cast<RichLocation&>(*place).name) : "-");
        }
        return out;
    }
};

TEST_F(CdeckContentStoreTest, AnItemsRecordsAreFoundUnderItsLowerCasedIdInOrder) {
    add("shop1", "first");
    // A record without a place still takes its position in the chain, so the lookup gives an empty
    // reference between "first" and "third".
    add("SHOP1", nullptr);
    add("Shop1", "third");
    add("cafe", "other");
    EXPECT_EQ(names(store.locationsForItem(String("Shop1"))),
              (std::vector<std::string>{"first", "-", "third"}));
    EXPECT_TRUE(store.locationsForItem(String("nothing")).empty());
}

TEST_F(CdeckContentStoreTest, OnlyRecordsWithAPlaceCountAndListAll) {
    add("a", "one");
    add("b", nullptr);
    add("a", "two");
    add("c", "three");
    // Four records went in, but b has no place, so the count is 3.
    EXPECT_EQ(store.locatedRecords(), 3);
    std::vector<std::string> all = names(store.allLocations());
    // Map order decides between items, chain order within one.
    ASSERT_EQ(all.size(), 3u);
    // "three" may stand before or after the pair of item a, so the test looks for "one" and checks
    // its neighbour instead of fixed positions.
    const auto one = std::find(all.begin(), all.end(), "one");
    ASSERT_NE(one, all.end());
    EXPECT_EQ(*(one + 1), "two");
    EXPECT_EQ(std::count(all.begin(), all.end(), "three"), 1);
}

TEST_F(CdeckContentStoreTest, AllLocationsStopsAtTheLocatedCount) {
    add("a", "one");
    add("a", "two");
    // A place set on a record after it was added is not counted, so it does not fit either.
    auto late = std::make_unique<DataRecord>();
    late->itemId = String("a");
    // The pointer is taken before the move, as the store owns the record afterwards and the test
    // still has to change it.
    DataRecord* record = late.get();
    store.addRecord(std::move(late));
    record->location =
        SharedRef<Location>(std::make_unique<RichLocation>(core.richLocationContext()));
    // The chain of a now holds three places but the count stayed at 2, so allLocations() ends
    // after "two", while locationsForItem() is not bound by the count and gives all three.
    EXPECT_EQ(store.locatedRecords(), 2);
    EXPECT_EQ(names(store.allLocations()), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(store.locationsForItem(String("a")).size(), 3u);
}

TEST_F(CdeckContentStoreTest, ParametersAreSharedIntoAScreensMap) {
    auto parameter = std::make_unique<ScreenParameter>(core);
    parameter->setName(String("count"));
    parameter->setInt(4);
    store.parameters().put(String("count"), SharedRef<ScreenParameter>(std::move(parameter)));
    StringRefMap<ScreenParameter> screen;
    screen.put(String("own"), SharedRef<ScreenParameter>::make(core));
    store.copyParameters(screen);
    // The screen's own entry stays beside the copied one, which makes two.
    EXPECT_EQ(screen.size(), 2);
    EXPECT_EQ(screen.get(String("count")), store.parameters().get(String("count")));
}

TEST_F(CdeckContentStoreTest, ClearLeavesNothing) {
    // The 2000 records share one id, so clear() has to release a single chain of that length.
    for (int i = 0; i < 2000; ++i) {
        add("long", "x");
    }
    store.parameters().put(String("p"), SharedRef<ScreenParameter>::make(core));
    store.images().put(String("logo"), SharedRef<Image>(std::make_unique<CatalogueImage>(1)));
    store.clear();
    EXPECT_EQ(store.locatedRecords(), 0);
    EXPECT_TRUE(store.locationsForItem(String("long")).empty());
    EXPECT_TRUE(store.allLocations().empty());
    EXPECT_EQ(store.parameters().size(), 0);
    EXPECT_EQ(store.images().size(), 0);
}

}  // namespace
}  // namespace kelvor
