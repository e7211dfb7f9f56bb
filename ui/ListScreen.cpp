/*
 * Runs a scrolling list of rows: it lays them out, moves the focus, filters by letter, handles
 * keys and pointer, hosts text editing and paints. The rows form a doubly linked chain whose
 * ascending numbers tell their order. layoutList fixes the list's rectangle on the screen,
 * placeWindow then gives the rows from firstVisible_ to lastVisible_ their places within it, and
 * positionItems fits focus and window to each other. Changes to chain or size clear
 * positionsValid_, and the key, pointer and paint handlers place the rows again when they find it
 * cleared. The canvas has one text box, lent to the row in editing_; endItemInteraction takes the
 * typed text back into the row.
 */
#include "ui/ListScreen.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/SysServices.h"
#include "platform/TextBox.h"
#include "ui/CanvasBar.h"
#include "ui/CdeckItem.h"
#include "ui/KeyRepeatTimer.h"
#include "ui/SysCanvas.h"
#include "ui/TextBoxItem.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

// Multi-tap letters of the keys '1'..'9', 0 = empty.
constexpr char16_t kLatinLetters[ListScreen::kTableRows][ListScreen::kTableColumns] = {
    {u'1'},
    {u'a', u'b', u'c'},
    {u'd', u'e', u'f'},
    {u'g', u'h', u'i'},
    {u'j', u'k', u'l'},
    {u'm', u'n', u'o'},
    {u'p', u'q', u'r', u's'},
    {u't', u'u', u'v'},
    {u'w', u'x', u'y', u'z'},
};
// Keys with fewer letters than the table has columns leave zeros behind, which keyToLetter takes
// as the sign to start the row again. Final letter forms are left out.
constexpr char16_t kHebrewLetters[ListScreen::kTableRows][ListScreen::kTableColumns] = {
    {u'1'},
    {u'\u05D3', u'\u05D4', u'\u05D5'},
    {u'\u05D0', u'\u05D1', u'\u05D2'},
    {u'\u05DE', u'\u05E0'},
    {u'\u05D9', u'\u05DB', u'\u05DC'},
    {u'\u05D6', u'\u05D7', u'\u05D8'},
    {u'\u05E8', u'\u05E9', u'\u05EA'},
    {u'\u05E6', u'\u05E7'},
    {u'\u05E1', u'\u05E2', u'\u05E4'},
};

// Keyboards whose letter keys send digit codes: one letter per key.
char16_t digitKeyboardLetter(int32_t key) {
    // A code without an entry passes through unchanged, so a letter code yields its own letter and
    // 0 stays 0, which onFilterKey ignores. '5' gives 'g'.
    switch (key) {
        case '#':
            return u'j';
        case '*':
            return u'u';
        case '0':
            return u'm';
        case '1':
            return u'r';
        case '2':
            return u't';
        case '3':
            return u'y';
        case '4':
            return u'f';
        case '5':
            return u'g';
        case '6':
            return u'h';
        case '7':
            return u'v';
        case '8':
            return u'b';
        case '9':
            return u'n';
        default:
            return static_cast<char16_t>(key);
    }
}

// Latin letters fold to lower case; every other character stays as it is.
char16_t foldCase(char16_t ch) { return ch >= u'A' && ch <= u'Z' ? ch + 32 : ch; }

// Takes dpi as a percentage and rounds to the nearest pixel: 150 with factor 9 gives (1350 + 50) /
// 100 = 14, and 100 gives the factor itself.
int32_t scaled(int32_t dpi, int32_t factor) { return (dpi * factor + 50) / 100; }

}  // namespace

// Sets the style's values first and calls layoutList last, because the layout reads sideMargin_.
// At a width of 240 the margin is 7 in the compact style and 12 otherwise.
ListScreen::ListScreen(NavigatorCore& owner, int32_t screenId, int32_t style)
    : UiComponent(owner, screenId),
      style_(style),
      listArea_(owner, 0),
      topIndicator_(owner, 1),
      bottomIndicator_(owner, 2) {
    const UiConfig& config = owner.uiConfig();
    if (style == kCompactStyle) {
        compact_ = true;
        // Being nonzero is what makes show() call distributeSpareHeight; spreadMode_ 1 later lets
        // placeWindow spread a quarter of the height still left.
        stretchTrigger_ = 20;
        stretchPercent = 60;
        spreadMode_ = 1;
        sideMargin_ = (width_ * 3) / 100;
    } else {
        sideMargin_ = (width_ * 5) / 100;
        pagingLabels_ = config.pagingFlag();
        menuValue_ |= 8;
    }
    const auto& table = config.uiLeftToRight() ? kLatinLetters : kHebrewLetters;
    // Both tables have the same shape, so one flat copy of rows times columns fills letters_
    // whichever was chosen.
    std::copy(&table[0][0], &table[0][0] + kTableRows * kTableColumns, &letters_[0][0]);
    layoutList();
}

// The text box comes from the canvas and would stay on the screen after this list is gone. It is
// just hidden here: text typed but not yet taken over by endItemInteraction is dropped.
ListScreen::~ListScreen() {
    if (editing_ != nullptr) {
        if (TextBox* box = textBoxEditing(editing_); box != nullptr) {
            box->setVisible(false);
        }
    }
}

bool ListScreen::isHidden(const CdeckItem& item) { return (item.flags & CdeckItem::kHidden) != 0; }

// The stretched height counts only while it is the larger one, so a row whose content has grown
// since the stretch still gets its full height.
int32_t ListScreen::rowHeight(const CdeckItem& item) {
    return std::max<int32_t>(item.height(false), item.stretchedHeight);
}

// Layout.

void ListScreen::layoutList() {
    // The header is placed in screen coordinates, whereas the rows are placed relative to
    // listTop_. Code that handles both, such as beginItemEdit, has to add listTop_ for rows and
    // not for the header.
    int32_t y = contentTop_ + titleStripHeight_ / 2;
    if (header_) {
        header_->top = y + header_->spaceBefore;
        header_->bottom = header_->top + header_->height(false);
        y = header_->bottom;
    }
    listLeft_ = sideMargin_;
    listRight_ = width_ - sideMargin_;
    listTop_ = y;
    listBottom_ = contentHeight_ - 1;
    // At a display scale of 100 n is 9: the indicators become 15 high, and the list gives up n + 1
    // = 10 pixels at its top and at its bottom for the scroll marks.
    const int32_t n = scaled(owner_.uiConfig().displayScale(), 9);
    const bool leftToRight = owner_.uiConfig().uiLeftToRight();
    for (UiElement* indicator : {&topIndicator_, &bottomIndicator_}) {
        indicator->setWidth(width_ / 4);
        indicator->setHeight(n + 6);
        if (leftToRight) {
            indicator->setPosition(listRight_, UiElement::kRightEdge);
        } else {
            indicator->setPosition(listLeft_, UiElement::kLeftEdge);
        }
        // Shown for now; updateIndicators decides again once the rows are placed.
        indicator->setHidden(false);
    }
    topIndicator_.setPosition(listTop_ - 1, UiElement::kTopEdge);
    bottomIndicator_.setPosition(listBottom_ + 1, UiElement::kBottomEdge);
    listTop_ += n + 1;
    listBottom_ -= n + 1;
    // listBottom_ is the last row of pixels inside the list, hence the + 1. The value can drop
    // below zero when header and marks use up the height, which is why the area's height is held
    // at 0 below.
    listHeight_ = listBottom_ - listTop_ + 1;
    listArea_.setPosition(listLeft_, UiElement::kLeftEdge);
    listArea_.setPosition(listTop_, UiElement::kTopEdge);
    listArea_.setWidth(listRight_ - listLeft_ + 1);
    listArea_.setHeight(std::max(listHeight_, 0));
    // The rows were placed against the old listHeight_, so they have to be placed again.
    positionsValid_ = false;
}

