/*
 * Drives the progress screen through its lines by a simulated clock, commands and keys. The model
 * supplies title, lines, mode and period; the screen shows the first line, moves on at each period
 * or OK, and after the last one dismisses the progress or quits. The mode and the model's flag
 * decide which of the two happens, and also which commands appear. Tests therefore set the flag
 * and the settings before the fixture's show, which fills the model, initialises the screen and
 * shows it. Outcomes are read from the shown text and the core's recorded calls, and the last
 * tests look at wrapping and painting.
 */
#include "screens/ProgressScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/TextTable.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/pack/PhoneFrame.h"
#include "ui/Command.h"

namespace kelvor::screentest {
namespace {

std::string utf8(const String& text) {
    const auto bytes = text.toMultiByte();
    return bytes ? bytes.get() : "";
}

// The constructor leaves out init, so a test can still change the settings and the flag that the
// commands depend on.
struct ProgressFixture : ScreenFixture {
    explicit ProgressFixture(int32_t width = 240, int32_t height = 320,
                             const Prepare& prepare = nullptr)
        : ScreenFixture(width, height, prepare), screen(core, model, settings) {}

    void show(std::initializer_list<const char*> lines, int32_t mode, int32_t periodMs = 1000) {
        StringList list;
        for (const char* line : lines) {
            list.append(String(line));
        }
        model.setProgress(String("Title"), list, mode, periodMs);
        screen.init();
        screen.show();
        core.calls.clear();
    }
    // The text comes back in quotes, which is why expected values are written as "\"one\"".
    std::string shownText() const { return FakeCore::quoted(screen.text()); }
    // Each character serves as its own key code, pressed and released before the next one.
    void type(const char* keys) {
        for (const char* key = keys; *key != '\0'; ++key) {
            screen.keyPressed(*key);
            screen.keyReleased(*key);
        }
    }

