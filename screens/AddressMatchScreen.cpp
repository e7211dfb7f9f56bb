/*
 * Fills a list with one page of search results and turns commands and row presses into calls on
 * the search handler. init() builds the commands and rows once; fill() then links those same rows
 * again for each page, so init() has to come first. onShow(), onUpdate() and a resize while shown
 * call fill() and then updateCommands(), in that order, because fill() shows the commands for the
 * page as a whole and updateCommands() narrows them to the focused row. A result row's id is its
 * index within the page, and that index is the selection handed to the handler.
 */
#include "screens/AddressMatchScreen.h"

#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/Location.h"
#include "foundation/StoredLocation.h"
#include "foundation/TextTable.h"
#include "navigation/session/NavigationSettings.h"
#include "places/PlacesContext.h"
#include "places/PoiSearch.h"
#include "platform/Image.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

namespace {

// A row wraps as far as an item may: the distance and the town come last in its label, and
// they are what the user compares the places by.
constexpr int32_t kResultLines = CdeckItem::kDefaultLineLimit;
constexpr int32_t kPagingLines = 1;
constexpr int32_t kMetric = 0;
constexpr int32_t kUnknownDistance = -1;
// A distance reads with its short unit after a space ("430 m", "4.3 km"): the number alone
// does not say whether it counts metres or kilometres.
constexpr int32_t kShortUnit = 2;
constexpr int32_t kUnitSeparator = u' ';

// Null and empty text both count as missing, so resultLabel() adds no separator for a part that
// has nothing to show.
bool hasText(const String& text) { return !text.isNull() && text.length() > 0; }

}  // namespace

AddressMatchScreen::AddressMatchScreen(NavigatorCore& owner, PoiSearch& search,
                                       const NavigationSettings& settings)
    : ListScreen(owner, kScreenId, kListStyle), handler_(search), settings_(settings) {}

AddressMatchScreen::~AddressMatchScreen() {
    // The rows are the screen's own arrays; the list only links them.
    clearItems(false);
}

void AddressMatchScreen::init() {
    setMenuValue(kMenuStyle);
    const TextTable& texts = owner_.textTable();
    setTitle(texts.getText(kTitleText), titleAlignment());
    layoutList();
    setNoticeTextById(kNoticeText);
    const PlacesContext& places = owner_.placesContext();
    for (int32_t i = 0; i < kCommandCount; ++i) {
        // Sending needs both switches on. Otherwise its slot stays null instead of closing up, so
        // the later commands keep their indexes, and code that walks commands_ has to expect a
        // null.
        if (i == kSend && !(places.smsEnabled() && places.smsSendCommandEnabled())) {
            continue;
        }
        commands_[static_cast<size_t>(i)] = std::make_unique<Command>(
            texts.getText(kCommandTexts[static_cast<size_t>(i)]), kCommandType, kCommandPriority);
        addCommand(commands_[static_cast<size_t>(i)].get());
    }
    // The screen's own canvas comes first, then the core's. With neither, no back command is added
    // here.
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
    for (int32_t i = 0; i < kRowCount; ++i) {
        SharedRef<Image> none;
        // The id i is the position within the page, not within the whole search. resultAt() and
        // setSelectedIndex() are given the same number.
        rows_[static_cast<size_t>(i)] =
            std::make_unique<ListItem>(*this, i, none, -1, kResultLines);
    }
    // Each paging entry is two list items with one id, so activating either of them loads the
    // page, and updateCommands() treats both alike.
    for (size_t i = 0; i < 2; ++i) {
        previousRows_[i] = std::make_unique<ListItem>(*this, kPreviousRow);
        nextRows_[i] = std::make_unique<ListItem>(*this, kNextRow);
    }
    // Only the first row of each pair carries a label.
    previousRows_[0]->setLabelWithLayout(String(texts.getText(kCommandTexts[kPrevious]), String("...")),
                                         kPagingLines, kAlignCentre);
    nextRows_[0]->setLabelWithLayout(String(texts.getText(kCommandTexts[kNext]), String("...")),
                                     kPagingLines, kAlignCentre);
}

// Builds the label from left to right and skips what is unknown. With the name "Cafe", the street
// "Main St", 430 metres and the town "Milton", it grows from "Cafe" to "Cafe, Main St", then
// "Cafe, Main St, 430 m", then "Cafe, Main St, 430 m, Milton".
String AddressMatchScreen::resultLabel(const Location& result) const {
    String label = result.titleText(true);
    if (label.isNull()) {
        label = String(u"");
    }
    // The street, distance and town exist on a StoredLocation alone; another kind of location is
    // labelled with its title.
    const auto* stored = dynamic_cast<const StoredLocation*>(&result);
    if (stored == nullptr) {
        return label;
    }
    const String separator(", ");
    if (hasText(stored->storedText2)) {
        label = String(String(label, separator), stored->storedText2);
    }
    // Two different values mark a missing distance, and both have to be ruled out before
    // formatting.
    if (stored->storedValue != kUnknownDistance && stored->storedValue != Location::kUnset) {
        const bool metric = settings_.unitSetting() == kMetric;
        const String distance(formatDistanceText(owner_.textFormatter(), metric,
                                                 stored->storedValue, kShortUnit, kUnitSeparator,
                                                 false));
        label = String(String(label, separator), distance);
    }
    if (hasText(stored->storedText3)) {
        label = String(String(label, separator), stored->storedText3);
    }
    return label;
}