// listRight_ counts as part of the list: a width of 240 with margins of 12 gives 228 - 12 + 1 =
// 217.
int32_t ListScreen::listWidth(bool lessIndicator) const {
    return listRight_ - listLeft_ + 1 - (lessIndicator ? 4 : 0);
}

void ListScreen::distributeSpareHeight() {
    if (head_ == nullptr) {
        return;
    }
    // Enlarges the rows that may grow, each by stretchPercent of its height or an equal share of
    // the spare height, whichever is less. With 200 pixels, 60 percent and three rows of 40, 80
    // are spare, the share is 26 and the cap 24, so each row becomes 64 high and 8 pixels remain
    // for placeWindow.
    int32_t total = 0;
    int32_t fixed = 0;
    for (CdeckItem* item = head_; item != nullptr; item = item->next) {
        total += item->height(true);
        if ((item->flags & CdeckItem::kFixedHeight) != 0) {
            ++fixed;
        }
    }
    int32_t spare = listHeight_ - total;
    // With every row of fixed height there is nothing to stretch (and nothing to divide by).
    if (spare <= 0 || count_ - fixed <= 0) {
        return;
    }
    const int32_t per = spare / (count_ - fixed);
    constexpr int32_t kNeverStretched = CdeckItem::kHidden | CdeckItem::kNoStretch;
    for (CdeckItem* item = head_; item != nullptr && spare > 0; item = item->next) {
        if ((item->flags & kNeverStretched) == kNeverStretched) {
            continue;
        }
        const int32_t h = item->height(false);
        int32_t grown = h;
        if ((item->flags & CdeckItem::kFixedHeight) == 0) {
            const int32_t growth = std::min((stretchPercent * h) / 100, per);
            grown += growth;
            spare -= growth;
        }
        // stretchedHeight has 16 bits, so larger values are cut to its maximum. A row of fixed
        // height stores its own height, which leaves rowHeight unchanged.
        item->stretchedHeight = static_cast<int16_t>(std::min(grown, 0x7FFF));
    }
    positionsValid_ = false;
}

// Compares numbers instead of walking the chain, which holds only while numbers ascend along it;
// renumberFrom keeps that up after insertions and removals. A hidden row is never in the window,
// even when its number lies between the two ends.
bool ListScreen::inWindow(const CdeckItem* item) const {
    if (item == nullptr || !item->linked || firstVisible_ == nullptr || lastVisible_ == nullptr ||
        isHidden(*item)) {
        return false;
    }
    return item->number >= firstVisible_->number && item->number <= lastVisible_->number;
}

void ListScreen::placeWindow() {
    // Places rows downwards from firstVisible_ until the list is full, relative to listTop_, and
    // sets lastVisible_ to the last one kept. Apart from an empty chain it leaves the focus alone;
    // positionItems sees to that.
    positionsValid_ = true;
    lastVisible_ = nullptr;
    if (head_ == nullptr) {
        focused_ = nullptr;
        firstVisible_ = nullptr;
        return;
    }
    // A window start that is missing or no longer linked falls back to the head. If nothing from
    // the start onwards is shown, both window ends stay null, and the next call begins at the head
    // again.
    if (firstVisible_ == nullptr || !firstVisible_->linked) {
        firstVisible_ = head_;
    }
    while (firstVisible_ != nullptr && isHidden(*firstVisible_)) {
        firstVisible_ = firstVisible_->next;
    }
    if (firstVisible_ == nullptr) {
        return;
    }
    const int32_t dpi = owner_.uiConfig().displayScale();
    const int32_t s3 = scaled(dpi, 3);
    const int32_t s4 = scaled(dpi, 4);
    const int32_t s13 = scaled(dpi, 13);
    int32_t y = 0;
    int32_t placed = 0;
    int32_t runningSum = 0;
    CdeckItem* previousPlaced = nullptr;
    bool ranOut = true;
    for (CdeckItem* item = firstVisible_; item != nullptr; item = item->next) {
        // A hidden row gets an empty box and uses neither height nor a place of perPageLimit_.
        if (isHidden(*item)) {
            item->top = 0;
            item->bottom = 0;
            continue;
        }
        // A negative limit means no limit. A limit of 0 places nothing and leaves lastVisible_
        // null, upon which positionItems drops the focus.
        if (perPageLimit_ >= 0 && placed >= perPageLimit_) {
            ranOut = false;
            break;
        }
        item->top = y + item->spaceBefore;
        item->bottom = item->top + rowHeight(*item);
        y = item->bottom;
        if (lastVisible_ != nullptr) {
            previousPlaced = lastVisible_;
        }
        lastVisible_ = item;
        ++placed;
        // Adds up half the height of every row placed, rounded up. The compact style measures an
        // overflow against this sum.
        runningSum += (rowHeight(*item) + 1) / 2;
        // A fill item takes whatever height is left, less half its space below. In a list of 200
        // with s4 = 4 and no spaceAfter it ends at 198. Setting y to the list's height leaves
        // nothing to spread, and rows after it wait for the next window.
        if ((item->flags & CdeckItem::kFillItem) != 0 && y <= listHeight_) {
            item->bottom = listHeight_ - std::max<int32_t>(item->spaceAfter, s4) / 2;
            y = listHeight_;
            ranOut = item->next == nullptr;
            break;
        }
        // Waiting for a second row guarantees that previousPlaced is set and that a first row
        // higher than the list is still kept.
        if (y > listHeight_ && placed >= 2) {
            ranOut = false;
            if (compact_) {
                // Three rows of 40 in a list of 100 overflow by 20 against a sum of 60, so the
                // last one stays and is cut. A row of 20 and one of 200 overflow by 120 against
                // 110, so the second is left out.
                if (y - listHeight_ > runningSum) {
                    lastVisible_ = previousPlaced;
                    y = previousPlaced->bottom;
                } else {
                    y += item->spaceAfter / 2;
                }
            } else if (listHeight_ - previousPlaced->bottom < s13 && item != focused_) {
                // A row is not begun in a strip narrower than s13, unless it has the focus. At
                // scale 100 in a list of 100, rows of 30 leave 10 pixels for the fourth, which is
                // dropped; rows of 40 leave 20 for the third, which stays and is cut.
                lastVisible_ = previousPlaced;
                y = previousPlaced->bottom;
            } else {
                // Puts y below the list on purpose: spare turns negative, so neither of the steps
                // below moves the rows.
                y = listHeight_ + runningSum;
            }
            break;
        }
    }
    if (ranOut) {
        // The window holds every row only when it also starts at the first shown one.
        for (CdeckItem* item = head_; item != firstVisible_; item = item->next) {
            if (!isHidden(*item)) {
                ranOut = false;
                break;
            }
        }
    }
    const int32_t spare = listHeight_ - y;
    int32_t remaining = spare;
    // Spreads rows only when the whole list is in view: a quarter of the spare height in mode 1,
    // half in mode 2, all of it in other nonzero modes. With 40 spare in mode 1 and three rows,
    // spread is 10, the step 5, and the rows move by 0, 5 and 10; 30 remain.
    if (spare > 0 && ranOut && spreadMode_ != 0 && lastVisible_ != nullptr) {
        const int32_t spread =
            spreadMode_ == 1 ? spare / 4 : (spreadMode_ == 2 ? spare / 2 : spare);
        int32_t moved = 0;
        // A single row has no gaps to share the spread, and placed - 1 would be a division by
        // zero; it moves down by half the spread instead.
        if (placed == 1) {
            moved = spread / 2;
            lastVisible_->top += moved;
            lastVisible_->bottom += moved;
        } else {
            int32_t index = 0;
            for (CdeckItem* item = firstVisible_;; item = item->next) {
                if (!isHidden(*item)) {
                    moved = index * (spread / (placed - 1));
                    item->top += moved;
                    item->bottom += moved;
                    ++index;
                }
                if (item == lastVisible_) {
                    break;
                }
            }
        }
        remaining = spare - moved;
    }
    // Uses up a small rest, at most s3 for each row placed, by adding one pixel in front of each
    // focusable row. With 5 left and four such rows they move by 1, 2, 3 and 4. A larger rest
    // stays below the rows. The offset cannot exceed the rest, so no row is pushed out of the
    // list.
    if (remaining > 0 && remaining <= placed * s3 && lastVisible_ != nullptr) {
        int32_t offset = 0;
        for (CdeckItem* item = firstVisible_;; item = item->next) {
            if (!isHidden(*item)) {
                if (remaining > 0 && item->isFocusable()) {
                    ++offset;
                    --remaining;
                }
                item->top += offset;
                item->bottom += offset;
            }
            if (item == lastVisible_) {
                break;
            }
        }
    }
}

