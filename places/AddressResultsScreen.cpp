/*
 * Shows one list of places taken from the handler and passes what the user does with a row back to
 * it by index. When shown, the screen compares the handler's list with what it last listed and
 * rebuilds commands, title and rows only if something differs. A row's item id is its position in
 * the results, and that number travels from the focused or activated row through the command
 * dispatch to the handler.
 */
#include "places/AddressResultsScreen.h"

#include <algorithm>
#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "places/AddressSearchHandler.h"
#include "places/PlacesContext.h"
#include "platform/Image.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

namespace kelvor {

namespace {

// A row wraps as far as an item may: its place's whole title is what tells one place from
// the next (the street, the town).
constexpr int32_t kRowLines = CdeckItem::kDefaultLineLimit;

}  // namespace

AddressResultsScreen::AddressResultsScreen(NavigatorCore& owner, int32_t screenId,
                                           AddressSearchHandler& handler)
    : ListScreen(owner, screenId, kStyle), handler_(handler) {}

AddressResultsScreen::~AddressResultsScreen() = default;

void AddressResultsScreen::init() {
    for (int32_t i = 0; i < kCommandCount; ++i) {
        commands_[static_cast<size_t>(i)] = std::make_unique<Command>(
            owner_.textTable().getText(kCommandTexts[static_cast<size_t>(i)]), kCommandType,
            kCommandPriority);
    }
}

// Places are compared by object, not by content, so a list refilled with equal copies counts as
// changed. Size, source and title are checked first, which also keeps the index loop within both
// lists.
bool AddressResultsScreen::listChanged() const {
    const std::vector<SharedRef<Location>>& results = handler_.results();
    if (!filled_ || results.size() != listed_.size() ||
        handler_.resultsFromMenu() != listedFromMenu_ ||
        !handler_.resultTitle().equals(listedTitle_)) {
        return true;
    }
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i].get() != listed_[i].get()) {
            return true;
        }
    }
    return false;
}

void AddressResultsScreen::show() {
    // Taken on its own line so that the flag is used up even when listChanged() is true as well;
    // left set, it would cause a needless refill at the next show.
    const bool refreshed = handler_.takeRecentRefresh();
    if (refreshed || listChanged()) {
        fill();
    }
    setNoticeTextById(handler_.emptyNoticeTextId());
    ListScreen::show();
}

void AddressResultsScreen::fill() {
    filled_ = true;
    listed_ = handler_.results();
    listedTitle_ = handler_.resultTitle();
    listedFromMenu_ = handler_.resultsFromMenu();

    removeAllCommands();
    PlacesContext& places = owner_.placesContext();
    for (int32_t i = 0; i < kCommandCount; ++i) {
        // Refine needs a search from a whole address, send needs both SMS settings, and remove
        // needs the recent list.
        const bool added =
            (i != kRefine || handler_.isFreeTextSearch()) &&
            (i != kSend || (places.smsEnabled() && places.smsSendCommandEnabled())) &&
            (i != kRemove || handler_.resultsFromMenu());
        if (added) {
            addCommand(commands_[static_cast<size_t>(i)].get());
        }
    }
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }

    // The smaller of the two bounds the row loop, so listed_ is not indexed past its end.
    const int32_t count =
        std::min<int32_t>(handler_.resultCount(), static_cast<int32_t>(listed_.size()));
    for (const auto& command : commands_) {
        command->setEnabled(count > 0);
    }
    const TextTable& texts = owner_.textTable();
    if (count > 0) {
        const String& title = handler_.resultTitle();
        // A search title is replaced by the found text with the count in place of the tag, for
        // example 12 for twelve rows; another title is shown as it is.
        if (!title.isNull() && title.equals(texts.getText(kResultsTitle))) {
            setTitle(texts.getTextWithTag(kFoundText, "<ADDRS_FOUND>", String(String(u""), count)),
                     titleAlignment());
        } else {
            setTitle(title, titleAlignment());
        }
    } else {
        setTitle(texts.getText(kRecentTitle), titleAlignment());
    }

    clearItems(true);
    items_.clear();
    for (int32_t i = 0; i < count; ++i) {
        Location& place = *listed_[static_cast<size_t>(i)];
        SharedRef<Image> icon;
        place.icon(icon, true);
        // The row gets i as its item id, which run() later hands to the handler as the result
        // index.
        CdeckItem* row = appendItem(std::make_unique<ListItem>(*this, i, icon, -1, kRowLines));
        row->setLabel(place.titleText(false));
        items_.push_back(row);
    }
    if (!items_.empty()) {
        focusItem(items_.front(), false);
    }
    relayoutItems(false, shown_);
}

void AddressResultsScreen::run(int32_t index, int32_t result) {
    switch (index) {
        case kChoose:
            handler_.openSelectedResult(result);
            break;
        case kNavigate:
            handler_.navigateToResult(result);
            break;
        case kShow:
            handler_.showResult(result);
            break;
        case kSend:
            handler_.sendResultBySms(result);
            break;
        case kSave:
            handler_.saveResultToAddressBook(result);
            break;
        case kRemove:
            handler_.confirmRemoveRecent(result);
            break;
        default:
            break;
    }
}

void AddressResultsScreen::onCommand(Command* command) {
    for (int32_t i = 0; i < kCommandCount; ++i) {
        if (command == nullptr || command != commands_[static_cast<size_t>(i)].get()) {
            continue;
        }
        // Refining concerns the whole search, so it comes before the check for a focused row.
        if (i == kRefine) {
            handler_.refineSearch();
            return;
        }
        const CdeckItem* focused = focusedItem();
        if (focused != nullptr && focused->itemId >= 0) {
            run(i, focused->itemId);
        }
        return;
    }
    ListScreen::onCommand(command);
}

void AddressResultsScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item != nullptr && item->itemId >= 0) {
        run(kChoose, item->itemId);
    }
}

}  // namespace kelvor
