#include "ui/ListScreen.h"

#include "tests/support/RecordingGraphics.h"
#include "tests/ui/ListFixture.h"
#include "ui/ListItem.h"
#include "ui/TextBoxItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvor {
namespace {

// Joins the GoogleTest fixture with ListFixture, whose core, canvas and drawing surface the tests
// use. The static helpers take the screen as an argument because tests build their own, sometimes
// several in one test.
class ListScreenTest : public ::testing::Test, public ListFixture {
protected:
    // A plain row labelled text: 17 pixels high (one 10-pixel line, margins, the row's extra).
    static ListItem* addRow(ListScreen& screen, int32_t id, const char16_t* text) {
        // The screen takes ownership of the new row and hands back a pointer of the base type. The
        // cast down is valid because the object was created as a ListItem in the same expression.
        auto* item =
            static_cast<ListItem*>(screen.appendItem(std::make_unique<ListItem>(screen, id)));
        item->setLabel(String(text));
        return item;
    }
    static void addRows(ListScreen& screen, int32_t count) {
        // Ids run from 0 to count - 1 on each call, so they match the row numbers only when the
        // list was empty before. Labels repeat after 26 rows: row 26 is "Row a" again.
        for (int32_t i = 0; i < count; ++i) {
            addRow(screen, i,
                   (u"Row " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26))).c_str());
        }
    }
    // A plain item of exactly height pixels.
    static CdeckItem* addSized(ListScreen& screen, int32_t id, int32_t height) {
        CdeckItem* item = screen.appendItem(std::make_unique<CdeckItem>(screen, id));
        item->setLabel(String("x"));
        item->setHeight(height);
        return item;
    }
    // Collects the top edges of the rows in the current window, in list order. An empty window
    // gives an empty vector.
    static std::vector<int32_t> tops(const ListScreen& screen) {
        std::vector<int32_t> out;
        for (CdeckItem* item = screen.firstVisibleItem(); item != nullptr; item = item->next) {
            out.push_back(item->top);
            // The chain goes on past the window, so the walk has to stop at the last visible row
            // itself rather than at the chain's end.
            if (item == screen.lastVisibleItem()) {
                break;
            }
        }
        return out;
    }
    // The first text box the services handed out. at() throws if none has been made yet, so call
    // this after a screen exists.
    RecordingTextBox::State& box() { return *core.services.textBoxes.at(0); }
};

// Each case lists key presses and the letters they should give in turn. The first shows the wrap:
// five presses of 7 give p, q, r, s and p again. The second shows that a different key starts at
// its own first letter. In the third, 0 gives no letter yet leaves the cycle of 7 where it was, so
// the next 7 gives q.
TEST_F(ListScreenTest, KeyToLetterCyclesThroughEachKeysLetters) {
    const struct {
        bool leftToRight;
        int32_t keyboard;
        std::vector<int32_t> keys;
        std::u16string letters;  // u'0' stands for no letter
    } cases[] = {
        {true, 0, {'7', '7', '7', '7', '7'}, u"pqrsp"},
        {true, 0, {'7', '8', '8'}, u"ptu"},
        {true, 0, {'7', '0', '7', '1', '1'}, u"p0q11"},
        {false, 0, {'4', '4', '4'}, u"\u05DE\u05E0\u05DE"},
        {false, 0, {'0', '9', '9', '9', '9'}, u"0\u05E1\u05E2\u05E4\u05E1"},
        // Keyboards whose letter keys send digits: one letter per key, any other key itself.
        {true, 2, {'0', '0', '#', '*', 'Q'}, u"mmjuQ"},
    };
    for (const auto& c : cases) {
        core.config.leftToRight = c.leftToRight;
        core.config.keyboard = c.keyboard;
        // A new screen for each case, built after the configuration is set, keeps one case's place
        // in a letter cycle from leaking into the next.
        ListScreen screen(core, 50, 0);
        std::u16string got;
        for (int32_t key : c.keys) {
            const char16_t letter = screen.keyToLetter(key);
            got += letter == 0 ? u'0' : letter;
        }
        EXPECT_EQ(got, c.letters);
        // The back key must come through unchanged under every keyboard tried here, since it ends
        // a filter instead of naming a letter.
        EXPECT_EQ(screen.keyToLetter(ListScreen::kBackKey), ListScreen::kBackKey);
    }
}

