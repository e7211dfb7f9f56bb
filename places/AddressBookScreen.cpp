/*
 * Lists the handler's entries as rows and turns commands, keys and row activation into calls on
 * the handler. Each showing has the handler refresh its list first, then rebuilds the rows and the
 * command menu from it, and only then runs the base class's show. A row's item id is its index in
 * the handler's list, and that index is what every entry action passes back. The handler owns the
 * list and the mode; the screen keeps only its command objects.
 */
#include "places/AddressBookScreen.h"

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "places/AddressBookHandler.h"
#include "places/PlacesContext.h"
#include "platform/Image.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

namespace kelvor {

namespace {

constexpr int32_t kRowLines = 1;

}  // namespace

AddressBookScreen::AddressBookScreen(NavigatorCore& owner, AddressBookHandler& handler)
    : ListScreen(owner, kScreenId, kStyle), handler_(handler) {}

AddressBookScreen::~AddressBookScreen() = default;

void AddressBookScreen::init() {
    for (int32_t i = 0; i < kCommandCount; ++i) {
        commands_[static_cast<size_t>(i)] = std::make_unique<Command>(
            owner_.textTable().getText(kCommandTexts[static_cast<size_t>(i)]), kCommandType,
            kCommandPriority);
    }
    setTitle(owner_.textTable().getText(kTitleText), titleAlignment());
    setNoticeTextById(AddressBookHandler::kNoticeOwnRequest);
}

void AddressBookScreen::show() {
    handler_.refreshList();
    fill();
    ListScreen::show();
}

void AddressBookScreen::onShow() { setNoticeTextById(handler_.emptyNoticeTextId()); }

void AddressBookScreen::onPopped() { handler_.restoreMode(); }

// Commands are taken off and put back because the set depends on the entry count and on the mode,
// either of which may have changed since the last showing.
void AddressBookScreen::fill() {
    removeAllCommands();
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) addCommand(canvas->command(SysCanvas::kBack));
    const int32_t count = handler_.shownCount();
    const bool browsing = handler_.isBrowsing();
    PlacesContext& places = owner_.placesContext();
    for (int32_t i = 0; i < kCommandCount; ++i) {
        bool shown = count > 0;
        if (i == kSend) shown = shown && places.smsEnabled() && places.smsSendCommandEnabled();
        // Adding needs no entry, so this replaces the count test: an empty list while browsing
        // offers Back and kAdd alone, while three entries for a requester give kUse, kNavigate and
        // kShow, plus kSend if both SMS settings allow it.
        if (i == kAdd) shown = browsing;
        if (i == kEdit || i == kDelete) shown = shown && browsing;
        if (shown) addCommand(commands_[static_cast<size_t>(i)].get());
    }

    clearItems(true);
    CdeckItem* current = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        SharedRef<Image> icon = handler_.listIcons()[static_cast<size_t>(i)];
        CdeckItem* row = appendItem(std::make_unique<ListItem>(*this, i, icon, -1, kRowLines));
        row->setLabel(handler_.listTexts()[static_cast<size_t>(i)]);
        if (i == handler_.currentIndex()) current = row;
    }
    // Focus is set once all rows are in; if no row matches the handler's current index, none is
    // asked for.
    if (current != nullptr) focusItem(current, false);
    relayoutItems(false, shown_);
}

int32_t AddressBookScreen::focusedEntry() const {
    const CdeckItem* focused = focusedItem();
    return focused != nullptr ? focused->itemId : -1;
}

// The entry is -1 only for kAdd, the one case here that does not use it.
void AddressBookScreen::run(int32_t index, int32_t entry) {
    switch (index) {
        case kUse:
            if (handler_.isBrowsing()) {
                handler_.useEntry(entry);
            } else {
                handler_.chooseEntry(entry);
            }
            break;
        case kNavigate:
            handler_.navigateToEntry(entry);
            break;
        case kShow:
            handler_.showEntry(entry);
            break;
        case kSend:
            handler_.sendEntryBySms(entry);
            break;
        case kAdd:
            handler_.addNew();
            break;
        case kEdit:
            handler_.editEntry(entry);
            break;
        case kDelete:
            handler_.confirmDelete(entry);
            break;
        default:
            break;
    }
}

// One of the screen's own commands ends here even when no entry is focused and nothing runs;
// others go to the base class.
void AddressBookScreen::onCommand(Command* command) {
    for (int32_t i = 0; i < kCommandCount; ++i) {
        if (command != nullptr && command == commands_[static_cast<size_t>(i)].get()) {
            const int32_t entry = focusedEntry();
            if (i == kAdd || entry >= 0) run(i, entry);
            return;
        }
    }
    ListScreen::onCommand(command);
}

void AddressBookScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item != nullptr && item->itemId >= 0) run(kUse, item->itemId);
}

void AddressBookScreen::onKey(int32_t phase, int32_t code) {
    if (code == kShowKey) {
        // Only phase 0 acts, but the key's other phases are swallowed too, so the base class does
        // not see them.
        if (phase == 0 && focusedEntry() >= 0) handler_.showEntry(focusedEntry());
        return;
    }
    ListScreen::onKey(phase, code);
}

}  // namespace kelvor
