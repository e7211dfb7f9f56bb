// The address book's two screens at 240 x 320 (and the entry screen at 240 x 180): the list's
// commands by browsing, entries and the SMS settings, the entry screen's rows, and the texts
// typed that survive a "No" to the discard question.
#include "places/AddressBookEntryScreen.h"
#include "places/AddressBookHandler.h"
#include "places/AddressBookScreen.h"
#include "tests/places/AddressScreenFixture.h"

namespace kelvor::placestest {
namespace {

// Runs both screens on one handler over the fake core. The handler is also registered in the
// core's handler table, and a screen made after put() or saveLocation() works on the same book the
// test has just changed.
class AddressBookScreenTest : public AddressScreenFixture {
public:
    AddressBookScreenTest() {
        EXPECT_TRUE(core.setTexts(std::string(kTexts) + kScreenTexts +
                                  "168\tAddress book\n175\tEntry\n213\tName\n215\tDescription\n"
                                  "216\tPhone\n237\tNo name\n300\tYour book is empty\n"
                                  "379\tAdd\n380\tEdit\n488\tSave\n64\tDiscard?\n"));
        book.init();
        core.handlers[AddressBookHandler::kHandlerId] = &book;
        // Drops whatever init() recorded, so a test's expected calls start from nothing.
        core.calls.clear();
    }

    // Leaves the id unset, so repeated calls add entries instead of updating one. Their order in
    // the list comes from the name and not from the order of the calls.
    void put(const char* name) {
        SavedLocation e(core.richLocationContext());
        auto place = std::make_unique<AppLocation>(core.richLocationContext(), 8);
        place->text3 = name;
        e.place = SharedRef<Location>(std::move(place));
        e.name = name;
        (void)book.book().addOrUpdate(e);
    }

    std::unique_ptr<AddressBookScreen> makeList() {
        auto screen = std::make_unique<AddressBookScreen>(core, book);
        screen->init();
        return screen;
    }
    // Calls init() alone. A test calls refresh() itself before the first show(), because a later
    // show() without it has to leave the typed texts as they are.
    std::unique_ptr<AddressBookEntryScreen> makeEditor() {
        auto screen = std::make_unique<AddressBookEntryScreen>(core, book);
        screen->init();
        return screen;
    }

