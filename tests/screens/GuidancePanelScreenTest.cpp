// The guidance panel screens 400 and 401: the options panel's cells and what choosing them
// does, the elements that follow the guidance state, the layout and the map centre.

#include "screens/GuidancePanelScreen.h"

#include <string>
#include <vector>

#include "guidance/NavStateRecord.h"
#include "tests/screens/GuidancePanelFixture.h"
#include "ui/ImageElement.h"
#include "ui/TextElement.h"

namespace kelvor::screentest {
namespace {

using Screen = GuidancePanelScreen;

// What one panel cell should hold. The image id is compared with the command's priority(), which
// is how these tests tell which picture a cell shows.
struct Cell {
    int32_t image;
    bool enabled;
};

class GuidancePanelScreenTest : public GuidancePanelFixture {};

// Walks 2 screens x 2 views x 8 flag sets x 2 colour schemes, 64 combinations, and makes a new
// screen for each. The settings and the session belong to the fixture, so they have to be set
// before make, whose init fills the cells from them.
TEST_F(GuidancePanelScreenTest, CellsFollowTheScreenTheViewTheTrafficFlagsAndTheColours) {
    for (const int32_t id : {400, 401}) {
        for (const int32_t dimension : {0, 1}) {
            // Three independent flags packed in one counter: bit 0 is the online configuration,
            // bit 1 the traffic option, bit 2 traffic on the route. For example, 5 means online
            // with traffic on the route but the option off.
            for (int32_t flags = 0; flags < 8; ++flags) {
                for (const bool day : {true, false}) {
                    settings.dimension = dimension;
                    settings.online = (flags & 1) != 0;
                    settings.traffic = (flags & 2) != 0;
                    session.trafficOnRoute = (flags & 4) != 0;
                    settings.night = !day;
                    SCOPED_TRACE("screen " + std::to_string(id) + " 3D " +
                                 std::to_string(dimension) + " flags " + std::to_string(flags) +
                                 (day ? " day" : " night"));
                    const auto screen = make(id);
                    // The traffic cell needs all three flags, 1 + 2 + 4 = 7. With 3, online and
                    // option set but no traffic on the route, the disabled image is still
                    // expected.
                    const bool traffic = flags == 7;
                    // Indexed by cell number, so the order here is the panel's order. The view,
                    // view mode and colours cells show what choosing them would lead to, not the
                    // present state: in 3D the picture is the 2D one, by day it is the night one.
                    // Screen 401 keeps the view mode cell in its place but disabled, with the Off
                    // variant of the picture.
                    const Cell expected[Panel::kCellCount] = {
                        {Screen::kImageOverview, true},
                        {id == 400 ? Screen::kImageTurnView : Screen::kImageMapView, true},
                        {traffic ? Screen::kImageTrafficList : Screen::kImageTrafficListDisabled,
                         traffic},
                        {Screen::kImageReroute, true},
                        {Screen::kImageDetails, true},
                        {Screen::kImageItinerary, true},
                        id == 400
                            ? Cell{dimension != 0 ? Screen::kImage2DOn : Screen::kImage3DOn, true}
                            : Cell{dimension != 0 ? Screen::kImage2DOff : Screen::kImage3DOff,
                                   false},
                        {day ? Screen::kImageNightMode : Screen::kImageDayMode, true},
                        {Screen::kImageStop, true},
                    };
                    const Panel& panel = screen->optionsPanel();
                    for (int32_t cell = 0; cell < Panel::kCellCount; ++cell) {
                        const Command* command = panel.content(cell);
                        // Stops the test here on a null content, since the checks below
                        // dereference it.
                        ASSERT_NE(command, nullptr) << "cell " << cell;
                        EXPECT_EQ(command->priority(), expected[cell].image) << "cell " << cell;
                        EXPECT_EQ(command->isEnabled(), expected[cell].enabled) << "cell " << cell;
                        EXPECT_EQ(command->label().length(), 0);
                        EXPECT_EQ(command->type(), 2);
                    }
                    // The exit command exists and can be looked up by its id, but the loop below
                    // compares pointers to show that it takes up none of the cells.
                    const Command* exit = screen->optionCommand(Screen::kExitCommand);
                    ASSERT_NE(exit, nullptr);
                    EXPECT_EQ(exit->priority(), Screen::kImageExit);
                    for (int32_t cell = 0; cell < Panel::kCellCount; ++cell) {
                        EXPECT_NE(panel.content(cell), exit);
                    }
                    // The commands stand in the panel, not in the command list.
                    EXPECT_EQ(screen->commandCount(), 0);
                }
            }
        }
    }
}

TEST_F(GuidancePanelScreenTest, CellSizeComesFromTheOverviewImage) {
    auto screen = make(400);
    EXPECT_EQ(screen->optionsPanel().cell(0)->width(), kCellSize);
    // The second screen is made without the overview image, so its cells fall back to the default
    // size in both directions. The image has to go before make, because the first screen has
    // already been laid out with it.
    core.images.erase(Screen::kImageOverview);
    screen = make(400);
    EXPECT_EQ(screen->optionsPanel().cell(0)->width(), Screen::kDefaultCellSize);
    EXPECT_EQ(screen->optionsPanel().cell(0)->height(), Screen::kDefaultCellSize);
}

TEST_F(GuidancePanelScreenTest, AMissingRerouteImageLeavesAnEmptyElement) {
    core.images.erase(Screen::kImageReroute);
    const auto screen = shown(400);
    EXPECT_EQ(screen->rerouteImage().width(), 0);
    EXPECT_EQ(screen->rerouteImage().height(), 0);
    link.state = 1;
    screen->updateInstruments();
    // With an empty image there is no half width to take off, so the centre is the plain midpoint;
    // with the 40 pixel image the same sum loses 20. State 1 is set first because the centre moves
    // in that state.
    EXPECT_EQ(screen->centreX(), (screen->rerouteImage().bottom() + 240) / 2);
}

TEST_F(GuidancePanelScreenTest, RefreshSetsTheTrafficCellAgainOnlyWithTheOnlineConfiguration) {
    settings.online = true;
    const auto screen = make(400);
    // This pointer is kept across the refreshes below: refresh changes the command's image and
    // enabled state in place, so the same object can be read again each time.
    const Command* cell = screen->optionsPanel().content(Screen::kCellTraffic);
    EXPECT_EQ(cell->priority(), Screen::kImageTrafficListDisabled);
    settings.traffic = true;
    session.trafficOnRoute = true;
    screen->refresh();
    EXPECT_EQ(cell->priority(), Screen::kImageTrafficList);
    EXPECT_TRUE(cell->isEnabled());
    // Taking away one of the three conditions is enough to disable the cell again; the online
    // configuration and the traffic option stay set.
    session.trafficOnRoute = false;
    screen->refresh();
    EXPECT_EQ(cell->priority(), Screen::kImageTrafficListDisabled);
    EXPECT_FALSE(cell->isEnabled());
    // Put into its cell again, the command's image is fetched again.
    EXPECT_EQ(callsOf("getImageDefault").back(), "getImageDefault(245)");

    settings.online = false;
    const auto offline = make(400);
    // Making the screen loads images as well, so those calls are dropped and the loop below sees
    // just what refresh itself fetched. It also passes when refresh fetched nothing.
    core.calls.clear();
    offline->refresh();
    for (const std::string& call : callsOf("getImageDefault")) {
        EXPECT_NE(call, "getImageDefault(245)");
        EXPECT_NE(call, "getImageDefault(244)");
    }
}

// What choosing a cell on screen 400 or 401 does, with every traffic flag set.
TEST_F(GuidancePanelScreenTest, EachCellChosenWithThePenReachesItsAction) {
    // The view mode and colours cells are not in this table; they change settings that the screen
    // reads back and have tests of their own below.
    const struct {
        int32_t screen;
        int32_t cell;
        const char* link;      // the drive's calls
        const char* coreCall;  // the core's call of this name, "" for none
        const char* expected;
    } cases[] = {
        {400, Screen::kCellOverview, "showNavigationScreen;", "", ""},
        {400, Screen::kCellView, "", "forwardToStack", "forwardToStack(0)"},
        {401, Screen::kCellView, "", "forwardToStack", "forwardToStack(1)"},
        {400, Screen::kCellTraffic, "showUpdateScreen;", "", ""},
        {400, Screen::kCellReroute, "recalculate(0);", "", ""},
        {400, Screen::kCellDetails, "showItineraryList;", "", ""},
        {400, Screen::kCellItinerary, "showItinerary;", "", ""},
        {400, Screen::kCellStop, "", "showScreenConfirmed", "showScreenConfirmed(100)"},
    };
    // All three are needed for the traffic cell to be enabled. Without them the tap on it would do
    // nothing and its row would fail.
    settings.online = true;
    settings.traffic = true;
    session.trafficOnRoute = true;
    for (const auto& c : cases) {
        SCOPED_TRACE("screen " + std::to_string(c.screen) + " cell " + std::to_string(c.cell));
        const auto screen = shown(c.screen);
        openPanel();
        // A tap reaches a cell only while the panel is open, so a closed panel ends the whole test
        // here rather than giving misleading failures below.
        ASSERT_TRUE(screen->optionsPanel().isOpen());
        link.calls.clear();
        // Showing the screen and opening the panel make core calls too. Clearing them lets the
        // comparison below demand exactly one call of that name.
        core.calls.clear();
        tapCell(screen->optionsPanel(), c.cell);
        EXPECT_EQ(link.take(), c.link);
        if (*c.coreCall != '\0') {
            EXPECT_EQ(callsOf(c.coreCall), std::vector<std::string>{c.expected});
        }
        // A chosen cell closes the panel, whichever action it led to; a tap on a disabled cell
        // leaves it open.
        EXPECT_FALSE(screen->optionsPanel().isOpen());
    }
}

TEST_F(GuidancePanelScreenTest, KeysChooseACellAndSkipTheDisabledOne) {
    const auto screen = shown(400);
    openPanel();
    // From the first cell one step right lands on the turn view; the disabled traffic cell
    // after it is skipped on the next step.
    (void)canvas.keyPressed(SysCanvas::kKeyRight);
    (void)canvas.keyReleased(SysCanvas::kKeyRight);
    (void)canvas.keyPressed(SysCanvas::kKeyRight);
    (void)canvas.keyReleased(SysCanvas::kKeyRight);
    settle();
    // The traffic flags are all off here, so cell 2 is disabled and two steps right go 0, 1, 3,
    // which is the reroute cell.
    EXPECT_EQ(screen->optionsPanel().selectedCell(), Screen::kCellReroute);
    core.calls.clear();
    (void)canvas.keyPressed(SysCanvas::kKeySelect);
    (void)canvas.keyReleased(SysCanvas::kKeySelect);
    settle();
    EXPECT_EQ(link.take(), "recalculate(0);");
}

// The default settings leave the traffic flags off. The tap lands on the middle of the cell as in
// the other tests, so the missing call comes from the disabled command and not from a missed
// position.
TEST_F(GuidancePanelScreenTest, TheDisabledTrafficCellCannotBeChosen) {
    const auto screen = shown(400);
    openPanel();
    link.calls.clear();
    tapCell(screen->optionsPanel(), Screen::kCellTraffic);
    EXPECT_EQ(link.take(), "");
    EXPECT_TRUE(screen->optionsPanel().isOpen());
}

// The tap calls toggleDisplayMode on the drive, and ToggleLink flips the dimension from 0 to 1.
// The screen must then read the setting back and change the picture, since nothing here calls
// refresh.
TEST_F(GuidancePanelScreenTest, TheViewModeCellTogglesTheViewAndShowsTheOtherImage) {
    const auto screen = shown(400);
    const Command* cell = screen->optionsPanel().content(Screen::kCellViewMode);
    EXPECT_EQ(cell->priority(), Screen::kImage3DOn);
    openPanel();
    tapCell(screen->optionsPanel(), Screen::kCellViewMode);
    EXPECT_EQ(link.take(), "toggleDisplayMode;");
    EXPECT_EQ(cell->priority(), Screen::kImage2DOn);
    EXPECT_TRUE(cell->isEnabled());
}

TEST_F(GuidancePanelScreenTest, TheColoursCellSwitchesCellBarBackgroundLinesAndMenuImage) {
    // The fixture gives all four menu images the same width of 20. One pixel more for this one
    // lets getWidth tell the night image from the day image.
    core.images[GuidanceSoftKeyBar::kMenuUpNightImage] = test::fakeImage(21, 16);
    const auto screen = shown(400);
    const Command* cell = screen->optionsPanel().content(Screen::kCellColours);
    GuidanceSoftKeyBar& bar = screen->softKeyBar();
    EXPECT_EQ(cell->priority(), Screen::kImageNightMode);
    EXPECT_TRUE(bar.dayColours());
    EXPECT_EQ(bar.menuImage()->getWidth(), kMenuWidth);
    openPanel();
    tapCell(screen->optionsPanel(), Screen::kCellColours);
    EXPECT_EQ(link.take(), "toggleViewSetting;");
    EXPECT_EQ(cell->priority(), Screen::kImageDayMode);
    EXPECT_FALSE(bar.dayColours());
    EXPECT_EQ(bar.menuImage()->getWidth(), 21);
    RecordingGraphics& g = surface();
    g.clearLog();
    bar.paint(g);
    // front() on an empty log would be undefined behaviour, so an empty log has to end the test
    // first.
    ASSERT_FALSE(g.ops().empty());
    // The bar's first operation sets its background colour, which makes the first entry enough to
    // tell night from day.
    EXPECT_EQ(g.ops().front(), "setColor(0x000000)");
}

TEST_F(GuidancePanelScreenTest, TheTestDriveKeysChangeItsSpeedOnlyInTestDriveMode) {
    const auto screen = shown(400);
    screen->onKey(1, '*');
    EXPECT_TRUE(callsOf("changeTestDriveSpeed").empty());
    settings.testDrive = true;
    // A first argument of 0 must have no effect: three keys are sent in test drive mode and two
    // calls are expected, 1 for '*' and 0 for '6'.
    screen->onKey(0, '*');
    screen->onKey(1, '*');
    screen->onKey(1, '6');
    EXPECT_EQ(callsOf("changeTestDriveSpeed"),
              (std::vector<std::string>{"changeTestDriveSpeed(1)", "changeTestDriveSpeed(0)"}));
}

// Going back makes the same request as the stop cell, so leaving by either way passes through the
// same confirmation.
TEST_F(GuidancePanelScreenTest, BackAsksToEndTheRoute) {
    const auto screen = shown(400);
    core.calls.clear();
    screen->goBack();
    EXPECT_EQ(callsOf("showScreenConfirmed"), std::vector<std::string>{"showScreenConfirmed(100)"});
}

TEST_F(GuidancePanelScreenTest, ElementsFollowTheGuidanceState) {
    const auto screen = shown(400);
    // Found by its id among the screen's widgets. The loop runs to the end, so the last widget
    // with that id would be taken.
    const UiElement* strip = nullptr;
    for (int32_t i = 0; i < screen->widgetCount(); ++i) {
        if (screen->widget(i)->id() == GuidanceScreen::kMapAreaId) {
            strip = screen->widget(i);
        }
    }
    ASSERT_NE(strip, nullptr);
    // The strip is added last, so that it paints on top.
    EXPECT_EQ(screen->widget(screen->widgetCount() - 1), strip);
    // State 1 shows the reroute image alone, states 2 and 3 show none of the three, and state 4
    // brings back the corner but not the strip.
    const struct {
        int32_t state;
        bool strip;
        bool reroute;
        bool corner;
    } cases[] = {
        {0, true, false, true},   {1, false, true, false}, {2, false, false, false},
        {3, false, false, false}, {4, false, false, true},
    };
    // The rows run on one screen in this order, so each also checks the change from the state
    // before it, such as the reroute image hiding again between 1 and 2.
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        link.state = c.state;
        screen->updateInstruments();
        EXPECT_EQ(!strip->isHidden(), c.strip);
        EXPECT_EQ(!screen->rerouteImage().isHidden(), c.reroute);
        EXPECT_EQ(!screen->cornerElement().isHidden(), c.corner);
    }
}

// A change of guidance state refreshes every field; otherwise only what the record marks.
TEST_F(GuidancePanelScreenTest, AllFieldsAfterAStateChangeElseTheRecordsChanges) {
    const auto screen = shown(400);
    NavStateRecord& record = session.displayState;
    const SharedString before = screen->distanceText();
    const SharedString widgetBefore = screen->instrument()->distanceText();
    record.setNextManeuverDistance(500);
    record.setRemainingDistance(2000);
    // The setters mark their fields as changed. Wiping the marks leaves new values that the record
    // no longer reports, so an update in an unchanged state must keep the old texts.
    record.clearChanges();
    screen->updateInstruments();
    EXPECT_TRUE(screen->distanceText() == before);
    EXPECT_TRUE(screen->instrument()->distanceText() == widgetBefore);
    // The values are still unmarked, so the new texts can come only from the full refresh that the
    // change of state brings.
    link.state = 4;
    screen->updateInstruments();
    const SharedString at500 = screen->distanceText();
    EXPECT_FALSE(at500 == before);
    EXPECT_FALSE(screen->instrument()->distanceText() == widgetBefore);
    // The state stays at 4 this time, so it is the mark left by this setter that brings the new
    // distance to the screen.
    record.setNextManeuverDistance(900);
    screen->updateInstruments();
    EXPECT_FALSE(screen->distanceText() == at500);
}

TEST_F(GuidancePanelScreenTest, CentreMovesOnlyWhileTheRerouteImageShows) {
    const auto screen = shown(400);
    const int32_t mapTop = screen->mapArea().top();
    ASSERT_EQ(screen->rerouteImage().left(), 5);
    ASSERT_EQ(screen->rerouteImage().top(), mapTop + 5);
    // The fields end at the bar's top, 320 - 28.
    for (const int32_t state : {0, 2, 3, 4}) {
        link.state = state;
        screen->updateInstruments();
        // Half of the screen's width of 240.
        EXPECT_EQ(screen->centreX(), 120);
        // Midway between the direction header and the bar's top at 292.
        EXPECT_EQ(screen->centreY(), (screen->layout().directionHeader + 292) / 2);
    }
    link.state = 1;
    screen->updateInstruments();
    // The image's bottom is map top + 5 + 40.
    const int32_t bottom = mapTop + 45;
    // With the map area at 16 the bottom is 61, so x is (61 + 240) / 2 = 150, less half the 40
    // pixel image: 130.
    EXPECT_EQ(screen->centreX(), (bottom + 240) / 2 - 20);
    // Here the lower end is 291, the row just above the bar, which gives (61 + 291) / 2 - 20 =
    // 156.
    EXPECT_EQ(screen->centreY(), (bottom + 291) / 2 - 20);
}

}  // namespace
}  // namespace kelvor::screentest
