// The result page of the point-of-interest search: rows and commands on the first, a middle and
// the last page and on an empty one, commands by the focused row, and the rows' labels.
#include "screens/AddressMatchScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screens/PoiScreenFixture.h"
#include "tests/support/pack/PhoneFrame.h"
#include "ui/ListItem.h"
#include "ui/images/BrandedPoiImages.h"
#include "ui/images/ImageCache.h"

namespace kelvor::screentest {
namespace {

// Puts the address of its own page into the core's component table, so a lookup by screen id
// reaches this object. The table keeps pointing at the member, so a rig must stay where it was
// built.
struct PageRig : PoiScreenRig {
    PageRig() : PageRig(240, 320, nullptr) {}
    PageRig(int32_t width, int32_t height, const Prepare& prepare)
        : PoiScreenRig(width, height, prepare) {
        core.components[AddressMatchScreen::kScreenId] = &page612;
        page612.init();
    }
    // Sets the page of results first and opens the screen after, so the rows are built from it.
    // first is the index of the page's first result among all total results, count the number on
    // this page.
    void show(int32_t total, int32_t first, int32_t count) {
        page(total, first, count);
        open(page612);
    }
    // Built after the base class, whose core, search and settings it takes; search is dereferenced
    // here and so must already exist.
    AddressMatchScreen page612{core, *search, settings};
};

// Builds a list of expected row ids: head, then from up to but not including to, then tail.
// ids({-1, -1}, 0, 5, {}) gives -1, -1, 0, 1, 2, 3, 4.
std::vector<int32_t> ids(std::vector<int32_t> head, int32_t from, int32_t to,
                         std::vector<int32_t> tail) {
    for (int32_t i = from; i < to; ++i) {
        head.push_back(i);
    }
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(AddressMatchScreenTest, PagingRowsAndCommandsFollowThePage) {
    const std::string results = "Open|Details|Call|Send by SMS|Show on map|Save";
    struct Case {
        const char* name;
        int32_t total;
        int32_t first;
        int32_t count;
        // Result rows are numbered within the page, so the middle page, which starts at result 20,
        // still has ids 0 to 19. Two rows of id -1 lead when earlier results exist; two of id -2
        // follow when more remain: 20 + 20 is below 45, but 40 + 5 is not.
        std::vector<int32_t> rows;
        std::string commands;
        // The title counts the results on this page, not the total: 20 of the 45 on the first
        // page, 5 on the last.
        std::string title;
    };
    const Case cases[] = {
        {"first", 45, 0, 20, ids({}, 0, 20, {-2, -2}), results + "|Next", "20 found"},
        {"middle", 45, 20, 20, ids({-1, -1}, 0, 20, {-2, -2}),
         results + "|Previous|Next", "20 found"},
        {"last", 45, 40, 5, ids({-1, -1}, 0, 5, {}), results + "|Previous", "5 found"},
        {"none", 0, 0, 0, {}, "", "Places found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig;
        rig.show(c.total, c.first, c.count);
        EXPECT_EQ(PoiScreenRig::rowIds(rig.page612), c.rows);
        EXPECT_EQ(PoiScreenRig::shownCommands(rig.page612), c.commands);
        EXPECT_EQ(text8(rig.page612.title()), c.title);
        // The notice text is set on full pages too, so this check does not tell whether the notice
        // is painted.
        EXPECT_EQ(text8(rig.page612.noticeText()), "No places found.");
        EXPECT_FALSE(rig.search->resultsScreenOpen());
        // Focus starts on the first result and passes over the leading paging rows. The empty page
        // has no row to check.
        if (c.count > 0) {
            EXPECT_EQ(rig.page612.focusedItem()->itemId, 0);
        }
    }
}

TEST(AddressMatchScreenTest, AFocusedPagingRowOffersOnlyPaging) {
    PageRig rig;
    rig.show(45, 20, 20);
    // On the middle page the head item is a paging row of id -1, not a result.
    rig.page612.focusItem(rig.page612.headItem(), false);
    EXPECT_EQ(PoiScreenRig::shownCommands(rig.page612), "Previous|Next");
    // The paging row does not offer this command, but the test sends it straight to the screen,
    // which must ignore it.
    rig.page612.onCommand(rig.page612.command(AddressMatchScreen::kNavigate));
    EXPECT_EQ(rig.calls(), "");
    // Activating the row asks for the previous page: the request's first index goes from 20 to 0.
    rig.page612.onItemActivated(rig.page612.headItem(), 0);
    EXPECT_NE(rig.calls().find("showConfirmDefault"), std::string::npos);
    EXPECT_EQ(static_cast<PoiSearchRequest&>(*rig.search->request()).firstIndex, 0);
    rig.page612.focusItem(rig.page612.findItemById(3), false);
    rig.page612.onCommand(rig.page612.command(AddressMatchScreen::kNavigate));
    EXPECT_EQ(rig.search->selectedIndex(), 3);
    // The exact match holds only because the earlier reading of the calls emptied the log.
    EXPECT_EQ(rig.calls(), "createHandler(601)\nnavigateTo(place)\n");
}

// The parts come in the order name, street, distance, town, and a part that is missing takes its
// comma with it. Distances are given in metres, so 4300 reads 4.3 km and 430 reads 430 m; -1 means
// no distance.
TEST(AddressMatchScreenTest, LabelsJoinNameStreetDistanceAndTown) {
    PageRig rig;
    rig.answer(
        poitest::pageOf(4, 0, 4,
                        {poitest::Found("Kelby Arms", 11, 4300, "", "2 Mill Lane", "KB1 Kelby"),
                         poitest::Found("Mill Bakery", 12, 430, "", "9 Mill Lane", ""),
                         poitest::Found("Corner Cafe", 11, -1, "", "", "KB2 Kelby"),
                         poitest::Found("Bare", 11, -1)}));
    rig.open(rig.page612);
    const auto label = [&](int32_t id) {
        return text8(static_cast<ListItem*>(rig.page612.findItemById(id))->getLabel());
    };
    // Distances read with their unit.
    EXPECT_EQ(label(0), "Kelby Arms, 2 Mill Lane, 4.3 km, KB1 Kelby");
    EXPECT_EQ(label(1), "Mill Bakery, 9 Mill Lane, 430 m");
    EXPECT_EQ(label(2), "Corner Cafe, KB2 Kelby");
    EXPECT_EQ(label(3), "Bare");
    RecordingGraphics& surface = *rig.core.services.backBuffer;
    rig.page612.paint(surface);
    EXPECT_NE(surface.logText().find("4 found"), std::string::npos);
    EXPECT_TRUE(surface.writePngIfAsked("AddressMatchScreen_labels"));
}

// On the phone's small screens, upright and across, with its fonts and texts, a long label
// wraps whole: the distance and the town after the name and the street are read, not cut.
TEST(AddressMatchScreenTest, ALongLabelWrapsWholeOnThePhonesSmallScreens) {
    for (const phonetest::PhoneSize size : {phonetest::kPhoneSizes[0], phonetest::kPhoneSizes[1]}) {
        SCOPED_TRACE(size.frameName("AddressMatchScreen_long"));
        phonetest::PhoneLook look(size.width, size.height);
        // The lambda holds look by reference, so look is declared before the rig and outlives it.
        PageRig rig(size.width, size.height, [&look](FakeCore& core) { look.apply(core); });
        rig.answer(poitest::pageOf(
            2, 0, 2,
            {poitest::Found("Harbour Fast food 3", 11, 1200, "", "78 Castle Road", "KB1 Kelby"),
             poitest::Found("Kings Cafe", 11, 400, "", "2 Mill Lane", "KB2 Kelby")}));
        rig.open(rig.page612);
        const ListItem& row = *static_cast<ListItem*>(rig.page612.findItemById(0));
        EXPECT_EQ(text8(row.getLabel()), "Harbour Fast food 3, 78 Castle Road, 1.2 km, KB1 Kelby");
        // Makes sure the label really wraps; one that fitted in a line or two would leave the case
        // untested.
        EXPECT_GT(row.lineCount(), 2);
        const std::vector<DrawnText> drawn = phonetest::paintFrame(
            size.width, size.height, size.frameName("AddressMatchScreen_long"),
            [&](Graphics& g) { rig.page612.paint(g); });
        phonetest::expectWholeAndApart(drawn, size.width, size.height);
        // Lines are drawn as separate texts. Joining them with spaces lets a part such as "Castle
        // Road," be found even when it is broken across two lines.
        std::string words;
        for (const DrawnText& t : drawn) {
            words += t.text + " ";
        }
        for (const char* part : {"Harbour", "Castle Road,", "1.2 km,", "KB1 Kelby", "2 Mill"}) {
            EXPECT_NE(words.find(part), std::string::npos) << part << " in " << words;
        }
    }
}

// A found place whose icon id is a chain's logo number shows the logo; a place of a plain
// category shows no logo (the tree's categories have no pictures here).
TEST(AddressMatchScreenTest, ABrandedPlaceShowsItsLogo) {
    // Uses the plain rig because the search is replaced below, and PageRig's page would already be
    // tied to the first one.
    PoiScreenRig rig;
    rig.core.services.drawing().logoImages = {9002};
    ImageCache cache;
    BrandedPoiImages logos(rig.core.services, cache, nullptr);
    rig.search = std::make_unique<PoiSearch>(rig.core, PoiSearch::kHandlerId, &rig.tree, &logos);
    // The assignment above destroyed the former search, so the handler table must point to the new
    // one before anything looks it up.
    rig.core.handlers[PoiSearch::kHandlerId] = rig.search.get();
    rig.search->init();
    rig.search->beginSearch(nullptr, 0);
    AddressMatchScreen page(rig.core, *rig.search, rig.settings);
    rig.core.components[AddressMatchScreen::kScreenId] = &page;
    page.init();
    rig.answer(poitest::pageOf(2, 0, 2,
                               {poitest::Found("Copper Kettle Mill Lane", 9002, 300),
                                poitest::Found("Kings Cafe", 11, 400)}));
    rig.open(page);
    const SharedRef<Image> logo = logos.getImage(9002, false);
    // Without a logo the comparison below could pass with two null pointers.
    ASSERT_TRUE(logo);
    // Compares addresses: the row must hold the very image that the cache hands out, not an equal
    // copy.
    EXPECT_EQ(page.findItemById(0)->image.get(), logo.get());
    EXPECT_NE(page.findItemById(1)->image.get(), logo.get());
}

// With imperial units chosen in the settings the distances read in miles and yards.
TEST(AddressMatchScreenTest, ImperialSettingsGiveImperialDistances) {
    PageRig rig;
    // Set before the page is opened, since the labels are made with the units in force then.
    rig.settings.units = 1;
    rig.answer(poitest::pageOf(2, 0, 2,
                               {poitest::Found("Far", 11, 160000, "", "", ""),
                                poitest::Found("Near", 11, 100, "", "", "")}));
    rig.open(rig.page612);
    const auto label = [&](int32_t id) {
        return text8(static_cast<ListItem*>(rig.page612.findItemById(id))->getLabel());
    };
    // 160000 m divided by 1609.344 is 99.42 miles, shown with one decimal.
    EXPECT_EQ(label(0), "Far, 99.4 mi");
    // 100 m is about 109.4 yards, yet the label reads 110, so it is not simply the nearest yard.
    EXPECT_EQ(label(1), "Near, 110 yd");
}

}  // namespace
}  // namespace kelvor::screentest
