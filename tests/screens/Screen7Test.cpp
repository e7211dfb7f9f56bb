#include "screens/Screen7.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Font.h"
#include "screens/ScreenFonts.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/RecordingGraphics.h"
#include "ui/text/UiConfig.h"

namespace kelvor::screentest {
namespace {

struct HelpFixture : ScreenFixture {
    // Tall enough for all seven pairs.
    HelpFixture() : ScreenFixture(240, 640) {
        EXPECT_TRUE(core.setTexts(
            "377\tBack\n486\tBook\n494\tSearch\n525\tInbox\n594\tHelp\n596\tD5\n598\tD3\n600\tD6\n"
            "601\tD4\n602\tD7\n603\tTraffic\n604\tIn <app_name>\n606\tJams\n607\tD2\n"
            "610\tNavigation\n611\tPlanning\n"));
    }

    std::vector<std::string> painted() {
        Screen7 screen(core, settings);
        screen.init();
        screen.refresh();
        screen.show();
        RecordingGraphics g(240, 640);
        screen.paintBody(g);
        std::vector<std::string> texts;
        for (const std::string& text : drawnTexts(g, "drawString")) {
            if (text.rfind("Help@", 0) != 0) {
                texts.push_back(text);
            }
        }
        return texts;
    }
};

// The text font is 12 high: every text is drawn 11 apart, with 11 between a heading and its
// description and between a description and the next heading.
TEST(Screen7Test, TheFirstTwoPairsFollowTheirFlags) {
    const struct {
        bool online;
        bool entry2;
        std::vector<std::string> first;
        size_t count;
    } cases[] = {
        {true, true, {"Traffic@4,0", "In KelvorNav@4,22", "Jams@4,44", "D2@4,66"}, 14},
        {false, true, {"Jams@4,0", "D2@4,22", "Navigation:@4,44"}, 12},
        {true, false, {"Traffic@4,0", "In KelvorNav@4,22", "Navigation:@4,44"}, 12},
        {false, false, {"Navigation:@4,0", "D3@4,22", "Search:@4,44", "D4@4,66"}, 10},
    };
    for (const auto& c : cases) {
        HelpFixture f;
        f.settings.online = c.online;
        f.settings.helpEntry2 = c.entry2;
        const std::vector<std::string> texts = f.painted();
        ASSERT_EQ(texts.size(), c.count) << c.online << c.entry2;
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + c.first.size()), c.first)
            << c.online << c.entry2;
        EXPECT_EQ(texts.back().substr(0, texts.back().find('@')), "D7");
    }
}

// The title is drawn in the font the title bar was sized for, as on every other screen: the
// headings' larger text font overflowed the bar and its letters were cut at the bottom.
TEST(Screen7Test, TheTitleKeepsTheTitleBarsFont) {
    HelpFixture f;
    const Font* titleFont = f.core.uiConfig().font(0);
    ASSERT_NE(titleFont, nullptr);
    ASSERT_NE(titleFont->getHeight(), ScreenFonts::text(f.core.uiConfig())->getHeight());
    Screen7 screen(f.core, f.settings);
    EXPECT_EQ(screen.font(), titleFont);
}

}  // namespace
}  // namespace kelvor::screentest
