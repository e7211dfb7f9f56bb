/*
 * Checks a list screen that turns the planning handler's alternatives into rows and hands the
 * user's choices back to that handler. Each test offers a plan to the handler first and then calls
 * push(), so the rows are made from alternatives already in place. Results are read from the
 * screen's rows and commands, from the handler's displayed and selected alternatives, from the
 * session's routePlanActive and from the calls the core recorded.
 */
#include "screens/Screen505.h"

#include <gtest/gtest.h>

#include "tests/screens/RoutePlanFixture.h"
#include "ui/Command.h"

namespace kelvor::screentest {
namespace {

struct AlternativesFixture : RoutePlanFixture {
    AlternativesFixture() {
        EXPECT_TRUE(core.setTexts("197\tRoutes\n371\tPreview\n506\tNavigate\n377\tBack\n"));
        screen.setSize(240, 320);
        screen.init();
    }
    // Pushed, then shown, as the back stack does.
    void push() {
        screen.refresh();
        screen.show();
    }
    // The core and handler come from the base fixture, so they exist before the screen is built
    // and outlive it.
    Screen505 screen{core, handler};
};

// An alternative that avoids something (bits 2, 4 or 8 of its flag byte) shows picture 81,
// any other picture 80; each row carries the alternative's name and index.
TEST(Screen505Test, RowsAndIconsByTheFlagByte) {
    // Bits 2, 4 and 8 together make the mask 0x0E. So 0x0E itself gives 81, while 0x11 (bits 16
    // and 1) misses the mask and gives 80.
    const struct {
        int32_t flags;
        int32_t icon;
    } cases[] = {{0x00, 80}, {0x01, 80}, {0x02, 81}, {0x04, 81},
                 {0x08, 81}, {0x10, 80}, {0x0E, 81}, {0x11, 80}};
    AlternativesFixture f;
    std::vector<std::string> names;
    std::vector<int32_t> flags;
    for (const auto& c : cases) {
        // The flag value makes each name distinct, for example "Route 14" for 0x0E, so a row in
        // the wrong place fails the label check.
        names.push_back("Route " + std::to_string(c.flags));
        flags.push_back(c.flags);
    }
    f.offer(0, RoutePlanFixture::planOf(names, flags));
    f.push();
    EXPECT_EQ(FakeCore::quoted(f.screen.title()), "\"Routes\"");
    const std::vector<CdeckItem*> rows = RoutePlanFixture::rowsOf(f.screen);
    // Stops the test on a wrong count, because the loop below indexes cases and names by row.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(rows[i]->itemId, static_cast<int32_t>(i));
        EXPECT_EQ(FakeCore::quoted(String(rows[i]->label)), "\"" + names[i] + "\"");
        ASSERT_NE(rows[i]->image.get(), nullptr);
        // The picture is recognised by its width, which is expected to equal the picture id.
        EXPECT_EQ(rows[i]->image->getWidth(), cases[i].icon);
    }
    // Shown again, the rows are made anew rather than added to.
    f.screen.onShow();
    EXPECT_EQ(f.screen.itemCount(), static_cast<int32_t>(std::size(cases)));
}

TEST(Screen505Test, NoAlternativesShowAnEmptyList) {
    AlternativesFixture f;
    f.offer(0, RoutePlanFixture::planOf({}));
    f.push();
    EXPECT_EQ(f.screen.itemCount(), 0);
    EXPECT_EQ(f.screen.headItem(), nullptr);
}

// Preview and navigate take the focused row; a chosen row is adopted by the handler.
TEST(Screen505Test, CommandsActOnTheFocusedRow) {
    AlternativesFixture f;
    f.offer(0, RoutePlanFixture::planOf({"Fast", "Short"}));
    f.push();
    // Back goes to the negative soft key.
    ASSERT_EQ(f.screen.commandCount(), 2);
    EXPECT_EQ(f.screen.negativeCommand(), f.canvas.command(SysCanvas::kBack));
    EXPECT_EQ(f.screen.commandAt(0), f.screen.previewCommand());
    EXPECT_EQ(f.screen.commandAt(1), f.screen.navigateCommand());
    EXPECT_EQ(FakeCore::quoted(f.screen.previewCommand()->label()), "\"Preview\"");
    EXPECT_EQ(f.screen.previewCommand()->type(), 2);
    EXPECT_EQ(f.screen.previewCommand()->priority(), -1);

    // The second row is focused so that "Short" below proves the focus was used and not simply the
    // first alternative.
    f.screen.focusItem(f.screen.findItemById(1), false);
    f.screen.onCommand(f.screen.previewCommand());
    EXPECT_TRUE(f.called("createComponent(506"));
    ASSERT_NE(f.handler.displayed(), nullptr);
    EXPECT_EQ(FakeCore::quoted(f.handler.displayed()->name), "\"Short\"");

    // Cleared beforehand, so the 1 expected below must come from the navigate command.
    f.session.routePlanActive = 0;
    f.screen.onCommand(f.screen.navigateCommand());
    EXPECT_EQ(f.session.routePlanActive, 1);
    EXPECT_TRUE(f.called("createHandler(499)"));

    f.screen.onItemActivated(f.screen.findItemById(1), 0);
    ASSERT_NE(f.handler.selected(), nullptr);
    EXPECT_EQ(FakeCore::quoted(f.handler.selected()->name), "\"Short\"");
}

TEST(Screen505Test, BackClearsThePlanUsedFlag) {
    AlternativesFixture f;
    f.offer(0, RoutePlanFixture::planOf({"Fast"}));
    f.push();
    // Starts at 1 so that the 0 afterwards shows a change made by going back.
    f.session.routePlanActive = 1;
    f.screen.goBack();
    EXPECT_EQ(f.session.routePlanActive, 0);
    EXPECT_TRUE(f.called("goBack(1)"));
}

}  // namespace
}  // namespace kelvor::screentest
