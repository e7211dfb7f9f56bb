// The base of every screen that shows a vertical list of rows: menus, settings, search
// results, address lists and the screen-language screens. It links the rows into a list with
// a focused row and a visible window, keeps an optional header row (a filter or entry line)
// above the list, pages with the canvas' Prev and Next commands, shows a notice when the list
// is empty, stretches short lists, repeats held keys, edits entry lines in the canvas' text box
// and filters the rows by their first letter as typed on a multi-tap keypad.
//
// What the list keeps of each row lives in CdeckItem:
// | the list's view of a row        | CdeckItem                                         |
// |---------------------------------|---------------------------------------------------|
// | previous and next links          | `previous`, `next`                                |
// | number in the list (0 from head) | `number`                                          |
// | id the list finds it by          | `itemId` (the number it was made with)            |
// | linked flag                      | `linked`                                          |
// | style word                       | `flags`: 0x1 hidden and not focusable, 0x8 fill   |
// |                                  | item, 0x10 fixed height, 0x21 never stretched,    |
// |                                  | 0x40 disabled (display-only: the filter and       |
// |                                  | setItemEnabled set it), 0x800 locked (shown as it |
// |                                  | is and focusable, never activated; setItemLocked) |
// | height and stretched height      | `height(false)` and `stretchedHeight`             |
// | position (list rows)             | `top` and `bottom`, from the list's top           |
// | initial letter                   | `firstLetter`                                     |
//
// A row's minimum visible height, which the window walk sums, is half its height (rounded
// up). When the last row placed hangs below the list and is kept (it is focused, or enough of
// the list remains above it), the walk ends past the list (list height + that sum), so no
// spare height is spread; the focused row is then lifted into view.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/api/TextHistoryListener.h"
#include "foundation/String.h"
#include "ui/UiComponent.h"
#include "ui/UiElement.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class CdeckItem;
class Graphics;
class TextBox;

class ListScreen : public UiComponent, public TextHistoryListener {
public:
    static constexpr int32_t kCompactStyle = 2;
    static constexpr int32_t kBackKey = 9;
    // Key repeat: the pseudo-keys of up and down, and the delays.
    static constexpr int32_t kRepeatUp = -1;
    static constexpr int32_t kRepeatDown = -2;
    static constexpr int32_t kKeyFirstDelayMs = 300;
    static constexpr int32_t kStepFirstDelayMs = 500;
    static constexpr int32_t kStepRepeatMs = 200;
    static constexpr int32_t kLongPressMs = 600;
    static constexpr int32_t kNoticeLines = 6;
    static constexpr int32_t kTableRows = 9;
    static constexpr int32_t kTableColumns = 5;

    ListScreen(NavigatorCore& owner, int32_t screenId, int32_t style);
    ~ListScreen() override;

    // Operations that screens override.
    virtual void onFilterKey(int32_t key);
    virtual void distributeSpareHeight();
    // Called after every change of the focused row (keys, taps, focusItem).
    virtual void itemEventHook() {}
    // Called after every change of the focused row, as itemEventHook, and after every page
    // step (pageUp, pageDown), which may leave the focus where it was but move the window.
    virtual void onFocusMoved() {}
    virtual void setNoticeText(const String& text);
    virtual void setNoticeTextById(int32_t textId);
    virtual void storeTextHistory();
    // A row was chosen (select released on it, or tapped: xOffset from the row's box).
    virtual void onItemActivated(CdeckItem* item, int32_t xOffset) {
        (void)item;
        (void)xOffset;
    }
    // A tap released on a row (xOffset from the row's box); by default the row is chosen as
    // with the select key.
    virtual void onItemTapped(CdeckItem* item, int32_t xOffset) { onItemActivated(item, xOffset); }
    virtual void onHorizontalKey(int32_t key) { (void)key; }
    virtual void pageUp();
    virtual void pageDown();

