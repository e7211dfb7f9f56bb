// The guidance screen's commands, keys, layout and updates, over a recording stand-in of the
// drive behind it.

#include "navigation/screens/GuidanceScreen.h"

#include <string>
#include <vector>

#include "navigation/screens/DistanceWidget.h"
#include "tests/navigation/screens/GuidanceFixture.h"
#include "tests/navigation/screens/RecordingGuidanceLink.h"
#include "tests/support/FakeImage.h"
#include "ui/Command.h"

namespace kelvor::test {
namespace {

SharedRef<Image> image(int32_t width, int32_t height) {
    // FakeImage stands in for a decoded picture. The expected positions in this suite are worked
    // out from these widths and heights, so changing a size moves them.
    return SharedRef<Image>(std::make_unique<FakeImage>(width, height));
}

// Gives the text back inside double quotes, which is why the expected strings below carry escaped
// quotes. An empty text reads as two quotes and nothing between them.
std::string utf8(const StringRep& text) { return FakeCore::quoted(String(text)); }

// Holds one screen at a time over a link that records what the screen asks of it. A test sets up
// settings, session and link, calls make, drives the screen and compares the recorded calls. The
// link is declared before the screen, so it is destroyed after the screen that was built with it.
class GuidanceScreenTest : public GuidanceFixture {
protected:
    GuidanceScreenTest() {
        // One text per line: its number, a tab, the words. Adjacent literals are joined, so the
        // line that breaks after 567 goes on with its tab and "km" in the next literal.
        EXPECT_TRUE(core.setTexts(
            "250\tGPS\n323\tArrive\n327\tleft\n345\t+<minutes> min\n422\tTraffic list\n"
            "424\tTraffic update\n431\tSummary\n434\tItinerary\n437\tMenu\n506\tNavigate\n"
            "508\tRecalculate\n509\tNight\n510\tDay\n517\tSound off\n519\tSound on\n"
            "534\tPrevious\n535\tNext\n536\t3D\n537\t2D\n564\tmetres\n565\tm\n566\tkilometres\n567"
            "\tkm\n588\tNotice\n"));
        // The larger status image, 24 x 18, with the gap of 2 on both sides makes the slot of 28 x
        // 22 that the sound positions in the layout table come from.
        core.images[51] = image(20, 16);
        core.images[69] = image(24, 18);
        core.images[104] = image(30, 30);
        core.images[220] = image(40, 24);
    }

    // Replaces the screen of an earlier call, so a reference or a widget pointer taken from that
    // one is dead afterwards. Settings, session, state and link keep their values from one call to
    // the next, which is why the table tests set their conditions again for each row.
    ModeScreen& make(int32_t mode, int32_t id = 400, int32_t width = 240, int32_t height = 320) {
        screen = std::make_unique<ModeScreen>(mode, context, id, link);
        screen->init();
        screen->setSize(width, height);
        // Sizing the screen already reports to the link. Dropping those calls leaves only what the
        // test itself causes. The core's own log is not cleared here; tests that compare it clear
        // it themselves.
        link.calls.clear();
        return *screen;
    }

    // An empty slot gives a bare dash, which cannot be mistaken for a label because labels come
    // back in quotes.
    std::string label(int32_t slot) const {
        const Command* command = screen->slot(slot);
        return command == nullptr ? "-" : utf8(command->label());
    }

