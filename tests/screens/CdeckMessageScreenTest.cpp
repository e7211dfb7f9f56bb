/*
 * Checks a message screen that reads its title and text from a source at each show and wraps the
 * text to its width. Tests change the source's strings, show the screen, paint its body on a
 * recording surface and compare the drawn strings with their positions. A changed message needs a
 * new show, while a changed size takes effect without one.
 */
#include "screens/CdeckMessageScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdeck/CdeckMessageSource.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor::screentest {
namespace {

class StoredMessage final : public CdeckMessageSource {
public:
    String messageScreenTitle() const override { return title; }
    String messageScreenText() const override { return text; }

    String title;
    String text;
};

struct MessageFixture : ScreenFixture {
    StoredMessage message;
    // Declared after message, which it is given, so the source outlives the screen.
    CdeckMessageScreen screen{core, message};

    // The title and the lines of text, each as "text@x,y".
    std::vector<std::string> painted(int32_t width, int32_t height) {
        // A new surface for each call, so the result holds this one painting only.
        RecordingGraphics g(width, height);
        screen.paintBody(g);
        return drawnTexts(g, "drawString");
    }
};

TEST(CdeckMessageScreenTest, EveryShowTakesTheStoredTitleAndText) {
    MessageFixture f;
    f.screen.setSize(240, 320);
    f.message.title = String("Sent");
    f.message.text = String("Your form went to the server");
    f.screen.show();
    EXPECT_EQ(f.screen.screenId(), 1001);
    EXPECT_EQ(f.screen.menuValue(), 7);
    EXPECT_EQ(f.screen.title(), String("Sent"));
    EXPECT_EQ(f.painted(240, 320),
              (std::vector<std::string>{"Sent@120,2", "Your form went to the server@4,4"}));
    f.screen.hide();
    // Hiding drops the text; the next show has to fetch it again.
    EXPECT_EQ(f.screen.text(), nullptr);

    f.message.title = String("Failed");
    f.message.text = String("No answer came back from the server in time; try again later");
    f.screen.show();
    EXPECT_EQ(f.screen.title(), String("Failed"));
    EXPECT_EQ(f.painted(240, 320),
              (std::vector<std::string>{"Failed@120,2", "No answer came back from the server@4,4",
                                        "in time; try again later@4,15"}));
}

TEST(CdeckMessageScreenTest, ASizeChangeWrapsTheTextAgain) {
    MessageFixture f;
    f.screen.setSize(240, 320);
    // The title is left unset, yet an empty string is still drawn at the centre, hence "@120,2".
    f.message.text = String("one two three four five six seven eight nine ten eleven twelve");
    f.screen.show();
    // Lines are one text height less one apart, from y 4, under the centred title.
    EXPECT_EQ(f.painted(240, 320),
              (std::vector<std::string>{"@120,2", "one two three four five six seven@4,4",
                                        "eight nine ten eleven twelve@4,15"}));
    // No second show follows: the new size alone wraps the text again. The centre moves to 120 / 2
    // = 60, and the lines stay 11 apart.
    f.screen.setSize(120, 320);
    EXPECT_EQ(f.painted(120, 320),
              (std::vector<std::string>{"@60,2", "one two three@4,4", "four five six@4,15",
                                        "seven eight nine@4,26", "ten eleven twelve@4,37"}));
}

}  // namespace
}  // namespace kelvor::screentest
