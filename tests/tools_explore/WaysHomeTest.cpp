// The steps the walk takes back towards the main menu before it judges a screen a trap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/explore/Explorer.h"
#include "tools/explore/ScreenState.h"

namespace kelvor {
namespace {

std::vector<std::string> namesOf(const std::vector<Explorer::Step>& steps) {
    std::vector<std::string> names;
    for (const Explorer::Step& step : steps) {
        names.push_back(step.name());
    }
    return names;
}

TEST(WaysHome, TheKeysFirstThenTheMenusCommands) {
    // A step map: its left soft key opens the Menu, whose "Menu" command leads to the main menu;
    // a command hidden or greyed is no way.
    ScreenState map;
    ASSERT_TRUE(map.parse(
        "screen 500\nstack 100 500\nsoft 0 1 1 1 Menu\nsoft 1 1 1 0 Next\n"
        "command 1 1 Previous\ncommand 1 1 Menu\ncommand 0 1 Hidden\ncommand 1 0 Greyed\n"));
    EXPECT_EQ(namesOf(Explorer::waysHome(map)),
              (std::vector<std::string>{"ESCAPE", "F2", "RETURN", "menu:Previous", "menu:Menu"}));
    // Without a Menu, the left soft key is a way of its own.
    ScreenState notice;
    ASSERT_TRUE(notice.parse("screen 4\nstack 100 4\nsoft 0 1 1 0 Yes\nsoft 1 1 1 0 No\n"));
    EXPECT_EQ(namesOf(Explorer::waysHome(notice)),
              (std::vector<std::string>{"ESCAPE", "F2", "F1", "RETURN"}));
}

}  // namespace
}  // namespace kelvor
