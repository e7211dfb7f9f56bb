// The walk over a small phone of the tests' own (FakePhone): each rule of the walk broken once,
// and each way a walk could pass without walking.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools_explore/FakePhone.h"
#include "tools/explore/Explorer.h"

namespace kelvor {
namespace {

using Screen = FakePhone::Screen;

// A screen whose right soft key is the program's own Back command unless named otherwise.
Screen screen(int32_t id, std::vector<int32_t> stack, std::vector<std::string> rows,
              std::map<std::string, std::string> ways, const std::string& right = "Back") {
    Screen made;
    made.id = id;
    made.stack = std::move(stack);
    made.rows = std::move(rows);
    made.ways = std::move(ways);
    made.right = right;
    made.rightIsBack = right == "Back";
    return made;
}

// A menu, a list of places with a place behind it, and settings longer than their view.
std::map<std::string, Screen> phone() {
    std::map<std::string, Screen> screens;
    screens["menu"] = screen(
        100, {100}, {"Places", "Settings"},
        {{"row:Places", "places"}, {"row:Settings", "settings"}, {"ESCAPE", "end"}, {"F2", "end"}},
        "Exit");
    screens["places"] = screen(600, {100, 600}, {"Home", "Work"},
                               {{"row:Home", "home"}, {"F2", "menu"}, {"ESCAPE", "menu"}});
    screens["home"] = screen(601, {100, 600, 601}, {}, {{"F2", "places"}, {"ESCAPE", "places"}});
    screens["settings"] = screen(5, {100, 5},
                                 {"Units", "Voice", "Volume", "Language", "Colours", "Map",
                                  "Traffic", "Server", "About the program", "Licence"},
                                 {{"F2", "menu"}, {"ESCAPE", "menu"}});
    screens["settings"].view = 4;
    return screens;
}

// The steps to the developer settings, where the receiver is chosen (Menu > GPS source >
// Bluetooth GPS > the receiver), from the menu's Preferences.
void addReceiverChoice(std::map<std::string, Screen>& screens) {
    const std::string receiver = Program::kReceiverName;
    screens["menu"].rows.push_back("Preferences");
    screens["menu"].ways["row:Preferences"] = "preferences";
    screens["preferences"] =
        screen(7, {100, 7}, {}, {{"7259", "developer"}, {"ESCAPE", "menu"}, {"F2", "menu"}});
    screens["preferences"].digits = true;
    screens["developer"] =
        screen(7259, {100, 7, 7259}, {},
               {{"menu:GPS source", "source"}, {"ESCAPE", "preferences"}, {"F2", "preferences"}});
    screens["developer"].commands = {"GPS source"};
    screens["source"] = screen(188, {100, 7, 7259, 188}, {"Bluetooth GPS"},
                               {{"row:Bluetooth GPS", "search"}, {"ESCAPE", "developer"}}, "");
    screens["search"] = screen(177, {100, 7, 7259, 188, 177}, {receiver},
                               {{"row:" + receiver, "developer"}, {"ESCAPE", "source"}}, "");
}

struct Walked {
    int code = -1;
    std::string out;
};

Walked walk(FakePhone& phone, Explorer::Options options = {}) {
    options.pauseMs = 0;
    std::ostringstream out;
    Explorer explorer(phone, options, out);
    const int code = explorer.walk();
    return {code, out.str()};
}

Explorer::Options plain(int32_t depth = 3) {
    Explorer::Options options;
    options.depth = depth;
    options.receiver = false;
    options.recentPlace = false;
    return options;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ExplorerWalk, APhoneWithoutFaultsIsWalkedWholeAndPasses) {
    FakePhone fake(phone());
    Explorer::Options options = plain();
    options.expect = {100, 600, 601, 5};
    const Walked walked = walk(fake, options);
    EXPECT_EQ(walked.code, 0) << walked.out;
    EXPECT_TRUE(has(walked.out, "screen 601: reached by RETURN RETURN")) << walked.out;
    EXPECT_TRUE(has(walked.out, "0 findings, 0 states not reached again, 0 of 4 screens listed"))
        << walked.out;
}

TEST(ExplorerWalk, AWalkThatDidNotWalkFails) {
    const struct {
        const char* name;
        int32_t startsLeft;
        // The place row shows on this many starts (0: always).
        int32_t homeShows;
        int32_t missingScreen;
        int code;
        const char* said;
    } cases[] = {
        // Its server gone, the program cannot be started again after the menu's Exit.
        {"no start", 2, 0, -1, 2, "could not run: could not start the program again"},
        // The place is gone after a new start (a place the walk added): the first two starts
        // lay the phone, the menu's Exit and back key start it again twice, the place's Quit
        // once more.
        {"a state not reached again", 1000, 4, -1, 1, "1 state not reached again"},
        {"a screen of the list missing", 1000, 0, 999, 1, "not reached: screen 999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, Screen> screens = phone();
        if (c.homeShows > 0) {
            screens["places"].rowsUntil["Home"] = c.homeShows;
            screens["home"].left = "Quit";
            screens["home"].ways["F1"] = "end";
        }
        FakePhone fake(screens);
        fake.startsLeft = c.startsLeft;
        Explorer::Options options = plain();
        if (c.missingScreen >= 0) {
            options.expect = {100, c.missingScreen};
        }
        const Walked walked = walk(fake, options);
        EXPECT_EQ(walked.code, c.code) << walked.out;
        EXPECT_TRUE(has(walked.out, c.said)) << walked.out;
    }
}

TEST(ExplorerWalk, AReplayThatMeetsWhatThisRunDidBeforeIsTriedFromANewStart) {
    // Once the place was shown, its row is gone until the program starts again.
    std::map<std::string, Screen> screens = phone();
    screens["places"].rowsHiddenAfter["Home"] = "home";
    FakePhone fake(screens);
    const Walked walked = walk(fake, plain());
    EXPECT_EQ(walked.code, 0) << walked.out;
    EXPECT_TRUE(has(walked.out, "0 states not reached again")) << walked.out;
}

TEST(ExplorerWalk, ACrashOrAHangWhileAStateIsCheckedIsAFinding) {
    for (const char* fault : {"crash", "hang"}) {
        SCOPED_TRACE(fault);
        std::map<std::string, Screen> screens = phone();
        screens["home"].onCheck = fault;
        FakePhone fake(screens);
        const Walked walked = walk(fake, plain());
        EXPECT_EQ(walked.code, 1) << walked.out;
        EXPECT_TRUE(
            has(walked.out, std::string("finding: 100>600>601: ") +
                                (fault == std::string("crash") ? "crash: ERROR: AddressSanitizer"
                                                               : "hang: no answer")))
            << walked.out;
    }
}

TEST(ExplorerWalk, APlaceholderLeftInADrawnTextIsAMissingText) {
    FakePhone fake(phone());
    fake.drawn["home"] = {"Results: <ADDRS_FOUND>"};
    const Walked walked = walk(fake, plain());
    EXPECT_EQ(walked.code, 1) << walked.out;
    EXPECT_TRUE(has(walked.out,
                    "finding: 100>600>601: a text drawn stands for a missing one: "
                    "\"Results: <ADDRS_FOUND>\""))
        << walked.out;
}

TEST(ExplorerWalk, EveryViewTheListScrollsToIsChecked) {
    std::map<std::string, Screen> screens = phone();
    screens["settings"].checks = {{8, "ended with dots: \"About the pro...\""}};
    FakePhone fake(screens);
    const Walked walked = walk(fake, plain());
    EXPECT_EQ(walked.code, 1) << walked.out;
    EXPECT_TRUE(
        has(walked.out, "finding: 100>5: screen check: ended with dots: \"About the pro...\""))
        << walked.out;
}

TEST(ExplorerWalk, ABackKeyThatLeavesTheScreenAsItWasIsAFinding) {
    // A list's back key clears its letter filter: only where the screen gives the back key a
    // meaning is one that does nothing a fault.
    std::map<std::string, Screen> plainList = phone();
    plainList["home"].ways.erase("ESCAPE");
    FakePhone listPhone(plainList);
    EXPECT_EQ(walk(listPhone, plain()).code, 0);
    for (const char* dead : {"F2", "ESCAPE"}) {
        SCOPED_TRACE(dead);
        std::map<std::string, Screen> screens = phone();
        screens["home"].backKey = true;
        screens["home"].ways.erase(dead);
        FakePhone fake(screens);
        const Walked walked = walk(fake, plain());
        EXPECT_EQ(walked.code, 1) << walked.out;
        EXPECT_TRUE(has(walked.out, std::string("finding: 100>600>601: the back key leaves the "
                                                "screen as it was (") +
                                        dead + ")"))
            << walked.out;
    }
}

TEST(ExplorerWalk, AWalkFromAStartWalksWhatLiesBeyondItAndNotTheMenuBeneathIt) {
    // The places start: the menu's third row, here a list of places with a place behind it.
    std::map<std::string, Screen> screens = phone();
    screens["menu"].rows.push_back("Points of interest");
    screens["menu"].ways["row:Points of interest"] = "places";
    FakePhone fake(screens);
    Explorer::Options options = plain(2);
    options.start = "places";
    options.expect = {600, 601};
    const Walked walked = walk(fake, options);
    EXPECT_EQ(walked.code, 0) << walked.out;
    EXPECT_TRUE(has(walked.out, "screen 601: reached by DOWN DOWN RETURN RETURN")) << walked.out;
    // The menu is noted where the places' Back leads, and not walked on: its settings are not
    // reached.
    EXPECT_TRUE(has(walked.out, "screen 100: ")) << walked.out;
    EXPECT_FALSE(has(walked.out, "screen 5: ")) << walked.out;
    // A screen skipped (another walk's) is noted and not walked on.
    FakePhone again(screens);
    Explorer::Options skip = plain();
    skip.skip = {600};
    skip.expect = {600};
    const Walked skipping = walk(again, skip);
    EXPECT_EQ(skipping.code, 0) << skipping.out;
    EXPECT_FALSE(has(skipping.out, "screen 601: ")) << skipping.out;
}

TEST(ExplorerWalk, TheFirstFixIsAwaitedAsLongAsTheProgramNeedsAndANoAnswerIsTold) {
    const struct {
        const char* name;
        int32_t fixAfter;
        bool data;
        uint32_t limitMs;
        int code;
        const char* said;
    } cases[] = {
        // Far more questions than a fixed count of them allowed.
        {"a slow fix", 500, true, 600000, 0, "0 findings"},
        {"no data", -1, false, 50, 2, "no data came from it (the receiver does not answer)"},
        {"data without a position", -1, true, 50, 2, "its data came without a position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, Screen> screens = phone();
        addReceiverChoice(screens);
        FakePhone fake(screens);
        fake.fixAfter = c.fixAfter;
        fake.receiverData = c.data;
        Explorer::Options options = plain(1);
        options.receiver = true;
        options.fixLimitMs = c.limitMs;
        const Walked walked = walk(fake, options);
        EXPECT_EQ(walked.code, c.code) << walked.out;
        EXPECT_TRUE(has(walked.out, c.said)) << walked.out;
    }
}

}  // namespace
}  // namespace kelvor
