/*
 * Turns the handler's change bits into list rows and keeps one row highlighted. Both refresh and
 * onShow lead to onHandlerUpdate, which passes the bits and the current entry to applyChanges;
 * that edits the list and ends in selectIndex. The rows belong to rows_, while the list, tail_ and
 * highlighted_ hold plain pointers to them. A row must therefore leave the list, and those
 * pointers must be cleared, whenever it is deleted.
 */
#include "screens/ItineraryScreen.h"

#include <algorithm>
#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "navigation/session/ItineraryEntry.h"
#include "navigation/session/ItineraryHandler.h"
#include "platform/Image.h"
#include "ui/CdeckIconItem.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

// The distance beside a row: with its unit, a space between.
constexpr int32_t kDistanceUnitMode = 1;
constexpr int32_t kDistanceSeparator = u' ';

}  // namespace

ItineraryScreen::ItineraryScreen(NavigatorCore& core, ItineraryHandler& handler)
    : ListScreen(core, kScreenId, kListStyle), handler_(handler) {
    layoutMode = kLayoutMode;
}

ItineraryScreen::~ItineraryScreen() {
    // The list lets go of the rows before rows_ frees them; the other order would leave it holding
    // dangling pointers.
    clearItems(false);
    rows_.clear();
    removeAllCommands();
}

void ItineraryScreen::init() {
    setMenuValue(kMenuStyle);
    setTitle(owner_.textTable().getText(kTextTitle), kAlignCentre);
    layoutList();
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

void ItineraryScreen::refresh() { onHandlerUpdate(); }

void ItineraryScreen::onPopped() { handler_.requestStop(); }

void ItineraryScreen::onShow() {
    // Done here because selectIndex usually does nothing when the index has not changed, so the
    // update below may not bring the highlight and the focus back.
    if (highlighted_ != nullptr) {
        highlighted_->setHighlighted(true);
        focusItem(highlighted_, false);
    }
    onHandlerUpdate();
}

void ItineraryScreen::onHandlerUpdate() {
    applyChanges(handler_.takeChanges(), handler_.currentEntry());
}

std::unique_ptr<CdeckIconItem> ItineraryScreen::buildRow(const ItineraryEntry& entry) {
    SharedRef<Image> icon;
    owner_.getManeuverImage(icon, entry.signValue, true);
    TextFormatter& formatter = owner_.textFormatter();
    const SharedString distance = formatter.toDisplayOrder(
        formatDistanceText(formatter, owner_.uiConfig().metricUnits(), entry.distance,
                           kDistanceUnitMode, kDistanceSeparator, false));
    // selectIndex looks rows up by entry index, which is why the index is passed along with the
    // row.
    return std::make_unique<CdeckIconItem>(*this, listWidth(true), icon, distance,
                                           entry.names.toSharedString(), entry.index);
}

void ItineraryScreen::dropRows() {
    clearItems(false);
    rows_.clear();
    // With -1 here, the next index from 0 up counts as a change, so the rebuilt list gets its
    // highlight.
    selectedIndex_ = -1;
    tail_ = nullptr;
    highlighted_ = nullptr;
}

// Clears the highlight if it is on this row, but leaves tail_ to the caller.
void ItineraryScreen::deleteRow(CdeckIconItem* row) {
    removeItem(row, false);
    if (highlighted_ == row) {
        highlighted_ = nullptr;
    }
    std::erase_if(rows_,
                  [row](const std::unique_ptr<CdeckIconItem>& held) { return held.get() == row; });
}

// Several bits may come at once, and the order of the tests matters. With 12 (4 and 8) and a tail
// present, the new row goes in before the tail and the tail is then deleted, so the new row ends
// the list.
void ItineraryScreen::applyChanges(int32_t bits, const ItineraryEntry& entry) {
    if ((bits & kRestart) != 0) {
        dropRows();
        // While the list is not ready selectIndex moves nothing, so no highlight is sought among
        // rows that are gone.
        handler_.setListReady(false);
        setNoticeText(String(u""));
    }
    if ((bits & kFirstRow) != 0) {
        rows_.push_back(buildRow(entry));
        tail_ = rows_.back().get();
        appendItem(tail_);
        handler_.setListReady(true);
        relayoutItems(true, false);
    }
    if ((bits & kEntry) != 0) {
        rows_.push_back(buildRow(entry));
        CdeckIconItem* row = rows_.back().get();
        // Noted before the insertion and given back after the relayout, so that a growing list
        // leaves the focus on the row it was on.
        CdeckItem* focused = focusedItem();
        if (tail_ != nullptr) {
            insertItemBefore(tail_, row);
        } else {
            // Without an idle row the walk's entries come in route order: the first one
            // makes the list ready.
            appendItem(row);
            handler_.setListReady(true);
        }
        relayoutItems(false, false);
        if (focused != nullptr) {
            focusItem(focused, false);
        }
    }
    if ((bits & kLast) != 0) {
        if (tail_ != nullptr) {
            deleteRow(tail_);
            tail_ = nullptr;
            relayoutItems(false, false);
        }
        handler_.setDone(true);
    }
    selectCurrent();
}

void ItineraryScreen::selectCurrent() { selectIndex(handler_.currentIndex()); }

void ItineraryScreen::selectIndex(int32_t i) {
    const int32_t count = handler_.entryCounter();
    // An unchanged index is normally ignored: 3 after 3 with ten entries moves nothing. An index
    // of -1, or a single entry, moves the highlight again each time.
    const bool move =
        handler_.listReady() && ((i >= 0 && i != selectedIndex_) || i == -1 || count == 1);
    if (move) {
        // An index out of range is stored as 0, not as itself: 12 with ten entries selects row 0.
        selectedIndex_ = i < 0 || i >= count ? 0 : i;
        auto* row = dynamic_cast<CdeckIconItem*>(focusItemById(selectedIndex_, false));
        // Null when no icon row was found for the index; the old highlight then stays.
        if (row != nullptr) {
            if (highlighted_ != nullptr && highlighted_ != row) {
                highlighted_->setHighlighted(false);
            }
            row->setHighlighted(true);
            focusItem(row, false);
            highlighted_ = row;
        }
    }
    // Runs even without a move, since applyChanges may have altered the rows.
    repaintList();
}

void ItineraryScreen::onDialogResult(bool confirmed) {
    if (confirmed) {
        dropRows();
        handler_.close();
    }
    owner_.releaseHelper(0, 0);
}

// Any answer counts as a confirmation, whatever its values; a refusal arrives through onClose.
void ItineraryScreen::onAnswer(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    onDialogResult(true);
}

void ItineraryScreen::onClose() { onDialogResult(false); }

}  // namespace kelvor