// Releases of letter keys disable the rows that do not begin with the letter, and the back key
// enables them again. The rows mix upper and lower case, a digit and a Hebrew letter to pin down
// which first characters may match.
TEST_F(ListScreenTest, FilterKeepsRowsOfTheTypedLetterAndBackEndsIt) {
    ListScreen screen(core, 50, 0);
    for (const char16_t* text : {u"apple", u"Cat", u"cow", u"Dog", u"1st", u"\u05DB"}) {
        addRow(screen, 0, text);
    }
    screen.setKeyReleaseForwarding(true);
    screen.show();
    // Gives one character per row in list order, + for enabled and - for disabled, so a whole
    // filter state compares as one string.
    auto enabled = [&] {
        std::string out;
        for (CdeckItem* item = screen.headItem(); item != nullptr; item = item->next) {
            out += item->isDisabled() ? '-' : '+';
        }
        return out;
    };
    // Three releases of 2 step through a, b and c, and the filter follows the latest letter. At c
    // it keeps "Cat" and "cow", the second and third rows, whatever their case.
    for (int i = 0; i < 3; ++i) {
        screen.keyReleased('2');
    }
    EXPECT_TRUE(screen.isFilterActive());
    EXPECT_EQ(enabled(), "-++---");
    screen.keyReleased(ListScreen::kBackKey);
    EXPECT_FALSE(screen.isFilterActive());
    EXPECT_EQ(enabled(), "++++++");
    // Ending the filter also puts the focus back on the first row.
    EXPECT_EQ(screen.focusedItem(), screen.headItem());
    // Only Latin letters fold: 'Q' is not '1' + 32.
    core.config.keyboard = 2;
    // On this keyboard Q comes through as itself, code 81. The digit 1 is code 49, and 49 + 32 is
    // 81, so folding case by adding 32 to every character would wrongly keep "1st".
    screen.keyReleased('Q');
    EXPECT_EQ(enabled(), "------");
    screen.keyReleased(ListScreen::kBackKey);
    // Here 0 gives m, which begins none of the labels, so the filter disables the whole list
    // instead of being ignored.
    screen.keyReleased('0');
    EXPECT_EQ(enabled(), "------");
    screen.keyReleased('1');  // 'r'
    screen.keyReleased(ListScreen::kBackKey);
    screen.keyReleased('9');  // 'n': nothing begins with it
    EXPECT_EQ(enabled(), "------");
    // The filter has to end first: with every row disabled, the focus by letter below would find
    // no enabled row to take.
    screen.keyReleased(ListScreen::kBackKey);
    // Focus by letter: the first enabled Latin row not before the letter.
    screen.focusItemByLetter(u'b');
    EXPECT_EQ(utf8(screen.focusedItem()->getLabel()), "Cat");
    screen.focusItemByLetter(u'd');
    EXPECT_EQ(utf8(screen.focusedItem()->getLabel()), "Dog");
}

TEST_F(ListScreenTest, PagesThroughThirtyRows) {
    ListScreen screen(core, 50, 0);
    addRows(screen, 30);
    screen.positionItems();
    // Numbers count from 0 and the window begins at the head, so the last visible number plus one
    // is the rows on a page.
    const int32_t perPage = screen.lastVisibleItem()->number + 1;
    ASSERT_LT(perPage, 30);
    EXPECT_EQ(screen.firstVisibleItem(), screen.headItem());
    EXPECT_TRUE(screen.canScroll(true));
    EXPECT_FALSE(screen.canScroll(false));
    // Asks only that at least one of the two scroll indicators shows, not which one.
    EXPECT_FALSE(screen.topIndicator().isHidden() && screen.bottomIndicator().isHidden());
    screen.dispatchCommand(canvas.command(SysCanvas::kNextPage));
    // The next page begins with the row right after the old last one, so no row is skipped or
    // shown twice, and the focus moves to that first row.
    EXPECT_EQ(screen.firstVisibleItem()->number, perPage);
    EXPECT_EQ(screen.focusedItem(), screen.firstVisibleItem());
    EXPECT_TRUE(screen.canScroll(false));
    while (screen.canScroll(true)) {
        screen.pageDown();
    }
    EXPECT_EQ(screen.lastVisibleItem()->number, 29);
    EXPECT_FALSE(screen.canScroll(true));
    // The count bounds the loop: 30 steps back are enough for 30 rows, so a list that failed to
    // move would end in a failed check and not hang.
    for (int i = 0; i < 30 && screen.canScroll(false); ++i) {
        screen.dispatchCommand(canvas.command(SysCanvas::kPrevPage));
    }
    EXPECT_EQ(screen.firstVisibleItem(), screen.headItem());
    // Moving the focus past the window scrolls it by one row.
    screen.focusItem(screen.headItem(), false);
    // From row 0, perPage steps lead to row perPage, the first one beyond the window. The window
    // then has to begin at row 1, with the focused row shown whole.
    for (int32_t i = 0; i < perPage; ++i) {
        ASSERT_TRUE(screen.stepFocus(true));
    }
    EXPECT_EQ(screen.focusedItem()->number, perPage);
    EXPECT_EQ(screen.firstVisibleItem()->number, 1);
    EXPECT_LE(screen.focusedItem()->bottom, screen.listHeight());
}

