// Screen 702 at 240 x 320 over the real inbox: its rows and icons, the commands it offers and
// enables (with and without the SMS flags, an empty inbox, the focused sender), and the
// refill when the core shows it again; and the empty inbox's command menu as the phone shows it.
#include "places/Inbox.h"
#include "places/InboxScreen.h"
#include "tests/places/AddressScreenFixture.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/pack/PhoneFrame.h"
#include "ui/TextView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kelvor::placestest {
namespace {

class InboxScreenTest : public AddressScreenFixture {
public:
    InboxScreenTest() {
        EXPECT_TRUE(core.setTexts(std::string(kTexts) + kScreenTexts +
                                  "173\tInbox\n391\tCall\n438\tGet new\n"));
        core.images[InboxScreen::kUnreadImage] =
            SharedRef<Image>(std::make_unique<FakeImage>(8, 8));
        core.images[InboxScreen::kReadImage] = SharedRef<Image>(std::make_unique<FakeImage>(8, 8));
        inbox.init();
        core.handlers[Inbox::kHandlerId] = &inbox;
        screen.init();
        core.calls.clear();
    }

    // A message; a place with a title when the message has no text.
    void receive(const char* text, const char* sender, bool read = false,
                 const char* title = "Titled place") {
        auto m = std::make_unique<InboxMessage>();
        auto place = std::make_unique<AppLocation>(core.richLocationContext(), 1);
        place->title = title;
        m->location = SharedRef<Location>(std::move(place));
        m->text = text;
        m->sender = sender;
        m->readFlag = read;
        Inbox::Messages list;
        list.push_back(std::move(m));
        inbox.addMessages(std::move(list));
    }

    // The offered commands (the back key first), each marked "-" when disabled.
    std::string commands() {
        std::string out = screen.negativeCommand() != nullptr
                              ? utf8(screen.negativeCommand()->label())
                              : std::string("(no back)");
        for (int32_t i = 0; i < screen.commandCount(); ++i) {
            const Command* c = screen.commandAt(i);
            if (c == screen.negativeCommand()) continue;
            out += "|" + std::string(c->isEnabled() ? "" : "-") + utf8(c->label());
        }
        return out;
    }