void ListScreen::positionItems() {
    // Settles window and focus together: the window is placed first, then a lost focus is put into
    // it, and then the window moves if the focused row does not fit. Callers set focused_ or
    // firstVisible_ beforehand and rely on this to make the two agree.
    placeWindow();
    if (firstVisible_ == nullptr || lastVisible_ == nullptr) {
        focused_ = nullptr;
        updateIndicators();
        return;
    }
    if (focused_ == nullptr || !inWindow(focused_)) {
        focused_ = firstVisible_;
        // Stops at the last row of the window if none before it can take the focus, so focused_ is
        // never null here, but it may be a row that is not focusable.
        while (focused_ != lastVisible_ && !focused_->isFocusable()) {
            focused_ = focused_->next;
        }
    }
    // A focused row that ends below the list scrolls the list by whole rows: the rows moved up
    // by the overflow alone would leave the first one cut at the list's top, or paint it with
    // its caption over the title and the header strip above the list. The focused row lies
    // after the first visible one, so the walk ends on it at the latest.
    while ((!inWindow(focused_) || focused_->bottom > listHeight_) && firstVisible_ != nullptr &&
           firstVisible_ != focused_) {
        // placeWindow passes over a hidden row here. It has to run at every step, because the
        // rows' places count from the new first row.
        firstVisible_ = firstVisible_->next;
        placeWindow();
    }
    // Only a focused row higher than the whole list still moves up by its overflow.
    if (const int32_t d = focused_->bottom - listHeight_; d >= 1 && inWindow(focused_)) {
        // All rows of the window move, so that their distances stay the same. A focused row of 120
        // in a list of 100 gets the top -20: its end is in view and its beginning is cut.
        for (CdeckItem* item = firstVisible_;; item = item->next) {
            item->top -= d;
            item->bottom -= d;
            if (item == lastVisible_) {
                break;
            }
        }
    }
    updateIndicators();
}

void ListScreen::updateIndicators() {
    // The indicators follow the focus, not the window: they stay while some row other than a
    // separator lies before or after the focused one, as a press on them steps the focus.
    // canScroll answers the different question of what lies outside the window.
    bool before = false;
    bool after = false;
    if (focused_ != nullptr) {
        for (CdeckItem* item = focused_->previous; item != nullptr && !before;
             item = item->previous) {
            before = item->kind != CdeckItem::kSeparator;
        }
        for (CdeckItem* item = focused_->next; item != nullptr && !after; item = item->next) {
            after = item->kind != CdeckItem::kSeparator;
        }
    }
    topIndicator_.setHidden(!before);
    bottomIndicator_.setHidden(!after);
    CanvasBar* bar = barInUse();
    if (bar == nullptr || !shown_) {
        return;
    }
    if (pagingLabels_) {
        // 2 stands for a direction in which the page can still move, 1 for one in which it cannot.
        bar->setPagingLabels(canScroll(false) ? 2 : 1, canScroll(true) ? 2 : 1);
    } else if (hasEntryLine_) {
        const bool entry = focused_ != nullptr && focused_->kind == CdeckItem::kTextEntry &&
                           !owner_.uiConfig().hasHardwareKeyboard();
        bar->setEntryMode(entry ? 2 : 1);
    }
}

bool ListScreen::canScroll(bool forward) const {
    if (forward) {
        // Rows that cannot take the focus do not count as something to scroll to, so a trailing
        // separator outside the window does not keep the forward mark alight.
        const CdeckItem* from = lastVisible_ != nullptr ? lastVisible_->next : nullptr;
        if (lastVisible_ == nullptr && firstVisible_ == nullptr) {
            return false;
        }
        // A last row that the view's bottom cuts stands whole only after a scroll.
        if (lastVisible_ != nullptr && lastVisible_->bottom > listHeight_ &&
            lastVisible_->isFocusable() && lastVisible_ != firstVisible_) {
            return true;
        }
        for (const CdeckItem* item = from; item != nullptr; item = item->next) {
            if (item->isFocusable()) {
                return true;
            }
        }
        return false;
    }
    // Begins before the window's first row, so a first row that positionItems has shifted past the
    // top edge does not count as scrollable.
    const CdeckItem* from = firstVisible_ != nullptr ? firstVisible_->previous : nullptr;
    for (const CdeckItem* item = from; item != nullptr; item = item->previous) {
        if (item->isFocusable()) {
            return true;
        }
    }
    return false;
}

void ListScreen::relayoutItems(bool forgetFocus, bool paint) {
    // Dropping the focus lets positionItems choose the first focusable row of the window.
    // firstVisible_ is kept, so a caller that wants the top of the list sets it first, as
    // onFilterKey does.
    if (forgetFocus) {
        focused_ = nullptr;
    }
    positionsValid_ = false;
    positionItems();
    if (paint && shown_) {
        repaint();
    }
}

// Items.

void ListScreen::linkAtEnd(CdeckItem* item) {
    // There is no pointer to the tail, so each append walks the whole chain.
    CdeckItem* tail = head_;
    while (tail != nullptr && tail->next != nullptr) {
        tail = tail->next;
    }
    item->previous = tail;
    item->next = nullptr;
    if (tail != nullptr) {
        tail->next = item;
    } else {
        head_ = item;
        firstVisible_ = item;
    }
    // Rows are numbered from 0 without gaps, so the count is the next free number.
    item->number = static_cast<int16_t>(count_);
    ++count_;
    item->linked = true;
    positionsValid_ = false;
}