// Covers how positionItems() places rows, one block per rule. Each block builds its own screen,
// and SCOPED_TRACE names the rule in a failure message.
TEST_F(ListScreenTest, PositionsRows) {
    {
        SCOPED_TRACE("plain style: stacked from the top");
        ListScreen screen(core, 50, 0);
        addRows(screen, 3);
        screen.positionItems();
        EXPECT_EQ(tops(screen), (std::vector<int32_t>{0, 17, 34}));
    }
    {
        SCOPED_TRACE("compact style: spread by a quarter of the spare height");
        ListScreen screen(core, 50, ListScreen::kCompactStyle);
        addRows(screen, 3);
        screen.positionItems();
        // Three rows take 3 * 17 = 51 pixels. A quarter of what is left is shared by the two gaps
        // between them, with both divisions rounding down. If the list were 291 pixels high, 240
        // would be spare, 60 would be spread and step would be 30, giving tops 0, 47 and 94.
        const int32_t step = ((screen.listHeight() - 51) / 4) / 2;
        EXPECT_EQ(tops(screen), (std::vector<int32_t>{0, 17 + step, 34 + 2 * step}));
    }
    {
        SCOPED_TRACE("a fill row takes the rest of the list");
        ListScreen screen(core, 50, 0);
        addRows(screen, 1);
        CdeckItem* fill = addRow(screen, 1, u"Fill");
        // The flag is set straight on the item, so it has to be there before positionItems()
        // computes the layout.
        fill->flags |= CdeckItem::kFillItem;
        screen.positionItems();
        // The fill row ends two pixels short of the list's bottom edge.
        EXPECT_EQ(fill->bottom, screen.listHeight() - 2);
    }
    {
        SCOPED_TRACE("a last row with less than s13 above it is dropped");
        ListScreen screen(core, 50, 0);
        const int32_t height = screen.listHeight();
        // Leaves 5 pixels for a row of 20. That is too little to show it, so the window ends at
        // row 0; the block further down leaves 20 pixels, which is enough.
        addSized(screen, 0, height - 5);
        CdeckItem* last = addSized(screen, 1, 20);
        screen.positionItems();
        EXPECT_EQ(screen.lastVisibleItem()->number, 0);
        // Focused, it stays, and the list scrolls by whole rows to show it whole: the tall
        // row, which would be cut at the list's top, goes.
        screen.focusItem(last, false);
        // Asks for row 0 at the top, but both rows together need 15 pixels more than the list has.
        // The focused row takes precedence, so the window ends up holding it alone, from 0 to 20.
        screen.scrollToItemById(0, false);
        EXPECT_EQ(screen.firstVisibleItem(), last);
        EXPECT_EQ(screen.lastVisibleItem(), last);
        EXPECT_EQ(last->top, 0);
        EXPECT_EQ(last->bottom, 20);
    }
    {
        SCOPED_TRACE("a last row with room above it stays, cut by the list's bottom");
        ListScreen screen(core, 50, 0);
        const int32_t height = screen.listHeight();
        // The second row begins 20 pixels above the list's bottom and is 30 high, so 10 pixels of
        // it are cut. The focus stays on the head, and the list does not scroll to show the cut
        // row whole.
        addSized(screen, 0, height - 20);
        CdeckItem* last = addSized(screen, 1, 30);
        screen.positionItems();
        EXPECT_EQ(screen.lastVisibleItem(), last);
        EXPECT_EQ(last->top, height - 20);
        EXPECT_EQ(screen.focusedItem(), screen.headItem());
    }
}

// In the compact style, show() makes the rows of a short list taller, while a row flagged as fixed
// keeps its 17 pixels. The flag has to be set before show(), which works out the heights.
TEST_F(ListScreenTest, StretchesShortListsExceptFixedRows) {
    ListScreen screen(core, 50, ListScreen::kCompactStyle);
    addRows(screen, 3);
    screen.headItem()->flags |= CdeckItem::kFixedHeight;
    screen.show();
    std::vector<int32_t> heights;
    for (CdeckItem* item = screen.headItem(); item != nullptr; item = item->next) {
        heights.push_back(item->bottom - item->top);
    }
    // 60 % of 17 is 10 pixels more.
    EXPECT_EQ(heights, (std::vector<int32_t>{17, 27, 27}));

    // With every row of fixed height nothing stretches.
    ListScreen fixed(core, 51, ListScreen::kCompactStyle);
    addRows(fixed, 2);
    for (CdeckItem* item = fixed.headItem(); item != nullptr; item = item->next) {
        item->flags |= CdeckItem::kFixedHeight;
    }
    // Called directly, without show(), to reach the case where there is no row to share the spare
    // height among. The stretched height has to stay 0.
    fixed.distributeSpareHeight();
    EXPECT_EQ(fixed.headItem()->stretchedHeight, 0);
}

