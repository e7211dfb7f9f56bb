/*
 * Lists the children of the handler's current category and passes the chosen one back by its
 * index. fill rebuilds title and rows from the handler on show and update, so the screen keeps no
 * category state of its own. init makes the select command once; refresh attaches it together with
 * back, and onPopped detaches both.
 */
#include "screens/Screen611.h"

#include <utility>
#include <vector>

#include "core/api/NavigatorCore.h"
#include "foundation/StringList.h"
#include "foundation/TextTable.h"
#include "places/PoiSearch.h"
#include "platform/Image.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

namespace kelvor {

namespace {

constexpr int32_t kRowLines = 1;

}  // namespace

Screen611::Screen611(NavigatorCore& owner, PoiSearch& search)
    : ListScreen(owner, kScreenId, kListStyle), handler_(search) {}

// Defined where Command is a complete type, as the unique_ptr member requires.
Screen611::~Screen611() = default;

void Screen611::init() {
    setMenuValue(kMenuStyle);
    select_ = std::make_unique<Command>(owner_.textTable().getText(kSelectText), kSelectType,
                                        kCommandPriority);
    layoutList();
}

void Screen611::refresh() {
    // Starts from an empty set so that a repeated refresh does not add the commands twice.
    removeAllCommands();
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
    addCommand(select_.get());
}

// select_ itself survives, ready for the next refresh.
void Screen611::onPopped() {
    clearItems(true);
    removeAllCommands();
}

void Screen611::onShow() { fill(); }

void Screen611::onUpdate() { fill(); }

void Screen611::fill() {
    setTitle(handler_.categoryTitle(handler_.currentNode()), kAlignCentre);
    clearItems(true);
    StringList names;
    std::vector<SharedRef<Image>> icons;
    const bool withNames = handler_.childCategoryNames(names);
    const bool withIcons = handler_.childCategoryIcons(icons);
    // Rows appear only when both lists were delivered; the loop then stops at the shorter one, so
    // 5 names with 4 icons give 4 rows.
    if (withNames && withIcons) {
        for (int32_t i = 0; i < names.size() && i < static_cast<int32_t>(icons.size()); ++i) {
            SharedRef<Image> icon = icons[static_cast<size_t>(i)];
            // The row id is the child's index, which onCommand and onItemActivated hand to
            // chooseCategoryAt unchanged.
            auto row = std::make_unique<ListItem>(*this, i, icon, -1, kRowLines);
            row->setLabel(names[i]);
            appendItem(std::move(row));
        }
    }
    relayoutItems(false, false);
    (void)focusItemById(handler_.selectedChild(), false);
    relayoutItems(false, shown_);
}

void Screen611::onCommand(Command* command) {
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    // Back is recognised by pointer, so the canvas is looked up in the same way as in refresh.
    if (command != nullptr && canvas != nullptr && command == canvas->command(SysCanvas::kBack)) {
        handler_.goUpCategory();
        return;
    }
    if (command != nullptr && command == select_.get()) {
        // With nothing focused, as in an empty category, select does nothing.
        if (const CdeckItem* focused = focusedItem()) {
            handler_.chooseCategoryAt(focused->itemId);
        }
        return;
    }
    ListScreen::onCommand(command);
}

void Screen611::goBack() { handler_.goUpCategory(); }

void Screen611::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item != nullptr) {
        handler_.chooseCategoryAt(item->itemId);
    }
}

}  // namespace kelvor
