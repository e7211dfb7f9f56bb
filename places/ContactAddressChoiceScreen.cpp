#include "places/ContactAddressChoiceScreen.h"

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "places/ContactAddressHandler.h"
#include "platform/Graphics.h"

namespace kelvor {

ContactAddressChoiceScreen::ContactAddressChoiceScreen(NavigatorCore& owner,
                                                       ContactAddressHandler& handler)
    : ListScreen(owner, kScreenId, kStyle), handler_(handler) {}

ContactAddressChoiceScreen::~ContactAddressChoiceScreen() = default;

void ContactAddressChoiceScreen::init() {
    setTitle(owner_.textTable().getText(kTitleText), titleAlignment());
}

void ContactAddressChoiceScreen::onShow() { handler_.request(); }

void ContactAddressChoiceScreen::paintBody(Graphics& graphics) {
    graphics.setColor(backgroundColour);
    graphics.fillRect(0, 0, width(), height());
    if (graphics.getClipY() < contentTop()) {
        // The fill took the title's band as well: the band and its title are painted again as
        // every screen paints them (the title alone stood white on the white fill).
        paintBackground(graphics);
    }
}

}  // namespace kelvor