    RecordingGuidanceLink link;
    std::unique_ptr<ModeScreen> screen;
};

// The traffic feature adds slots 6 and 7 on all three screens. Slot 9 is missing on 401 and slot
// 10 on 400, while 402 has both.
TEST_F(GuidanceScreenTest, CommandSlotsByScreenAndTrafficFeature) {
    const struct {
        int32_t id;
        bool traffic;
        const char* slots;  // '+' filled, '-' empty, slots 1..14 (12 needs the canvas)
    } cases[] = {
        {400, false, "+++++--++-+-+-"}, {400, true, "+++++++++-+-+-"},
        {401, false, "+++++----++-+-"}, {401, true, "+++++++--++-+-"},
        {402, false, "+++++--++++-+-"}, {402, true, "+++++++++++-+-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.traffic ? " traffic" : ""));
        settings.online = c.traffic;
        make(5, c.id);
        std::string slots;
        for (int32_t i = 1; i <= GuidanceScreen::kSlotCount; ++i) {
            slots += screen->slot(i) != nullptr ? '+' : '-';
        }
        // Comparing the whole pattern at once shows in one failure message which slots moved.
        EXPECT_EQ(slots, c.slots);
        EXPECT_EQ(screen->menuValue(), 7);
    }
}

// The labels do not follow one rule. The sound label names what the next press will do, "Sound
// off" while sound is on, but the colour label names the setting in force, "Night" while night is
// set.
TEST_F(GuidanceScreenTest, LabelsFollowMuteViewModeAndDayColours) {
    settings.night = true;
    make(5, 400);
    EXPECT_EQ(label(1), "\"Sound off\"");
    EXPECT_EQ(label(8), "\"3D\"");
    EXPECT_EQ(label(11), "\"Night\"");
    screen->onCommand(screen->slot(1));
    EXPECT_EQ(label(1), "\"Sound on\"");
    screen->onCommand(screen->slot(1));
    EXPECT_EQ(label(1), "\"Sound off\"");
    // Taking the log also empties it, so the next comparison sees only later calls.
    EXPECT_EQ(link.take(), "toggleMute;toggleMute;");

    // The test writes the new setting itself before the command, because the recording link only
    // notes the toggle. The command then has to read the setting again to give the right label.
    settings.dimension = 1;
    screen->onCommand(screen->slot(8));
    EXPECT_EQ(label(8), "\"2D\"");
    settings.night = false;
    screen->onCommand(screen->slot(11));
    EXPECT_EQ(label(11), "\"Day\"");
    EXPECT_TRUE(screen->dayColours());
    EXPECT_EQ(screen->colours().background, 0xf6f7f8);
    EXPECT_EQ(link.take(), "toggleDisplayMode;toggleViewSetting;");

    // A screen made while muted starts with the label that unmutes.
    link.muted = true;
    make(5, 400);
    EXPECT_EQ(label(1), "\"Sound on\"");
}

// Both logs are compared in full for each row, so a command that does its own work and something
// more on the other side fails too.
TEST_F(GuidanceScreenTest, CommandActions) {
    // With the feature off, slots 6 and 7 would be empty and their rows would pass a null command.
    settings.online = true;
    settings.traffic = true;
    session.trafficOnRoute = true;
    const struct {
        int32_t id;
        int32_t slot;
        const char* link;
        const char* core;
    } cases[] = {
        {400, 2, "showNavigationScreen;", ""},
        {400, 3, "showItineraryList;", ""},
        {400, 4, "recalculate(0);", ""},
        {400, 5, "showItinerary;", ""},
        {400, 6, "showUpdateScreen;", ""},
        {400, 7, "requestRouteUpdate;", ""},
        {400, 9, "", "forwardToStack(0)\n"},
        {401, 10, "", "forwardToStack(1)\n"},
        {400, 13, "", "showScreenConfirmed(100)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        make(5, c.id);
        // Building the screen may leave calls in the core's log, and make clears only the link's.
        core.calls.clear();
        screen->onCommand(screen->slot(c.slot));
        EXPECT_EQ(link.take(), c.link);
        EXPECT_EQ(core.callText(), c.core);
    }
    // A command of no slot does nothing.
    Command stranger(String("x"), 2, -1);
    core.calls.clear();
    screen->onCommand(&stranger);
    screen->onCommand(nullptr);
    EXPECT_EQ(link.take(), "");
    EXPECT_EQ(core.callText(), "");
}

// The first argument of onKey is the phase: 0 for the press, 1 for the release. Key 0 needs the
// traffic conditions but no open offer, while # needs the open offer as well. Key 9 asks for a
// route update even with traffic off.
TEST_F(GuidanceScreenTest, KeysOnRelease) {
    const struct {
        int32_t key;
        bool traffic;  // feature, option and traffic on the route
        bool open;
        const char* link;
    } cases[] = {
        {'1', false, false, "showNavigationScreen;"},
        {'2', false, false, "showItineraryList;"},
        {'5', false, false, "showItinerary;"},
        {'7', true, false, "showUpdateScreen;"},
        {'7', false, false, ""},
        {'9', false, false, "requestRouteUpdate;"},
        {'0', true, false, "acceptFirst;"},
        {'0', false, false, ""},
        {'#', true, true, "showList;"},
        {'#', true, false, ""},
        {'*', true, true, ""},
        {'6', true, true, ""},
        {'3', true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)));
        settings.online = c.traffic;
        settings.traffic = c.traffic;
        session.trafficOnRoute = c.traffic;
        link.alternatives = c.open ? 1 : 0;
        make(5, 400);
        // The update runs once the offer is set up, and the link's log is cleared after it, so the
        // comparisons hold only what the key does.
        screen->updateInstruments();
        link.calls.clear();
        screen->onKey(0, c.key);  // the press does none of it
        EXPECT_EQ(link.take(), "");
        screen->onKey(1, c.key);
        EXPECT_EQ(link.take(), c.link);
    }
}

TEST_F(GuidanceScreenTest, SevenNeedsEachOfItsThreeConditions) {
    // Each row switches off exactly one condition. The case with all three on, where the key does
    // act, is a row of KeysOnRelease.
    const bool rows[][3] = {{false, true, true}, {true, false, true}, {true, true, false}};
    for (const auto& row : rows) {
        settings.online = row[0];
        settings.traffic = row[1];
        session.trafficOnRoute = row[2];
        make(5, 400);
        screen->onKey(1, '7');
        EXPECT_EQ(link.take(), "");
    }
}

// A press starts no action of its own but must still be passed on: with digit capture on, the 2
// lands in the key buffer at phase 0.
TEST_F(GuidanceScreenTest, ThePressPhaseReachesTheInheritedDigitCapture) {
    make(5, 400);
    screen->setDigitCapture(true);
    screen->onKey(0, '2');
    EXPECT_EQ(utf8(screen->keyBuffer()), "\"2\"");
    EXPECT_EQ(link.take(), "");
}

TEST_F(GuidanceScreenTest, UpDownSelectAndWidgetReleases) {
    settings.online = true;
    make(1, 400);
    // The cast is valid only because layout mode 1 puts a DistanceWidget in the instrument's
    // place; another mode may hold a different widget or none.
    auto* panel = static_cast<DistanceWidget*>(screen->instrument());
    screen->onUp(0, 0);
    EXPECT_EQ(panel->slideState(), DistanceWidget::kClosed);
    screen->onUp(1, 0);
    // The release only starts the slide, so the panel is under way here. The release of down then
    // closes it at once, without any time having to run.
    EXPECT_TRUE(panel->isSliding());
    screen->onDown(1, 0);
    EXPECT_EQ(panel->slideState(), DistanceWidget::kClosed);
    link.state = 2;  // approaching the route: the panel stays as it is
    screen->onUp(1, 0);
    EXPECT_EQ(panel->slideState(), DistanceWidget::kClosed);

    screen->onSelect(0, 0);
    screen->onSelect(1, 0);
    EXPECT_EQ(link.take(), "promptHook;");
    // These elements are made on the spot and share only their id with the screen's own, so the
    // handler has to go by the id. Six ids give five link calls: one of them makes none.
    for (int32_t id = 1; id <= 6; ++id) {
        UiElement element(core, id);
        screen->onWidgetReleased(element, 0, 0, 0);
    }
    EXPECT_EQ(link.take(), "recalculate(0);promptHook;toggleMute;acceptFirst;showList;");
}

// Going back ends in the same call as the command in slot 13.
TEST_F(GuidanceScreenTest, GoBackConfirmsTheNavigationMenu) {
    make(5, 400);
    core.calls.clear();
    screen->goBack();
    EXPECT_EQ(core.callText(), "showScreenConfirmed(100)\n");
}

// Fonts 12 px high and 7 px per character, S = 96 (m = 2), status images 20 x 16 and 24 x 18
// (a slot of 28 x 22), image 104 30 x 30, image 220 40 x 24.
TEST_F(GuidanceScreenTest, LayoutByModeAndScreenSize) {
    // Right and bottom are the last pixel inside, so 240 wide ends at 239. Odd modes are map
    // layouts and even ones arrow layouts, whose header of 26 moves the map top from 16 to 42. The
    // arrow layouts have no place for the unit, hence -1, because their distance text carries it,
    // as in "10 m". In modes 5 and 6 the sound image stands level with the second line, which is
    // therefore 60 narrower than the screen instead of 4.
    const struct {
        int32_t mode, w, h;
        int32_t mapLeft, mapTop, mapRight, mapBottom;
        int32_t numberX, numberY, unitX, unitY, maneuverX, maneuverY, soundX, soundY;
        int32_t secondY, secondWidth;
    } cases[] = {
        {1, 240, 320, 0, 16, 239, 294, 220, 18, 220, 32, 187, 35, 226, 281, 302, 236},
        {2, 240, 320, 0, 42, 239, 294, 120, 34, -1, -1, 218, 28, 224, 277, 302, 236},
        {3, 240, 320, 0, 16, 239, 294, 220, 18, 220, 32, 187, 35, 226, 281, 302, 236},
        {4, 240, 320, 70, 42, 239, 303, 120, 34, -1, -1, 218, 28, 224, 286, 311, 236},
        {5, 240, 320, 0, 16, 239, 293, 220, 18, 220, 32, 187, 35, 226, 306, 306, 180},
        {6, 240, 320, 0, 42, 239, 293, 120, 34, -1, -1, 218, 28, 224, 306, 306, 180},
        {1, 320, 240, 0, 16, 319, 214, 300, 18, 300, 32, 267, 35, 306, 201, 222, 316},
        {2, 320, 240, 0, 42, 319, 214, 160, 34, -1, -1, 298, 28, 304, 197, 222, 316},
        {3, 320, 240, 0, 16, 319, 214, 300, 18, 300, 32, 267, 35, 306, 201, 222, 316},
        {4, 320, 240, 70, 42, 319, 223, 160, 34, -1, -1, 298, 28, 304, 206, 231, 316},
        {5, 320, 240, 0, 16, 319, 213, 300, 18, 300, 32, 267, 35, 306, 226, 226, 260},
        {6, 320, 240, 0, 42, 319, 213, 160, 34, -1, -1, 298, 28, 304, 226, 226, 260},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.w));
        make(c.mode, 400, c.w, c.h);
        const UiElement& map = screen->mapArea();
        const GuidanceScreen::Layout& l = screen->layout();
        // Whole vectors are compared so that a failure prints the neighbouring values too.
        EXPECT_EQ((std::vector<int32_t>{map.left(), map.top(), map.right(), map.bottom()}),
                  (std::vector<int32_t>{c.mapLeft, c.mapTop, c.mapRight, c.mapBottom}));
        EXPECT_EQ(
            (std::vector<int32_t>{l.numberX, l.numberY, l.unitX, l.unitY, l.maneuverX, l.maneuverY,
                                  l.soundX, l.soundY, l.secondX, l.secondY, l.secondWidth}),
            (std::vector<int32_t>{c.numberX, c.numberY, c.unitX, c.unitY, c.maneuverX, c.maneuverY,
                                  c.soundX, c.soundY, c.w / 2, c.secondY, c.secondWidth}));
        EXPECT_EQ(l.eventX, map.left() + 2);
        EXPECT_EQ(l.gpsOffY, map.bottom() - 2);
        // Integer division drops the rest: 240 x 8 / 100 is 19 and 320 x 8 / 100 is 25. The left
        // edge adds the map's own left, so mode 4 at 240 wide gives 70 + 19 = 89.
        EXPECT_EQ(l.messageTop, c.w * 8 / 100);
        EXPECT_EQ(l.messageLeft, map.left() + c.w * 8 / 100);
        EXPECT_EQ(l.directionHeader, 32);
        EXPECT_EQ(l.streetLeft, 2);
        EXPECT_EQ(l.streetWidth, c.w - 4);
        EXPECT_EQ(l.headerHeight, c.mode % 2 == 0 ? 26 : 0);
    }
}