// Hands the row over to the screen, which keeps it until it is removed or cleared with destroy
// set. The returned pointer is for the caller's use, null if the row was refused.
CdeckItem* ListScreen::appendItem(std::unique_ptr<CdeckItem> item) {
    if (!item || item->linked) {
        return nullptr;
    }
    CdeckItem* raw = item.get();
    owned_.push_back(std::move(item));
    linkAtEnd(raw);
    return raw;
}

// Links a row without owning it: the caller has to keep it alive while it is in the list, and
// removing it with destroy set frees nothing.
void ListScreen::appendItem(CdeckItem* item) {
    if (item == nullptr || item->linked) {
        return;
    }
    linkAtEnd(item);
}

void ListScreen::appendItems(std::span<CdeckItem* const> items, int32_t start, int32_t count) {
    // A range that runs past the end is cut: five items with start 3 and count 10 append the items
    // 3 and 4. A negative start or count, or a start beyond the end, appends nothing.
    if (start < 0 || count < 0 || static_cast<size_t>(start) > items.size()) {
        return;
    }
    const size_t end = std::min(items.size(), static_cast<size_t>(start) + count);
    for (size_t i = static_cast<size_t>(start); i < end; ++i) {
        appendItem(items[i]);
    }
}

void ListScreen::renumberFrom(CdeckItem* item, int32_t number) {
    for (; item != nullptr; item = item->next) {
        item->number = static_cast<int16_t>(number++);
    }
}

void ListScreen::insertItemBefore(CdeckItem* before, CdeckItem* item) {
    // Both rows are checked first, since a row already in a chain would tear that chain apart. The
    // new row is linked but not owned.
    if (before == nullptr || !before->linked || item == nullptr || item->linked) {
        return;
    }
    item->previous = before->previous;
    item->next = before;
    if (before->previous != nullptr) {
        before->previous->next = item;
    } else {
        head_ = item;
    }
    before->previous = item;
    // The window would otherwise begin below the new row and leave it out of sight.
    if (firstVisible_ == before) {
        firstVisible_ = item;
    }
    item->linked = true;
    ++count_;
    // The new row takes over the number of the one it precedes, and all rows from there on move up
    // by one.
    renumberFrom(item, before->number);
    positionsValid_ = false;
}

void ListScreen::removeItem(CdeckItem* item, bool destroy) {
    if (item == nullptr || !item->linked) {
        return;
    }
    // Comes first, while the row still exists, so that typed text reaches it and editing_ does not
    // point to a destroyed row.
    if (editing_ == item) {
        endItemInteraction();
    }
    CdeckItem* following = item->next;
    // Every pointer that may name the row moves to a neighbour or becomes null before the links
    // are cut; after a destroy it would dangle.
    if (focused_ == item) {
        focused_ = following != nullptr ? following : item->previous;
    }
    if (firstVisible_ == item) {
        firstVisible_ = following != nullptr ? following : item->previous;
    }
    if (lastVisible_ == item) {
        lastVisible_ = nullptr;
    }
    if (tapped_ == item) {
        tapped_ = nullptr;
    }
    if (head_ == item) {
        head_ = following;
    }
    if (item->previous != nullptr) {
        item->previous->next = following;
    }
    if (following != nullptr) {
        following->previous = item->previous;
    }
    // Closes the gap: the next row takes the removed row's number, so that count_ stays the next
    // free one.
    renumberFrom(following, item->number);
    item->next = nullptr;
    item->previous = nullptr;
    item->linked = false;
    --count_;
    positionsValid_ = false;
    // Without destroy an owned row stays in owned_ though it is out of the list, and can be linked
    // again through the pointer form of appendItem.
    if (destroy) {
        std::erase_if(
            owned_, [item](const std::unique_ptr<CdeckItem>& held) { return held.get() == item; });
    }
}

void ListScreen::clearItems(bool destroy) {
    // The edit ends before any row goes, so that the typed text is written into a row that still
    // exists. The header is not part of the chain and stays.
    endItemInteraction();
    for (CdeckItem* item = head_; item != nullptr;) {
        CdeckItem* following = item->next;
        item->next = nullptr;
        item->previous = nullptr;
        item->linked = false;
        item = following;
    }
    head_ = nullptr;
    focused_ = nullptr;
    firstVisible_ = nullptr;
    lastVisible_ = nullptr;
    tapped_ = nullptr;
    count_ = 0;
    positionsValid_ = false;
    if (destroy) {
        // Also frees owned rows that were taken out of the list earlier without being destroyed.
        owned_.clear();
    }
}

CdeckItem* ListScreen::findItemById(int32_t id) const {
    for (CdeckItem* item = head_; item != nullptr; item = item->next) {
        if (item->itemId == id) {
            return item;
        }
    }
    return nullptr;
}

CdeckItem* ListScreen::findItemByNumber(int32_t number) const {
    for (CdeckItem* item = head_; item != nullptr; item = item->next) {
        if (item->number == number) {
            return item;
        }
    }
    return nullptr;
}

// Null asks for the first such row of the list, so a caller can walk all enabled rows by passing
// each result back in.
CdeckItem* ListScreen::nextEnabledItem(CdeckItem* after) const {
    for (CdeckItem* item = after != nullptr ? after->next : head_; item != nullptr;
         item = item->next) {
        if (item->isFocusable() && !item->isDisabled()) {
            return item;
        }
    }
    return nullptr;
}

bool ListScreen::setItemEnabled(int32_t id, bool enabled) {
    // Several rows may share an id, and all of them are changed. The result is true if at least
    // one was switched; repainting is left to the caller.
    bool changed = false;
    for (CdeckItem* item = head_; item != nullptr; item = item->next) {
        if (item->itemId != id || item->isDisabled() == !enabled) {
            continue;
        }
        if (enabled) {
            item->flags &= ~CdeckItem::kDisabled;
        } else {
            item->flags |= CdeckItem::kDisabled;
        }
        changed = true;
    }
    return changed;
}

// Locked rows ignore selection in onSelect and taps in pointerReleased.
void ListScreen::setItemLocked(int32_t id, bool locked) {
    for (CdeckItem* item = head_; item != nullptr; item = item->next) {
        if (item->itemId != id) {
            continue;
        }
        if (locked) {
            item->flags |= CdeckItem::kLocked;
        } else {
            item->flags &= ~CdeckItem::kLocked;
        }
    }
}

void ListScreen::setHeaderItem(std::unique_ptr<CdeckItem> item) {
    // The old header is destroyed by the assignment below, so an edit in it has to end first. The
    // list is laid out again because its top follows the header's height; a null item removes the
    // header.
    if (editing_ != nullptr && editing_ == header_.get()) {
        endItemInteraction();
    }
    header_ = std::move(item);
    layoutList();
}

// Focus and scrolling.

bool ListScreen::scrollDownOne() {
    // Moves the window's start to the next shown row. At the last one it returns false and changes
    // nothing, which ends the loop in scrollIntoView.
    if (firstVisible_ == nullptr) {
        return false;
    }
    CdeckItem* following = firstVisible_->next;
    while (following != nullptr && isHidden(*following)) {
        following = following->next;
    }
    if (following == nullptr) {
        return false;
    }
    firstVisible_ = following;
    placeWindow();
    return true;
}