    // UiComponent.
    void refresh() override;
    void show() override;
    void setSize(int32_t width, int32_t height) override;
    void addHeaderStrip(int32_t height) override;
    void endItemEdit() override { endItemInteraction(); }
    void onMenuClosed(int32_t value) override { (void)value; }
    void pointerPressed(int32_t x, int32_t y) override;
    void pointerReleased(int32_t x, int32_t y) override;
    void onUp(int32_t phase, int32_t key) override;
    void onDown(int32_t phase, int32_t key) override;
    void onRight(int32_t phase, int32_t key) override;
    void onLeft(int32_t phase, int32_t key) override;
    void onSelect(int32_t phase, int32_t key) override;
    void onKey(int32_t phase, int32_t code) override;
    void paintBody(Graphics& graphics) override;
    void onCommand(Command* command) override;
    void onHide() override;
    int32_t keyRepeated(int32_t key, int32_t kind) override;

    // TextHistoryListener: the picked entry becomes the text of the entry line of that id.
    void onHistoryChosen(int32_t value, const String& text) override;

    // Items. The screen owns what it is handed as unique_ptr; a raw item stays its owner's.
    // Appending is ignored for null or already linked items.
    CdeckItem* appendItem(std::unique_ptr<CdeckItem> item);
    void appendItem(CdeckItem* item);
    void appendItems(std::span<CdeckItem* const> items, int32_t start, int32_t count);
    // Links item before a linked item; the items after it are renumbered.
    void insertItemBefore(CdeckItem* before, CdeckItem* item);
    // Unlinks (focus, head and first visible move on), renumbers; destroys the item when
    // asked and the screen owns it.
    void removeItem(CdeckItem* item, bool destroy);
    void clearItems(bool destroy);
    CdeckItem* focusedItem() const { return focused_; }
    CdeckItem* findItemById(int32_t id) const;
    // The linked item that the list numbered `number`; null when none is.
    CdeckItem* findItemByNumber(int32_t number) const;
    // The first enabled, focusable item after `after` (from the head when null).
    CdeckItem* nextEnabledItem(CdeckItem* after) const;
    int32_t itemCount() const { return count_; }
    CdeckItem* headItem() const { return head_; }
    CdeckItem* firstVisibleItem() const { return firstVisible_; }
    CdeckItem* lastVisibleItem() const { return lastVisible_; }
    int32_t listWidth(bool lessIndicator) const;
    int32_t listHeight() const { return listHeight_; }
    int32_t listLeft() const { return listLeft_; }
    int32_t listTop() const { return listTop_; }
    int32_t listBottom() const { return listBottom_; }
    // Sets or clears the disabled flag of every item with the id; whether one changed.
    bool setItemEnabled(int32_t id, bool enabled);
    // Sets or clears the locked flag of every item with the id.
    void setItemLocked(int32_t id, bool locked);
    void scrollToItemById(int32_t id, bool focus);
    void focusItem(CdeckItem* item, bool repaint);
    CdeckItem* focusItemById(int32_t id, bool repaint);
    void focusItemByLetter(char16_t letter);
    void setKeyReleaseForwarding(bool on) { keyReleaseForwarding_ = on; }
    void relayoutItems(bool forgetFocus, bool repaint);
    void repaintList();
    // The letter typed with key (0 none, 9 the back key).
    char16_t keyToLetter(int32_t key);

    // The header row above the list (taken over; null removes it).
    void setHeaderItem(std::unique_ptr<CdeckItem> item);
    CdeckItem* headerItem() const { return header_.get(); }

    void layoutList();
    void positionItems();
    // Moves the focus to the next (or previous) focusable row, scrolling the window by one
    // row when the focus would leave it; whether it moved.
    bool stepFocus(bool forward);
    void beginItemEdit(CdeckItem* item);
    // Commits an edit (the row takes a changed text) and hides the text box.
    void endItemInteraction();
    void updateIndicators();
    bool canScroll(bool forward) const;
    // The canvas' text box when it is editing item; null otherwise.
    TextBox* textBoxEditing(const CdeckItem* item) const;
    CdeckItem* editedItem() const { return editing_; }