// Exercises the chain of rows: appending, inserting, removing, numbering and enabling. The list
// accepts both items it owns, passed as unique_ptr, and items owned elsewhere, passed as plain
// pointers.
TEST_F(ListScreenTest, ItemListOperations) {
    ListScreen screen(core, 50, 0);
    auto row = std::make_unique<ListItem>(screen, 5);
    // Keeps a plain pointer, since row is empty once it has been moved into the screen.
    ListItem* first = row.get();
    screen.appendItem(std::move(row));
    // Appending a row that is already linked changes nothing. The count stays at 1 and the chain
    // gets no loop.
    screen.appendItem(first);
    EXPECT_EQ(screen.itemCount(), 1);
    // These two live on the stack and belong to the test, so the list may link and unlink them but
    // must not delete them.
    ListItem second(screen, 6);
    ListItem third(screen, 7);
    screen.appendItem(&third);
    // Inserting in the middle renumbers what follows: second becomes 1 and third moves from 1 to
    // 2.
    screen.insertItemBefore(&third, &second);
    EXPECT_EQ(screen.itemCount(), 3);
    EXPECT_EQ(second.number, 1);
    EXPECT_EQ(third.number, 2);
    EXPECT_EQ(screen.findItemById(7), &third);
    screen.focusItem(&second, false);
    // Removing the focused row passes the focus to the row after it. The numbers close up as well,
    // so third goes back to 1.
    screen.removeItem(&second, false);
    EXPECT_EQ(screen.focusedItem(), &third);
    EXPECT_EQ(third.number, 1);
    EXPECT_FALSE(second.linked);
    // The result tells whether the state changed: true for the first call, false for the repeat
    // that finds the row already disabled.
    EXPECT_TRUE(screen.setItemEnabled(7, false));
    EXPECT_FALSE(screen.setItemEnabled(7, false));
    // A null argument starts the search at the head. From first, the only row after it is
    // disabled, so the search ends in null instead of wrapping round.
    EXPECT_EQ(screen.nextEnabledItem(nullptr), first);
    EXPECT_EQ(screen.nextEnabledItem(first), nullptr);
    screen.removeItem(first, true);
    EXPECT_EQ(screen.headItem(), &third);
    // Unlinks third while it is still alive. Locals are destroyed in reverse order, so third goes
    // before screen, and a link left behind would point at a dead item.
    screen.clearItems(false);
    EXPECT_EQ(screen.itemCount(), 0);
    EXPECT_EQ(screen.focusedItem(), nullptr);
    EXPECT_FALSE(third.linked);
}

TEST_F(ListScreenTest, SelectOnAnEmptyListGoesBack) {
    ListScreen screen(core, 50, 0);
    screen.show();
    // Drops the calls that building and showing the screen recorded, so the text compared below
    // holds just what the select key caused.
    core.calls.clear();
    screen.keyReleased(SysCanvas::kKeySelect);
    EXPECT_EQ(core.callText(), "goBack(1)\n");

    // A chosen row goes to onItemActivated; a disabled one does not.
    struct Chooser : ListScreen {
        using ListScreen::ListScreen;
        void onItemActivated(CdeckItem* item, int32_t) override { chosen.push_back(item->itemId); }
        std::vector<int32_t> chosen;
    } chooser(core, 51, 0);
    addRows(chooser, 2);
    chooser.show();
    chooser.keyReleased(SysCanvas::kKeySelect);
    // Sets the flag directly on the row chosen a moment ago. The second select then adds nothing,
    // which leaves a single 0 in chosen.
    chooser.headItem()->flags |= CdeckItem::kDisabled;
    chooser.keyReleased(SysCanvas::kKeySelect);
    EXPECT_EQ(chooser.chosen, std::vector<int32_t>{0});
}

// Follows one text box edit from its start in show() to its commit by a key press, then a second
// edit that hide() ends.
TEST_F(ListScreenTest, EditsAnEntryLineInTheTextBox) {
    ListScreen screen(core, 50, 0);
    auto* entry = static_cast<TextBoxItem*>(
        screen.appendItem(std::make_unique<TextBoxItem>(screen, 1, 1, 0, 0, 20, -1)));
    entry->setLabel(String("Old"));
    addRows(screen, 1);
    // Forgets the calls made before show(), because the comparison below covers the full call
    // sequence.
    box().calls.clear();
    screen.show();
    ASSERT_EQ(screen.editedItem(), entry);
    // The order matters as well as the values: the box gets its style, mode, bounds and text while
    // still out of sight, and is shown and focused last. The bounds leave 2 pixels free above and
    // below inside the row, hence + 2 for the top and - 4 for the height.
    EXPECT_EQ(box().callText(),
              "setStyle(font,0x2b3b41,0xfefeda)\n"
              "setInputMode(1,20)\n"
              "setBounds(16," +
                  std::to_string(screen.listTop() + 2) + ",209," +
                  std::to_string(entry->bottom - entry->top - 4) + ")\n" +
                  "setText(\"Old\")\n"
                  "selectAll\n"
                  "setVisible(1)\n"
                  "setFocused(1)\n");
    // Typing, then moving on, commits the text.
    box().text = String("Oslo");
    screen.keyPressed(SysCanvas::kKeyDown);
    EXPECT_EQ(screen.editedItem(), nullptr);
    EXPECT_EQ(utf8(entry->text), "Oslo");
    EXPECT_FALSE(box().visible);
    EXPECT_FALSE(box().focused);
    // Back on the line, the edit begins again on release; hiding the screen ends it.
    screen.keyPressed(SysCanvas::kKeyUp);
    screen.keyReleased(SysCanvas::kKeyUp);
    EXPECT_EQ(screen.editedItem(), entry);
    EXPECT_TRUE(box().visible);
    screen.hide();
    EXPECT_EQ(screen.editedItem(), nullptr);
    EXPECT_FALSE(box().visible);
}