void ListScreen::scrollIntoView(CdeckItem* item) {
    if (item == nullptr || !item->linked) {
        return;
    }
    if (!positionsValid_) {
        placeWindow();
    }
    // A row above the window becomes its first row at once. A row below is approached one row at a
    // time, so the window moves no further than needed.
    if (firstVisible_ != nullptr && item->number < firstVisible_->number) {
        firstVisible_ = item;
        placeWindow();
        return;
    }
    // The count bounds the loop for a row that can never be in the window, such as a hidden one.
    for (int32_t guard = 0; guard < count_ && !inWindow(item); ++guard) {
        if (!scrollDownOne()) {
            break;
        }
    }
}

bool ListScreen::stepFocus(bool forward) {
    if (!positionsValid_) {
        positionItems();
    }
    if (focused_ == nullptr) {
        return false;
    }
    CdeckItem* candidate = forward ? focused_->next : focused_->previous;
    while (candidate != nullptr && !candidate->isFocusable()) {
        candidate = forward ? candidate->next : candidate->previous;
    }
    if (candidate == nullptr) {
        return false;
    }
    // The focus is set before scrolling because placeWindow keeps a cut last row if it is the
    // focused one. scrollIntoView may leave the row cut; positionItems then brings it wholly into
    // view.
    focused_ = candidate;
    scrollIntoView(candidate);
    positionItems();
    // The row left behind gives up the text box here, after the new focus is settled, and takes
    // over what was typed.
    if (editing_ != nullptr && editing_ != focused_) {
        endItemInteraction();
    }
    itemEventHook();
    onFocusMoved();
    return true;
}

void ListScreen::focusItem(CdeckItem* item, bool paint) {
    filterActive_ = 0;
    endItemInteraction();
    // An unsuitable row is treated like none: the focus stays where it is, but an open edit has
    // ended and a requested repaint still takes place.
    if (item == nullptr || !item->linked || !item->isFocusable()) {
        item = nullptr;
    }
    const bool moved = item != nullptr && item != focused_;
    if (moved) {
        focused_ = item;
        scrollIntoView(item);
        positionItems();
    }
    if (editing_ != nullptr && editing_ != focused_) {
        endItemInteraction();
    }
    if (moved) {
        itemEventHook();
        onFocusMoved();
    }
    if (paint && shown_) {
        repaint();
    }
}

CdeckItem* ListScreen::focusItemById(int32_t id, bool paint) {
    CdeckItem* item = findItemById(id);
    focusItem(item, paint);
    filterActive_ = 0;
    // Returned even if the row could not take the focus; null means that no row has this id.
    return item;
}

void ListScreen::focusItemByLetter(char16_t letter) {
    for (CdeckItem* item = head_; item != nullptr; item = item->next) {
        if (item->isDisabled() || !item->isFocusable()) {
            continue;
        }
        // Finds the first row at or after the letter, so it expects rows in alphabetical order and
        // a lower-case letter. Asked for 'c' among initials a, b and f it goes to f. Rows with
        // other initials are passed over, and without a match the focus stays.
        const char16_t initial = foldCase(item->firstLetter);
        if (initial >= u'a' && initial <= u'z' && initial >= letter) {
            focusItem(item, false);
            return;
        }
    }
}

void ListScreen::scrollToItemById(int32_t id, bool focus) {
    CdeckItem* item = findItemById(id);
    if (item == nullptr) {
        return;
    }
    // The row becomes the top of the window. With focus set, the first focusable row from it on is
    // focused; without it, positionItems replaces a focus that is no longer in the window.
    firstVisible_ = item;
    if (focus) {
        CdeckItem* target = item;
        while (target != nullptr && !target->isFocusable()) {
            target = target->next;
        }
        focused_ = target;
    }
    positionsValid_ = false;
    positionItems();
}

void ListScreen::pageDown() {
    // The next page starts at the first focusable row after the window, so separators between are
    // skipped. The old focus falls out of the window and positionItems puts it on the new first
    // row.
    CdeckItem* start = lastVisible_ != nullptr ? lastVisible_->next : head_;
    while (start != nullptr && !start->isFocusable()) {
        start = start->next;
    }
    if (start == nullptr) {
        return;
    }
    firstVisible_ = start;
    positionsValid_ = false;
    positionItems();
    repaint();
    onFocusMoved();
}

void ListScreen::pageUp() {
    if (firstVisible_ == nullptr) {
        return;
    }
    // Walks backwards from the window's start while whole rows still fit. In a list of 100 with
    // rows of 30 the room goes 70, 40, 10 and then -20, so the new page starts three rows back.
    int32_t room = listHeight_;
    int32_t taken = 0;
    CdeckItem* earliest = nullptr;
    for (CdeckItem* item = firstVisible_->previous; item != nullptr; item = item->previous) {
        if (!item->isFocusable()) {
            continue;
        }
        if (perPageLimit_ >= 0 && taken >= perPageLimit_) {
            break;
        }
        room -= rowHeight(*item) + item->spaceBefore;
        if (room < 0) {
            break;
        }
        earliest = item;
        ++taken;
    }
    if (earliest == nullptr) {
        return;
    }
    // The focus goes up with the page, as it goes down with it: a focused row left below the
    // new page would scroll the list back to show it whole.
    if (focused_ != nullptr && focused_->number >= firstVisible_->number) {
        focused_ = nullptr;
    }
    firstVisible_ = earliest;
    positionsValid_ = false;
    positionItems();
    repaint();
    onFocusMoved();
}

// Letters.

char16_t ListScreen::keyToLetter(int32_t key) {
    if (key == kBackKey) {
        return kBackKey;
    }
    // With this bit set each key has one letter, so the multi-tap state is not used.
    if ((owner_.uiConfig().keyboardWord() & 2) != 0) {
        lastFilterKey_ = key;
        return digitKeyboardLetter(key);
    }
    if (key < '1' || key > '9') {
        return 0;
    }
    const int32_t row = key - '1';
    // The same key pressed again takes the next letter of its row: '2' gives a, b, c and then
    // finds an empty cell and returns to a. A different key starts at the first letter. Time
    // between presses plays no part here.
    if (key == lastFilterKey_) {
        multiTapIndex_ = multiTapIndex_ + 1 >= kTableColumns ? 0 : multiTapIndex_ + 1;
    } else {
        multiTapIndex_ = 0;
    }
    if (letters_[row][multiTapIndex_] == 0) {
        multiTapIndex_ = 0;
    }
    lastFilterKey_ = key;
    return letters_[row][multiTapIndex_];
}

