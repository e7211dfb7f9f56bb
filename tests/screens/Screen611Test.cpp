// The category browser: one row per child with the child it came from focused, and select and
// back moving through the tree.
#include "screens/Screen611.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/screens/PoiScreenFixture.h"
#include "ui/ListItem.h"

namespace kelvor::screentest {
namespace {

struct BrowseRig : PoiScreenRig {
    BrowseRig() {
        core.components[Screen611::kScreenId] = &browser;
        browser.init();
        // The root is opened in the handler before the screen, because the rows are the children
        // of the handler's current node.
        search->openCategoryRoot();
        open(browser);
    }
    Screen611 browser{core, *search};
};

TEST(Screen611Test, ListsTheChildrenAndFocusesTheOneLeft) {
    BrowseRig rig;
    EXPECT_EQ(text8(rig.browser.title()), "All categories");
    EXPECT_EQ(PoiScreenRig::rowIds(rig.browser), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(text8(rig.browser.findItemById(1)->getLabel()), "Fuel");
    EXPECT_EQ(PoiScreenRig::shownCommands(rig.browser), "Select");
    // Row 0 is Food, so this enters its node, and opening the screen again lists its children.
    rig.search->chooseCategoryAt(0);
    rig.open(rig.browser);
    EXPECT_EQ(text8(rig.browser.title()), "Food");
    rig.browser.focusItemById(1, false);
    rig.browser.onCommand(rig.browser.selectCommand());
    EXPECT_EQ(rig.search->chosenCategory()->id(), 12);
    rig.browser.goBack();
    // Back inside the tree climbs to the parent, and the update puts the focus on row 0, the Food
    // row just left. At the root, back leaves the screen with goBack(1) instead.
    rig.browser.onUpdate();
    EXPECT_EQ(text8(rig.browser.title()), "All categories");
    EXPECT_EQ(rig.browser.focusedItem()->itemId, 0);
    rig.calls();
    rig.browser.goBack();
    EXPECT_EQ(rig.calls(), "goBack(1)\n");
    rig.browser.onPopped();
    EXPECT_EQ(rig.browser.itemCount(), 0);
    EXPECT_EQ(rig.browser.commandCount(), 0);
}

}  // namespace
}  // namespace kelvor::screentest
