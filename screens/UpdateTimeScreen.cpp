/*
 * Fills the inherited traffic list from the navigation handler's target information. Both
 * refresh() and update() go through rebuildRows, which wraps the mode title again, sets the header
 * time and replaces the rows; refresh() adds a repaint while the screen is shown.
 */
#include "screens/UpdateTimeScreen.h"

#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "navigation/session/NavigationHandler.h"
#include "ui/SysCanvas.h"

namespace kelvor {

UpdateTimeScreen::UpdateTimeScreen(NavigatorCore& core, NavigationHandler& handler)
    : RouteTrafficScreen(core, kScreenId, nullptr), handler_(handler) {
    layoutMessage();
    setTitle(core.textTable().getText(kTextTitle), kAlignCentre);
}

UpdateTimeScreen::~UpdateTimeScreen() = default;

void UpdateTimeScreen::refresh() {
    rebuildRows();
    if (shown_) {
        repaint();
    }
}

void UpdateTimeScreen::addCommands() {
    if (SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

void UpdateTimeScreen::layoutMessage() { wrapModeTitleText(handler_.navigationModeTitle()); }

void UpdateTimeScreen::rebuildRows() {
    layoutMessage();
    // Starts at 0 so the header gets a defined time even if targetInfo leaves it untouched.
    int32_t updateTime = 0;
    const std::vector<RoutePackage::Entry>* block = handler_.targetInfo(updateTime);
    setHeaderTime(updateTime);
    clearRows();
    // The old rows are already gone here, so a null block leaves the list empty.
    if (block == nullptr) {
        return;
    }
    for (const RoutePackage::Entry& entry : *block) {
        SharedRef<Image> icon;
        owner_.getTrafficImage(icon, entry.kind);
        appendRow(entry.text.isNull() ? String(u"") : entry.text, std::move(icon), false);
    }
}

}  // namespace kelvor
