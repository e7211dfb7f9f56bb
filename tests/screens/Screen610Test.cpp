// The point-of-interest search form: its rows from the handler, the history command by the
// focused row, and which row and key start the search.
#include "screens/Screen610.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/ScreenFonts.h"
#include "tests/screens/PoiScreenFixture.h"
#include "tests/support/pack/PhoneFrame.h"
#include "ui/CanvasBar.h"
#include "ui/ListItem.h"
#include "ui/TextBoxItem.h"

namespace kelvor::screentest {
namespace {

struct FormRig : PoiScreenRig {
    explicit FormRig(const Prepare& prepare = nullptr) : PoiScreenRig(prepare) {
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

// The form as the phone first shows it, with its fonts and the pack's texts: the list starts
// at its first row, all four rows in view, none cut. The centre row is one line, taller than
// the category row by its extra height.
TEST(Screen610Test, TheFirstPaintShowsEveryRowWithTheTallerCentreRow) {
    phonetest::PhoneLook look(240, 320);
    FormRig rig([&look](FakeCore& core) { look.apply(core); });
    Screen610& form = rig.form;
    ASSERT_EQ(form.focusedItem()->itemId, Screen610::kCentreRow);
    EXPECT_EQ(form.firstVisibleItem(), form.headItem());
    EXPECT_FALSE(form.canScroll(false));
    const std::vector<DrawnText> drawn =
        phonetest::paintFrame(240, 320, "Screen610_first_paint", [&](Graphics& g) {
            form.paint(g);
            if (rig.canvas.barInUse() != nullptr) {
                rig.canvas.barInUse()->paint(g);
            }
        });
    phonetest::expectWholeAndApart(drawn, 240, 320);
    std::vector<const DrawnText*> rows;
    for (const char* text : {"Find a place", "Category", "Near", "Name", "Search"}) {
        rows.push_back(phonetest::find(drawn, text));
        ASSERT_NE(rows.back(), nullptr) << text;
    }
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LT(rows[i - 1]->cell.top, rows[i]->cell.top) << rows[i]->text;
    }
    const ListItem& category = *form.row(Screen610::kCategoryRow);
    const ListItem& centre = *form.row(Screen610::kCentreRow);
    const int32_t f = ScreenFonts::baseSizeUnit(rig.core.uiConfig());
    EXPECT_EQ(centre.maxLines, 1);
    EXPECT_EQ(centre.height(false) - category.height(false), 3 * (2 * (f + 25) / 100));
    // The button's row stands taller than a row of its picture and label alone.
    const ListItem& button = *form.row(Screen610::kButtonRow);
    SharedRef<Image> picture = button.image;
    ListItem plain(form, 9, picture, Screen610::kSearchText, 1);
    plain.setLabelFromTextId(Screen610::kSearchText, 1, UiComponent::kAlignCentre);
    EXPECT_EQ(button.maxLines, 1);
    EXPECT_EQ(button.height(false) - plain.height(false), Screen610::kButtonExtraHeight);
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
