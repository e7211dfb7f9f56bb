// What the explorer finds wrong on a state's face, one small probe report a rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/explore/ScreenState.h"

namespace kelvor {
namespace {

// The tests parse short probe reports and check what ScreenState makes of them: its key and
// fields, the faults it finds in labels and rows, and whether it takes a screen for a wait or for
// a notice that came back. Most reports are a few lines put behind this common head, whose stack
// gives the key 100>700 and whose popup is 0. Reports that need another stack or no popup line are
// parsed whole, without the head.
constexpr char kHead[] =
    "screen 700\nclass ListOfThings\ntitle Things\npopup 0\ndigits 0\nstack 100 700\nmenu 0\n";

// A report that does not parse marks the test as failed, but the state is still returned and the
// test goes on with it.
ScreenState stateOf(const std::string& body) {
    ScreenState state;
    EXPECT_TRUE(state.parse(std::string(kHead) + body));
    return state;
}

TEST(ScreenState, ReadsTheProbesReport) {
    const ScreenState state = stateOf(
        "fix 1\nsoft 0 1 1 1 Menu\nsoft 1 1 1 0 Back\ncommand 1 0 Open it\nrows 2 1\n"
        "row 0 1 1 0 0 20 First\nrow 1 3 1 0 0 20 City\n"
        "check \"Fir\" is cut at its box's side\n");
    EXPECT_EQ(state.key(), "100>700");
    EXPECT_TRUE(state.fix);
    // The last of the three flags before the label marks the menu key, so "1 1 1 Menu" sets it and
    // "1 1 0 Back" does not.
    EXPECT_TRUE(state.soft[0].menuKey);
    EXPECT_EQ(state.soft[1].label, "Back");
    ASSERT_EQ(state.commands.size(), 1u);
    EXPECT_EQ(state.commands[0].label, "Open it");
    // The second number of a command line is its enabled flag, here 0. The command is still kept
    // in the list.
    EXPECT_FALSE(state.commands[0].enabled);
    ASSERT_EQ(state.rows.size(), 2u);
    // "rows 2 1" gives the number of rows, then the row in focus.
    EXPECT_EQ(state.focus, 1);
    EXPECT_EQ(state.rows[1].kind, ScreenState::kKindTextEntry);
    EXPECT_EQ(state.checks, std::vector<std::string>{"\"Fir\" is cut at its box's side"});
    EXPECT_FALSE(ScreenState().parse("nothing of a probe\n"));
    ScreenState page;
    ASSERT_TRUE(
        page.parse("screen 1003\nstack 100 1000 1003\nnames 100 page:Services "
                   "page:Today's_offers\n"));
    // The names line takes the place of the stack's numbers in the key, entry by entry, so two
    // pages that share a screen number stay two states.
    EXPECT_EQ(page.key(), "100>page:Services>page:Today's_offers");
    // Two questions asked over one screen are two states.
    ScreenState leave, confirm;
    ASSERT_TRUE(
        leave.parse("screen 4\nstack 100 504 4\nasks Do you want to exit Kelvor Navigator?\n"));
    ASSERT_TRUE(confirm.parse("screen 4\nstack 100 504 4\nasks Start the route?\n"));
    // The question joins the key after a question mark, with underscores for spaces and cut to 24
    // characters. "Start the route?" has 16 and stays whole.
    EXPECT_EQ(leave.key(), "100>504>4?Do_you_want_to_exit_Kelv");
    EXPECT_EQ(confirm.key(), "100>504>4?Start_the_route?");
}

TEST(ScreenState, FindsWhatAUserFindsWrongOnItsFace) {
    // Each list is compared whole and in order, so an empty one means that nothing at all may be
    // reported. Of the two commands without text only the one whose first flag is 1 counts, and a
    // row of kind 19 is reported even with a picture, where one of kind 1 is not.
    const struct {
        const char* name;
        const char* body;
        std::vector<std::string> found;
    } cases[] = {
        {"labels everywhere",
         "soft 0 1 1 1 Menu\nsoft 1 1 1 0 Back\nrows 1 0\nrow 0 1 1 0 0 20 A\n",
         {}},
        {"a blank soft key that does something",
         "soft 0 1 1 0 Select\nsoft 1 1 1 0 \n",
         {"right soft key with neither label nor picture"}},
        {"the menu key shows its picture", "soft 0 1 1 1 \nsoft 1 0 0 0 \n", {}},
        {"a blank soft key that does nothing", "soft 0 0 0 0 \nsoft 1 1 0 0 \n", {}},
        {"a row without text",
         "rows 2 0\nrow 0 1 1 0 0 20 Near\nrow 1 19 1 0 0 20 \n",
         {"row 1 without text"}},
        {"empty boxes, separators, pictures alone and spacers are not blank rows",
         "rows 4 0\nrow 0 3 1 0 0 20 \nrow 1 4 1 0 0 20 \nrow 2 1 1 0 2 20 \n"
         "row 3 1 1 0 0 3 \n",
         {}},
        {"a row with its picture and no text",
         "rows 1 0\nrow 0 19 1 0 1 29 \n",
         {"row 0 without text"}},
        {"a missing text in a row",
         "rows 1 0\nrow 0 1 1 0 0 20 ***NULL***\n",
         {"row 0 shows a missing text: \"***NULL***\""}},
        {"a command without text", "command 1 1 \ncommand 0 1 \n", {"a menu command without text"}},
        {"a text id's name in a command",
         "command 1 1 TXT_SEND_SMS\n",
         {"a menu command shows a missing text: \"TXT_SEND_SMS\""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stateOf(c.body).findings(), c.found) << c.name;
    }
}

TEST(ScreenState, TellsTextsThatStandForMissingOnes) {
    // The cases that are not missing guard against false alarms: capitals alone ("GPS: OFF"), a
    // single short underscore name ("A_B") and angle brackets around lower case are ordinary text.
    const struct {
        const char* text;
        bool missing;
    } cases[] = {
        {"Plan route", false},     {"12 Harbour Street 4", false},
        {"GPS: OFF", false},       {"***NULL***", true},
        {"Route to %s", true},     {"STR_ROUTE_PLAN", true},
        {"Distance {0} km", true}, {"A_B", false},
        {"Results: <ADDRS_FOUND>", true}, {"<MIDLET_NAME> uses GPS", true},
        {"a < b > c", false},      {"<>", false},
        {"<tag>", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenState::isMissingText(c.text), c.missing) << c.text;
    }
}

TEST(ScreenState, TellsANoticeThatComesBackAfterItWasAnswered) {
    ScreenState notice = stateOf("soft 0 1 1 0 OK\nsoft 1 0 0 0 \n");
    // The common head says popup 0, so the flag is set by hand after parsing.
    notice.popup = true;
    ScreenState question = stateOf("soft 0 1 1 0 Yes\nsoft 1 1 1 0 No\n");
    const ScreenState list = stateOf(
        "soft 0 1 1 0 Open\nsoft 1 1 1 0 Back\nrows 1 0\n"
        "row 0 1 1 0 0 20 A\n");
    const ScreenState elsewhere = [] {
        ScreenState state;
        // Parsed without the head, which would give this state the same key as the others.
        EXPECT_TRUE(state.parse("screen 100\nstack 100\n"));
        return state;
    }();
    // The arguments are the state before, the key pressed and the state after. The same notice
    // after an answering key has come back; DOWN answers nothing, so staying there proves nothing.
    EXPECT_TRUE(ScreenState::comesBack(notice, "F1", notice));
    EXPECT_TRUE(ScreenState::comesBack(notice, "ESCAPE", notice));
    EXPECT_TRUE(ScreenState::comesBack(question, "F2", question));
    EXPECT_FALSE(ScreenState::comesBack(notice, "F1", elsewhere));
    EXPECT_FALSE(ScreenState::comesBack(question, "F1", elsewhere));
    // A list that stays where it is after a key is no question asked again.
    EXPECT_FALSE(ScreenState::comesBack(list, "F2", list));
    EXPECT_FALSE(ScreenState::comesBack(notice, "DOWN", notice));
}

TEST(ScreenState, TellsAWaitFromANoticeAndAQuestion) {
    // A wait is a popup whose left soft key is dead and whose right one cancels, in whichever of
    // the phone's languages. The fourth case has the same keys without the popup and is no wait.
    const struct {
        const char* soft;
        bool popup;
        bool wait;
    } cases[] = {
        {"soft 0 0 0 0 \nsoft 1 1 1 0 Cancel\n", true, true},    // "Calculating route..."
        {"soft 0 1 1 0 OK\nsoft 1 0 0 0 \n", true, false},       // a notice
        {"soft 0 1 1 0 Yes\nsoft 1 1 1 0 No\n", true, false},    // a question
        {"soft 0 0 0 0 \nsoft 1 1 1 0 Cancel\n", false, false},  // a screen's own Cancel
        // The same wait on a German phone ("Route wird berechnet..."), a French and a Spanish
        {"soft 0 0 0 0 \nsoft 1 1 1 0 Abbrechen\n", true, true},
        {"soft 0 0 0 0 \nsoft 1 1 1 0 Annuler\n", true, true},
        {"soft 0 0 0 0 \nsoft 1 1 1 0 Cancelar\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.soft);
        ScreenState state = stateOf(c.soft);
        state.popup = c.popup;
        EXPECT_EQ(state.isWait(), c.wait);
    }
    // The core's own wait over the menu ("Calculating route..."): no screen in front.
    ScreenState own;
    // This wait has neither a popup line nor a Cancel label, so the rule for popups cannot find
    // it. The report's "screen none" sets it apart.
    ASSERT_TRUE(own.parse("screen none\nstack 100\nsoft 0 0 0 0 \nsoft 1 0 0 0 \n"));
    EXPECT_TRUE(own.isWait());
}

}  // namespace
}  // namespace kelvor
