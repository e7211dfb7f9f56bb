// Screen 112 over the real dialog model: the number box shows the model's status text at every
// push, the call button and the call command call what the box holds, and the button's width
// follows the screen's shape.
#include "screens/Screen112.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/screens/ScreenFixture.h"
#include "tests/support/pack/PhoneFrame.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SoftKeyBar.h"
#include "ui/TextBoxItem.h"
#include "ui/TextElement.h"

namespace kelvor::screentest {
namespace {

struct CallFixture : ScreenFixture {
    CallFixture(int32_t width = 240, int32_t height = 320, const Prepare& prepare = nullptr)
        : ScreenFixture(width, height, prepare) {
        EXPECT_TRUE(core.setTexts("74\tNo phone number.\n176\tCall\n216\tNumber\n377\tBack\n"
                                  "389\tDial\n"));
        screen = std::make_unique<Screen112>(core, model);
        screen->setSize(width, height);
        screen->init();
        takeCalls();
    }

    std::string boxText() const { return FakeCore::quoted(screen->numberBox()->getText()); }

    std::unique_ptr<Screen112> screen;
};

TEST(Screen112Test, TheRowsTitleAndCommands) {
    CallFixture f;
    EXPECT_EQ(FakeCore::quoted(f.screen->title()), "\"Call\"");
    EXPECT_EQ(f.screen->titleAlignment(), UiComponent::kAlignCentre);
    EXPECT_EQ(f.screen->menuValue(), 15);
    ASSERT_EQ(f.screen->itemCount(), 2);
    EXPECT_EQ(f.screen->headItem(), f.screen->numberBox());
    EXPECT_EQ(f.screen->numberBox()->inputMode, 2);
    EXPECT_EQ(f.screen->numberBox()->maxLength, 0);
    EXPECT_FALSE(f.screen->numberBox()->hasHistory());
    EXPECT_EQ(FakeCore::quoted(String(f.screen->numberBox()->caption())), "\"Number\"");
    EXPECT_EQ(f.screen->headItem()->next, f.screen->callButton());
    EXPECT_EQ(FakeCore::quoted(String(f.screen->callButton()->getLabel())), "\"Dial\"");
    // The call command on the select soft key, back on the other.
    EXPECT_EQ(f.screen->callCommand()->type(), Command::kOtherSoftKey);
    EXPECT_EQ(f.screen->selectCommand(), f.screen->callCommand());
    EXPECT_EQ(f.screen->negativeCommand(), f.canvas.command(SysCanvas::kBack));
}

TEST(Screen112Test, EachPushShowsTheLastStatusTextSoAnEditIsNotKept) {
    CallFixture f;
    f.model.setStatusText(String("0123 456"));
    EXPECT_EQ(f.takeCalls(), "showComponent(112,handler-1)\n");
    f.screen->refresh();
    EXPECT_EQ(f.boxText(), "\"0123 456\"");
    EXPECT_EQ(f.screen->focusedItem(), f.screen->numberBox());

    f.screen->numberBox()->setLabel(String("999"));
    f.screen->focusItemById(Screen112::kCallRow, false);
    f.screen->refresh();
    EXPECT_EQ(f.boxText(), "\"0123 456\"");
    EXPECT_EQ(f.screen->focusedItem(), f.screen->numberBox());
}

TEST(Screen112Test, TheButtonAndTheCommandCallWhatTheBoxHolds) {
    CallFixture f;
    f.model.setStatusText(String("0123"));
    f.screen->refresh();
    f.screen->numberBox()->setLabel(String("(0800) 55"));
    f.takeCalls();
    f.screen->onItemActivated(f.screen->callButton(), 0);
    ASSERT_EQ(f.core.device.numbersCalled.size(), 1u);
    EXPECT_EQ(FakeCore::quoted(f.core.device.numbersCalled[0]), "\"080055\"");
    EXPECT_NE(f.takeCalls().find("goBack(1)"), std::string::npos);

    f.screen->onCommand(f.screen->callCommand());
    EXPECT_EQ(f.core.device.numbersCalled.size(), 2u);
    // The number row itself and other commands call nothing.
    f.screen->onItemActivated(f.screen->numberBox(), 0);
    f.screen->onCommand(f.canvas.command(SysCanvas::kBack));
    EXPECT_EQ(f.core.device.numbersCalled.size(), 2u);
}

TEST(Screen112Test, AnEmptyBoxGivesTheModelsNoNumberNote) {
    CallFixture f;
    f.model.setStatusText(String(""));
    f.screen->refresh();
    f.takeCalls();
    f.screen->onCommand(f.screen->callCommand());
    EXPECT_EQ(f.takeCalls(), "showMessageWithTitle(\"\",\"No phone number.\",3,5000)\n");
    EXPECT_TRUE(f.core.device.numbersCalled.empty());
}

TEST(Screen112Test, TheButtonIsAQuarterOfTheWidthOrHalfOnAVeryWideScreen) {
    const struct {
        int32_t width;
        int32_t height;
        int32_t button;
    } cases[] = {{240, 320, 60}, {320, 240, 80}, {480, 200, 240}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        CallFixture f(c.width, c.height);
        EXPECT_EQ(f.screen->callButtonWidth(), c.button);
        EXPECT_EQ(f.screen->callButton()->width(), c.button);
        // Turning the screen places the button for the new shape.
        f.screen->setSize(c.height, c.width);
        const int32_t turned = c.height > 2 * c.width ? c.height / 2 : c.height / 4;
        EXPECT_EQ(f.screen->callButton()->width(), turned);
    }
}

// With the pack's pictures, the call key shows its label alone and stands whole above the
// screen's bottom edge: picture 0 of the pack is a large one that no soft key is meant to take.
TEST(Screen112Test, TheCallKeyShowsNoPicture) {
    for (const phonetest::PhoneSize& size : phonetest::kPhoneSizes) {
        SCOPED_TRACE(size.frameName("call"));
        phonetest::PhoneLook look(size.width, size.height);
        CallFixture f(size.width, size.height, [&](FakeCore& core) { look.apply(core); });
        ASSERT_TRUE(f.core.images[0]) << "no picture 0 in the pack";
        f.core.showScreen(f.screen.get());
        f.screen->show();
        const auto* bar = dynamic_cast<const SoftKeyBar*>(f.canvas.barInUse());
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->leftCommand(), f.screen->callCommand());
        const TextElement* key = bar->leftButton();
        ASSERT_NE(key, nullptr);
        EXPECT_FALSE(key->image());
        EXPECT_LE(key->bottom(), size.height);
    }
}

}  // namespace
}  // namespace kelvor::screentest
