/*
 * Checks the screen that tells when the destination's information was last updated, in the state
 * where no target has been loaded. The fixture brings it up at 240 by 320 over a navigation
 * handler, and the tests then look at its commands, its shortened header and what it draws in
 * place of rows.
 */
#include "screens/UpdateTimeScreen.h"

#include <gtest/gtest.h>

#include "navigation/session/NavigationHandler.h"
#include "screens/ScreenFonts.h"
#include "tests/screens/RouteDataFixture.h"
#include "ui/text/TextFormatter.h"

namespace kelvor::screentest {
namespace {

struct UpdateTimeFixture : RouteDataFixture {
    UpdateTimeFixture() {
        EXPECT_TRUE(textsSet);
        // The size comes before refresh because the header is cut to the screen's width.
        screen.setSize(240, 320);
        screen.init();
        screen.refresh();
        screen.show();
    }
    // Members are initialised in the order they are declared, so the texts are in the core before
    // the handler and the screen are built.
    bool textsSet = core.setTexts(
        "181\tTarget information\n307\tThe information on your destination was brought up to "
        "date by the server at <update-time>\n309\tFastest route\n310\tRoute planning\n"
        "311\tNavigation\n377\tBack\n454\tUpdate route\n");
    NavigationHandler handler{NavigationHandler::Parts{core, session, settings, netConfig, places,
                                                       499}};
    UpdateTimeScreen screen{core, handler};
};

TEST(UpdateTimeScreenTest, OnlyBackIsOffered) {
    UpdateTimeFixture f;
    EXPECT_EQ(FakeCore::quoted(f.screen.title()), "\"Target information\"");
    // Back is held as the negative command and does not count here.
    EXPECT_EQ(f.screen.commandCount(), 0);
    EXPECT_EQ(f.screen.negativeCommand(), f.canvas.command(SysCanvas::kBack));
}

// The header is cut to the first line that fits the screen's width less both margins.
TEST(UpdateTimeScreenTest, TheHeaderKeepsItsFirstLine) {
    UpdateTimeFixture f;
    const std::string header = FakeCore::quoted(String(f.screen.headerText()));
    EXPECT_EQ(header.rfind("\"The information", 0), 0u) << header;
    // The time stands at the end of the long text, so it must not appear in the first line.
    EXPECT_EQ(header.find("00:00"), std::string::npos) << header;
    const int32_t width = textWidth(ScreenFonts::bold(f.core.uiConfig()), f.screen.headerText());
    EXPECT_LE(width, 240 - 2 * f.screen.margin());
}

// Without a target's block there are no rows: the mode's title shows, 311 without a route
// session.
TEST(UpdateTimeScreenTest, AnEmptyBlockShowsTheModeTitle) {
    UpdateTimeFixture f;
    EXPECT_EQ(f.screen.rowCount(), 0);
    RecordingGraphics g(240, 320);
    f.screen.paintBody(g);
    const std::vector<std::string> texts = drawnTexts(g, "drawString");
    // back() on an empty vector is undefined, so the test has to stop here if nothing was drawn.
    ASSERT_FALSE(texts.empty());
    // Text 310, "Route planning", is in the table too, so choosing the wrong mode would show.
    EXPECT_EQ(texts.back(), "Navigation@0,0");
}

}  // namespace
}  // namespace kelvor::screentest