TEST_F(ListScreenTest, EditedLineScrollsClearOfTheInputPanel) {
    // The platform answers the panel's top edge. A line that reaches past it scrolls to the
    // top of the list; one above it stays where it is, with the lines before it in view.
    ListScreen screen(core, 50, 0);
    addRows(screen, 6);
    auto* entry = static_cast<TextBoxItem*>(
        screen.appendItem(std::make_unique<TextBoxItem>(screen, 9, 0, 0, 0, 0, -1)));
    screen.show();
    // Read after show(), once the row has been laid out, and turned into a screen coordinate to
    // compare with the panel's edge.
    const int32_t entryBottom = screen.listTop() + entry->bottom;
    CdeckItem* const head = screen.firstVisibleItem();
    ASSERT_NE(head, entry);
    const struct {
        int32_t panelTop;
        // The boundary is exact. A panel starting one pixel above the line's bottom covers part of
        // it and forces a scroll; one starting right at the bottom does not.
        bool scrolls;
    } cases[] = {{entryBottom - 1, true}, {entryBottom, false}, {entryBottom + 40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panelTop);
        core.services.inputPanelHeight = c.panelTop;
        // Undoes the scroll a previous case may have caused, so that each case begins with the
        // same first row.
        screen.scrollToItemById(head->itemId, false);
        screen.focusItem(entry, false);
        screen.beginItemEdit(entry);
        EXPECT_EQ(screen.firstVisibleItem(), c.scrolls ? entry : head);
        // The row's top is read after the edit began, so the box has to follow the line to
        // wherever the scroll put it.
        EXPECT_EQ(box().y, screen.listTop() + entry->top + 2);
        EXPECT_TRUE(box().visible);
        screen.endItemInteraction();
    }
}

// The last constructor argument is the history slot. The slots -1 and 6 lie just outside the valid
// range, 0 and 5 are its ends.
TEST_F(ListScreenTest, OnlyHistorySlotsZeroToFiveHaveAHistory) {
    ListScreen screen(core, 50, 0);
    for (int32_t slot : {-1, 0, 5, 6}) {
        auto* entry = static_cast<TextBoxItem*>(
            screen.appendItem(std::make_unique<TextBoxItem>(screen, 10 + slot, 0, 0, 0, 0, slot)));
        entry->setLabel(String::valueOf(slot));
    }
    screen.show();
    core.calls.clear();
    for (CdeckItem* item = screen.headItem(); item != nullptr; item = item->next) {
        screen.focusItem(item, false);
        screen.keyReleased(SysCanvas::kKeySelect);
    }
    // Writes the texts of the two valid slots and then saves once for both, not once per slot.
    screen.storeTextHistory();
    EXPECT_EQ(core.callText(),
              "showTextHistory(0,10,\"0\",listener)\n"
              "showTextHistory(5,15,\"5\",listener)\n"
              "storeTextHistory(0,\"0\")\n"
              "storeTextHistory(5,\"5\")\n"
              "saveTextHistory(0,0)\n");
    // The picked entry becomes the line's text.
    core.historyListener->onHistoryChosen(15, String("picked"));
    EXPECT_EQ(utf8(static_cast<TextBoxItem*>(screen.findItemById(15))->text), "picked");
}

// A compact list keeps a last row that shows in part; the mark below the list that says more
// rows follow stays in sight.
TEST_F(ListScreenTest, TheScrollMarkStaysInSightUnderARowShownInPart) {
    ListScreen screen(core, 50, 2);
    ListItem* last = nullptr;
    // Adds rows until the last one sticks out more than 4 pixels below the list. Growing the list
    // this way finds the situation without assuming the list's height.
    for (int32_t i = 0; i < 30; ++i) {
        last = addRow(screen, i, u"Row");
        screen.positionItems();
        if (screen.lastVisibleItem() == last && last->bottom > screen.listHeight() + 4) {
            break;
        }
    }
    // The loop also ends when it runs out of rows, so this confirms that the partly shown row was
    // really found.
    ASSERT_EQ(screen.lastVisibleItem(), last) << "no row shows in part";
    // Rows have to follow the cut one, or there would be nothing to scroll to and no mark to look
    // for.
    addRows(screen, 2);
    screen.positionItems();
    ASSERT_TRUE(screen.canScroll(true));
    RecordingGraphics& g = surface();
    screen.paintBody(g);
    // The arrow's middle: h = 9 - 6 / 2 px left of the list's right edge, its tip 5 px below
    // the list's bottom edge and its base on it (at 100 dots per inch).
    const int32_t listRight = screen.listLeft() + screen.listWidth(false) - 1;
    // With 9 - 6 / 2 = 6, the sample lies 6 pixels left of the edge and 2 below the list, between
    // the arrow's base and its tip. The expected colour takes the same trip through 16-bit RGB565
    // as the surface's pixels, because that rounding changes the value.
    EXPECT_EQ(g.rgbAt(listRight - 6, screen.listBottom() + 2),
              RecordingGraphics::toRgb888(
                  RecordingGraphics::toRgb565(UiComponent::kDefaultTextColour)));
}