    Inbox inbox{core, Inbox::kHandlerId};
    InboxScreen screen{core, inbox};
};

TEST_F(InboxScreenTest, CommandsByMessagesAndSmsFlags) {
    struct Case {
        const char* name;
        bool messages;
        bool sms;
        bool sendCommand;
        const char* commands;
    };
    const Case cases[] = {
        {"empty", false, true, true,
         "Back|-Choose|-Show on map|-Details|-Send|-Call|Get new|-Save|-Delete"},
        {"messages", true, true, true,
         "Back|Choose|Show on map|Details|Send|Call|Get new|Save|Delete"},
        {"without SMS", true, false, true,
         "Back|Choose|Show on map|Details|Call|Get new|Save|Delete"},
        {"without the send command", true, true, false,
         "Back|Choose|Show on map|Details|Call|Get new|Save|Delete"},
    };
    for (const Case& c : cases) {
        if (c.messages && inbox.count() == 0) receive("Harbour", "+4479460958");
        core.placeData.sms = c.sms;
        core.placeData.smsSendCommand = c.sendCommand;
        screen.refresh();
        EXPECT_EQ(commands(), c.commands) << c.name;
    }
}

TEST_F(InboxScreenTest, RowsNewestFirstWithTheirIconsAndTitles) {
    receive("Harbour", "+4479460958", true);
    receive("", "");
    screen.refresh();
    screen.show();
    EXPECT_EQ(utf8(screen.title()), "Inbox");
    EXPECT_EQ(labels(screen), "Titled place|Harbour");
    EXPECT_EQ(screen.headItem()->getImage().get(), core.images[InboxScreen::kUnreadImage].get());
    EXPECT_EQ(screen.headItem()->next->getImage().get(),
              core.images[InboxScreen::kReadImage].get());
    screen.paint(surface());
    EXPECT_NE(surface().logText().find("Harbour"), std::string::npos);
    EXPECT_TRUE(surface().writePngIfAsked("InboxScreen_two"));
}

TEST_F(InboxScreenTest, AMessageWithoutTextOrTitleIsLabelledByItsSender) {
    receive("", "+447700900666", false, "");
    receive("", "+447700900777", false, "");
    screen.refresh();
    screen.show();
    EXPECT_EQ(labels(screen), "+447700900777|+447700900666");
}

TEST_F(InboxScreenTest, TheCallCommandFollowsTheFocusedSender) {
    receive("With number", "+4479460958");
    receive("Without", "");
    screen.refresh();
    screen.show();
    EXPECT_FALSE(screen.command(InboxScreen::kCall)->isEnabled());
    key(SysCanvas::kKeyDown);
    EXPECT_EQ(screen.focusedItem()->itemId, 1);
    EXPECT_TRUE(screen.command(InboxScreen::kCall)->isEnabled());
    key(SysCanvas::kKeyUp);
    EXPECT_FALSE(screen.command(InboxScreen::kCall)->isEnabled());
}

TEST_F(InboxScreenTest, ShownAgainItKeepsTheFocusedRowAndShowsNewMessages) {
    receive("a", "");
    receive("b", "");
    screen.refresh();
    screen.show();
    screen.focusItem(screen.findItemById(1), false);
    inbox.markRead(1);
    screen.onUpdate();
    EXPECT_EQ(labels(screen), "b|a");
    EXPECT_EQ(screen.focusedItem()->itemId, 1);
    EXPECT_EQ(screen.focusedItem()->getImage().get(), core.images[InboxScreen::kReadImage].get());

    core.calls.clear();
    screen.onCommand(screen.command(InboxScreen::kSelect));
    EXPECT_EQ(core.callText(), "setSessionRef(place)\n");
}

TEST_F(InboxScreenTest, EveryRowActsOnTheMessageItShowsAfterADelete) {
    for (const char* text : {"Msg one", "Msg two", "Msg three", "Msg four", "Msg five"}) {
        receive(text, "");
    }
    screen.refresh();
    screen.show();
    // The third row, through the question; the uncovered screen shows what remains.
    const auto deleteFocused = [this] {
        screen.onCommand(screen.command(InboxScreen::kDelete));
        inbox.onAnswer(0, 0);
        screen.show();
    };
    screen.focusItem(screen.findItemById(2), false);
    ASSERT_EQ(label(screen.focusedItem()), "Msg three");
    deleteFocused();
    EXPECT_EQ(labels(screen), "Msg five|Msg four|Msg two|Msg one");
    // "The same row" again: the focus stands where the deleted one stood, on what it now shows.
    ASSERT_EQ(label(screen.focusedItem()), "Msg two");
    screen.onCommand(screen.command(InboxScreen::kSelect));
    EXPECT_EQ(utf8(inbox.messageAt(2)->text), "Msg two");
    EXPECT_TRUE(inbox.messageAt(2)->readFlag);
    EXPECT_EQ(inbox.unreadCount(), 3);
    deleteFocused();
    EXPECT_EQ(labels(screen), "Msg five|Msg four|Msg one");
    EXPECT_EQ(label(screen.focusedItem()), "Msg one");
    // The last row deleted: the focus moves up to the row that is left there.
    deleteFocused();
    EXPECT_EQ(label(screen.focusedItem()), "Msg four");

    Inbox again{core, Inbox::kHandlerId};
    again.init();
    ASSERT_EQ(again.count(), 2);
    EXPECT_EQ(utf8(again.messageAt(0)->text), "Msg five");
    EXPECT_EQ(utf8(again.messageAt(1)->text), "Msg four");
    EXPECT_EQ(again.unreadCount(), 2);
}

TEST_F(InboxScreenTest, AMessageArrivingUnderAnotherScreenDoesNotShiftTheRowsActions) {
    receive("Old", "");
    receive("Newer", "");
    screen.refresh();
    screen.show();
    screen.focusItem(screen.findItemById(1), false);
    // Covered (the details), a message arrives; uncovered, the focus stays on its message.
    screen.hide();
    receive("Newest", "");
    screen.show();
    EXPECT_EQ(labels(screen), "Newest|Newer|Old");
    EXPECT_EQ(label(screen.focusedItem()), "Old");
    screen.onCommand(screen.command(InboxScreen::kSelect));
    EXPECT_TRUE(inbox.messageAt(2)->readFlag);
    EXPECT_FALSE(inbox.messageAt(1)->readFlag);
}

TEST_F(InboxScreenTest, FetchWorksWithoutAFocusedRow) {
    screen.refresh();
    screen.show();
    ASSERT_EQ(screen.focusedItem(), nullptr);
    screen.onCommand(screen.command(InboxScreen::kDelete));
    EXPECT_EQ(core.callText(), "");
    screen.onCommand(screen.command(InboxScreen::kFetch));
    EXPECT_EQ(core.callText(), "createHandler(652)\n");
}

// The empty inbox's command menu as the phone shows it, with its fonts and English texts, at
// both orientations: every command the menu shows stands whole inside it ("Get new messages"
// takes a smaller font where the menu's would cut it), and only fetching can be chosen.
TEST(InboxMenuOnThePhone, EveryCommandStandsWholeAndOnlyFetchingCanBeChosen) {
    const struct {
        int32_t width;
        int32_t height;
    } sizes[] = {{240, 320}, {320, 240}};
    for (const auto& size : sizes) {
        const std::string name =
            "inbox_menu_" + std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        phonetest::PhoneLook look(size.width, size.height);
        screentest::ScreenFixture f(size.width, size.height,
                                    [&](FakeCore& core) { look.apply(core); });
        f.core.placeData.sms = true;
        f.core.placeData.smsSendCommand = true;
        Inbox inbox{f.core, Inbox::kHandlerId};
        inbox.init();
        f.core.handlers[Inbox::kHandlerId] = &inbox;
        InboxScreen screen{f.core, inbox};
        screen.init();
        screen.refresh();
        f.core.showScreen(&screen);
        screen.show();
        ASSERT_TRUE(f.canvas.openMenu());
        auto& menu = static_cast<TextView&>(*f.canvas.defaultMenu());
        for (int i = 0; i < 1000 && menu.isSliding(); ++i) (void)menu.slideStep();
        // The fetch row in view: the menu scrolls to the selection.
        const Command* fetch = screen.command(InboxScreen::kFetch);
        for (int i = 0; i < menu.rowCount() && menu.row(menu.selectedRow()) != fetch; ++i) {
            (void)menu.keyPressed(5);
            (void)menu.keyReleased(5);
        }
        ASSERT_EQ(menu.selectedCommand(), fetch);

        const std::vector<DrawnText> drawn =
            phonetest::paintFrame(size.width, size.height, name, [&](Graphics& g) {
                screen.paint(g);
                menu.paint(g);
                f.canvas.barInUse()->paint(g);
            });
        const phonetest::Box box{menu.left(), menu.top(), menu.right() + 1, menu.bottom() + 1};
        const int32_t last = std::min(menu.firstVisibleRow() + menu.visibleRows(), menu.rowCount());
        for (int32_t i = menu.firstVisibleRow(); i < last; ++i) {
            const Command* command = menu.row(i);
            const std::string label = utf8(command->label());
            const DrawnText* shown = phonetest::find(drawn, label);
            ASSERT_NE(shown, nullptr) << label;
            EXPECT_TRUE(box.holds(shown->cell)) << phonetest::describe(*shown);
            EXPECT_EQ(command->isEnabled(), command == fetch) << label;
        }
    }
}

}  // namespace
}  // namespace kelvor::placestest
