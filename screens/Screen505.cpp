/*
 * Lists the handler's route alternatives and hands the index of the focused or activated row back
 * to the handler. The rows live in rows_ while the list links raw pointers to them, so dropRows
 * unlinks them before it frees them. Rows are rebuilt on refresh, on show and on a size change,
 * which keeps their ids in step with the handler's current alternatives.
 */
#include "screens/Screen505.h"

#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "navigation/messages/RouteAlternative.h"
#include "navigation/session/RoutePlanHandler.h"
#include "platform/Image.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"

namespace kelvor {

Screen505::Screen505(NavigatorCore& core, RoutePlanHandler& handler)
    : ListScreen(core, kScreenId, kListStyle), handler_(handler) {}

// Rows and commands are held by members that are destroyed before the base class, so both are
// unlinked here first.
Screen505::~Screen505() {
    dropRows();
    removeAllCommands();
}

void Screen505::init() {
    layoutList();
    const TextTable& texts = owner_.textTable();
    preview_ = std::make_unique<Command>(texts.getText(kTextPreview), kCommandType,
                                         kCommandPriority);
    navigate_ = std::make_unique<Command>(texts.getText(kTextNavigate), kCommandType,
                                          kCommandPriority);
    addCommand(preview_.get());
    addCommand(navigate_.get());
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

void Screen505::refresh() {
    setTitle(owner_.textTable().getText(kTextTitle), kAlignCentre);
    rebuildRows();
}

void Screen505::dropRows() {
    // The list only links the rows; they are this screen's.
    clearItems(false);
    rows_.clear();
}

void Screen505::rebuildRows() {
    dropRows();
    const auto& alternatives = handler_.alternatives();
    for (size_t i = 0; i < alternatives.size(); ++i) {
        const RouteAlternative& alternative = *alternatives[i];
        SharedRef<Image> icon;
        // One of the bits is enough: a flag byte of 5 gives 5 & 14 = 4 and picture 81, while 1
        // gives 0 and picture 80.
        owner_.getSpecialImage(icon, (alternative.secondByte & kAvoidingBits) != 0 ? kIconAvoiding
                                                                                   : kIconPlain);
        rows_.push_back(std::make_unique<CdeckItem>(*this, static_cast<int32_t>(i), icon,
                                                    alternative.name.toSharedString(),
                                                    kRowLines));
        appendItem(rows_.back().get());
    }
    relayoutItems(false, true);
}

void Screen505::onPopped() { dropRows(); }

void Screen505::setSize(int32_t width, int32_t height) {
    // The old rows go before the base takes the new size, and the new ones are made after it, so
    // no row outlives the dimensions it was built under.
    dropRows();
    ListScreen::setSize(width, height);
    rebuildRows();
}

// With no row focused the result is -1, which onCommand passes to the handler as it is.
int32_t Screen505::focusedId() const {
    const CdeckItem* row = focusedItem();
    return row != nullptr ? row->itemId : -1;
}

void Screen505::onCommand(Command* command) {
    if (command == nullptr) {
        return;
    }
    if (command == preview_.get()) {
        handler_.previewAlternative(focusedId());
    } else if (command == navigate_.get()) {
        handler_.navigateAlternative(focusedId());
    } else {
        ListScreen::onCommand(command);
    }
}

void Screen505::goBack() {
    handler_.clearPlanUsed();
    handler_.resetRouteState(0);
    ListScreen::goBack();
}

void Screen505::onShow() { rebuildRows(); }

void Screen505::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item != nullptr) {
        handler_.onAlternativeChosen(item->itemId);
    }
}

}  // namespace kelvor
