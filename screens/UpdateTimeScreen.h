// Screen 801, what the server last said about the navigation target: a header with the time
// of that update and a row per entry of the target's information block (its picture and
// name), or the navigation mode's title when the block is empty. It is the route traffic
// screen with its rows taken from the navigation handler (499) and only Back offered.
//
// The block's entries are RoutePackage::Entry (kind: the picture's id, text: the name). The
// package's named entries carry no flag word, so the "updated" mark is never set here.
#pragma once

#include <cstdint>

#include "screens/RouteTrafficScreen.h"

namespace kelvor {

class NavigationHandler;

class UpdateTimeScreen final : public RouteTrafficScreen {
public:
    static constexpr int32_t kScreenId = 801;
    static constexpr int32_t kTextTitle = 181;

    // handler must outlive the screen.
    UpdateTimeScreen(NavigatorCore& core, NavigationHandler& handler);
    ~UpdateTimeScreen() override;

    // The rows again, and a repaint when shown; a popup stays.
    void refresh() override;
    // In place of the traffic rows: the target's block.
    void update() override { rebuildRows(); }
    void wrapModeTitle() override { layoutMessage(); }
    // Only Back: the route update is not this screen's to ask.
    void addCommands() override;

    void rebuildRows();
    void layoutMessage();

private:
    NavigationHandler& handler_;
};

}  // namespace kelvor
