// The region list of the address entry screen: its rows, focus, group switch, country choice
// and the keys that close it.
#include "tests/places/AddressScreenFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelvor::placestest {
namespace {

class RegionListScreenTest : public AddressScreenFixture {
protected:
    // The entry screen is shown before its region list is asked for. The list is a plain pointer
    // handed over by the entry, and the fixture does not delete it.
    RegionListScreenTest() {
        entry = makeEntry();
        entry->show();
        list = entry->regionList();
    }
    // Counts the goBack calls in the text that calls() returns. The key test reads 1 after a
    // release and then 0 after the next press with no clear between, so a reading covers only the
    // calls since the last one.
    std::string goBacks() {
        std::string text = calls();
        size_t count = 0;
        for (size_t at = text.find("goBack("); at != std::string::npos;
             at = text.find("goBack(", at + 1)) {
            ++count;
        }
        return std::to_string(count);
    }

    std::unique_ptr<AddressEntryScreen> entry;
    RegionListScreen* list = nullptr;
};

TEST_F(RegionListScreenTest, GroupsSeparatorAndCountriesWithTheFocusOnTheSelectedOne) {
    // The country is chosen after the constructor has shown the entry, so the country lists are
    // copied before the list opens. France then has the focus although United Kingdom is the first
    // country.
    handler->selectCountry(String("France"));
    entry->copyCountryLists();
    list->show();
    EXPECT_EQ(utf8(list->title()), "Region");
    EXPECT_EQ(labels(*list), "All of America||United Kingdom|France|Germany");
    // Ids number the rows from 0: 0 is the group switch, 1 the separator (the empty label between
    // the two bars), 2 to 4 the countries, so 4 is Germany.
    EXPECT_TRUE(list->findItemById(1)->isDisabled());
    EXPECT_EQ(label(list->focusedItem()), "France");
    EXPECT_TRUE(offers(*list, list->chooseCommand()));
    EXPECT_TRUE(offers(*list, canvas.command(SysCanvas::kCancel)));

    // The separator selects nothing.
    core.calls.clear();
    list->onItemActivated(list->findItemById(1), 0);
    EXPECT_EQ(goBacks(), "0");
    EXPECT_EQ(labels(*list), "All of America||United Kingdom|France|Germany");
}

TEST_F(RegionListScreenTest, AGroupRefillsTheListAndACountryIsSelectedAndClosesIt) {
    list->show();
    core.calls.clear();
    list->onItemActivated(list->findItemById(0), 0);
    EXPECT_EQ(labels(*list), "All of Europe||Mexico");
    // No country of this group is selected: the first one takes the focus.
    EXPECT_EQ(label(list->focusedItem()), "Mexico");
    EXPECT_EQ(goBacks(), "0");

    // Row 0 names the group that is not shown, so activating it again brings the first group back.
    list->onItemActivated(list->findItemById(0), 0);
    ASSERT_EQ(labels(*list), "All of America||United Kingdom|France|Germany");
    // The select command chooses the focused row.
    (void)list->focusItemById(4, false);
    list->onCommand(list->chooseCommand());
    EXPECT_EQ(utf8(handler->selectedRegionCode()), "DE--");
    EXPECT_EQ(goBacks(), "1");
    entry->show();
    EXPECT_EQ(label(entry->item(AddressEntryScreen::kCountry)), "Germany");
}

TEST_F(RegionListScreenTest, ReleasesCloseTheListPressesDoNot) {
    list->show();
    canvas.setCurrentScreen(list);
    settle();
    core.calls.clear();
    (void)canvas.keyPressed('1');
    settle();
    EXPECT_EQ(goBacks(), "0");
    (void)canvas.keyReleased('1');
    settle();
    EXPECT_EQ(goBacks(), "1");

    (void)canvas.keyPressed(SysCanvas::kKeyBack);
    settle();
    EXPECT_EQ(goBacks(), "0");
    (void)canvas.keyReleased(SysCanvas::kKeyBack);
    settle();
    EXPECT_EQ(goBacks(), "1");

    // A key's repeat closes it as its release does.
    core.calls.clear();
    static_cast<UiComponent*>(list)->onKey(2, '1');
    settle();
    EXPECT_EQ(goBacks(), "1");

    core.calls.clear();
    // The down key is not a closing key: it moves the focus and the list stays open.
    CdeckItem* before = list->focusedItem();
    key(SysCanvas::kKeyDown);
    EXPECT_NE(list->focusedItem(), before);
    EXPECT_EQ(goBacks(), "0");
}

}  // namespace
}  // namespace kelvor::placestest