// Checks the notice twice, by its drawing call in the log and by its pixels. The white title makes
// a colour carried over from the title to the notice show up as missing ink.
TEST_F(ListScreenTest, EmptyListShowsItsNotice) {
    ListScreen screen(core, 50, 0);
    // A white title, drawn before the rows.
    screen.titleTextColour = 0xFFFFFF;
    screen.setTitle(String("Places"), 0);
    screen.setNoticeText(String("Nothing found"));
    RecordingGraphics& g = surface();
    g.clearLog();
    screen.paintBody(g);
    const std::string expected =
        "drawChars(\"Nothing found\"," + std::to_string(screen.listWidth(false) / 2) + ",10,17)";
    EXPECT_NE(g.logText().find(expected), std::string::npos) << g.logText();
    // Its letters stand in the screen's text colour on the list's background.
    const int32_t ink =
        RecordingGraphics::toRgb888(RecordingGraphics::toRgb565(UiComponent::kDefaultTextColour));
    // The notice starts 10 pixels below the list's top and a text line is 10 high, so 5 more
    // pixels reach the middle of the letters.
    const int32_t middle = screen.listTop() + 10 + 5;
    int32_t inked = 0;
    // Counts matching pixels along the whole line rather than testing one spot, so the check does
    // not depend on the shapes of the letters.
    for (int32_t x = screen.listLeft(); x < screen.listLeft() + screen.listWidth(false); ++x) {
        inked += g.rgbAt(x, middle) == ink ? 1 : 0;
    }
    EXPECT_GT(inked, 0) << g.logText();
    // With rows, no notice.
    addRows(screen, 1);
    // The log still holds the earlier notice, which would make the search below fail if it were
    // kept.
    g.clearLog();
    screen.paintBody(g);
    EXPECT_EQ(g.logText().find("Nothing found"), std::string::npos);
}

// Every kind of row on one screen, left to right and in Hebrew right to left.
TEST_F(ListScreenTest, PaintsAScreenOfRows) {
    for (int32_t i = 0; i < 2; ++i) {
        const bool leftToRight = i == 0;
        core.config.leftToRight = leftToRight;
        core.images[9] = picture(10, 10);
        core.images[8] = picture(10, 10);
        core.images[64] = picture(10, 10);
        core.images[63] = picture(10, 10);
        ListScreen screen(core, 50, 0);
        ListItem* captioned = addRow(screen, 0, leftToRight ? u"Home" : u"\u05D1\u05D9\u05EA");
        captioned->setCaption(String(leftToRight ? u"Destination" : u"\u05D9\u05E2\u05D3"), 0);
        addRow(screen, 1,
               leftToRight ? u"Recent places" : u"\u05D0\u05D7\u05E8\u05D5\u05E0\u05D9\u05DD");
        ListItem* check = addRow(screen, 2, u"");
        check->setupToggle(1, String(leftToRight ? u"Sound on" : u"\u05E7\u05D5\u05DC"), true,
                           String(leftToRight ? u"Sound off" : u"\u05E9\u05E7\u05D8"));
        ListItem* radio =
            addRow(screen, 3, leftToRight ? u"Units" : u"\u05D9\u05D7\u05D9\u05D3\u05D5\u05EA");
        // The option with id 4 is handed to the radio row instead of being appended to the screen.
        radio->addRadioOption(std::make_unique<ListItem>(screen, 4), String("km"), true,
                              String("km"));
        auto* text = static_cast<TextBoxItem*>(
            screen.appendItem(std::make_unique<TextBoxItem>(screen, 5, 0, 0, 0, 0, -1)));
        text->setLabel(String(leftToRight ? u"Main street" : u"\u05E8\u05D7\u05D5\u05D1"));
        ListItem* disabled =
            addRow(screen, 6, leftToRight ? u"Traffic" : u"\u05EA\u05E0\u05D5\u05E2\u05D4");
        disabled->setProperty(10, true);
        screen.focusItem(screen.findItemById(1), false);
        screen.positionItems();
        RecordingGraphics& g = surface();
        screen.paint(g);
        const CdeckItem* focused = screen.focusedItem();
        // The focused row is filled with the focus colour; its caption row sits above.
        EXPECT_EQ(g.rgbAt(screen.listLeft() + 2, screen.listTop() + focused->top + 2),
                  RecordingGraphics::toRgb888(RecordingGraphics::toRgb565(0xFFB924)));
        // The caption takes 14 pixels above its row, so even the first row begins at 14 and not at
        // 0.
        EXPECT_EQ(captioned->spaceBefore, 14);
        EXPECT_EQ(captioned->top, 14);
        EXPECT_TRUE(g.writePngIfAsked(leftToRight ? "ListScreenTest_RowsLeftToRight"
                                                  : "ListScreenTest_RowsRightToLeft"));
    }
}

