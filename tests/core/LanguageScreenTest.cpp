// Screen 216 on a canvas with the real soft-key bar: its rows are the offered languages by
// their own names, the current one focused, a pick names the code, and the screen cannot be
// left before a language is settled.
#include "core/LanguageScreen.h"

#include "core/CustomizationDefaults.h"
#include "core/LanguageChoiceListener.h"
#include "foundation/ByteStream.h"
#include "tests/ui/WidgetCanvasFixture.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? bytes.get() : "(null)";
}

struct Listener final : LanguageChoiceListener {
    void onLanguageChosen(const String& code) override { chosen.push_back(utf8(code)); }
    bool promptFlag() const override { return prompt; }
    bool alwaysFlag() const override { return always; }

    std::vector<std::string> chosen;
    bool prompt = false;
    bool always = true;
};

struct LanguageScreenTest : ::testing::Test, WidgetCanvasFixture {
    LanguageScreenTest() {
        EXPECT_TRUE(core.setTexts("133\tLanguage\n376\tSelect\n375\tCancel\n377\tBack\n"))
            << core.error();
    }

    void offer(const std::vector<const char*>& codes) {
        ByteStream stream(64);
        ASSERT_EQ(stream.writeInt(static_cast<int32_t>(codes.size())), ByteStream::kOk);
        for (const char* code : codes) ASSERT_EQ(stream.writeString(String(code)), ByteStream::kOk);
        ASSERT_TRUE(core.customization.applyCustomizationItem(
            CustomizationDefaults::kItemLanguageList, stream));
    }
    std::unique_ptr<LanguageScreen> make() {
        auto screen = std::make_unique<LanguageScreen>(core, LanguageScreen::kScreenId, listener);
        screen->setCanvas(&canvas);
        screen->setSize(240, 320);
        screen->init();
        return screen;
    }
    // A command is offered on a soft key or in the command list.
    bool offers(const LanguageScreen& screen, const Command* command) const {
        if (screen.negativeCommand() == command || screen.selectCommand() == command) return true;
        for (int32_t i = 0; i < screen.commandCount(); ++i) {
            if (screen.commandAt(i) == command) return true;
        }
        return false;
    }

    Listener listener;
};

TEST_F(LanguageScreenTest, RowsNameEachLanguageInItsOwnWordsWithTheCurrentOneFocused) {
    const struct {
        std::vector<const char*> codes;
        const char* current;
        std::vector<const char*> labels;
        int32_t focused;
    } cases[] = {
        // The configuration's own list.
        {{"enuk", "fr", "it", "esmx"},
         "it",
         {"English (UK)",
          "Fran\xC3\xA7"
          "ais",
          "Italiano", "Espa\xC3\xB1ol (Mexican)"},
         3},
        {{"en", "he", "ar"},
         "ar",
         {"English", "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA",
          "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9"},
         3},
    };
    for (const auto& c : cases) {
        offer(c.codes);
        core.session.setUiLanguage(String(c.current));
        std::unique_ptr<LanguageScreen> screen = make();
        screen->show();
        ASSERT_EQ(screen->itemCount(), static_cast<int32_t>(c.labels.size()) + 1);
        EXPECT_TRUE(screen->headItem()->getLabel().isNull() ||
                    screen->headItem()->getLabel().length() == 0)
            << "the leading row has no label";
        int32_t row = 0;
        for (CdeckItem* item = screen->headItem()->next; item != nullptr; item = item->next) {
            EXPECT_EQ(utf8(String(item->getLabel())), c.labels[static_cast<size_t>(row++)]);
        }
        EXPECT_EQ(utf8(screen->title()), "Language");
        ASSERT_NE(screen->focusedItem(), nullptr);
        EXPECT_EQ(screen->focusedItem()->itemId, c.focused) << c.current;

        // The screen's command picks the focused row; row i picks language i - 1; the leading
        // row picks nothing.
        listener.chosen.clear();
        screen->onCommand(screen->ownCommand());
        screen->onItemActivated(screen->findItemById(1), 0);
        screen->onItemActivated(screen->headItem(), 0);
        EXPECT_EQ(listener.chosen, (std::vector<std::string>{c.current, c.codes[0]}));
    }
}

// A current language that the list does not offer focuses the first language, so that select
// chooses one; a language the user moved to stays focused when the screen comes again.
TEST_F(LanguageScreenTest, AnUnlistedLanguageFocusesALanguageNotTheLeadingRow) {
    offer({"enuk", "fr", "de", "es"});
    core.session.setUiLanguage(String("en"));
    std::unique_ptr<LanguageScreen> screen = make();
    screen->show();
    ASSERT_NE(screen->focusedItem(), nullptr);
    EXPECT_EQ(screen->focusedItem()->itemId, 1);
    listener.chosen.clear();
    screen->onCommand(screen->ownCommand());
    EXPECT_EQ(listener.chosen, (std::vector<std::string>{"enuk"}));

    screen->focusItem(screen->findItemById(3), false);
    screen->show();
    EXPECT_EQ(screen->focusedItem()->itemId, 3);
}

TEST_F(LanguageScreenTest, BackIsOfferedAndTakenOnlyWhenBothFlagsAreSet) {
    offer({"en", "fr"});
    const struct {
        bool prompt;
        bool always;
    } cases[] = {{false, true}, {true, false}, {false, false}, {true, true}};
    for (const auto& c : cases) {
        listener.prompt = c.prompt;
        listener.always = c.always;
        std::unique_ptr<LanguageScreen> screen = make();
        screen->show();
        const bool both = c.prompt && c.always;
        EXPECT_EQ(offers(*screen, canvas.command(SysCanvas::kBack)), both) << c.prompt << c.always;
        EXPECT_TRUE(offers(*screen, screen->ownCommand()));
        core.calls.clear();
        screen->goBack();
        EXPECT_EQ(core.callText(), both ? "goBack(1)\n" : "") << c.prompt << c.always;
    }
}

}  // namespace
}  // namespace kelvor