    const String& noticeText() const { return noticeText_; }
    const WrappedText& noticeLines() const { return noticeWrap_; }
    bool isFilterActive() const { return filterActive_ != 0; }
    int32_t sideMargin() const { return sideMargin_; }
    const UiElement& topIndicator() const { return topIndicator_; }
    const UiElement& bottomIndicator() const { return bottomIndicator_; }
    void setPerPageLimit(int32_t limit) { perPageLimit_ = limit; }
    void setHorizontalMode(bool on) { horizontalMode_ = on; }
    void setDoubleTapMode(bool on) { doubleTapMode_ = on; }
    // How the spare height of a list that fits whole is spread between its rows: 0 not at
    // all, 1 a quarter of it, 2 half of it, any other mode all of it.
    void setSpreadMode(int32_t mode) { spreadMode_ = mode; }
    int32_t spreadMode() const { return spreadMode_; }

    // Set by the screen-language screens as well.
    int16_t stretchPercent = 0;
    int16_t layoutMode = 0;
    // Flags a screen-language document sets for the list ("shouldavoidcuttingitems" and what
    // follows from it); their effect on the layout is the list's to decide, and none is read
    // yet.
    bool avoidCuttingItems = false;
    bool partialItems = true;
    bool thirdListFlag = false;

protected:
    // The height a row takes in the list: its stretched height once stretched.
    static int32_t rowHeight(const CdeckItem& item);

private:
    static bool isHidden(const CdeckItem& item);
    // The scroll arrows beyond the list's top and bottom edges, where rows lie out of sight.
    void paintScrollMarks(Graphics& graphics);
    void linkAtEnd(CdeckItem* item);
    void renumberFrom(CdeckItem* item, int32_t number);
    // Steps 2 to 5 of positioning: the window from the first visible row and the spacing.
    void placeWindow();
    bool inWindow(const CdeckItem* item) const;
    // Moves the window down one visible row; false when it cannot.
    bool scrollDownOne();
    // Scrolls until item lies inside the window (bounded by the row count).
    void scrollIntoView(CdeckItem* item);
    void startKeyRepeat(int32_t key, int32_t firstDelayMs, int32_t repeatDelayMs);
    void stopKeyRepeat();
    void repaint();
    CdeckItem* itemAt(int32_t x, int32_t y) const;
    bool inListArea(int32_t x, int32_t y) const;

    int32_t style_;
    bool compact_ = false;
    int32_t stretchTrigger_ = 0;
    int32_t spreadMode_ = 0;
    bool pagingLabels_ = false;
    bool stretchedOnce_ = false;
    int32_t sideMargin_ = 0;
    int16_t headerAlignment_ = -1;
    bool hasEntryLine_ = false;
    bool horizontalMode_ = false;
    bool doubleTapMode_ = false;
    bool editGuard_ = false;
    UiElement listArea_;
    UiElement topIndicator_;
    UiElement bottomIndicator_;
    std::unique_ptr<CdeckItem> header_;
    WrappedText noticeWrap_;
    String noticeText_ = String(u"");
    int32_t count_ = 0;
    CdeckItem* head_ = nullptr;
    CdeckItem* focused_ = nullptr;
    CdeckItem* firstVisible_ = nullptr;
    CdeckItem* lastVisible_ = nullptr;
    CdeckItem* editing_ = nullptr;
    CdeckItem* tapped_ = nullptr;
    bool pressInList_ = false;
    bool keyReleaseForwarding_ = false;
    uint8_t filterActive_ = 0;
    int32_t lastFilterKey_ = -1;
    int32_t multiTapIndex_ = 0;
    char16_t letters_[kTableRows][kTableColumns] = {};
    int32_t perPageLimit_ = -1;
    bool positionsValid_ = false;
    int32_t listLeft_ = 0;
    int32_t listRight_ = 0;
    int32_t listTop_ = 0;
    int32_t listBottom_ = 0;
    int32_t listHeight_ = 0;
    std::vector<std::unique_ptr<CdeckItem>> owned_;
};

}  // namespace kelvor
