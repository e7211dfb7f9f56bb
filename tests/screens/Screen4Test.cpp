#include "screens/Screen4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/DialogListener.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/RecordingGraphics.h"
#include "ui/Command.h"

namespace kelvor::screentest {
namespace {

class AnswerListener final : public DialogListener {
public:
    void onAnswer(int32_t first, int32_t second) override {
        answers.push_back("answer(" + std::to_string(first) + "," + std::to_string(second) + ")");
    }
    void onClose() override { answers.push_back("close"); }
    std::vector<std::string> answers;
};

struct ChoiceFixture : ScreenFixture {
    ChoiceFixture() : screen(core, model) { screen.init(); }

    // Fills the model as the core does, then pushes and shows the screen.
    void ask(const char* text, bool centred, bool sound = false, int32_t first = 372,
             int32_t second = 373) {
        model.setChoice(&listener, String(text), centred, first, second, sound,
                        core.config.font(1));
        screen.refresh();
        screen.show();
    }
    std::vector<std::string> paintedTexts() {
        RecordingGraphics g(240, 320);
        screen.paintBody(g);
        // The lines, in the text area's coordinates (the empty title is left out).
        std::vector<std::string> texts;
        for (const std::string& text : drawnTexts(g, "drawString")) {
            if (text[0] != '@') {
                texts.push_back(text);
            }
        }
        return texts;
    }

    AnswerListener listener;
    Screen4 screen;
};

TEST(Screen4Test, TheButtonsTakeTheModelsTextsOnEveryPush) {
    ChoiceFixture f;
    f.ask("End the route?", true);
    EXPECT_EQ(FakeCore::quoted(f.screen.firstButton()->label()), "\"Yes\"");
    EXPECT_EQ(FakeCore::quoted(f.screen.secondButton()->label()), "\"No\"");
    f.ask("Go on?", true, false, 374, 375);
    EXPECT_EQ(FakeCore::quoted(f.screen.firstButton()->label()), "\"OK\"");
    EXPECT_EQ(FakeCore::quoted(f.screen.secondButton()->label()), "\"Cancel\"");
    EXPECT_EQ(f.screen.firstButton()->type(), Command::kOtherSoftKey);
    EXPECT_EQ(f.screen.firstButton()->priority(), 225);
    EXPECT_EQ(f.screen.secondButton()->type(), Command::kRightSoftKey);
    EXPECT_EQ(f.screen.secondButton()->priority(), 224);
}

TEST(Screen4Test, ACentredBlockStandsInTheMiddleOrAtTheTopWhenItDoesNotFit) {
    ChoiceFixture f;
    f.ask("one\ntwo", true);
    // Two lines of 12 and 10 more: the block's top is (viewport - 34) / 2; the lines are
    // centred on the screen's middle.
    const std::string x = std::to_string(120 - f.screen.sideMargin());
    const int32_t y = (f.screen.viewportHeight() - 34) / 2;
    EXPECT_GT(y, 0);
    EXPECT_EQ(f.paintedTexts(),
              (std::vector<std::string>{"one@" + x + "," + std::to_string(y),
                                        "two@" + x + "," + std::to_string(y + 12)}));

    std::string many;
    for (int i = 0; i < 40; ++i) {
        many += "line\n";
    }
    f.ask(many.c_str(), true);
    const std::vector<std::string> texts = f.paintedTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "line@" + x + ",0");
}

TEST(Screen4Test, AnUncentredTextStartsAtTheLeftAndAnEmptyLineTakesHalfALine) {
    ChoiceFixture f;
    f.ask("a\n\nb", false);
    EXPECT_EQ(f.paintedTexts(), (std::vector<std::string>{"a@5,0", "b@5,18"}));
}

TEST(Screen4Test, TheSoundPlaysOnlyWhenTheModelAsksForIt) {
    for (const bool sound : {false, true}) {
        ChoiceFixture f;
        f.core.calls.clear();
        f.ask("Sure?", true, sound);
        const bool played = f.core.callText().find("playSound(15)") != std::string::npos;
        EXPECT_EQ(played, sound);
        EXPECT_EQ(f.screen.focusedButton(), -1);
    }
}

TEST(Screen4Test, TheButtonsAndSelectAnswerTheListener) {
    const struct {
        const char* name;
        void (*act)(ChoiceFixture&);
        std::vector<std::string> answers;
    } cases[] = {
        {"button 1",
         [](ChoiceFixture& f) { f.screen.onCommand(f.screen.firstButton()); },
         {"answer(0,0)"}},
        {"button 2",
         [](ChoiceFixture& f) { f.screen.onCommand(f.screen.secondButton()); },
         {"close"}},
        {"select released", [](ChoiceFixture& f) { f.screen.onSelect(1, 0); }, {"answer(0,0)"}},
        {"select pressed", [](ChoiceFixture& f) { f.screen.onSelect(0, 0); }, {}},
        {"another command",
         [](ChoiceFixture& f) { f.screen.onCommand(f.canvas.command(SysCanvas::kBack)); },
         {}},
    };
    for (const auto& c : cases) {
        ChoiceFixture f;
        f.ask("Sure?", true);
        c.act(f);
        EXPECT_EQ(f.listener.answers, c.answers) << c.name;
    }
}

TEST(Screen4Test, WithoutAListenerTheButtonsDoNothing) {
    ChoiceFixture f;
    f.ask("Sure?", true);
    f.model.reset();
    f.core.calls.clear();
    f.screen.onCommand(f.screen.firstButton());
    f.screen.onCommand(f.screen.secondButton());
    f.screen.onSelect(1, 0);
    EXPECT_TRUE(f.listener.answers.empty());
    EXPECT_EQ(f.core.callText(), "");
}

TEST(Screen4Test, PictureOfATwoLineQuestion) {
    ChoiceFixture f;
    f.ask("Exit KelvorNav?\nThe route ends.", true);
    RecordingGraphics& g = *f.core.services.backBuffer;
    f.screen.paint(g);
    EXPECT_EQ(f.paintedTexts().size(), 2u);
    EXPECT_TRUE(g.writePngIfAsked("choice_dialog"));
}

}  // namespace
}  // namespace kelvor::screentest