TEST_F(GuidanceScreenTest, MapLayoutBoxImagesAndSessionSizes) {
    make(5, 400);
    const GuidanceScreen::Layout& l = screen->layout();
    // 30 + 4m + "88.8" (28) wide; 12 + 2m + 12 = 28 high, below 30 + 2m, so 30 + 2m + 1.
    EXPECT_EQ((std::vector<int32_t>{l.boxX, l.boxY, l.boxWidth, l.boxHeight}),
              (std::vector<int32_t>{170, 18, 66, 35}));
    ASSERT_TRUE(screen->fieldBoxDay());
    EXPECT_EQ(screen->fieldBoxDay()->getWidth(), 66);
    EXPECT_EQ(screen->fieldBoxNight()->getHeight(), 35);

    // The sizing inside make was cleared from the log, so it is done again to be seen. The view
    // height is the map area's with both ends counted: 293 - 16 + 1 = 278.
    screen->setSize(240, 320);
    EXPECT_EQ(link.take(), "setViewSize(240,278,1);reportDisplayLimits(120,16);");
    screen->onShow();
    // A search limited to position 0 tests for a prefix: showing must send the view size before
    // anything else, and later calls are left open.
    EXPECT_EQ(link.take().rfind("setViewSize(240,278,1);", 0), 0u);
}