    ProgressScreen screen;
};

// Of these modes only 1 has a cancel command. The settings command exists when the connection
// choice is on, but is shown only with the quit flag: the mode 4 row has it present and hidden.
TEST(ProgressScreenTest, CommandsByModeAndTheSettingsCommandByTheQuitFlag) {
    const struct {
        int32_t mode;
        bool connectionChoice;
        bool cancelQuits;
        bool back;
        bool settingsShown;
    } cases[] = {
        {1, false, false, true, false},
        {3, false, false, false, false},
        {4, true, false, false, false},
        {0, true, true, false, true},
    };
    for (const auto& c : cases) {
        ProgressFixture f;
        f.settings.connectionChoice = c.connectionChoice;
        f.model.setFlag(c.cancelQuits ? 1 : 0);
        f.show({"a"}, c.mode);
        EXPECT_EQ(f.screen.negativeCommand(),
                  c.back ? f.canvas.command(SysCanvas::kCancel) : nullptr)
            << c.mode;
        EXPECT_EQ(f.screen.selectCommand(), f.canvas.command(SysCanvas::kOk)) << c.mode;
        // Ends the test on a mismatch, because the command is dereferenced below.
        ASSERT_EQ(f.screen.settingsCommand() != nullptr, c.connectionChoice) << c.mode;
        if (c.connectionChoice) {
            EXPECT_EQ(f.screen.commandAt(1), f.screen.settingsCommand()) << c.mode;
            EXPECT_EQ(f.screen.settingsCommand()->isShown(), c.settingsShown) << c.mode;
        }
    }
}

TEST(ProgressScreenTest, ShowingPlaysTheSoundAndTakesTheFirstLine) {
    ProgressFixture f;
    // Goes round the fixture's show, which would clear the recorded sound. With no lines in the
    // model, the title takes the place of the first one.
    f.model.setProgress(String("Title"), StringList(), 0, 1000);
    f.screen.init();
    f.screen.show();
    EXPECT_NE(f.core.callText().find("playSound(15)\n"), std::string::npos);
    EXPECT_EQ(f.shownText(), "\"Title\"");
    EXPECT_EQ(f.screen.periodMs(), 1000);
}

TEST(ProgressScreenTest, EachPeriodShowsTheNextLineAndTheEndCancelsOnce) {
    ProgressFixture f;
    f.show({"one", "two", "three"}, 0, 1000);
    EXPECT_EQ(f.shownText(), "\"one\"");
    // One millisecond short of the period, to show that the line does not change early.
    f.advance(999);
    EXPECT_EQ(f.shownText(), "\"one\"");
    f.advance(1);
    EXPECT_EQ(f.shownText(), "\"two\"");
    f.advance(1000);
    EXPECT_EQ(f.shownText(), "\"three\"");
    // Reaching the last line ends nothing yet. "three" appears at 2000 ms and keeps its full
    // period, so the cancel comes at 3000 ms.
    EXPECT_EQ(f.takeCalls(), "");
    f.advance(1000);
    // Five more periods must add no second cancel.
    f.advance(5000);
    EXPECT_EQ(f.takeCalls(), "dismissProgress(1)\n");
}

TEST(ProgressScreenTest, AModelWithoutLinesCancelsAtTheFirstTick) {
    ProgressFixture f;
    // With the flag set the end is quit(0,0) in place of dismissProgress(1).
    f.model.setFlag(1);
    f.show({}, 0, 500);
    EXPECT_EQ(f.shownText(), "\"Title\"");
    f.advance(500);
    EXPECT_EQ(f.takeCalls(), "quit(0,0)\n");
    EXPECT_FALSE(f.screen.isTimerArmed());
}

TEST(ProgressScreenTest, HidingStopsTheLineTimer) {
    ProgressFixture f;
    f.show({"one", "two"}, 0, 1000);
    f.screen.hide();
    // Three periods would be enough for the second line and the cancel after it, had the timer
    // gone on.
    f.advance(3000);
    EXPECT_EQ(f.shownText(), "\"one\"");
    EXPECT_EQ(f.takeCalls(), "");
}

// Mode 4 quits at once, even with a line left and the flag off. In mode 0 OK moves to the next
// line and, on the last one, ends as the timer does. The flag turns that end into quitting, shown
// here in mode 1. The text stays on the current line whenever the screen ends.
TEST(ProgressScreenTest, TheOkCommandShowsTheNextLineOrEndsByModeAndFlag) {
    const struct {
        int32_t mode;
        bool cancelQuits;
        int32_t lines;
        const char* calls;
        const char* text;
    } cases[] = {
        {4, false, 2, "quit(0,0)\n", "\"one\""},
        {0, false, 2, "", "\"two\""},
        {0, false, 1, "dismissProgress(1)\n", "\"one\""},
        {1, true, 1, "quit(0,0)\n", "\"one\""},
    };
    for (const auto& c : cases) {
        ProgressFixture f;
        f.model.setFlag(c.cancelQuits ? 1 : 0);
        if (c.lines == 2) {
            f.show({"one", "two"}, c.mode);
        } else {
            f.show({"one"}, c.mode);
        }
        f.screen.dispatchCommand(f.canvas.command(SysCanvas::kOk));
        EXPECT_EQ(f.takeCalls(), c.calls) << c.mode << " " << c.lines;
        EXPECT_EQ(f.shownText(), c.text) << c.mode << " " << c.lines;
    }
}

TEST(ProgressScreenTest, BackSelectAndSettingsCommands) {
    ProgressFixture f;
    f.settings.connectionChoice = true;
    f.show({"one"}, 1);
    f.screen.dispatchCommand(f.canvas.command(SysCanvas::kCancel));
    // Cancelling dismisses the progress first and then goes back, whereas the selection below only
    // dismisses it.
    EXPECT_EQ(f.takeCalls(), "dismissProgress(1)\ngoBack(1)\n");
    // The first argument decides: 0 does nothing and 1 dismisses.
    f.screen.onSelect(0, SysCanvas::kKeySelect);
    EXPECT_EQ(f.takeCalls(), "");
    f.screen.onSelect(1, SysCanvas::kKeySelect);
    EXPECT_EQ(f.takeCalls(), "dismissProgress(1)\n");
    f.screen.dispatchCommand(f.screen.settingsCommand());
    EXPECT_EQ(f.takeCalls(), "openSettingsActions(1,0)\n");
}

// The last column is what stays in the key buffer. A full match is used up even when the flag is
// off and nothing opens. The match covers the whole buffer and not its end, so a leading 1 spoils
// it, and '#' empties the buffer, which leaves "17" of "48#17".
TEST(ProgressScreenTest, TheHiddenSequenceOpensTheDeveloperSettingsOnlyWhenCancelQuits) {
    const struct {
        const char* keys;
        bool cancelQuits;
        const char* calls;
        const char* left;
    } cases[] = {
        {"4817", true, "openDeveloperSettings()\n", "\"\""},
        {"4817", false, "", "\"\""},
        {"14817", true, "", "\"14817\""},
        {"48#17", true, "", "\"17\""},
    };
    for (const auto& c : cases) {
        ProgressFixture f;
        f.model.setFlag(c.cancelQuits ? 1 : 0);
        f.show({"one"}, 0);
        f.type(c.keys);
        EXPECT_EQ(f.takeCalls(), c.calls) << c.keys;
        EXPECT_EQ(FakeCore::quoted(f.screen.typedKeys()), c.left) << c.keys;
    }
}

TEST(ProgressScreenTest, ATextLongerThanTheFrameIsCutToTheLinesThatFit) {
    ProgressFixture f;
    std::string text;
    // Forty lines at 17 pixels need 680, well over the 320 of the screen, so the text has to be
    // cut.
    for (int i = 0; i < 40; ++i) {
        text += "line\n";
    }
    f.show({text.c_str()}, 0);
    // Frame: (content height - 5) - (top + 5); lines of the standard font (12) plus 5.
    const int32_t frame = (f.screen.contentHeight() - 5) - (f.screen.contentTop() + 5);
    EXPECT_EQ(f.screen.frameHeight(), frame);
    // The division drops a line that would fit only in part.
    EXPECT_EQ(f.screen.fittingLines(), (frame - 4) / 17);
    // The cut is made in the wrapped text itself, and the painting below has to draw exactly those
    // lines.
    EXPECT_EQ(f.screen.wrappedText().lineCount(), f.screen.fittingLines());
    RecordingGraphics g(240, 320);
    f.screen.paintBody(g);
    EXPECT_EQ(static_cast<int32_t>(drawnTexts(g).size()), f.screen.fittingLines());
}

TEST(ProgressScreenTest, PictureOfTheProgressScreen) {
    ProgressFixture f;
    f.show({"Searching for the address..."}, 1);
    RecordingGraphics& g = *f.core.services.backBuffer;
    f.screen.paint(g);
    const std::vector<std::string> texts = drawnTexts(g);
    ASSERT_FALSE(texts.empty());
    // The whole screen is painted here, other texts included, and the message is the last one
    // drawn.
    EXPECT_EQ(texts.back().substr(0, texts.back().find('@')), "Searching for the address...");
    EXPECT_TRUE(g.writePngIfAsked("progress_screen"));
}

// The longest messages as the phone shows them at each of its sizes: every word stands in the
// frame, none cut with "...", in the first smaller font that holds them where the screen's own
// does not.
TEST(ProgressScreenPhoneTest, LongMessagesStandWholeAtEverySize) {
    const struct {
        int32_t id;
        const char* name;
    } messages[] = {{47, "StoredPlacesNotUpdated"}, {48, "LanguagePackNotLoaded"}};
    for (const phonetest::PhoneSize& size : phonetest::kPhoneSizes) {
        for (const auto& message : messages) {
            const std::string name = size.frameName(std::string("Progress") + message.name);
            SCOPED_TRACE(name);
            // Declared before the fixture, whose preparation uses it by reference.
            phonetest::PhoneLook look(size.width, size.height);
            // The preparation goes to the base class, which is built before the screen member, so
            // the screen starts with this look. The shorter side sets the scale: 240 x 320 keeps
            // kScale, and 480 x 640 would double it.
            ProgressFixture f(size.width, size.height, [&](FakeCore& core) {
                // A VGA phone has twice a QVGA phone's dots per inch.
                core.config.scale = ScreenFixture::kScale * std::min(size.width, size.height) / 240;
                look.apply(core);
            });
            // The expected words come from the same text table as the screen's, with the name tag
            // filled in, so a changed wording needs no change here.
            const std::string text = utf8(TextTable::replaceTagInString(
                f.core.textTable().getText(message.id), "<app_name>", String("Kelvor Navigator")));
            f.show({text.c_str()}, 4);
            const std::vector<DrawnText> drawn = phonetest::paintFrame(
                size.width, size.height, name, [&](Graphics& g) { f.screen.paintBody(g); });
            // The drawn pieces are joined with single blanks, as lines break between words.
            // Equality with the message then shows that no word is lost, split or out of order.
            std::string words;
            for (const DrawnText& t : drawn) {
                EXPECT_EQ(t.text.find("..."), std::string::npos) << phonetest::describe(t);
                words += (words.empty() ? "" : " ") + t.text;
            }
            EXPECT_EQ(words, text);
        }
    }
}

}  // namespace
}  // namespace kelvor::screentest
