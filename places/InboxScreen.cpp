/*
 * Shows the inbox as rows and passes the chosen command on to Inbox. refresh, onUpdate and onShow
 * all end in fill(), which rebuilds commands and rows, puts the focus back by message id and lets
 * itemEventHook set what depends on the focused row. A row's item id is its index in the inbox:
 * onCommand takes it from the focused row, onItemActivated from the activated one. init() must
 * come before the first fill, which uses the commands made there.
 */
#include "places/InboxScreen.h"

#include "core/api/NavigatorCore.h"
#include "foundation/Location.h"
#include "foundation/TextTable.h"
#include "places/Inbox.h"
#include "places/PlacesContext.h"
#include "platform/Image.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

#include <algorithm>

namespace kelvor {

namespace {

constexpr int32_t kInboxRowLines = 1;

bool isEmptyInboxLabel(const String& text) { return text.isNull() || text.length() == 0; }

}  // namespace

InboxScreen::InboxScreen(NavigatorCore& owner, Inbox& inbox)
    : ListScreen(owner, kScreenId, kStyle), inbox_(inbox) {}

InboxScreen::~InboxScreen() = default;

void InboxScreen::init() {
    for (int32_t i = 0; i < kCommandCount; ++i) {
        // The command number is also the index of its text: kCall is 4 and takes text 391.
        commands_[static_cast<size_t>(i)] = std::make_unique<Command>(
            owner_.textTable().getText(kCommandTexts[static_cast<size_t>(i)]), kCommandType,
            kCommandPriority);
    }
    setTitle(owner_.textTable().getText(kTitleText), titleAlignment());
}

void InboxScreen::refresh() { fill(); }

void InboxScreen::onUpdate() { fill(); }

void InboxScreen::onShow() {
    ListScreen::onShow();
    fill();
}

bool InboxScreen::sendOffered() const {
    const PlacesContext& places = owner_.placesContext();
    return places.smsEnabled() && places.smsSendCommandEnabled();
}

void InboxScreen::fill() {
    // Both are read before the rows go: the index comes from a row that clearItems removes, and
    // itemEventHook overwrites focusedId_.
    const int32_t focused = focusedIndex();
    const int32_t focusedId = focusedId_;
    removeAllCommands();
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) addCommand(canvas->command(SysCanvas::kBack));
    for (int32_t i = 0; i < kCommandCount; ++i) {
        Command* c = commands_[static_cast<size_t>(i)].get();
        // All eight start disabled, so an empty inbox needs only fetch turned on below.
        c->setEnabled(false);
        // Whether send is offered is asked at each fill, so a changed setting shows at the next
        // one.
        if (i != kSend || sendOffered()) addCommand(c);
    }

    clearItems(true);
    const int32_t count = inbox_.count();
    for (int32_t i = 0; i < count; ++i) {
        const InboxMessage* message = inbox_.messageAt(i);
        SharedRef<Image> icon;
        owner_.getImageDefault(icon, message->readFlag ? kReadImage : kUnreadImage);
        CdeckItem* row = appendItem(std::make_unique<ListItem>(*this, i, icon, -1, kInboxRowLines));
        String label = message->text;
        if (isEmptyInboxLabel(label) && !message->location.isEmpty()) {
            label = message->location->titleText(false);
        }
        // A place sent with an empty note has no title either (the sender writes none): the
        // sender's number is then what tells the rows apart.
        if (isEmptyInboxLabel(label)) label = message->sender;
        row->setLabel(label);
    }
    if (count == 0) {
        command(kFetch)->setEnabled(true);
        focusedId_ = -1;
    } else {
        for (const auto& c : commands_) c->setEnabled(true);
        // The focus stays on its message; when that one went, on the row where it was.
        const int32_t kept = inbox_.indexOfId(focusedId);
        // When the last of four messages is deleted, its id is not found, the old index is 3 and
        // count - 1 is 2, so row 2 gets the focus. If no row is found, the head item does.
        CdeckItem* row = findItemById(kept >= 0 ? kept : std::min(focused, count - 1));
        focusItem(row != nullptr ? row : headItem(), false);
        // Has to follow the loop that enables everything, since it turns call off again for a
        // message without a sender.
        itemEventHook();
    }
    relayoutItems(false, shown_);
    refreshSoftKeys();
}

void InboxScreen::itemEventHook() {
    const InboxMessage* message = inbox_.messageAt(focusedIndex());
    focusedId_ = message != nullptr ? message->id : -1;
    command(kCall)->setEnabled(message != nullptr && !isEmptyInboxLabel(message->sender));
}

int32_t InboxScreen::focusedIndex() const {
    const CdeckItem* focused = focusedItem();
    return focused != nullptr ? focused->itemId : -1;
}

void InboxScreen::run(int32_t number, int32_t index) {
    switch (number) {
        case kSelect:
            inbox_.selectMessage(index);
            break;
        case kNavigate:
            inbox_.navigateToMessage(index);
            break;
        case kDetails:
            inbox_.showDetails(index);
            break;
        case kSend:
            inbox_.sendMessageBySms(index);
            break;
        case kCall:
            inbox_.callSender(index);
            break;
        case kFetch:
            inbox_.fetch(true);
            break;
        case kSave:
            inbox_.saveMessage(index);
            break;
        case kDelete:
            inbox_.askDelete(index);
            break;
        default:
            break;
    }
}

void InboxScreen::onCommand(Command* command) {
    for (int32_t i = 0; i < kCommandCount; ++i) {
        if (command != nullptr && command == commands_[static_cast<size_t>(i)].get()) {
            const int32_t index = focusedIndex();
            // Fetch needs no row and runs with index -1 too; the other commands do nothing without
            // a focused row.
            if (i == kFetch || index >= 0) run(i, index);
            return;
        }
    }
    ListScreen::onCommand(command);
}

void InboxScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item != nullptr && item->itemId >= 0) run(kSelect, item->itemId);
}

}  // namespace kelvor