// Plays presses and releases in one continuous session, where each step starts from the focus the
// one before it left. The recorded text joins the row's id and the pointer's distance from the
// list's left edge, so "2@10" is row 2 hit 10 pixels in.
TEST_F(ListScreenTest, PointerFocusesActivatesAndSteps) {
    struct Chooser : ListScreen {
        using ListScreen::ListScreen;
        void onItemActivated(CdeckItem* item, int32_t dx) override {
            chosen.push_back(std::to_string(item->itemId) + "@" + std::to_string(dx));
        }
        std::vector<std::string> chosen;
    } screen(core, 50, 0);
    addRows(screen, 30);
    auto* entry = static_cast<TextBoxItem*>(
        screen.appendItem(std::make_unique<TextBoxItem>(screen, 40, 0, 0, 0, 0, -1)));
    entry->setLabel(String("Street"));
    screen.show();
    const int32_t x = screen.listLeft() + 10;
    // Gives a screen y that is 3 pixels inside the row. The row has to exist, since the walk does
    // not check for the chain's end, and has to be in the window for the point to hit it.
    auto rowY = [&](int32_t number) {
        CdeckItem* item = screen.headItem();
        while (item->number != number) {
            item = item->next;
        }
        return screen.listTop() + item->top + 3;
    };
    // A press focuses the row under it; the release on it activates the row.
    screen.pointerPressed(x, rowY(2));
    EXPECT_EQ(screen.focusedItem()->number, 2);
    screen.pointerReleased(x, rowY(2));
    // In double-tap mode the first release only remembers the row.
    screen.setDoubleTapMode(true);
    screen.pointerPressed(x, rowY(3));
    screen.pointerReleased(x, rowY(3));
    // The second tap on the remembered row activates it, so two taps add a single "3@10".
    screen.pointerPressed(x, rowY(3));
    screen.pointerReleased(x, rowY(3));
    EXPECT_EQ(screen.chosen, (std::vector<std::string>{"2@10", "3@10"}));
    // A release outside the focused row does nothing.
    screen.pointerPressed(x, rowY(4));
    screen.pointerReleased(x, rowY(5));
    EXPECT_EQ(screen.chosen.size(), 2u);
    // The bottom indicator steps the focus down.
    const UiElement& down = screen.bottomIndicator();
    ASSERT_FALSE(down.isHidden());
    // The step happens on the press: the focus goes from row 4, where the last press left it, to
    // row 5 before the release.
    screen.pointerPressed(down.left() + 1, down.top() + 1);
    EXPECT_EQ(screen.focusedItem()->number, 5);
    screen.pointerReleased(down.left() + 1, down.top() + 1);
    // A tap on an entry line begins its edit.
    screen.focusItem(entry, false);
    screen.pointerPressed(x, screen.listTop() + entry->top + 3);
    screen.pointerReleased(x, screen.listTop() + entry->top + 3);
    EXPECT_EQ(screen.editedItem(), entry);
}

// Locking differs from disabling: the focus can still step onto a locked row, but neither way of
// choosing it reaches onItemActivated().
TEST_F(ListScreenTest, ALockedRowTakesTheFocusButSelectAndTapDoNotActivateIt) {
    struct Chooser : ListScreen {
        using ListScreen::ListScreen;
        void onItemActivated(CdeckItem* item, int32_t) override { chosen.push_back(item->itemId); }
        std::vector<int32_t> chosen;
    } screen(core, 50, 0);
    addRows(screen, 3);
    screen.setItemLocked(1, true);
    screen.show();
    CdeckItem* locked = screen.findItemById(1);
    ASSERT_TRUE(locked->isLocked());
    EXPECT_FALSE(locked->isDisabled());
    screen.focusItem(screen.headItem(), false);
    ASSERT_TRUE(screen.stepFocus(true));
    EXPECT_EQ(screen.focusedItem(), locked);
    screen.onSelect(1, 0);
    const int32_t x = screen.listLeft() + 10;
    const int32_t y = screen.listTop() + locked->top + 3;
    screen.pointerPressed(x, y);
    screen.pointerReleased(x, y);
    EXPECT_TRUE(screen.chosen.empty());
    // Unlocked, the same select and tap choose it.
    screen.setItemLocked(1, false);
    screen.onSelect(1, 0);
    screen.pointerPressed(x, y);
    screen.pointerReleased(x, y);
    // One 1 comes from the select and one from the tap, which shows that the same calls work again
    // once the lock is gone.
    EXPECT_EQ(screen.chosen, (std::vector<int32_t>{1, 1}));
}

