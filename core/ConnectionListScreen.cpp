/*
 * Shows the connection handler's names as rows and hands the chosen row's index back to it. init()
 * creates the select command, and refresh() then rebuilds commands, rows and focus on each call.
 * The select command and a direct activation of a row meet in onItemActivated().
 */
#include "core/ConnectionListScreen.h"

#include "core/ConnectionChoiceHandler.h"
#include "core/Settings.h"
#include "core/api/NavigatorCore.h"
#include "foundation/StringList.h"
#include "foundation/TextTable.h"
#include "platform/SysServices.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

namespace kelvor {

ConnectionListScreen::ConnectionListScreen(NavigatorCore& core, ConnectionChoiceHandler& handler)
    : ListScreen(core, kScreenId, kStyle), handler_(handler) {}

ConnectionListScreen::~ConnectionListScreen() {
    // addCommand() was given a plain pointer to the select command, which select_ frees after this
    // body, so the commands are taken off first.
    removeAllCommands();
    clearItems(true);
}

void ConnectionListScreen::init() {
    layoutList();
    setTitle(owner_.textTable().getText(kTitleText), kAlignCentre);
    select_ = std::make_unique<Command>(owner_.textTable().getText(kSelectText), kSelectType,
                                        kCommandPriority);
}

void ConnectionListScreen::addCommands() {
    removeAllCommands();
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr && owner_.sysServices().IsConfiguredDestinationValid()) {
        addCommand(canvas->command(SysCanvas::kCancel));
    }
    addCommand(select_.get());
    refreshSoftKeys();
}

void ConnectionListScreen::fillRows() {
    clearItems(true);
    // The name lookup comes before getNames() because it fills the handler's lists if they were
    // never read.
    const String stored = handler_.connectionName(owner_.settings().connection());
    StringList names;
    handler_.getNames(names);
    selectedIndex_ = 0;
    for (int32_t i = 0; i < names.size(); ++i) {
        auto row = std::make_unique<ListItem>(*this, i);
        row->setLabel(names.get(i));
        (void)appendItem(std::move(row));
        // A later row of the same name wins.
        if (stored.length() > 0 && stored.equals(names.get(i))) {
            // For the names A, B, B and the stored name B this ends at 2; without a match the
            // index stays 0, the first row.
            selectedIndex_ = i;
        }
    }
}

void ConnectionListScreen::refresh() {
    ListScreen::refresh();
    if (select_ == nullptr) {
        return;
    }
    addCommands();
    fillRows();
    (void)focusSelected();
}

CdeckItem* ConnectionListScreen::focusSelected() {
    return focusItemById(selectedIndex_, false);
}

void ConnectionListScreen::onCommand(Command* command) {
    // The null test keeps a null command from matching select_ before init() has set it.
    if (command != nullptr && command == select_.get()) {
        onItemActivated(focusedItem(), 0);
        return;
    }
    ListScreen::onCommand(command);
}

void ConnectionListScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item != nullptr) {
        handler_.selectConnection(item->itemId);
    }
}

void ConnectionListScreen::goBack() {
    ListScreen::goBack();
    handler_.reconnect();
}

}  // namespace kelvor
