/*
 * Checks the route planning screen, number 300, together with the real controller behind it and a
 * fake core. A test sets the session's destination and origin, shows the screen the way the core
 * does, and triggers a row, command or key. It then reads the logged core calls and the session,
 * because the chosen start point and the open question live outside the screen. The later tests
 * paint the screen into a recording canvas and look at the texts, their places and whether they
 * are whole.
 */
#include "navigation/screens/RoutePlanScreen.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/navigation/session/RoutePlanFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/pack/PhoneFrame.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

namespace kelvor::test {
namespace {

using Screen = RoutePlanScreen;

// Adds the screen to the planning fixture and registers it under its own id. With build false the
// constructor leaves out init(), so a test can still change settings, images or layout direction
// that have to be there when the screen is built; it must then call init() itself before show().
struct ScreenRig : RoutePlanFixture {
    explicit ScreenRig(bool build = true) {
        core.components[Screen::kScreenId] = &screen;
        if (build) {
            screen.init();
        }
        core.calls.clear();
    }
    // What the core's show does: on the stack, then shown.
    void show() {
        // The order follows the core: the screen is on the stack before its show() runs.
        core.showScreen(&screen);
        screen.show();
    }
    // Passes on the very command object held in the slot, since the screen recognises commands by
    // pointer.
    void command(Screen::CommandSlot slot) { screen.dispatchCommand(screen.commandOf(slot)); }
    std::string label(const Command* command) const { return utf8(command->label()); }