TEST_F(ListScreenTest, SizeChangeKeepsTheFocusedRowInView) {
    ListScreen screen(core, 50, ListScreen::kCompactStyle);
    // The margin is a share of the width that depends on the screen's size: 3 % of 240 gives 7
    // pixels, 2 % of 320 gives 6 after the change.
    EXPECT_EQ(screen.sideMargin(), 240 * 3 / 100);
    addRows(screen, 30);
    screen.focusItem(screen.findItemById(12), false);
    screen.setSize(320, 240);
    EXPECT_EQ(screen.sideMargin(), 320 * 2 / 100);
    EXPECT_EQ(screen.headItem()->width(), screen.listWidth(false));
    EXPECT_EQ(screen.focusedItem()->itemId, 12);
    // After the resize the focused row has to lie wholly inside the new list, from 0 to its
    // height, and not just stay focused.
    EXPECT_LE(screen.focusedItem()->bottom, screen.listHeight());
    EXPECT_GE(screen.focusedItem()->top, 0);
}

// A header item stands above the list and is no row of it, so the list's top moves down by the
// header's height.
TEST_F(ListScreenTest, HeaderEntryLineIsEditedAndRefreshEmptiesIt) {
    ListScreen screen(core, 50, 0);
    const int32_t topWithout = screen.listTop();
    auto header = std::make_unique<TextBoxItem>(screen, 1, 0, 0, 0, 0, -1);
    TextBoxItem* line = header.get();
    line->setLabel(String("abc"));
    screen.setHeaderItem(std::move(header));
    EXPECT_EQ(screen.listTop(), topWithout + line->height(false));
    addRows(screen, 2);
    screen.show();
    // The header line is edited as soon as the screen is shown, ahead of the ordinary rows.
    EXPECT_EQ(screen.editedItem(), line);
    // No listTop() is added here, unlike for an entry inside the list: the header's top is already
    // a screen coordinate.
    EXPECT_EQ(box().y, line->top + line->insetY);
    screen.hide();
    screen.refresh();
    EXPECT_EQ(utf8(line->getText()), "");
    (void)core.setTexts("7\tNo rows\n");
    screen.setNoticeTextById(7);
    EXPECT_EQ(utf8(screen.noticeText()), "No rows");
}


TEST_F(ListScreenTest, FocusMovedHookHearsEveryFocusChangeAndEveryPageStep) {
    struct Watcher : ListScreen {
        using ListScreen::ListScreen;
        // Records the number of the row that has the focus when the hook runs, or -1 when there is
        // none.
        void onFocusMoved() override { seen.push_back(focusedItem() ? focusedItem()->number : -1); }
        std::vector<int32_t> seen;
    } screen(core, 50, 0);
    addRows(screen, 30);
    screen.show();
    // Drops what show() itself reported, so the record starts with the first step.
    screen.seen.clear();
    ASSERT_TRUE(screen.stepFocus(true));
    screen.focusItem(screen.findItemByNumber(3), false);
    // Focusing the focused row again is no move.
    screen.focusItem(screen.findItemByNumber(3), false);
    const int32_t x = screen.listLeft() + 10;
    const CdeckItem* second = screen.findItemByNumber(2);
    screen.pointerPressed(x, screen.listTop() + second->top + 3);
    screen.pointerReleased(x, screen.listTop() + second->top + 3);
    // The step gives 1, the first focusItem() gives 3 and the press gives 2. The repeated focus
    // and the release on the row already focused add nothing.
    EXPECT_EQ(screen.seen, (std::vector<int32_t>{1, 3, 2}));
    screen.pageDown();
    const int32_t paged = screen.focusedItem()->number;
    EXPECT_GT(paged, 2);
    screen.pageUp();
    // Each page step reports once, after the focus has moved: the recorded number equals the one
    // read from the screen afterwards.
    EXPECT_EQ(screen.seen, (std::vector<int32_t>{1, 3, 2, paged, screen.focusedItem()->number}));
}

TEST_F(ListScreenTest, FindsItemsByTheNumberTheListGaveThem) {
    ListScreen screen(core, 50, 0);
    // Rows of the screen language all carry the id -1; only their numbers tell them apart.
    ListItem* first = addRow(screen, -1, u"One");
    ListItem* second = addRow(screen, -1, u"Two");
    // With equal ids the search by id stops at the first match, so the second row cannot be
    // reached that way.
    EXPECT_EQ(screen.findItemById(-1), first);
    EXPECT_EQ(screen.findItemByNumber(1), second);
    EXPECT_EQ(screen.findItemByNumber(2), nullptr);
    screen.removeItem(first, false);
    // Numbers are positions, not lasting names. Once the first row is gone, the second answers to
    // 0 and number 1 finds nothing, so a number kept across a removal may point to another row.
    EXPECT_EQ(screen.findItemByNumber(0), second);
    EXPECT_EQ(screen.findItemByNumber(1), nullptr);
}

}  // namespace
}  // namespace kelvor