void ListScreen::onFilterKey(int32_t key) {
    const char16_t letter = keyToLetter(key);
    // The back key ends an active filter: all rows are enabled again and the focus goes by the
    // first row's letter. Without a filter it is ignored below.
    if (letter == kBackKey && filterActive_ != 0) {
        filterActive_ = 0;
        for (CdeckItem* item = head_; item != nullptr; item = item->next) {
            item->flags &= ~CdeckItem::kDisabled;
        }
        if (head_ != nullptr) {
            focusItemByLetter(foldCase(head_->firstLetter));
        }
        positionsValid_ = false;
        repaint();
        return;
    }
    if (letter == 0 || letter == kBackKey) {
        return;
    }
    filterActive_ = 1;
    // Filtering leaves every row in the list and marks those that do not match by kDisabled, the
    // same flag that setItemEnabled uses. The window goes back to the head so that the result is
    // seen from its start.
    firstVisible_ = head_;
    const char16_t folded = foldCase(letter);
    for (CdeckItem* item = head_; item != nullptr; item = item->next) {
        // Only Latin letters have a case: folding any other character by 32 would match
        // unrelated rows ('Q' and '1').
        if (foldCase(item->firstLetter) == folded) {
            item->flags &= ~CdeckItem::kDisabled;
        } else {
            item->flags |= CdeckItem::kDisabled;
        }
    }
    relayoutItems(true, true);
}

// Keys.

void ListScreen::startKeyRepeat(int32_t key, int32_t firstDelayMs, int32_t repeatDelayMs) {
    // Without a timer a held key simply does not repeat.
    if (keyRepeatTimer_ != nullptr) {
        keyRepeatTimer_->start(key, firstDelayMs, repeatDelayMs);
    }
}

void ListScreen::stopKeyRepeat() {
    if (keyRepeatTimer_ != nullptr) {
        keyRepeatTimer_->stop();
    }
}

void ListScreen::repaint() {
    if (canvas_ != nullptr) {
        (void)canvas_->repaintAll();
    }
}

void ListScreen::repaintList() {
    if (shown_ && canvas_ != nullptr) {
        (void)canvas_->repaintRect(listLeft_, listTop_, listWidth(false), listHeight_);
    }
}

void ListScreen::onKey(int32_t phase, int32_t code) {
    if (!positionsValid_) {
        positionItems();
    }
    // The filter works on phase 1, while phase 0 starts the repeat, and that only when a row is
    // focused and no text is being typed.
    if (phase == 1 && keyReleaseForwarding_) {
        onFilterKey(code);
    } else if (phase == 0 && focused_ != nullptr && editing_ == nullptr) {
        startKeyRepeat(code, kKeyFirstDelayMs, 0);
    }
    UiComponent::onKey(phase, code);
}

void ListScreen::onUp(int32_t phase, int32_t /*key*/) {
    if (phase == 0) {
        if (stepFocus(false)) {
            repaint();
        }
        // A successful step has closed the edit of the row it left. An edit still open at this
        // point keeps the repeat from starting.
        if (editing_ == nullptr) {
            startKeyRepeat(kRepeatUp, kStepFirstDelayMs, kStepRepeatMs);
        }
        return;
    }
    stopKeyRepeat();
    // Editing begins in the later phase, so a held key passes over text rows without opening the
    // text box on each. A screen with a header does not open rows this way.
    if (editing_ == nullptr && !header_) {
        beginItemEdit(focused_);
    }
}

void ListScreen::onDown(int32_t phase, int32_t /*key*/) {
    if (phase == 0) {
        if (stepFocus(true)) {
            repaint();
        }
        if (editing_ == nullptr) {
            startKeyRepeat(kRepeatDown, kStepFirstDelayMs, kStepRepeatMs);
        }
        return;
    }
    stopKeyRepeat();
    if (editing_ == nullptr && !header_) {
        beginItemEdit(focused_);
    }
}

int32_t ListScreen::keyRepeated(int32_t key, int32_t /*kind*/) {
    if (key != kRepeatUp && key != kRepeatDown) {
        return 0;
    }
    const bool forward = key == kRepeatDown;
    if (!stepFocus(forward)) {
        return 0;
    }
    repaint();
    // Returns 1 while something lies further on in the same direction and 0 at the end. A
    // remaining row that cannot take the focus still gives 1; the next call then fails in
    // stepFocus and gives 0.
    return canScroll(forward) || (forward ? focused_->next : focused_->previous) != nullptr ? 1 : 0;
}

void ListScreen::onRight(int32_t phase, int32_t key) {
    // In horizontal mode the key belongs to the list: phase 1 goes to onHorizontalKey and phase 0
    // is dropped, so the base class sees neither.
    if (!horizontalMode_) {
        UiComponent::onRight(phase, key);
    } else if (phase == 1) {
        onHorizontalKey(key);
    }
}

void ListScreen::onLeft(int32_t phase, int32_t key) {
    if (!horizontalMode_) {
        UiComponent::onLeft(phase, key);
    } else if (phase == 1) {
        onHorizontalKey(key);
    }
}

void ListScreen::onSelect(int32_t phase, int32_t /*key*/) {
    if (phase != 1) {
        return;
    }
    if (!positionsValid_) {
        positionItems();
    }
    // With no rows, no header and no edit there is nothing to select, so the key leaves the
    // screen.
    if (editing_ == nullptr && firstVisible_ == nullptr && !header_) {
        goBack();
        return;
    }
    CdeckItem* item = focused_;
    if (item == nullptr || item->isDisabled() || item->isLocked()) {
        return;
    }
    if (item->kind != CdeckItem::kTextEntry) {
        // The typed text has to be in its row before onItemActivated runs, which may read it.
        endItemInteraction();
        onItemActivated(item, 0);
        return;
    }
    // Only the slots 0..5 have a history; -1 means none.
    if (auto* entry = dynamic_cast<TextBoxItem*>(item); entry != nullptr && entry->hasHistory()) {
        owner_.showTextHistory(entry->historyField, entry->itemId, String(entry->getLabel()), this);
    }
}

void ListScreen::onCommand(Command* command) {
    // Falls back to the owner's canvas while the screen has none of its own. The command is
    // recognised by comparing pointers with the canvas's own paging commands.
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas == nullptr || command == nullptr) {
        return;
    }
    if (command == canvas->command(SysCanvas::kNextPage)) {
        pageDown();
    } else if (command == canvas->command(SysCanvas::kPrevPage)) {
        pageUp();
    }
}

void ListScreen::onHistoryChosen(int32_t value, const String& text) {
    // The value is taken as an item id, the one onSelect passed along with its request. If the row
    // is gone or is no text row, the choice is dropped.
    if (auto* entry = dynamic_cast<TextBoxItem*>(findItemById(value)); entry != nullptr) {
        entry->setLabel(text);
        repaint();
    }
}

// Editing.

TextBox* ListScreen::textBoxEditing(const CdeckItem* item) const {
    // The canvas's text box serves all rows in turn, so it is handed out only for the row in
    // editing_; for null or any other row the answer is null.
    if (item == nullptr || item != editing_) {
        return nullptr;
    }
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    return canvas != nullptr ? canvas->textBox() : nullptr;
}

