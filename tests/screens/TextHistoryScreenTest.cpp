/*
 * Checks that the history screen turns the stored texts of the open history into rows and hands a
 * chosen one back. The fixture joins a TextHistory, the screen and a listener over a fake core.
 * Texts are stored first, open() then brings the screen up, and the outcome is read from the rows,
 * the listener and the core's log of calls.
 */
#include "screens/TextHistoryScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/api/TextHistoryListener.h"
#include "places/TextHistory.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/RecordingGraphics.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"

namespace kelvor::screentest {
namespace {

// Keeps a pick as one string, the value and then the quoted text, so that a single comparison
// checks both.
class PickListener final : public TextHistoryListener {
public:
    void onHistoryChosen(int32_t value, const String& text) override {
        picks.push_back(std::to_string(value) + " " + FakeCore::quoted(text));
    }
    std::vector<std::string> picks;
};

struct HistoryFixture : ScreenFixture {
    static constexpr int32_t kKind = 2;

    HistoryFixture() {
        EXPECT_TRUE(
            core.setTexts("182\tHistory\n301\tThe list is empty.\n375\tCancel\n"
                          "376\tSelect\n"));
        history.init();
        screen.init();
        // Registered under its id, so that the core's table of components leads to this very
        // screen.
        core.components[TextHistoryScreen::kScreenId] = &screen;
    }
    // Opens the history of the kind as an entry field does; the back stack pushes the screen.
    void open() {
        // The history has to be open before refresh, which otherwise finds no entries and puts up
        // the notice. The 7 comes back to the listener together with the chosen text.
        history.show(kKind, 7, String(""), &listener);
        screen.refresh();
        screen.show();
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (CdeckItem* item = screen.headItem(); item != nullptr; item = item->next) {
            out.push_back(std::to_string(item->itemId) + " " +
                          FakeCore::quoted(String(item->getLabel())));
        }
        return out;
    }

    // Declared before the screen, which is built on it, and therefore destroyed after it.
    TextHistory history{core, 900};
    TextHistoryScreen screen{core, history};
    PickListener listener;
};

TEST(TextHistoryScreenTest, WithoutAnOpenHistoryItShowsTheNoticeAndNoRows) {
    HistoryFixture f;
    f.screen.refresh();
    EXPECT_EQ(f.screen.itemCount(), 0);
    EXPECT_EQ(FakeCore::quoted(f.screen.noticeText()), "\"The list is empty.\"");
    EXPECT_EQ(FakeCore::quoted(f.screen.title()), "\"History\"");
}

TEST(TextHistoryScreenTest, EachEntryIsARowWithItsIndexNewestFirst) {
    HistoryFixture f;
    for (const char* text : {"Main Street", "Hill Road", "Bridge Lane"}) {
        f.history.store(HistoryFixture::kKind, String(text));
    }
    f.open();
    // The text stored last is row 0, so Main Street, stored first, ends up at index 2.
    EXPECT_EQ(f.rows(), (std::vector<std::string>{"0 \"Bridge Lane\"", "1 \"Hill Road\"",
                                                  "2 \"Main Street\""}));
}

TEST(TextHistoryScreenTest, ChoosingAnEntryHandsItsTextToTheFieldAndGoesBack) {
    HistoryFixture f;
    for (const char* text : {"Main Street", "Hill Road", "Bridge Lane"}) {
        f.history.store(HistoryFixture::kKind, String(text));
    }
    f.open();
    (void)f.screen.focusItemById(1, false);
    // Drops the calls made while opening, so that the log holds only what the command causes.
    f.core.calls.clear();
    f.screen.onCommand(f.screen.entryCommand());
    EXPECT_EQ(f.listener.picks, std::vector<std::string>{"7 \"Hill Road\""});
    EXPECT_EQ(f.core.callText(), "goBack(1)\n");
}

TEST(TextHistoryScreenTest, PoppingEmptiesTheScreenAndEndsTheOpenHistory) {
    HistoryFixture f;
    f.history.store(HistoryFixture::kKind, String("Main Street"));
    f.open();
    // The row has to be there first, or the empty screen after the pop would prove nothing.
    ASSERT_EQ(f.screen.itemCount(), 1);
    f.screen.onPopped();
    EXPECT_EQ(f.screen.itemCount(), 0);
    EXPECT_EQ(f.history.currentList(), nullptr);
}

TEST(TextHistoryScreenTest, PictureOfThreeEntries) {
    HistoryFixture f;
    for (const char* text : {"Main Street", "Hill Road", "Bridge Lane"}) {
        f.history.store(HistoryFixture::kKind, String(text));
    }
    f.open();
    RecordingGraphics& g = *f.core.services.backBuffer;
    f.screen.paint(g);
    std::vector<std::string> labels;
    for (const std::string& text : drawnTexts(g)) {
        // A drawn text comes with its place after an @, as in "Navigation@0,0"; cutting there
        // keeps the test independent of the layout.
        labels.push_back(text.substr(0, text.find('@')));
    }
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Hill Road"), labels.end());
    EXPECT_TRUE(g.writePngIfAsked("text_history"));
}

}  // namespace
}  // namespace kelvor::screentest
