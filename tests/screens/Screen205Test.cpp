/*
 * Drives one screen against a scripted reply and checks what it displays and how it answers. The
 * fixture builds the screen on a handler and initialises it; a push then refreshes and shows it,
 * so a test sets the reply's fields before pushing. Titles, texts and labels flow from the reply
 * to the screen, while button presses and dialog results come back as entries in the reply's call
 * log. The last test swaps in a handler that is no reply source and watches the core's log
 * instead.
 */
#include "screens/Screen205.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Font.h"
#include "screens/ScreenFonts.h"
#include "screens/ServerReplySource.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "ui/Command.h"
#include "ui/HandlerBase.h"

namespace kelvor::screentest {
namespace {

class FakeReply final : public HandlerBase, public ServerReplySource {
public:
    explicit FakeReply(NavigatorCore& core) : HandlerBase(core, 212) {}
    String replyTitle() const override { return title; }
    String replyText() const override { return text; }
    String firstButtonLabel() const override { return first; }
    String secondButtonLabel() const override { return second; }
    bool hasTwoButtons() const override { return two; }
    void onScreenDismissed(bool goBack) override {
        // The flag is promoted to an integer, so true is logged as "dismissed(1)", the form the
        // expected lists use.
        calls.push_back("dismissed(" + std::to_string(goBack) + ")");
    }
    void onScreenAccepted() override { calls.push_back("accepted"); }

    String title{"News"};
    String text{"A new version is out."};
    String first{"Later"};
    String second{"Get it"};
    bool two = true;
    std::vector<std::string> calls;
};

struct ReplyFixture : ScreenFixture {
    // A handler passed in replaces the reply as the screen's handler and must outlive the fixture.
    // The reply is still built, so a test can check that its log stayed empty.
    explicit ReplyFixture(HandlerBase* handler = nullptr)
        : screen(core, handler != nullptr ? handler : &reply) {
        screen.init();
    }
    void push() {
        screen.refresh();
        screen.show();
    }

    // Declared before the screen because members are initialised in this order and the screen's
    // constructor is given the reply's address.
    FakeReply reply{core};
    Screen205 screen;
};

// The title's band holds the title in the screen's font, above the frame.
TEST(Screen205Test, TheTitleBandFitsTheScreensFont) {
    ReplyFixture f;
    f.push();
    const Font* font = ScreenFonts::text(f.core.uiConfig());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(f.screen.contentTop(), 2 * f.screen.titlePad() + font->getHeight());
}

TEST(Screen205Test, OneOrTwoButtonsAsTheReplyAsks) {
    // Each round gets a new fixture, so the missing negative command cannot be affected by the
    // other round.
    for (const bool two : {false, true}) {
        ReplyFixture f;
        f.reply.two = two;
        f.push();
        EXPECT_EQ(FakeCore::quoted(f.screen.firstButton()->label()), "\"Later\"");
        EXPECT_EQ(f.screen.selectCommand(), f.screen.firstButton());
        if (two) {
            ASSERT_NE(f.screen.secondButton(), nullptr);
            EXPECT_EQ(FakeCore::quoted(f.screen.secondButton()->label()), "\"Get it\"");
            EXPECT_EQ(f.screen.negativeCommand(), f.screen.secondButton());
        } else {
            EXPECT_EQ(f.screen.negativeCommand(), nullptr);
        }
        EXPECT_EQ(FakeCore::quoted(f.screen.title()), "\"News\"");
    }
}

TEST(Screen205Test, ASecondPushShowsTheNewReply) {
    ReplyFixture f;
    f.reply.two = false;
    f.push();
    f.reply.two = true;
    f.reply.title = String("Update");
    f.reply.text = String("Version 5.");
    f.reply.first = String("No");
    f.reply.second = String("Yes");
    f.push();
    EXPECT_EQ(FakeCore::quoted(f.screen.title()), "\"Update\"");
    EXPECT_EQ(FakeCore::quoted(String(f.screen.message().getText(false))), "\"Version 5.\"");
    EXPECT_EQ(FakeCore::quoted(f.screen.firstButton()->label()), "\"No\"");
    ASSERT_NE(f.screen.secondButton(), nullptr);
    EXPECT_EQ(FakeCore::quoted(f.screen.secondButton()->label()), "\"Yes\"");
    // The second push goes from one button to two, and the count shows that commands do not pile
    // up across pushes.
    EXPECT_EQ(f.screen.commandCount(), 1);
}

// Button 1 and result 0 both dismiss with going back, button 2 and result 1 both accept, and
// result 2 leaves the log empty.
TEST(Screen205Test, TheButtonsAndTheDialogResultAnswerTheReply) {
    const struct {
        const char* name;
        void (*act)(Screen205&);
        std::vector<std::string> calls;
    } cases[] = {
        {"button 1", [](Screen205& s) { s.onCommand(s.firstButton()); }, {"dismissed(1)"}},
        {"button 2", [](Screen205& s) { s.onCommand(s.secondButton()); }, {"accepted"}},
        {"result 0", [](Screen205& s) { s.onDialogResult(0); }, {"dismissed(1)"}},
        {"result 1", [](Screen205& s) { s.onDialogResult(1); }, {"accepted"}},
        {"result 2", [](Screen205& s) { s.onDialogResult(2); }, {}},
    };
    for (const auto& c : cases) {
        ReplyFixture f;
        f.push();
        c.act(f.screen);
        EXPECT_EQ(f.reply.calls, c.calls) << c.name;
    }
}

TEST(Screen205Test, ShowingItCapturesDigitsAndHidingItReleasesTheIcon) {
    ReplyFixture f;
    // The image has to be in place before the push for the icon to be found once the screen is
    // shown.
    f.core.images[3] = SharedRef<Image>(std::make_unique<FakeImage>(24, 24));
    f.push();
    EXPECT_TRUE(f.screen.digitCapture());
    EXPECT_NE(f.screen.icon().get(), nullptr);
    f.screen.hide();
    EXPECT_EQ(f.screen.icon().get(), nullptr);
}

TEST(Screen205Test, WithAHandlerThatHoldsNoReplyTheButtonsGoBack) {
    // Declared ahead of the fixture so that this core and its handler outlive the screen using
    // them. Being separate from the fixture's core, it also shows which core receives the calls.
    FakeCore other;
    HandlerBase home(other, 100);
    ReplyFixture f(&home);
    f.push();
    EXPECT_EQ(FakeCore::quoted(f.screen.firstButton()->label()), "\"\"");
    EXPECT_EQ(f.screen.message().lineCount(), 0);
    // Drops whatever the push logged, leaving only the calls of the two answers below.
    f.core.calls.clear();
    f.screen.onCommand(f.screen.firstButton());
    f.screen.onDialogResult(1);
    // Result 1, which accepts when there is a reply, goes back here just as button 1 does.
    EXPECT_EQ(f.core.callText(), "goBack(1)\ngoBack(1)\n");
    EXPECT_TRUE(f.reply.calls.empty());
}

}  // namespace
}  // namespace kelvor::screentest
