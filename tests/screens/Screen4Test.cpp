/*
 * Drives a question screen through its model and checks what comes out at three ends: the texts it
 * paints, the calls it makes on a fake core, and the answers that reach a listener. A question is
 * put into the model first; the screen is then refreshed and shown, and after that a test paints
 * it or sends it commands and select events. Painting goes to a recorder, so positions are
 * compared as text. The last test lays the screen and its soft keys out with the phone's look, in
 * portrait and landscape.
 */
#include "screens/Screen4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/DialogListener.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/pack/PhoneFrame.h"
#include "ui/Command.h"
#include "ui/SoftKeyBar.h"
#include "ui/TextElement.h"

namespace kelvor::screentest {
namespace {

// Turns each callback into a string in order of arrival, so one vector comparison catches a wrong,
// missing, repeated or extra answer.
class AnswerListener final : public DialogListener {
public:
    void onAnswer(int32_t first, int32_t second) override {
        answers.push_back("answer(" + std::to_string(first) + "," + std::to_string(second) + ")");
    }
    void onClose() override { answers.push_back("close"); }
    std::vector<std::string> answers;
};

// The base is constructed before the members, so core and model exist when the screen is built on
// them. The listener is declared ahead of the screen and therefore outlives it.
struct ChoiceFixture : ScreenFixture {
    explicit ChoiceFixture(const Prepare& prepare = nullptr, int32_t width = 240,
                           int32_t height = 320)
        : ScreenFixture(width, height, prepare), screen(core, model) {
        screen.init();
    }

    // Fills the model as the core does, then pushes and shows the screen.
    void ask(const char* text, bool centred, bool sound = false, int32_t first = 372,
             int32_t second = 373) {
        // The model is given the address of this fixture's listener, and the button texts as ids:
        // 372 and 373 read "Yes" and "No".
        model.setChoice(&listener, String(text), centred, first, second, sound,
                        core.config.font(1));
        screen.refresh();
        screen.show();
    }
    // Paints into a fresh recorder on each call, so texts of earlier paints never mix in. Entries
    // have the form "text@x,y".
    std::vector<std::string> paintedTexts() {
        RecordingGraphics g(240, 320);
        screen.paintBody(g);
        // The lines, in the text area's coordinates (the empty title is left out).
        std::vector<std::string> texts;
        for (const std::string& text : drawnTexts(g, "drawString")) {
            // An entry with no text begins with its '@'. A question line that itself starts with
            // '@' would be dropped too, so test texts must avoid that.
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
    // Asks again on the same screen, so labels left over from the first question would fail the
    // checks below.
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
    // 34 is 12 + 12 + 10. With a viewport of 234, for example, the lines would stand at 100 and
    // 112.
    const int32_t y = (f.screen.viewportHeight() - 34) / 2;
    // At 0 the centred case would look the same as the one that does not fit.
    EXPECT_GT(y, 0);
    EXPECT_EQ(f.paintedTexts(),
              (std::vector<std::string>{"one@" + x + "," + std::to_string(y),
                                        "two@" + x + "," + std::to_string(y + 12)}));

    std::string many;
    // 40 lines of 12 need 480, more than the 320 of the whole screen, so centring would give a
    // negative top; 0 is expected instead.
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
        // Drops the calls made while the fixture was set up, so that only those of ask() are
        // searched.
        f.core.calls.clear();
        f.ask("Sure?", true, sound);
        const bool played = f.core.callText().find("playSound(15)") != std::string::npos;
        EXPECT_EQ(played, sound);
        EXPECT_EQ(f.screen.focusedButton(), -1);
    }
}

// Select answers on release (first argument 1) and not on press (0), so one key stroke gives one
// answer. A command that is not one of the screen's two buttons must leave the listener alone.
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
        // A new fixture per case starts with an empty answer list; a shared one would carry
        // "answer(0,0)" into the next case.
        ChoiceFixture f;
        f.ask("Sure?", true);
        c.act(f);
        EXPECT_EQ(f.listener.answers, c.answers) << c.name;
    }
}

TEST(Screen4Test, WithoutAListenerTheButtonsDoNothing) {
    ChoiceFixture f;
    f.ask("Sure?", true);
    // The reset comes after the question, so the buttons are already set up when the model loses
    // its listener.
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
    // paintedTexts() uses its own recorder, so g still holds just the full paint that is written
    // out below.
    EXPECT_EQ(f.paintedTexts().size(), 2u);
    EXPECT_TRUE(g.writePngIfAsked("choice_dialog"));
}

// The two questions of the road as the phone shows them, with its fonts, texts and pictures,
// at both orientations: the question and both soft keys whole, none over another, and each
// key's icon beside its label, not over its first letters.
TEST(Screen4Test, OnThePhoneTheQuestionAndItsKeysStandWhole) {
    const struct {
        int32_t width;
        int32_t height;
    } sizes[] = {{240, 320}, {320, 240}};
    const struct {
        const char* name;
        const char* text;
        int32_t first;
        int32_t second;
    } questions[] = {
        {"start", "Press OK to start navigating or Exit to close the program.", 374, 410},
        {"exit", "Do you want to exit Kelvor Navigator?", 372, 373}};
    for (const auto& size : sizes) {
        for (const auto& question : questions) {
            const std::string name = std::string("choice_") + question.name + "_" +
                                     std::to_string(size.width) + "x" + std::to_string(size.height);
            SCOPED_TRACE(name);
            // Declared before the fixture because the lambda captures it by reference.
            phonetest::PhoneLook look(size.width, size.height);
            ChoiceFixture f([&](FakeCore& core) { look.apply(core); }, size.width, size.height);
            // Repeats the steps of ask() with showScreen added before show, since the soft keys
            // are read from the canvas's bar afterwards.
            f.model.setChoice(&f.listener, String(question.text), true, question.first,
                              question.second, false, f.core.config.font(1));
            f.screen.refresh();
            f.core.showScreen(&f.screen);
            f.screen.show();

            const std::vector<DrawnText> drawn =
                phonetest::paintFrame(size.width, size.height, name, [&](Graphics& g) {
                    f.screen.paint(g);
                    // The bar is painted into the same frame as the screen, so the overlap check
                    // sees the question and the key labels together.
                    f.canvas.barInUse()->paint(g);
                });
            phonetest::expectWholeAndApart(drawn, size.width, size.height);
            const auto* bar = dynamic_cast<const SoftKeyBar*>(f.canvas.barInUse());
            ASSERT_NE(bar, nullptr);
            // Pairs each key with the text id it must show: for "start", 374 on the left and 410
            // on the right.
            for (const auto& [button, textId] : {std::pair{bar->leftButton(), question.first},
                                                 std::pair{bar->rightButton(), question.second}}) {
                const auto bytes = f.core.textTable().getText(textId).toMultiByte();
                const std::string label = bytes ? bytes.get() : "";
                const DrawnText* shown = phonetest::find(drawn, label);
                ASSERT_NE(shown, nullptr) << label;
                ASSERT_NE(button, nullptr);
                // The checks below dereference the image. A failed ASSERT leaves the whole test,
                // so the remaining sizes and questions are then not run.
                ASSERT_TRUE(button->image()) << label;
                // The icon lies from the button's padding on; the label starts after it and
                // ends inside the button.
                EXPECT_GE(shown->cell.left,
                          button->left() + TextElement::kPadding + button->image()->getWidth())
                    << phonetest::describe(*shown);
                EXPECT_LE(shown->cell.right, button->right()) << phonetest::describe(*shown);
            }
        }
    }
}

}  // namespace
}  // namespace kelvor::screentest