    // Being a member of the derived struct, the screen is built after the core, controller and
    // settings it refers to and destroyed before them.
    Screen screen{core, controller, settings};
};

TEST(RoutePlanScreen, AFreshShowPlansFromTheCurrentPosition) {
    ScreenRig f;
    // An origin left from earlier planning. The show must replace it with the session's start
    // location, otherwise the comparison below would still find Station Road.
    f.session.origin = f.place(1, "Station Road");
    f.show();
    EXPECT_EQ(f.session.origin.get(), f.session.startLocation.get());
    EXPECT_EQ(f.screen.focusedItem(), f.screen.row(Screen::kRowDrive));
}

// The start point chosen for "Drive from" (or for the drive command) is the origin when the
// planning resumes, even though screen 300 is shown again on the way.
TEST(RoutePlanScreen, TheChosenStartPointSurvivesTheScreenShownAgain) {
    // The reason and flag are what the command sends to the core, and the test hands the same pair
    // to confirmStart() as the core would. The code is the question the controller must then hold,
    // and the last column is the planning call made once a place is chosen: the reason becomes 2
    // in both cases and the flag is kept.
    const struct {
        Screen::CommandSlot slot;
        int32_t reason;
        int32_t flag;
        int32_t code;
        const char* planned;
    } cases[] = {
        {Screen::kDriveFrom, 4, 0, RoutePlanController::kCodeDriveFrom,
         "beginRoutePlanningConfirmed(2,0)\n"},
        {Screen::kDrive, 2, 1, RoutePlanController::kCodeGuidanceStart,
         "beginRoutePlanningConfirmed(2,1)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ScreenRig f;
        f.core.currentFix = false;
        f.session.destination = f.place(1, "Mill Lane");
        f.show();
        f.core.calls.clear();
        f.command(c.slot);
        EXPECT_EQ(f.takeCalls(), "beginRoutePlanningConfirmed(" + std::to_string(c.reason) + "," +
                                     std::to_string(c.flag) + ")\n");
        // The core's planning: screen 300 on the stack, then the question.
        f.show();
        // A result of 0 means that planning has to wait for an answer, and pendingCode() tells
        // which question is open.
        ASSERT_EQ(f.controller.confirmStart(c.reason, c.flag), 0);
        EXPECT_EQ(f.controller.pendingCode(), c.code);
        const SharedRef<Location> start = f.place(1, "Station Road");
        f.core.calls.clear();
        // Choosing the place answers the question and has to start planning by itself, which the
        // single logged call proves.
        f.controller.onLocationChosen(start);
        EXPECT_EQ(f.takeCalls(), c.planned);
        // This show is part of the same planning, unlike the first one, so it must not reset the
        // origin to the current position.
        f.show();
        EXPECT_EQ(f.session.origin.get(), start.get());
        // Now the result is 1: the start point is known, planning may go on, and asking again must
        // not replace the chosen origin.
        EXPECT_EQ(f.controller.confirmStart(2, c.flag), 1);
        EXPECT_EQ(f.session.origin.get(), start.get());
        // Back, and a fresh entry starts from the current position again.
        f.screen.goBack();
        f.show();
        EXPECT_EQ(f.session.origin.get(), f.session.startLocation.get());
    }
}

TEST(RoutePlanScreen, RowsStartTheirActions) {
    // The drive row appears twice because the position changes its reason: 2 when the position
    // source is available, 0 when it is not. The other rows are tried with a position only.
    const struct {
        int32_t row;
        bool position;
        const char* calls;
    } cases[] = {
        {Screen::kRowDestination, true, "openAddressSearch(requester)\n"},
        {Screen::kRowDrive, true, "beginRoutePlanningConfirmed(2,0)\n"},
        {Screen::kRowDrive, false, "beginRoutePlanningConfirmed(0,0)\n"},
        {Screen::kRowOptions, true, "beginRoutePlanningConfirmed(1,0)\n"},
        {Screen::kRowMap, true, "navigateTo(place)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " position " << c.position);
        ScreenRig f;
        f.session.destination = f.place(1, "Mill Lane");
        f.source->available = c.position;
        f.show();
        // Showing the screen may log calls of its own; only those of the activated row are to be
        // compared.
        f.core.calls.clear();
        f.screen.onItemActivated(f.screen.row(c.row), 0);
        EXPECT_EQ(f.takeCalls(), c.calls);
    }
}

TEST(RoutePlanScreen, CommandsAreFoundByIdentity) {
    // The order of the entries is part of the check, as entry i must also be the menu's command i.
    // Moving a command in the screen means moving its line here.
    const struct {
        Screen::CommandSlot slot;
        const char* label;
        const char* calls;
    } cases[] = {
        {Screen::kItinerary, "Itinerary", "beginRoutePlanningConfirmed(0,0)\n"},
        {Screen::kPreview, "Preview", "beginRoutePlanningConfirmed(3,0)\n"},
        {Screen::kShowOnMap, "Show on map", "navigateTo(place)\n"},
        {Screen::kNearby, "Nearby", "showPlaceResults(place,requester)\n"},
        {Screen::kSendSms, "Send by SMS", "sendLocationSms(place,\"\",\"\")\n"},
        {Screen::kStore, "Save", "editAddressBookEntry(place,300)\n"},
        {Screen::kDrive, "Start elsewhere", "beginRoutePlanningConfirmed(2,1)\n"},
        {Screen::kDriveFrom, "Drive from", "beginRoutePlanningConfirmed(4,0)\n"},
    };
    ScreenRig f;
    f.session.destination = f.place(1, "Mill Lane");
    // Back is the right soft key; the menu holds the screen's own commands.
    EXPECT_EQ(f.screen.negativeCommand(), f.canvas.command(SysCanvas::kBack));
    // Stops the test if the count is wrong, because the loop below reads the menu at index 0 to 7.
    ASSERT_EQ(f.screen.commandCount(), 8);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.label);
        Command* command = f.screen.commandOf(c.slot);
        EXPECT_EQ(f.screen.commandAt(static_cast<int32_t>(i)), command);
        EXPECT_EQ(f.label(command), c.label);
        EXPECT_EQ(command->type(), Screen::kCommandType);
        EXPECT_EQ(command->priority(), Screen::kCommandPriority);
        f.core.calls.clear();
        f.screen.dispatchCommand(command);
        EXPECT_EQ(f.takeCalls(), c.calls);
    }
    // A command of another screen does nothing here.
    Command stranger(String("Itinerary"), Screen::kCommandType, Screen::kCommandPriority);
    // The stranger has the same text, type and priority as the itinerary command and differs only
    // in being another object, so an empty log shows that none of those three is used for the
    // lookup.
    f.core.calls.clear();
    f.screen.dispatchCommand(&stranger);
    EXPECT_EQ(f.takeCalls(), "");
}

TEST(RoutePlanScreen, WithoutSmsSendingTheSendCommandIsNotOffered) {
    // Built without init(), because the SMS setting has to be off before the commands are put into
    // the menu. Seven of the eight commands remain.
    ScreenRig f(false);
    f.settings.sendBySms = false;
    f.screen.init();
    ASSERT_EQ(f.screen.commandCount(), 7);
    for (int32_t i = 0; i < f.screen.commandCount(); ++i) {
        EXPECT_NE(f.screen.commandAt(i), f.screen.commandOf(Screen::kSendSms));
    }
}

TEST(RoutePlanScreen, DriveFromFollowsTheConfiguration) {
    for (const bool offered : {true, false}) {
        ScreenRig f;
        // Changed after init() and before show(), so the show has to apply the setting. The
        // command exists in both cases and only its visibility differs.
        f.settings.driveFrom = offered;
        f.show();
        EXPECT_EQ(f.screen.commandOf(Screen::kDriveFrom)->isShown(), offered);
    }
}

// The destination row: the place's name over its address; a place with only one of them
// shows that one alone, not after an empty first line or twice.
TEST(RoutePlanScreen, TheDestinationRowShowsLabelAndLine) {
    const struct {
        const char* name;
        const char* address;
        const char* shown;
    } cases[] = {{"Anna Home", "Alder Street 81", "Anna Home\nAlder Street 81"},
                 {"", "Alder Street 81", "Alder Street 81"},
                 {"Anna Home", "", "Anna Home"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ScreenRig f;
        // Text 457 is the one the options row must show, here "Preferences set"; the picture test
        // below leaves the setting alone and gets "No preferences".
        f.settings.routeParamsText = 457;
        f.session.destination = f.place(1, c.name);
        // The address is kept in text7, while the name is given when the place is made. An empty
        // string in either stands for a missing part.
        f.session.destination->text7 = String(c.address);
        f.show();
        EXPECT_EQ(utf8(f.screen.row(Screen::kRowDestination)->getLabel()), c.shown);
        EXPECT_EQ(utf8(f.screen.row(Screen::kRowOptions)->getLabel()), "Preferences set");
        // A two-line destination still counts as one row, so the number of items stays the same in
        // all three cases.
        EXPECT_EQ(f.screen.itemCount(), Screen::kRowCount);
    }
}

// The strip's pair of image and text is centred: x = (width - text - gap - image) / 2 with a
// text of 13 characters of 6 pixels, the gap (4 x 96 + 50) / 100 = 4 and an image 16 wide:
// (240 - 78 - 4 - 16) / 2 = 71. The pair ends at 240 - 71 = 169; right to left the image and
// the text change ends.
TEST(RoutePlanScreen, TheHeaderStripCentresImageAndText) {
    // Left to right the image covers 71 to 87, the gap ends at 91 and the text of 78 pixels runs
    // from 91 to 169, which is why it is drawn by its right edge. Right to left the text covers 71
    // to 149 and the image 153 to 169, drawn by its right edge.
    const struct {
        bool leftToRight;
        const char* image;
        const char* text;
    } cases[] = {
        {true, "drawImage(16,12,71,8,6)", "drawString(\"GPS searching\",169,8,10)"},
        {false, "drawImage(16,12,169,8,10)", "drawString(\"GPS searching\",71,8,6)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftToRight);
        ScreenRig f(false);
        // Gives each id below 100 an image of the same size, so the strip's width of 16 holds for
        // whichever of them it picks. This has to happen before init().
        for (int32_t id = 0; id < 100; ++id) {
            f.core.images[id] = SharedRef<Image>(std::make_unique<FakeImage>(16, 12));
        }
        f.core.config.leftToRight = c.leftToRight;
        f.core.positionState = String("GPS searching");
        f.screen.init();
        f.show();
        // Stops here if the position is wrong, since both expected drawing calls are built on 71.
        ASSERT_EQ(f.screen.stripX(), 71);
        RecordingGraphics g(240, 320);
        f.screen.paintHeaderStrip(g);
        const std::string log = g.logText();
        EXPECT_NE(log.find(c.image), std::string::npos) << log;
        EXPECT_NE(log.find(c.text), std::string::npos) << log;
    }
}

TEST(RoutePlanScreen, TheStripRepaintsOnlyWhenThePositionStateChanges) {
    ScreenRig f;
    f.show();
    // The first event may or may not repaint, depending on what show() left behind, so the count
    // is taken after it and only differences are compared.
    f.screen.onForwardedEvent(0, 0);
    const int32_t first = f.screen.repaints();
    f.screen.onForwardedEvent(0, 0);
    EXPECT_EQ(f.screen.repaints(), first);
    // Gaining a fix changes the position state. The next event must add exactly one repaint, and
    // the one after it, with the state unchanged, none.
    f.core.currentFix = true;
    f.screen.onForwardedEvent(0, 0);
    EXPECT_EQ(f.screen.repaints(), first + 1);
    f.screen.onForwardedEvent(0, 0);
    EXPECT_EQ(f.screen.repaints(), first + 1);
}

TEST(RoutePlanScreen, BackDropsTheTargetAndTheQuestion) {
    ScreenRig f;
    f.session.destination = f.place(1, "Mill Lane");
    f.show();
    // Opens a question first, so that going back has something to drop.
    ASSERT_EQ(f.controller.confirmStart(0, 0), 0);
    f.core.calls.clear();
    f.screen.goBack();
    EXPECT_FALSE(f.controller.answerPending());
    // The destination is not set to null: a location object stays in place and its kind says that
    // no target is known. Code that reads the session after leaving can rely on the pointer.
    EXPECT_EQ(f.session.destination->kind, Location::kKindUnknown);
    EXPECT_EQ(f.session.origin.get(), f.session.startLocation.get());
    EXPECT_EQ(f.takeCalls(), "goBack(1)\n");
}

// The user leaves 300 as from any screen: by the phone's back key or by the Back that the right
// soft key shows; each drops the question and the target as back does.
TEST(RoutePlanScreen, TheBackKeyAndTheRightSoftKeyLeave) {
    enum Way { kPhoneBack, kRightSoftKey };
    for (const Way way : {kPhoneBack, kRightSoftKey}) {
        SCOPED_TRACE(way);
        ScreenRig f;
        f.session.destination = f.place(1, "Mill Lane");
        f.show();
        // Lets the canvas finish its outstanding work, so that the soft key bar read next belongs
        // to this screen.
        f.settle();
        RecordingGraphics bar(240, 320);
        f.canvas.barInUse()->paint(bar);
        const std::vector<std::string> labels = screentest::drawnTexts(bar);
        // The bar must show exactly two labels. The second is the right soft key, and its text
        // ends before the "@".
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[1].substr(0, labels[1].find('@')), "Back");
        ASSERT_EQ(f.controller.confirmStart(0, 0), 0);
        f.core.calls.clear();
        // Both ways send a press and a release through the canvas and not straight to the screen,
        // so the routing of the keys is tested as well.
        switch (way) {
            case kPhoneBack:
                (void)f.canvas.keyPressed(SysCanvas::kKeyBack);
                (void)f.canvas.keyReleased(SysCanvas::kKeyBack);
                break;
            case kRightSoftKey:
                (void)f.canvas.keyPressed(SysCanvas::kKeyRightSoft);
                (void)f.canvas.keyReleased(SysCanvas::kKeyRightSoft);
                break;
        }
        f.settle();
        EXPECT_FALSE(f.controller.answerPending());
        EXPECT_EQ(f.session.destination->kind, Location::kKindUnknown);
        // Only the presence of the call is required, as the canvas may log others while it
        // settles.
        EXPECT_NE(f.takeCalls().find("goBack(1)\n"), std::string::npos);
    }
}

TEST(RoutePlanScreen, ThePictureShowsTitleStripAndRows) {
    ScreenRig f(false);
    // As in the strip test, the images must be in the core before init() builds the rows.
    for (int32_t id = 0; id < 100; ++id) {
        f.core.images[id] = SharedRef<Image>(std::make_unique<FakeImage>(16, 12));
    }
    f.core.positionState = String("GPS searching");
    f.screen.init();
    f.session.destination = f.place(1, "Mill Lane");
    f.show();
    RecordingGraphics g(240, 320);
    f.screen.paint(g);
    const std::string drawn = g.logText();
    // The quotation marks are part of the search, so a text matches only as a whole: "To" is not
    // found inside a longer word.
    for (const char* shown : {"\"To\"", "\"GPS searching\"", "\"Mill Lane\"", "\"Drive\"",
                              "\"No preferences\"", "\"Map\""}) {
        EXPECT_NE(drawn.find(shown), std::string::npos) << shown << " in " << drawn;
    }
    EXPECT_TRUE(g.writePngIfAsked("route_plan_screen"));
}

// Screen 300 as the phone shows it, with its fonts, texts and pictures, at both orientations
// and with every position state in its strip: an address found by a search as the destination
// (two lines of the row), each row and the strip whole, none over another.
TEST(RoutePlanScreen, OnThePhoneEveryTextStandsWhole) {
    const struct {
        int32_t width;
        int32_t height;
    } sizes[] = {{240, 320}, {320, 240}};
    // The position states the strip shows: switched off, no receiver, position unknown, found,
    // searching, no signal.
    const int32_t states[] = {252, 255, 256, 257, 258, 259};
    for (const auto& size : sizes) {
        for (const int32_t state : states) {
            const std::string name = "route_plan_" + std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + "_" + std::to_string(state);
            SCOPED_TRACE(name);
            // The look is declared before the fixture and applied to the core through the callback
            // given to the fixture's constructor, so fonts, texts and pictures are in place before
            // the screen is built.
            phonetest::PhoneLook look(size.width, size.height);
            RoutePlanFixture f([&](FakeCore& core) { look.apply(core); }, size.width, size.height);
            Screen screen{f.core, f.controller, f.settings};
            f.core.components[Screen::kScreenId] = &screen;
            screen.init();
            // The state text is taken from the phone's own text table by its id, so the strip is
            // measured with the words a user would see and not with a shortened test string.
            const std::string stateText = utf8(f.core.textTable().getText(state));
            f.core.positionState = String(stateText.c_str());
            f.session.destination = f.place(1, "13 Church Lane, Tarnmouth");
            f.core.showScreen(&screen);
            screen.show();

            const std::vector<DrawnText> drawn =
                phonetest::paintFrame(size.width, size.height, name, [&](Graphics& g) {
                    screen.paint(g);
                    f.canvas.barInUse()->paint(g);
                });
            for (const std::string& whole :
                 {stateText, std::string("Drive"), std::string("No preferences"),
                  std::string("Show on map")}) {
                EXPECT_NE(phonetest::find(drawn, whole), nullptr) << whole;
            }
            // The address on the row's one or two lines.
            std::string address;
            // Joins the drawn pieces in drawing order with one space between them. "13 Church
            // Lane," and "Tarnmouth" on two lines give the full address again, while a cut,
            // repeated or swapped piece makes the comparison fail.
            for (const DrawnText& t : drawn) {
                if (t.text.find("Church") != std::string::npos ||
                    t.text.find("Tarnmouth") != std::string::npos) {
                    address += (address.empty() ? "" : " ") + t.text;
                }
            }
            EXPECT_EQ(address, "13 Church Lane, Tarnmouth");
            phonetest::expectWholeAndApart(drawn, size.width, size.height, {stateText});
        }
    }
}

// A place found by a search, on the phone at both orientations: its name, then its address
// (without the name again) wrapped whole over the row's further lines, none of it cut.
TEST(RoutePlanScreen, OnThePhoneANamedPlaceShowsItsNameOverItsWholeAddress) {
    const struct {
        int32_t width;
        int32_t height;
    } sizes[] = {{240, 320}, {320, 240}};
    for (const auto& size : sizes) {
        const std::string name = "route_plan_named_" + std::to_string(size.width) + "x" +
                                 std::to_string(size.height);
        SCOPED_TRACE(name);
        phonetest::PhoneLook look(size.width, size.height);
        RoutePlanFixture f([&](FakeCore& core) { look.apply(core); }, size.width, size.height);
        Screen screen{f.core, f.controller, f.settings};
        f.core.components[Screen::kScreenId] = &screen;
        screen.init();
        SharedRef<Location> place = f.place(1, "Kings Restaurant");
        // The stored address begins with the name. The row must leave that part out, so of "Kings
        // Restaurant, 1 Alder Street, TA1 1AB Tarnmouth" only the text from "1 Alder Street" on
        // may follow the name.
        place->text7 = String("Kings Restaurant, 1 Alder Street, TA1 1AB Tarnmouth");
        f.session.destination = place;
        f.core.positionLine = String("Kings Restaurant");
        f.core.showScreen(&screen);
        screen.show();

        const std::vector<DrawnText> drawn =
            phonetest::paintFrame(size.width, size.height, name, [&](Graphics& g) {
                screen.paint(g);
                f.canvas.barInUse()->paint(g);
            });
        EXPECT_NE(phonetest::find(drawn, "Kings Restaurant"), nullptr);
        std::string address;
        // Collects the address lines by a word from its start and one from its end. A line that
        // still carried the name in front of the street would be collected with it and spoil the
        // comparison.
        for (const DrawnText& t : drawn) {
            if (t.text.find("Alder") != std::string::npos ||
                t.text.find("Tarnmouth") != std::string::npos) {
                address += (address.empty() ? "" : " ") + t.text;
            }
        }
        EXPECT_EQ(address, "1 Alder Street, TA1 1AB Tarnmouth");
        phonetest::expectWholeAndApart(drawn, size.width, size.height);
    }
}

}  // namespace
}  // namespace kelvor::test