// In mode 4 the widget is a column of 70 beside the map, which starts at 70, and it is as high as
// the map area: 303 - 42 + 1 = 262. The approach bar stands 4 further right, at 74. A map layout
// such as mode 3 has neither the bar nor a blink timer.
TEST_F(GuidanceScreenTest, WidgetsAndApproachBarByMode) {
    make(4, 400);
    EXPECT_EQ(screen->instrument()->left(), 0);
    EXPECT_EQ(screen->instrument()->top(), 42);
    EXPECT_EQ(screen->instrument()->width(), 70);
    EXPECT_EQ(screen->instrument()->height(), 262);
    ASSERT_NE(screen->approachBar(), nullptr);
    EXPECT_EQ(screen->approachBar()->left(), 74);
    EXPECT_EQ(screen->approachBar()->barHeight(), 48);
    EXPECT_NE(screen->blinkTimer(), nullptr);

    make(3, 400);
    EXPECT_EQ(screen->approachBar(), nullptr);
    EXPECT_EQ(screen->blinkTimer(), nullptr);

    make(7, 400);  // no widget, and nothing breaks
    EXPECT_EQ(screen->instrument(), nullptr);
    screen->onUp(1, 0);
    screen->updateInstruments();
}

// The platform name must match in full and in case, and even then only mode 1 changes its font.
TEST_F(GuidanceScreenTest, SmallStreetFontOnlyInModeOneOnTheExactPlatform) {
    const struct {
        int32_t mode;
        const char* platform;
        bool small;
    } cases[] = {{1, "Telit", true},
                 {1, "Telit2", false},
                 {1, "telit", false},
                 {2, "Telit", false},
                 {5, "Telit", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        core.device.platformName = String(c.platform);
        make(c.mode, 400);
        EXPECT_EQ(screen->isSmallStreetPlatform(), c.small);
        EXPECT_EQ(screen->streetFont(),
                  core.config.font(c.small ? GuidanceScreenContext::kBoldMedium
                                           : GuidanceScreenContext::kBoldLarge));
    }
}

// Four x,y pairs: tip, wing, notch, other wing. Angles run clockwise from straight up. For 0
// around (120,160) with length 90 the tip is at 160 - 90 = 70, the wings lie 135 degrees to either
// side, 63 off in x and y, and the notch is a quarter of the length behind the centre, at 182.
TEST_F(GuidanceScreenTest, DirectionArrowPoints) {
    const struct {
        int32_t a;
        std::array<int32_t, 8> points;
    } cases[] = {
        {0, {120, 70, 57, 223, 120, 182, 183, 223}},
        {90, {210, 160, 57, 97, 98, 160, 57, 223}},
        {225, {57, 223, 210, 160, 135, 145, 120, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(GuidanceScreen::arrowPoints(c.a, 120, 160, 90), c.points);
    }
}

// The map layout keeps number and unit as two texts, and both must change together when the
// distance drops from kilometres to metres.
TEST_F(GuidanceScreenTest, MapLayoutDistanceAndUnit) {
    make(5, 400);
    state.setNextManeuverDistance(1500);
    screen->updateInstruments();
    EXPECT_EQ(utf8(screen->distanceText()), "\"1.5\"");
    EXPECT_EQ(utf8(screen->unitText()), "\"km\"");
    state.setNextManeuverDistance(800);
    screen->updateInstruments();
    EXPECT_EQ(utf8(screen->distanceText()), "\"800\"");
    EXPECT_EQ(utf8(screen->unitText()), "\"m\"");
}

// The count runs down 2, 1, 0, -1, one step per 500 ms phase, and -1 means the blink is over.
TEST_F(GuidanceScreenTest, ArrivalBlinksOnceLightDarkLightThenDark) {
    make(6, 400);
    // Below 10 metres counts as arrival, so 9 is the largest distance that starts the blink.
    state.setNextManeuverDistance(9);
    screen->updateInstruments();
    EXPECT_EQ(utf8(screen->distanceText()), "\"Arrive\"");
    EXPECT_EQ(screen->blinkCount(), 2);
    // Each paint of the blinking view restarts the timer; a second paint within the phase
    // does not postpone it.
    screen->restartBlink();
    runFor(300);
    screen->restartBlink();
    // 300 + 200 ms complete the first phase. Had the second restart set the timer back, the phase
    // would last until 800 ms and the count would still be 2.
    runFor(200);
    EXPECT_EQ(screen->blinkCount(), 1);
    screen->restartBlink();
    runFor(500);
    EXPECT_EQ(screen->blinkCount(), 0);
    screen->restartBlink();
    runFor(500);
    EXPECT_EQ(screen->blinkCount(), -1);
    // Painting goes on after the blink has ended, so a restart must leave both the count and the
    // timer alone.
    screen->restartBlink();
    runFor(1000);
    EXPECT_EQ(screen->blinkCount(), -1);
    EXPECT_FALSE(screen->blinkTimer()->isArmed());

    // Still near: no second blink. Then 10 m and more arm it again.
    state.setNextManeuverDistance(5);
    screen->updateInstruments();
    EXPECT_EQ(screen->blinkCount(), -1);
    state.setNextManeuverDistance(10);
    screen->updateInstruments();
    EXPECT_EQ(utf8(screen->distanceText()), "\"10 m\"");
    EXPECT_EQ(screen->blinkCount(), GuidanceScreen::kBlinkArmed);
}

// Mark 23 takes away only the word; the blink starts as for any other arrival.
TEST_F(GuidanceScreenTest, ArrivalWithMarkTwentyThreeShowsNothing) {
    make(6, 400);
    state.setMarks(23, 0);
    state.setNextManeuverDistance(9);
    screen->updateInstruments();
    EXPECT_EQ(utf8(screen->distanceText()), "\"\"");
    EXPECT_EQ(screen->blinkCount(), 2);
}

TEST_F(GuidanceScreenTest, NoDistanceShowsDashesWithoutBlinking) {
    make(6, 400);
    state.setNextManeuverDistance(50);
    screen->updateInstruments();
    // -1 means no distance is known. It is also below 10, so a plain comparison would take it for
    // an arrival and set the count to 2.
    state.setNextManeuverDistance(-1);
    screen->updateInstruments();
    EXPECT_EQ(utf8(screen->distanceText()), "\"--\"");
    EXPECT_EQ(screen->blinkCount(), GuidanceScreen::kBlinkArmed);
}

TEST_F(GuidanceScreenTest, RouteEventImageWithinOneKilometre) {
    settings.online = true;
    session.trafficPoints = true;
    make(5, 400);
    link.hasEvent = true;
    // The second value is the metres ahead, the third the minutes. 1000 still shows the image; at
    // 1001 the event stays known but its image goes. Without an event the minutes fall back to 0.
    link.event = {3, 1000, 12};
    screen->updateInstruments();
    EXPECT_TRUE(screen->eventAhead());
    EXPECT_TRUE(screen->eventImage() == link.eventImage);
    EXPECT_EQ(screen->trafficMinutes(), 12);
    link.event = {3, 1001, 12};
    screen->updateInstruments();
    EXPECT_TRUE(screen->eventAhead());
    EXPECT_FALSE(screen->eventImage());
    link.hasEvent = false;
    screen->updateInstruments();
    EXPECT_FALSE(screen->eventAhead());
    EXPECT_EQ(screen->trafficMinutes(), 0);
}

TEST_F(GuidanceScreenTest, AnOfferPastItsDeadlineClosesTheList) {
    settings.online = true;
    make(5, 400);
    link.alternatives = 1;
    core.services.setUptime(5000);
    // A deadline of -1 never runs out. Any other is compared with the uptime, and the offer is
    // already closed when both are equal: at 5000, 5001 is open and 5000 is not.
    link.deadline = -1;
    screen->updateInstruments();
    EXPECT_TRUE(screen->trafficOpen());
    link.deadline = 5001;
    screen->updateInstruments();
    EXPECT_TRUE(screen->trafficOpen());
    link.deadline = 5000;
    screen->updateInstruments();
    EXPECT_TRUE(screen->trafficOffered());
    EXPECT_FALSE(screen->trafficOpen());
    // Drops what the updates may have logged, so the empty result below speaks for the key alone.
    link.take();
    screen->onKey(1, '#');
    EXPECT_EQ(link.take(), "");
}

TEST_F(GuidanceScreenTest, AfterShowTheFirstUpdateRefreshesEveryField) {
    make(5, 400);
    state.setNextManeuverDistance(800);
    state.setRemainingDistance(1500);
    state.setRoadName(String("Main Street"));
    screen->updateInstruments();
    (void)state.getNextManeuverDistance();
    // The mask keeps the low fourteen change bits. With none of them pending, the texts checked
    // after onShow cannot depend on a fresh change.
    EXPECT_EQ(state.getChanges() & 0x3fff, 0u);  // every change read

    screen->onShow();
    EXPECT_EQ(utf8(screen->distanceText()), "\"800\"");
    EXPECT_EQ(utf8(screen->instrument()->distanceText()), "\"1.5 km\"");
    EXPECT_EQ(utf8(screen->secondLines().getText(true)), "\"Main Street\"");
    EXPECT_EQ(settings.screenId, 400);
}

// The request names a screen id, and the panel opens by itself only because 401 is this screen's
// own. The log is searched, not compared in full, since showing makes other calls as well.
TEST_F(GuidanceScreenTest, ShowOpensThePanelLaterWhenTheSessionAsks) {
    make(1, 401);
    settings.screenId = 400;
    link.openPanelFor = 401;
    screen->onShow();
    EXPECT_TRUE(static_cast<DistanceWidget*>(screen->instrument())->autoOpen());
    EXPECT_NE(link.take().find("clearOpenPanel(401);"), std::string::npos);
    EXPECT_EQ(settings.screenId, 401);
}

TEST_F(GuidanceScreenTest, SiblingGroupAndEntry) {
    make(5, 400);
    EXPECT_TRUE(screen->siblingGroup().empty());
    settings.siblings = true;
    auto group = screen->siblingGroup();
    // The group is copied into a vector to be compared by value. With traffic available, 800 joins
    // between 400 and 405.
    EXPECT_EQ(std::vector<int32_t>(group.begin(), group.end()),
              (std::vector<int32_t>{401, 400, 405, 404, 101}));
    settings.online = true;
    session.trafficPoints = true;
    session.trafficOnRoute = true;
    group = screen->siblingGroup();
    EXPECT_EQ(std::vector<int32_t>(group.begin(), group.end()),
              (std::vector<int32_t>{401, 400, 800, 405, 404, 101}));

    settings.screenId = 400;
    core.calls.clear();
    // 405 belongs to the group just as 401 does, yet only 401 leads to a switch, so membership
    // alone is not enough. Refusing must leave the screen stack untouched.
    EXPECT_FALSE(screen->enterFromSibling(true, 405));
    EXPECT_EQ(core.callText(), "");
    // Entering replaces the sibling: one screen is popped before 400 is opened.
    EXPECT_TRUE(screen->enterFromSibling(true, 401));
    EXPECT_EQ(core.callText(), "popScreens(1)\nopenScreen(400,0)\n");
}

TEST_F(GuidanceScreenTest, RefreshShowsTheTrafficCommandsOnlyWithOptionAndTrafficOnTheRoute) {
    // The feature has to be on before make, or slots 6 and 7 would be empty and the loop would use
    // null commands. The same screen is refreshed for all rows, so the commands must go from
    // hidden to shown without being made again.
    settings.online = true;
    make(5, 400);
    const bool rows[][3] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& row : rows) {
        settings.traffic = row[0];
        session.trafficOnRoute = row[1];
        screen->refresh();
        EXPECT_EQ(screen->slot(6)->isShown(), row[2]);
        EXPECT_EQ(screen->slot(7)->isShown(), row[2]);
    }
}

TEST_F(GuidanceScreenTest, StreetNameCentredButNeverOverTheRoadSign) {
    make(5, 400);
    state.setText(String("Main Street"));  // 77 px
    screen->updateInstruments();
    // Eleven characters of 7 px make 77, and (240 - 77) / 2 gives 81.
    EXPECT_EQ(screen->layout().streetX, (240 - 77) / 2);
    // A sign 200 px wide takes 200 + (6 x 96 + 50) / 100 = 206 px; the name starts after it
    // and the gap, cut to what is left of the street width.
    state.setPicture(image(200, 10));
    state.setText(String("Main Street West"));
    screen->updateInstruments();
    // Sixteen characters are 112 px and would be centred at 64, on top of the sign. The street's
    // left edge 2 plus the sign's 206 gives 208 instead.
    EXPECT_EQ(screen->layout().streetX, 208);
    // Only 30 px are left beside the sign, room for four characters, so the name has to be broken
    // or cut to fit.
    EXPECT_LE(screen->streetLines().widestWidth(), 236 - 206);
}

}  // namespace
}  // namespace kelvor::test
