/*
 * Lists the history's current entries as rows whose item id is the index in that list, and maps a
 * chosen row back to its text through the same id. The select command and a row's own activation
 * both end in onItemActivated, which hands the text over and goes back. The current list must
 * therefore still be the one the rows were built from.
 */
#include "screens/TextHistoryScreen.h"

#include "core/api/NavigatorCore.h"
#include "foundation/StringList.h"
#include "foundation/TextTable.h"
#include "places/TextHistory.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

namespace {

constexpr int32_t kSelectPriority = -1;

}  // namespace

TextHistoryScreen::TextHistoryScreen(NavigatorCore& core, TextHistory& history)
    : ListScreen(core, kScreenId, kStyle), history_(history) {
    setMenuValue(kSoftKeyFlags);
}

TextHistoryScreen::~TextHistoryScreen() {
    clearItems(true);
    // Members are destroyed right after this body, so the commands come off while select_ still
    // holds its own.
    removeAllCommands();
}

void TextHistoryScreen::init() {
    setTitle(owner_.textTable().getText(kTextTitle), kAlignCentre);
    layoutList();
    setNoticeTextById(kTextEmpty);
    select_ = std::make_unique<Command>(String(owner_.textFormatter().textById(kTextSelect)),
                                        Command::kOtherSoftKey, kSelectPriority);
    addCommand(select_.get());
    if (SysCanvas* canvas = owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kCancel));
    }
}

void TextHistoryScreen::refresh() {
    ListScreen::refresh();
    const StringList* list = history_.currentList();
    if (list == nullptr) {
        return;
    }
    setTitle(history_.title(), kAlignCentre);
    // Rows of an earlier push that was never popped would stand twice.
    clearItems(true);
    for (int32_t i = 0; i < list->size(); ++i) {
        auto row = std::make_unique<ListItem>(*this, i);
        row->setLabel((*list)[i]);
        (void)appendItem(std::move(row));
    }
}

void TextHistoryScreen::onPopped() {
    clearItems(true);
    history_.clearCurrentList();
}

void TextHistoryScreen::onCommand(Command* command) {
    if (command != nullptr && command == select_.get()) {
        // Select is consumed here even when no row has the focus.
        if (CdeckItem* item = focusedItem()) {
            onItemActivated(item, 0);
        }
        return;
    }
    ListScreen::onCommand(command);
}

void TextHistoryScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    const StringList* list = history_.currentList();
    // With 3 entries, ids 0 to 2 pass; -1 and 3 are ignored and the screen stays.
    if (item == nullptr || list == nullptr || item->itemId < 0 || item->itemId >= list->size()) {
        return;
    }
    // The text is read before goBack, because onPopped clears the current list.
    history_.pick((*list)[item->itemId]);
    (void)owner_.goBack(1);
}

}  // namespace kelvor
