/*
 * Lists the addresses the handler holds and hands the picked one back to it for the search. init
 * must run before show, which adds the select command made there. The rows are rebuilt from the
 * handler at each show and refresh, and a row's id carries the address index back to
 * navigateToAddress, whether the row itself or the select command is used.
 */
#include "places/ContactAddressScreen.h"

#include "core/api/NavigatorCore.h"
#include "foundation/ContactEntry.h"
#include "foundation/TextTable.h"
#include "places/ContactAddressHandler.h"
#include "platform/Image.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

namespace kelvor {

ContactAddressScreen::ContactAddressScreen(NavigatorCore& owner, ContactAddressHandler& handler)
    : ListScreen(owner, kScreenId, kStyle), handler_(handler) {}

ContactAddressScreen::~ContactAddressScreen() = default;

void ContactAddressScreen::init() {
    select_ = std::make_unique<Command>(owner_.textTable().getText(kSelectText), kSelectType, -1);
}

void ContactAddressScreen::show() {
    removeAllCommands();
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
    addCommand(select_.get());
    fill();
    ListScreen::show();
}

void ContactAddressScreen::refresh() {
    fill();
    ListScreen::refresh();
}

void ContactAddressScreen::fill() {
    setTitle(handler_.contactTitle(), titleAlignment());
    clearItems(true);
    SharedRef<Image> noImage;
    for (int32_t i = 0; i < ContactEntry::kAddressCount; ++i) {
        // Missing addresses leave gaps in the ids: a contact with addresses 0 and 2 gets two rows,
        // and the second has id 2, not 1.
        if (handler_.hasAddress(i)) {
            CdeckItem* row =
                appendItem(std::make_unique<ListItem>(*this, i, noImage, -1, kRowLines));
            row->setLabel(handler_.addressLabel(i));
        }
    }
    // The old rows are gone, so the focus starts again at the first row, after a refresh too.
    focusItem(headItem(), false);
    relayoutItems(false, shown_);
}

void ContactAddressScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item != nullptr && item->itemId >= 0) {
        handler_.navigateToAddress(item->itemId);
    }
}

void ContactAddressScreen::onCommand(Command* command) {
    if (command != nullptr && command == select_.get()) {
        onItemActivated(focusedItem(), 0);
        return;
    }
    ListScreen::onCommand(command);
}

}  // namespace kelvor