void ListScreen::beginItemEdit(CdeckItem* item) {
    // Passing a row that is not a text entry, or null, therefore still ends the edit of another
    // row and then does nothing more.
    if (editing_ != nullptr && editing_ != item) {
        endItemInteraction();
    }
    auto* entry = dynamic_cast<TextBoxItem*>(item);
    if (entry == nullptr || entry->kind != CdeckItem::kTextEntry || !shown_) {
        return;
    }
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    TextBox* box = canvas != nullptr ? canvas->textBox() : nullptr;
    if (box == nullptr) {
        return;
    }
    if (!positionsValid_) {
        positionItems();
    }
    editing_ = entry;
    box->setStyle(entry->labelFont(), entry->textBoxTextColour, entry->backgroundColour);
    box->setInputMode(entry->inputMode, entry->maxLength);
    const bool isHeader = entry == header_.get();
    // Rows are placed relative to the list, the header is not, and the box needs screen
    // coordinates. It lies 4 pixels inside the row's box on either side, hence the width less 8.
    const int32_t x = listLeft_ + entry->boxX + 4;
    const int32_t y = entry->top + (isHeader ? 0 : listTop_) + entry->insetY;
    const int32_t h = entry->bottom - entry->top;
    box->setBounds(x, y, entry->width() - 8, h - 2 * entry->insetY);
    box->setText(entry->text);
    // With everything selected the first key typed replaces the old text.
    box->selectAll();
    box->setVisible(true);
    box->setFocused(true);
    // The platform answers where the input panel begins (its top edge on the screen); a line
    // that reaches past it would be typed into unseen.
    const int32_t panelTop = owner_.sysServices().GetInputPanelHeight();
    const int32_t itemBottom = entry->bottom + (isHeader ? 0 : listTop_);
    // A row whose bottom lies below the panel's top edge, say at 300 with the panel at 220,
    // becomes the first row of the window, and the edit is set up again at its new place.
    // editGuard_ allows this once: a row still covered at the top of the list would otherwise
    // recurse without end. A negative answer skips the step.
    if (!isHeader && panelTop >= 0 && !editGuard_ && itemBottom > panelTop) {
        editGuard_ = true;
        firstVisible_ = entry;
        positionsValid_ = false;
        positionItems();
        // Cleared directly and not through endItemInteraction, so the box stays open and nothing
        // is written back.
        editing_ = nullptr;
        beginItemEdit(entry);
        editGuard_ = false;
        repaint();
    }
}

void ListScreen::endItemInteraction() {
    CdeckItem* item = editing_;
    if (item == nullptr) {
        return;
    }
    // The box has to be fetched before editing_ is cleared, because textBoxEditing answers only
    // for the row being edited.
    TextBox* box = textBoxEditing(item);
    editing_ = nullptr;
    if (box == nullptr) {
        return;
    }
    if (auto* entry = dynamic_cast<TextBoxItem*>(item); entry != nullptr) {
        const String typed = box->getText();
        if (!typed.equals(entry->text)) {
            entry->text = typed;
            // The qualified call runs the base class's setLabel whatever the text row's own class
            // does, and only when the text has changed.
            entry->CdeckItem::setLabel(typed);
        }
    }
    box->setVisible(false);
    box->setFocused(false);
}

void ListScreen::storeTextHistory() {
    // Ends the edit first, so that text still in the box is in its row and goes into the history
    // as well.
    endItemInteraction();
    for (CdeckItem* item = head_; item != nullptr; item = item->next) {
        auto* entry = dynamic_cast<TextBoxItem*>(item);
        if (entry == nullptr || isHidden(*entry) || !entry->hasHistory()) {
            continue;
        }
        owner_.storeTextHistory(entry->historyField, entry->text);
    }
    // Saved once after the loop, when all entries have been handed over.
    owner_.saveTextHistory(0, 0);
}

// Showing.

void ListScreen::refresh() {
    if (header_) {
        header_->setLabel(String(u""));
    }
}

void ListScreen::show() {
    UiComponent::show();
    // Rows are stretched once per showing; onHide clears the flag. It comes before positionItems,
    // which uses the new heights.
    if (stretchTrigger_ != 0 && !stretchedOnce_) {
        stretchedOnce_ = true;
        distributeSpareHeight();
    }
    // Set before positionItems, because updateIndicators reads it to decide whether the bar's
    // entry mode is changed at all.
    hasEntryLine_ = header_ && header_->kind == CdeckItem::kTextEntry;
    for (CdeckItem* item = head_; item != nullptr && !hasEntryLine_; item = item->next) {
        hasEntryLine_ = item->kind == CdeckItem::kTextEntry;
    }
    positionItems();
    // Runs last, since the box is placed by the rows' positions. A header takes the text box in
    // preference to the focused row.
    beginItemEdit(header_ ? header_.get() : focused_);
}

void ListScreen::onHide() {
    endItemInteraction();
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr && canvas->textBox() != nullptr) {
        // Hides the box even if no row here was being edited.
        canvas->textBox()->setVisible(false);
    }
    stretchedOnce_ = false;
}

void ListScreen::setSize(int32_t width, int32_t height) {
    UiComponent::setSize(width, height);
    sideMargin_ = style_ == kCompactStyle ? (width * 2) / 100 : (width * 5) / 100;
    // Has to precede the loop: the rows wrap their text to the width that the layout yields.
    layoutList();
    for (CdeckItem* item = head_; item != nullptr; item = item->next) {
        item->relayout(listWidth(false), true);
    }
    // Rewrapped rows may be higher, so the focused row can fall out of the window and
    // positionItems would pick another. The former one is then scrolled back in and focused again.
    CdeckItem* keep = focused_;
    positionItems();
    if (keep != nullptr && keep->linked && keep != focused_) {
        focused_ = keep;
        scrollIntoView(keep);
        positionItems();
    }
}

void ListScreen::addHeaderStrip(int32_t height) {
    UiComponent::addHeaderStrip(height);
    layoutList();
}

void ListScreen::setNoticeText(const String& text) {
    // Null is turned into an empty text, so length() can be asked without a test. The text is
    // wrapped here once, and paintBody draws it when the window has no rows.
    noticeText_ = text.isNull() ? String(u"") : text;
    if (noticeText_.length() > 0) {
        noticeWrap_.setText(noticeText_);
        (void)owner_.textFormatter().wrapText(noticeWrap_, font_, kNoticeLines,
                                              listWidth(false) - 2, true);
    } else {
        noticeWrap_.clearText();
    }
}

void ListScreen::setNoticeTextById(int32_t textId) {
    setNoticeText(owner_.textTable().getText(textId));
}

// Pointer.

bool ListScreen::inListArea(int32_t x, int32_t y) const {
    // Both ends count as inside, as listRight_ and listBottom_ are the last pixels of the list.
    return x >= listLeft_ && x <= listRight_ && y >= listTop_ && y <= listBottom_;
}

CdeckItem* ListScreen::itemAt(int32_t x, int32_t y) const {
    if (!inListArea(x, y) || firstVisible_ == nullptr || lastVisible_ == nullptr) {
        return nullptr;
    }
    const int32_t row = y - listTop_;
    // Stays within the window, because rows outside it may still hold places from an earlier
    // layout. The bottom is exclusive, since the next row can start on the same pixel; a point in
    // a gap yields null.
    for (CdeckItem* item = firstVisible_;; item = item->next) {
        if (!isHidden(*item) && row >= item->top && row < item->bottom) {
            return item;
        }
        if (item == lastVisible_) {
            return nullptr;
        }
    }
}

