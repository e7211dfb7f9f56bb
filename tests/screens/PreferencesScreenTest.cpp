// Screen 8: three image rows that lead to the settings, the help and the information screen,
// reached alike with the select command and by choosing the row.
#include "screens/PreferencesScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/SharedRef.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"

namespace kelvor::screentest {
namespace {

// A text without bytes reads as empty here, so the two cases look alike in a comparison.
std::string text(const String& s) {
    const std::unique_ptr<char[]> bytes = s.toMultiByte();
    return bytes ? bytes.get() : std::string();
}

struct PreferencesFixture : ScreenFixture {
    PreferencesFixture() {
        EXPECT_TRUE(core.setTexts("194\tPreferences\n367\tAbout\n376\tSelect\n377\tBack\n"
                                  "514\tSettings\n593\tHelp\n"));
        // Each picture gets its own width, 48, 49 and 50 for 38, 39 and 40, so a row's image can
        // be told by its width.
        for (const int32_t id : {38, 39, 40}) {
            core.images[id] = SharedRef<Image>(std::make_unique<FakeImage>(10 + id, 10));
        }
        screen = std::make_unique<PreferencesScreen>(core, core.actions);
        screen->init();
        core.shown.push_back(screen.get());
        core.calls.clear();
    }

    // Held by pointer so that it can be built in the constructor's body, after the texts and
    // pictures are in the core.
    std::unique_ptr<PreferencesScreen> screen;
};

TEST(PreferencesScreenTest, RowsAreSettingsHelpAndAboutWithTheirPictures) {
    PreferencesFixture f;
    EXPECT_EQ(text(f.screen->title()), "Preferences");
    const struct {
        int32_t id;
        const char* label;
        int32_t imageWidth;
    } rows[] = {{0, "Settings", 50}, {2, "Help", 49}, {4, "About", 48}};
    // The rows are walked through their links, in order. The assertions stop the test before a
    // missing row is dereferenced, and the null after the third shows that there is no further
    // row.
    CdeckItem* item = f.screen->headItem();
    for (const auto& row : rows) {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->itemId, row.id);
        EXPECT_EQ(text(String(item->getLabel())), row.label);
        ASSERT_NE(item->getImage().get(), nullptr);
        EXPECT_EQ(item->getImage()->getWidth(), row.imageWidth);
        item = item->next;
    }
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(text(f.screen->ownSelectCommand()->label()), "Select");
    EXPECT_EQ(f.screen->ownSelectCommand()->type(), 9);
}

// Choosing passes the row itself, while the command acts on the focused row, hence the focus call
// between the two. takeCalls empties the record, so the second comparison sees the command's calls
// alone.
TEST(PreferencesScreenTest, TheSelectCommandAndChoosingTheRowDoTheSame) {
    const struct {
        int32_t id;
        const char* calls;
    } cases[] = {
        {0, "actions.forwardToSlot48()\n"},
        {2, "openScreen(7,0)\n"},
        {4, "openScreen(1,0)\n"},
    };
    for (const auto& c : cases) {
        PreferencesFixture f;
        f.screen->onItemActivated(f.screen->findItemById(c.id), 0);
        EXPECT_EQ(f.takeCalls(), c.calls) << c.id;
        f.screen->focusItemById(c.id, false);
        f.screen->dispatchCommand(f.screen->ownSelectCommand());
        EXPECT_EQ(f.takeCalls(), c.calls) << c.id;
    }
}

TEST(PreferencesScreenTest, BackReturnsToTheScreenBelowAndTheHiddenSequenceWorksHere) {
    PreferencesFixture f;
    // The setup only initialises the screen, and digit capture is checked once it is shown.
    f.screen->show();
    EXPECT_TRUE(f.screen->digitCapture());
    f.core.calls.clear();
    // The back command belongs to the canvas and not to this screen, which still has to answer it.
    f.screen->dispatchCommand(f.canvas.command(SysCanvas::kBack));
    EXPECT_EQ(f.takeCalls(), "goBack(1)\n");
}

}  // namespace
}  // namespace kelvor::screentest