// Rebuilds the list from the handler's current page. With first 20, next 40 and a total of 45, it
// links the previous pair, 20 result rows and the next pair. On the last page, first 40 and next
// 45 give 5 rows and no next pair.
void AddressMatchScreen::fill() {
    clearItems(false);
    for (const auto& command : commands_) {
        if (command != nullptr) {
            command->setShown(false);
        }
    }
    const TextTable& texts = owner_.textTable();
    const int32_t first = handler_.firstIndex();
    const int32_t next = handler_.nextIndex();
    const int32_t count = next - first;
    // An empty page gets the plain title and leaves every command hidden, as set just above. It
    // returns before clearResultsScreenOpen(), so the handler's mark is cleared only after a page
    // with results.
    if (count <= 0) {
        setTitle(texts.getText(kTitleText), titleAlignment());
        relayoutItems(true, shown_);
        refreshSoftKeys();
        return;
    }
    // The number in the title is the count on this page, not totalCount().
    setTitle(texts.getTextWithTag(kFoundText, "<ADDRS_FOUND>", String(String(u""), count)),
             titleAlignment());
    for (const auto& command : commands_) {
        if (command != nullptr) {
            command->setShown(true);
        }
    }
    if (first > 0) {
        appendItem(previousRows_[0].get());
        appendItem(previousRows_[1].get());
    } else if (command(kPrevious) != nullptr) {
        command(kPrevious)->setShown(false);
    }
    ListItem* firstRow = nullptr;
    // Stops at the row array's size or at the first empty result, so results behind a gap are not
    // listed.
    for (int32_t i = 0; i < count && i < kRowCount; ++i) {
        const SharedRef<Location> result = handler_.resultAt(i);
        if (result.isEmpty()) {
            break;
        }
        ListItem& row = *rows_[static_cast<size_t>(i)];
        row.setImage(handler_.resultIcon(result), true, false);
        row.setLabelWithLayout(resultLabel(*result), kResultLines, 0);
        appendItem(&row);
        // Remembers the first result so that the focus lands there and not on the paging row that
        // may stand above it. It stays null if the page yields no row.
        firstRow = firstRow != nullptr ? firstRow : &row;
    }
    if (next < handler_.totalCount()) {
        appendItem(nextRows_[0].get());
        appendItem(nextRows_[1].get());
    } else if (command(kNext) != nullptr) {
        command(kNext)->setShown(false);
    }
    relayoutItems(true, false);
    focusItem(firstRow, false);
    relayoutItems(false, shown_);
    handler_.clearResultsScreenOpen();
}

// Sets the visibility of the commands from the focused row. The paging commands follow the page's
// position whatever has the focus, while the other commands need a result row. With nothing
// focused, the commands stay as fill() left them.
void AddressMatchScreen::updateCommands() {
    const CdeckItem* focused = focusedItem();
    if (focused == nullptr) {
        return;
    }
    const bool onResult = focused->itemId != kPreviousRow && focused->itemId != kNextRow;
    for (int32_t i = 0; i < kCommandCount; ++i) {
        Command* each = command(i);
        if (each == nullptr) {
            continue;
        }
        if (i == kPrevious) {
            each->setShown(handler_.firstIndex() >= 1);
        } else if (i == kNext) {
            each->setShown(handler_.nextIndex() < handler_.totalCount());
        } else {
            each->setShown(onResult);
        }
    }
    refreshSoftKeys();
}

void AddressMatchScreen::onShow() {
    fill();
    updateCommands();
}

void AddressMatchScreen::onUpdate() {
    fill();
    updateCommands();
}

void AddressMatchScreen::onPopped() { clearItems(false); }

void AddressMatchScreen::setSize(int32_t width, int32_t height) {
    ListScreen::setSize(width, height);
    setNoticeTextById(kNoticeText);
    // While hidden, the rows are left alone; onShow() fills them later.
    if (shown_) {
        fill();
        updateCommands();
    }
}

// These handler calls take no argument and act on the selected index, so onCommand() sets that
// index first. The paging commands are dealt with before this and never get here.
void AddressMatchScreen::run(int32_t index) {
    switch (index) {
        case kOpen:
            handler_.openSelectedResult();
            break;
        case kDetails:
            handler_.showSelectedDetails();
            break;
        case kCall:
            handler_.callSelected();
            break;
        case kSend:
            handler_.sendSelectedBySms();
            break;
        case kNavigate:
            handler_.navigateToSelected();
            break;
        case kSave:
            handler_.saveSelectedToAddressBook();
            break;
        default:
            break;
    }
}

void AddressMatchScreen::onCommand(Command* command) {
    for (int32_t i = 0; i < kCommandCount; ++i) {
        // The null test matters: a null command would otherwise match the empty slot of a send
        // command that was left out.
        if (command == nullptr || command != commands_[static_cast<size_t>(i)].get()) {
            continue;
        }
        if (i == kPrevious || i == kNext) {
            handler_.requestResultPage(i == kNext);
            return;
        }
        const CdeckItem* focused = focusedItem();
        // A result command without a focused result row does nothing, yet counts as handled and is
        // not passed to ListScreen.
        if (focused != nullptr && focused->itemId >= 0) {
            handler_.setSelectedIndex(focused->itemId);
            run(i);
        }
        return;
    }
    ListScreen::onCommand(command);
}

// Hands the focused result to the handler before leaving. The negative ids of the paging rows are
// not page indexes and are held back.
void AddressMatchScreen::goBack() {
    const CdeckItem* focused = focusedItem();
    if (focused != nullptr && focused->itemId >= 0) {
        handler_.setSelectedIndex(focused->itemId);
    }
    (void)owner_.goBack(1);
}

void AddressMatchScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item == nullptr) {
        return;
    }
    if (item->itemId == kPreviousRow || item->itemId == kNextRow) {
        handler_.requestResultPage(item->itemId == kNextRow);
        return;
    }
    // The selection has to be set first, since openSelectedResult() is not told which row was
    // pressed.
    handler_.setSelectedIndex(item->itemId);
    handler_.openSelectedResult();
}

}  // namespace kelvor
