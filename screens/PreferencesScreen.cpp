/*
 * Builds a short menu from a table and opens the target of the chosen row. init makes one item per
 * table entry, keeps it in rows_ under its id and appends the items in id order. A direct
 * activation and the select command both end in onItemActivated, which decides by the item's id.
 */
#include "screens/PreferencesScreen.h"

#include "core/api/AppActions.h"
#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "platform/Image.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

namespace kelvor {

namespace {

struct RowSpec {
    int32_t id;
    int32_t imageId;
    int32_t textId;
};

// The id is also the index into rows_, so ids must be unique and within its size. The order here
// does not affect the list, and a new row also needs a case in onItemActivated.
constexpr RowSpec kRows[] = {
    {PreferencesScreen::kRowSettings, 40, 514},
    {PreferencesScreen::kRowHelp, 39, 593},
    {PreferencesScreen::kRowAbout, 38, 367},
};

// One line, four more pixels of horizontal padding.
constexpr int32_t kRowLines = 1;
constexpr int32_t kRowPadX = 4;

}  // namespace

PreferencesScreen::PreferencesScreen(NavigatorCore& core, AppActions& actions)
    : ListScreen(core, kScreenId, kStyle), actions_(actions) {
    setMenuValue(kCommandStyle);
}

PreferencesScreen::~PreferencesScreen() {
    // Commands and items are unlinked here because select_ and rows_, which own them, are
    // destroyed only after this body.
    removeAllCommands();
    clearItems(false);
}

void PreferencesScreen::init() {
    layoutList();
    setTitle(owner_.textTable().getText(kTitleText), kAlignCentre);
    for (const RowSpec& spec : kRows) {
        auto row = std::make_unique<ListItem>(*this, spec.id);
        row->resetLayout(kRowLines, kRowPadX, 0, 0);
        SharedRef<Image> image;
        getImage(image, spec.imageId);
        row->setImageAndTextId(image, spec.textId, kRowLines);
        rows_[static_cast<size_t>(spec.id)] = std::move(row);
    }
    for (const auto& row : rows_) {
        // A slot whose id has no table entry stays null and is skipped.
        if (row != nullptr) {
            appendItem(row.get());
        }
    }
    select_ = std::make_unique<Command>(owner_.textTable().getText(kSelectText), kSelectType,
                                        kCommandPriority);
    addCommand(select_.get());
    if (SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
    refreshSoftKeys();
}

void PreferencesScreen::show() {
    ListScreen::show();
    refreshSoftKeys();
    refresh();
    setDigitCapture(true);
}

void PreferencesScreen::refresh() {
    ListScreen::refresh();
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    // The repaint needs a shown screen and a canvas; otherwise only the base refresh takes effect.
    if (shown_ && canvas != nullptr) {
        (void)canvas->repaintAll();
    }
}

void PreferencesScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    // The select command passes the focused item on unchecked, so a list without focus ends here.
    if (item == nullptr) {
        return;
    }
    switch (item->itemId) {
        case kRowSettings:
            actions_.forwardToSlot48();
            break;
        case kRowHelp:
            owner_.openScreen(kHelpScreenId, 0);
            break;
        case kRowAbout:
            owner_.openScreen(kInfoScreenId, 0);
            break;
        default:
            break;
    }
}

void PreferencesScreen::onCommand(Command* command) {
    // The null test keeps a null command from matching select_ before init has made it. Other
    // commands, such as back, go to the base class.
    if (command != nullptr && command == select_.get()) {
        onItemActivated(focusedItem(), 0);
        return;
    }
    ListScreen::onCommand(command);
}

}  // namespace kelvor