    AddressBookHandler book{core, AddressBookHandler::kHandlerId};
};

TEST_F(AddressBookScreenTest, ListCommandsByBrowsingEntriesAndSms) {
    struct Case {
        const char* name;
        int32_t entries;
        bool requester;
        bool sms;
        const char* offered;
    };
    // The offered commands are compared as one joined string, so a missing, an extra and a
    // misplaced command all fail. Without SMS just Send goes; an empty book leaves Back and Add;
    // for a requester Add, Edit and Delete go while Send stays.
    const Case cases[] = {
        {"browsing", 2, false, true, "Back|Choose|Show on map|Details|Send|Add|Edit|Delete"},
        {"browsing without SMS", 2, false, false, "Back|Choose|Show on map|Details|Add|Edit|Delete"},
        {"browsing an empty book", 0, false, true, "Back|Add"},
        {"for a requester", 2, true, true, "Back|Choose|Show on map|Details|Send"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book.book().clear();
        for (int32_t i = 0; i < c.entries; ++i) put(i == 0 ? "Home" : "Work");
        core.placeData.sms = c.sms;
        // Declared before the screen and therefore destroyed after it, as the book is given its
        // address.
        TestRequester level(1, 0);
        book.open(c.requester ? &level : nullptr);
        auto screen = makeList();
        screen->show();
        EXPECT_EQ(offered(*screen), c.offered);
        EXPECT_EQ(screen->itemCount(), c.entries);
        // Undoes open() while the requester still exists, and before the next case opens the book
        // in another mode.
        book.restoreMode();
    }
}

// The entries go in as Work, Home and are listed as Home, Work.
TEST_F(AddressBookScreenTest, ListShowsTheEntriesAndRunsTheirCommands) {
    put("Work");
    put("Home");
    auto screen = makeList();
    screen->show();
    EXPECT_EQ(utf8(screen->title()), "Address book");
    EXPECT_EQ(labels(*screen), "Home|Work");
    screen->paint(surface());
    EXPECT_NE(surface().logText().find("Work"), std::string::npos);
    EXPECT_TRUE(surface().writePngIfAsked("AddressBookScreen_two"));

    // Item ids follow the sorted list, so id 1 is "Work" although it was added first.
    screen->focusItem(screen->findItemById(1), false);
    core.calls.clear();
    screen->onCommand(screen->command(AddressBookScreen::kEdit));
    EXPECT_EQ(core.callText(), "showComponent(651,handler650)\n");
    // Edit makes the focused entry the handler's pending one, which is where the entry screen
    // takes its texts from.
    EXPECT_EQ(utf8(book.pending().name), "Work");
    core.calls.clear();
    // The key acts on the entry still focused. The text search leaves the call's remaining
    // arguments open.
    screen->onKey(0, AddressBookScreen::kShowKey);
    EXPECT_NE(core.callText().find("showPlaceResult(place,\"Work\""), std::string::npos) << core.callText();
}

TEST_F(AddressBookScreenTest, EmptyListShowsTheNotice) {
    auto screen = makeList();
    screen->show();
    screen->paint(surface());
    EXPECT_NE(surface().logText().find("Your book is empty"), std::string::npos);
    EXPECT_TRUE(surface().writePngIfAsked("AddressBookScreen_empty"));
}

TEST_F(AddressBookScreenTest, EntryScreenFillsFromThePendingEntryWhenPushed) {
    book.saveLocation(SharedRef<Location>(std::make_unique<AppLocation>(core.richLocationContext(), 8)),
                      602, String("Home"), String("Blue door"), String("+44 (0)20-7946*1"));
    auto screen = makeEditor();
    screen->refresh();
    screen->show();
    EXPECT_EQ(utf8(screen->title()), "Entry");
    EXPECT_EQ(utf8(screen->typedText(AddressBookEntryScreen::kName)), "Home");
    // The phone field keeps digits, plus and star and drops the spaces, brackets and hyphen: "+44
    // (0)20-7946*1" becomes "+440207946*1".
    EXPECT_EQ(utf8(screen->typedText(AddressBookEntryScreen::kPhone)), "+440207946*1");
    EXPECT_EQ(screen->focusedItem(), screen->findItemById(AddressBookEntryScreen::kName));
    EXPECT_TRUE(offers(*screen, screen->saveCommand()));
    screen->paint(surface());
    EXPECT_TRUE(surface().writePngIfAsked("AddressBookEntryScreen_320"));

    // The user changes the name, cancels and answers "No": the typed name is still there.
    dynamic_cast<TextBoxItem*>(screen->findItemById(AddressBookEntryScreen::kName))
        ->setLabel(String("Home 2"));
    // With a changed text, going back raises the discard question instead of leaving the screen.
    screen->goBack();
    EXPECT_EQ(book.dialogMode(), AddressBookHandler::kDialogDiscard);
    book.onClose();
    // Shown again without refresh(), which would be the step that fills the fields from the
    // pending entry.
    screen->show();
    EXPECT_EQ(utf8(screen->typedText(AddressBookEntryScreen::kName)), "Home 2");

    core.calls.clear();
    screen->onCommand(screen->saveCommand());
    // The book was empty, so the saved entry is at index 0. Its description was never touched on
    // the screen and must come through from the pending entry.
    EXPECT_EQ(utf8(book.book().entryAt(0)->name), "Home 2");
    EXPECT_EQ(utf8(book.book().entryAt(0)->description), "Blue door");
}

// The phone's back key does what Cancel does: an entry left as it was closes, a changed one
// asks before its texts are thrown away.
TEST_F(AddressBookScreenTest, TheBackKeyOnTheEntryCancelsIt) {
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        // Makes a new pending entry for each pass, so the second does not start from what the
        // first left behind.
        book.saveLocation(
            SharedRef<Location>(std::make_unique<AppLocation>(core.richLocationContext(), 8)),
            602, String("Home"), String(), String());
        auto screen = makeEditor();
        screen->refresh();
        screen->show();
        if (changed) {
            dynamic_cast<TextBoxItem*>(screen->findItemById(AddressBookEntryScreen::kName))
                ->setLabel(String("Home 2"));
        }
        core.calls.clear();
        screen->keyPressed(SysCanvas::kKeyBack);
        // The press alone does nothing; the release is what cancels.
        EXPECT_TRUE(core.calls.empty()) << core.callText();
        screen->keyReleased(SysCanvas::kKeyBack);
        // Searching backwards from position 0 can match just at the start, so this tests for a
        // prefix: the unchanged entry's calls begin with goBack(1) and the changed one's do not.
        EXPECT_EQ(core.callText().rfind("goBack(1)", 0) == 0, !changed) << core.callText();
        EXPECT_EQ(book.dialogMode() == AddressBookHandler::kDialogDiscard, changed);
        book.onClose();
    }
}

TEST_F(AddressBookScreenTest, DescriptionRowsShrinkToFitTheScreen) {
    auto tall = makeEditor();
    tall->refresh();
    tall->show();
    EXPECT_EQ(tall->descriptionRows(), AddressBookEntryScreen::kMostDescriptionRows);

    // A second canvas local to this test, with the back buffer set to the same 240 x 180, so that
    // layout and painting agree on the height.
    RecordingCanvasWidgets shortWidgets;
    SysCanvas shortCanvas(core, shortWidgets);
    core.canvas = &shortCanvas;
    core.services.setBackBuffer(240, 180);
    shortCanvas.setup(240, 180);
    auto low = makeEditor();
    low->refresh();
    low->show();
    // Strictly fewer rows than at 320 high, but not below the lower limit.
    EXPECT_LT(low->descriptionRows(), AddressBookEntryScreen::kMostDescriptionRows);
    EXPECT_GE(low->descriptionRows(), AddressBookEntryScreen::kFewestDescriptionRows);
    low->paint(surface());
    EXPECT_TRUE(surface().writePngIfAsked("AddressBookEntryScreen_180"));
    // The short canvas dies with this function while the core lives on in the fixture, so the core
    // must not keep pointing at it.
    core.canvas = &canvas;
}

}  // namespace
}  // namespace kelvor::placestest
