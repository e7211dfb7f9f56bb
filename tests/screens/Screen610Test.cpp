// The point-of-interest search form: its rows from the handler, the history command by the
// focused row, and which row and key start the search.
#include "screens/Screen610.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/screens/PoiScreenFixture.h"
#include "ui/ListItem.h"
#include "ui/TextBoxItem.h"

namespace kelvor::screentest {
namespace {

struct FormRig : PoiScreenRig {
    FormRig() {
        core.components[Screen610::kScreenId] = &form;
        form.init();
        open(form);
    }
    bool searched() {
        const std::string calls = this->calls();
        // Without a centre the search asks for one: text 109 says so.
        return calls.find("Choose a centre") != std::string::npos;
    }
    Screen610 form{core, *search};
};

TEST(Screen610Test, RowsShowTheChosenCategoryCentreAndName) {
    FormRig rig;
    EXPECT_EQ(text8(rig.form.row(Screen610::kCategoryRow)->getLabel()), "Food");
    EXPECT_EQ(text8(rig.form.row(Screen610::kCentreRow)->getLabel()), "Map centre");
    EXPECT_EQ(text8(rig.form.row(Screen610::kCategoryRow)->caption()), "Category");
    // The centre is not the position: the focus starts on the centre row.
    EXPECT_EQ(rig.form.focusedItem()->itemId, Screen610::kCentreRow);
    rig.form.onHistoryChosen(Screen610::kNameRow, String("Kelby Arms"));
    EXPECT_EQ(text8(rig.search->chosenCategoryName()), "Kelby Arms");
    EXPECT_EQ(text8(rig.form.nameBox()->getText()), "Kelby Arms");
    RecordingGraphics& surface = *rig.core.services.backBuffer;
    rig.form.paint(surface);
    EXPECT_NE(surface.logText().find("Find a place"), std::string::npos);
    EXPECT_TRUE(surface.writePngIfAsked("Screen610_form"));
}

TEST(Screen610Test, HistoryIsOfferedOnTheNameBoxOnly) {
    FormRig rig;
    EXPECT_FALSE(rig.form.historyCommand()->isShown());
    rig.form.onDown(0, SysCanvas::kKeyDown);
    ASSERT_EQ(rig.form.focusedItem()->itemId, Screen610::kNameRow);
    EXPECT_TRUE(rig.form.historyCommand()->isShown());
    rig.form.nameBox()->setLabel(String("Mill"));
    rig.calls();
    rig.form.onCommand(rig.form.historyCommand());
    EXPECT_EQ(rig.calls(), "showTextHistory(2,2,\"Mill\",listener)\n");
    rig.form.focusItem(rig.form.row(Screen610::kButtonRow), false);
    EXPECT_FALSE(rig.form.historyCommand()->isShown());
    rig.form.onCommand(rig.form.historyCommand());
    EXPECT_EQ(rig.calls(), "");
}

TEST(Screen610Test, ATapOnTheButtonDoesNotSearchButSelectAndTheCommandDo) {
    FormRig rig;
    ListItem& button = *rig.form.row(Screen610::kButtonRow);
    rig.form.focusItem(&button, false);
    rig.calls();
    PoiScreenRig::tap(rig.form, button);
    EXPECT_FALSE(rig.searched());
    rig.form.onSelect(1, SysCanvas::kKeySelect);
    EXPECT_TRUE(rig.searched());
    rig.form.onCommand(rig.form.searchCommand());
    EXPECT_TRUE(rig.searched());
    // A tap on the category row opens the browser.
    ListItem& category = *rig.form.row(Screen610::kCategoryRow);
    rig.form.focusItem(&category, false);
    rig.calls();
    PoiScreenRig::tap(rig.form, category);
    EXPECT_EQ(rig.search->currentNode(), &rig.tree.root());
}

TEST(Screen610Test, SearchingKeepsTheTypedNameInItsHistory) {
    FormRig rig;
    rig.form.nameBox()->setLabel(String("Arms"));
    rig.form.onCommand(rig.form.searchCommand());
    const std::string calls = rig.calls();
    EXPECT_NE(calls.find("storeTextHistory(2,\"Arms\")\nsaveTextHistory(0,0)\n"), std::string::npos)
        << calls;
    EXPECT_EQ(text8(rig.search->chosenCategoryName()), "Arms");
}

}  // namespace
}  // namespace kelvor::screentest
