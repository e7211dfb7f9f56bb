// Screen 405, the itinerary of the guided route: one row per instruction (its sign, its length
// and its road names) added while the itinerary handler walks the route in the background, with
// the instruction the vehicle is on highlighted.
//
// How it meets the list and the itinerary handler:
// - it is pushed, or told of new entries: refresh (the back stack runs it on every push, the
//   handler after each step of its walk); popped: onPopped (the handler's stop flag);
// - the change bits are ItineraryHandler::takeChanges: 1 restart, 2 idle (text 146 as the
//   first row, kept as the tail), 4 an entry (inserted before the tail, appended without one),
//   8 the destination (the tail removed when there is one);
// - the handler's list-ready and done flags, its entry count (entryCounter) and the current
//   index (currentIndex) drive the highlight; closing is ItineraryHandler::close;
// - the dialog result: DialogListener (the first button confirms, the second declines).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/api/DialogListener.h"
#include "ui/ListScreen.h"

namespace kelvor {

class CdeckIconItem;
class ItineraryEntry;
class ItineraryHandler;

class ItineraryScreen final : public ListScreen, public DialogListener {
public:
    static constexpr int32_t kScreenId = 405;
    static constexpr int32_t kListStyle = 1;
    static constexpr int32_t kMenuStyle = 15;
    static constexpr int32_t kLayoutMode = 4;
    static constexpr int32_t kTextTitle = 169;
    // Change bits.
    static constexpr int32_t kRestart = 1;
    static constexpr int32_t kFirstRow = 2;
    static constexpr int32_t kEntry = 4;
    static constexpr int32_t kLast = 8;

    // handler must outlive the screen.
    ItineraryScreen(NavigatorCore& core, ItineraryHandler& handler);
    ~ItineraryScreen() override;
    ItineraryScreen(const ItineraryScreen&) = delete;
    ItineraryScreen& operator=(const ItineraryScreen&) = delete;

    void init() override;
    // Pushed or told by the handler: the handler's changes.
    void refresh() override;
    void onPopped() override;
    void onShow() override;

    // The handler's change bits of its last step, with its current entry.
    void onHandlerUpdate();
    // Applies change bits in order (1, 2, 4, 8) with entry as the new row's source, then
    // selectCurrent.
    void applyChanges(int32_t bits, const ItineraryEntry& entry);
    // Highlights the handler's current entry.
    void selectCurrent();
    // Highlights entry i (0 when i is negative or not below the handler's entry count) when
    // the list is ready and the highlight should move.
    void selectIndex(int32_t i);
    // Confirmed: forgets the rows and closes the itinerary; always releases the pending helper.
    void onDialogResult(bool confirmed);

    // DialogListener.
    void onAnswer(int32_t first, int32_t second) override;
    void onClose() override;

    int32_t selectedIndex() const { return selectedIndex_; }
    CdeckIconItem* highlightedRow() const { return highlighted_; }
    CdeckIconItem* tailRow() const { return tail_; }

private:
    std::unique_ptr<CdeckIconItem> buildRow(const ItineraryEntry& entry);
    // Unlinks every row and deletes them; forgets selection, tail and highlight.
    void dropRows();
    void deleteRow(CdeckIconItem* row);

    ItineraryHandler& handler_;
    int32_t selectedIndex_ = -1;
    CdeckIconItem* highlighted_ = nullptr;
    CdeckIconItem* tail_ = nullptr;
    // The rows, owned here: the list links them in its own order.
    std::vector<std::unique_ptr<CdeckIconItem>> rows_;
};

}  // namespace kelvor