void ListScreen::pointerPressed(int32_t x, int32_t y) {
    stopKeyRepeat();
    if (!positionsValid_) {
        positionItems();
    }
    pressInList_ = false;
    CdeckItem* before = focused_;
    // The indicators are tested first; a press on one steps the focus like a key and repeats while
    // held. A press in the list merely moves the focus, and the row acts on release.
    if (!topIndicator_.isHidden() && topIndicator_.contains(x, y)) {
        (void)stepFocus(false);
        startKeyRepeat(kRepeatUp, kStepFirstDelayMs, kStepRepeatMs);
    } else if (!bottomIndicator_.isHidden() && bottomIndicator_.contains(x, y)) {
        (void)stepFocus(true);
        startKeyRepeat(kRepeatDown, kStepFirstDelayMs, kStepRepeatMs);
    } else if (inListArea(x, y)) {
        pressInList_ = true;
        if (CdeckItem* item = itemAt(x, y); item != nullptr && item->isFocusable()) {
            focused_ = item;
            positionItems();
            if (item != before) {
                itemEventHook();
                onFocusMoved();
            }
        }
        if (focused_ != nullptr && horizontalMode_ && keyRepeatTimer_ != nullptr) {
            keyRepeatTimer_->startTick(kLongPressMs);
        }
    }
    // A new focus ends the old row's edit and forgets the first of two taps, so both have to fall
    // on the same row.
    if (focused_ != before) {
        endItemInteraction();
        updateIndicators();
        tapped_ = nullptr;
        repaint();
    }
}

void ListScreen::pointerReleased(int32_t x, int32_t y) {
    stopKeyRepeat();
    if ((!topIndicator_.isHidden() && topIndicator_.contains(x, y)) ||
        (!bottomIndicator_.isHidden() && bottomIndicator_.contains(x, y))) {
        // The edit starts once the repeat has ended, on the row where the focus came to rest, as
        // it does in onUp.
        if (editing_ == nullptr && !header_) {
            beginItemEdit(focused_);
        }
        return;
    }
    // The press must have begun in the list too, so a pointer dragged in from elsewhere triggers
    // nothing.
    if (!pressInList_ || !inListArea(x, y) || focused_ == nullptr) {
        return;
    }
    pressInList_ = false;
    CdeckItem* item = focused_;
    const int32_t row = y - listTop_;
    const int32_t column = x - listLeft_;
    // Sliding off the row between press and release cancels the tap.
    if (row < item->top || row > item->bottom || column < item->boxX ||
        column > item->boxX + item->width()) {
        return;
    }
    if (item->isLocked()) {
        return;
    }
    if (item->kind == CdeckItem::kTextEntry) {
        beginItemEdit(item);
        return;
    }
    if (item->isDisabled()) {
        return;
    }
    // In double-tap mode the first tap merely remembers the row; a second one on it finds tapped_
    // equal and goes on to onItemTapped.
    if (doubleTapMode_ && tapped_ != item) {
        tapped_ = item;
        return;
    }
    tapped_ = nullptr;
    // The x passed on counts from the left edge of the row's box.
    onItemTapped(item, column - item->boxX);
}

// Painting.

void ListScreen::paintBody(Graphics& graphics) {
    if (!positionsValid_) {
        positionItems();
    }
    paintBackground(graphics);
    // The clip is saved because each row sets its own; it is put back at the end in screen
    // coordinates, after the translation has been undone.
    const int32_t clipX = graphics.getClipX();
    const int32_t clipY = graphics.getClipY();
    const int32_t clipW = graphics.getClipWidth();
    const int32_t clipH = graphics.getClipHeight();
    if (header_) {
        const int32_t top = header_->top - header_->spaceBefore;
        // The origin lies spaceBefore above the header's box. Each translation is undone by its
        // negative, so the graphics end where they began.
        graphics.translate(listLeft_, top);
        header_->paint(graphics, header_->bottom - header_->top, true);
        graphics.translate(-listLeft_, -top);
    }
    graphics.translate(listLeft_, listTop_);
    // The clip as the rows see it, from the list's top left. A row that the list shows in
    // part (the compact style keeps a last row that overflows) ends at the list's edge, so that
    // the scroll marks beyond it stay in sight.
    const int32_t left = clipX - listLeft_;
    const int32_t top = clipY - listTop_;
    const int32_t rowsTop = std::max(top, 0);
    const int32_t rowsBottom = std::min(top + clipH, listHeight_);
    if (firstVisible_ != nullptr && lastVisible_ != nullptr) {
        for (CdeckItem* item = firstVisible_;; item = item->next) {
            // The clip begins spaceBefore above the row, where a caption is drawn. For a row from
            // 80 to 120 in a list of 100 it ends at 100, while paint is still given the full
            // height of 40.
            const int32_t rowTop = std::max(item->top - item->spaceBefore, rowsTop);
            const int32_t rowBottom = std::min(item->bottom, rowsBottom);
            if (!isHidden(*item) && rowBottom > rowTop) {
                // Set before the translation to the row, because rowTop counts from the list's
                // top, not from the row's.
                graphics.setClip(left, rowTop, clipW, rowBottom - rowTop);
                graphics.translate(0, item->top);
                item->paint(graphics, item->bottom - item->top, item == focused_);
                graphics.translate(0, -item->top);
                graphics.setClip(left, top, clipW, clipH);
            }
            if (item == lastVisible_) {
                break;
            }
        }
    }
    if (TextBox* box = textBoxEditing(editing_); box != nullptr) {
        // The rows have just painted over the text box, so it is drawn again on top of them.
        box->repaint();
    }
    if (firstVisible_ == nullptr && noticeText_.length() > 0 && noticeWrap_.rewind()) {
        // The title and the rows leave their own colours set.
        graphics.setColor(textColour);
        graphics.setFont(font_);
        const int32_t lineHeight = font_ != nullptr ? font_->getHeight() : 0;
        // Starting one line down leaves an empty line above the notice. A negative result from
        // drawNextLine ends the loop.
        int32_t y = lineHeight;
        while (noticeWrap_.drawNextLine(graphics, listWidth(false) / 2, y,
                                        Graphics::kTop | Graphics::kHCenter) >= 0) {
            y += lineHeight;
        }
    }
    graphics.translate(-listLeft_, -listTop_);
    graphics.setClip(clipX, clipY, clipW, clipH);
    paintScrollMarks(graphics);
}

void ListScreen::paintScrollMarks(Graphics& graphics) {
    // After the rows, so that no row covers them.
    graphics.setColor(textColour);
    const int32_t dpi = owner_.uiConfig().displayScale();
    const int32_t s6 = scaled(dpi, 6);
    const int32_t s9 = scaled(dpi, 9);
    // At scale 100 h is 9 - 3 = 6, so each mark is a triangle 6 high and 12 wide. The forward tip
    // lies 5 pixels below listBottom_, in the strip that layoutList kept free. The coordinates are
    // those of the screen.
    const int32_t h = s9 - s6 / 2;
    const int32_t arrowX = owner_.uiConfig().uiLeftToRight() ? listRight_ - h : listLeft_ + h;
    // The marks depend on what the window leaves out, whereas the touch indicators depend on the
    // focus, so one can show without the other.
    if (canScroll(true)) {
        const int32_t tip = listBottom_ + s6 / 2 + 2;
        graphics.fillTriangle(arrowX, tip, arrowX - h, tip - h, arrowX + h, tip - h);
    }
    if (canScroll(false)) {
        const int32_t tip = listTop_ - 2 - s6 / 2;
        graphics.fillTriangle(arrowX, tip, arrowX - h, tip + h, arrowX + h, tip + h);
    }
}

}  // namespace kelvor
