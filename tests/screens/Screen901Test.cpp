#include "screens/Screen901.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cdeck/CdeckController.h"
#include "foundation/XmlParserOwner.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor::screentest {
namespace {

class SilentOwner final : public XmlParserOwner {
public:
    void showCdeckText(const String&) override {}
};

struct DetailFixture : ScreenFixture {
    DetailFixture() {
        screen.init();
        screen.setSize(240, 320);
    }

    // The image and the lines, in the order drawn: "image@x,y" and "text@x,y".
    std::vector<std::string> painted() {
        RecordingGraphics g(240, 320);
        screen.paintBody(g);
        std::vector<std::string> out;
        for (const std::string& op : g.ops()) {
            if (op.rfind("drawImage(", 0) == 0) {
                out.push_back(op.substr(0, op.find(')') + 1));
            }
        }
        for (const std::string& text : drawnTexts(g, "drawString")) {
            if (text[0] != '@') {  // the empty title
                out.push_back(text);
            }
        }
        return out;
    }

    SilentOwner owner;
    CdeckController controller{core, CdeckController::kHandlerId, owner};
    Screen901 screen{core, controller};
};

TEST(Screen901Test, TheImageIsCentredAtTheTopAndTheTextCentredUnderIt) {
    DetailFixture f;
    EXPECT_EQ(f.screen.screenId(), 901);
    EXPECT_EQ(f.screen.menuValue(), 15);
    EXPECT_EQ(f.screen.title().length(), 0);
    f.controller.setDetail(String("Open every day until late in the evening"),
                           SharedRef<Image>(std::make_unique<FakeImage>(40, 30)));
    f.screen.show();
    // Both centred on the text area (its middle is 115 from its left edge); the text starts
    // under the image, one text height less one per line.
    EXPECT_EQ(f.painted(), (std::vector<std::string>{"drawImage(40,30,115,0,17)",
                                                     "Open every day until late in the@115,30",
                                                     "evening@115,41"}));
}

TEST(Screen901Test, WithoutAnImageTheTextStartsAtTheTop) {
    DetailFixture f;
    f.controller.setDetail(String("Cafe"), SharedRef<Image>());
    f.screen.show();
    EXPECT_EQ(f.painted(), (std::vector<std::string>{"Cafe@115,0"}));
    // Every show takes what the controller holds then.
    f.controller.setDetail(String("Bakery"), SharedRef<Image>(std::make_unique<FakeImage>(8, 8)));
    f.screen.show();
    EXPECT_EQ(f.painted(),
              (std::vector<std::string>{"drawImage(8,8,115,0,17)", "Bakery@115,8"}));
}

}  // namespace
}  // namespace kelvor::screentest
