// Screen 951 on the real core: the destinations by name with the stored one preselected, a
// way back only when the configured destination is valid, and a reconnect on every way out.
#include "core/ConnectionListScreen.h"

#include "core/ConnectionChoiceHandler.h"
#include "core/Settings.h"
#include "foundation/ConnectionId.h"
#include "net/NetworManager.h"
#include "tests/core/RealCoreFixture.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

using realcore::RealCore;
using realcore::text;

// Puts n into the first two bytes, high byte first, so ids stay distinct above 255 as well. The
// other bytes count up from n and wrap at 8 bits: idOf(200) begins 0, 200, 202.
ConnectionId idOf(int32_t n) {
    ConnectionId id;
    for (int32_t i = 0; i < ConnectionId::kSize; ++i) {
        id.bytes()[i] = static_cast<uint8_t>(n + i);
    }
    id.bytes()[0] = static_cast<uint8_t>(n >> 8);
    id.bytes()[1] = static_cast<uint8_t>(n);
    return id;
}

struct ConnectionRig : RealCore {
    // Destination i has id idOf(i + 1).
    explicit ConnectionRig(const std::vector<std::string>& names, bool destinationValid = true) {
        for (size_t i = 0; i < names.size(); ++i) {
            services.destinations.emplace_back(idOf(static_cast<int32_t>(i) + 1),
                                               String(names[i].c_str()));
        }
        services.destinationValid = destinationValid;
    }
    // A refusal by the core is recorded but does not stop the test, so callers check the returned
    // screen for null before they use it.
    ConnectionListScreen* open() {
        EXPECT_TRUE(core->chooseConnection());
        return current<ConnectionListScreen>();
    }
    // A command can sit in the negative slot, the select slot or the general list, so all three
    // are searched. Commands are compared by address, not by label.
    bool offers(const ConnectionListScreen& screen, const Command* command) const {
        if (screen.negativeCommand() == command || screen.selectCommand() == command) return true;
        for (int32_t i = 0; i < screen.commandCount(); ++i) {
            if (screen.commandAt(i) == command) return true;
        }
        return false;
    }
};

// The match goes by name, not by row: in the first case the settings hold the id of row 1, yet row
// 2 is selected because it is also called "Work" and comes later. Without a match or a stored id,
// row 0 is selected.
TEST(ConnectionListScreenTest, TheStoredDestinationIsPreselectedTheLastOfEqualNamesWinning) {
    const struct {
        const char* name;
        std::vector<std::string> names;
        int32_t stored;  // the destination whose id the settings hold; -1 none
        int32_t selected;
    } cases[] = {
        {"the last of two equal names", {"Internet", "Work", "Work"}, 1, 2},
        {"the stored one", {"Internet", "Work", "WAP"}, 1, 1},
        {"no match", {"Internet", "Work"}, 7, 0},
        {"nothing stored", {"Internet", "Work"}, -1, 0},
    };
    for (const auto& c : cases) {
        ConnectionRig rig(c.names);
        if (c.stored >= 0) {
            // Destinations count from 0 but their ids from 1, hence the + 1. A stored 7 becomes
            // idOf(8), which none of the two destinations in that case has.
            rig.core->settings().setConnection(idOf(c.stored + 1));
        }
        ConnectionListScreen* screen = rig.open();
        ASSERT_NE(screen, nullptr) << c.name;
        EXPECT_EQ(text(screen->title()), "Network connection");
        ASSERT_EQ(screen->itemCount(), static_cast<int32_t>(c.names.size())) << c.name;
        int32_t row = 0;
        // Item ids equal row numbers, which is what lets a selected item be traced back to its
        // destination.
        for (CdeckItem* item = screen->headItem(); item != nullptr; item = item->next, ++row) {
            EXPECT_EQ(item->itemId, row);
            EXPECT_EQ(text(String(item->getLabel())), c.names[static_cast<size_t>(row)]);
        }
        // The selected index and the focused item are read separately, and both must name the same
        // row.
        EXPECT_EQ(screen->selectedIndex(), c.selected) << c.name;
        ASSERT_NE(screen->focusedItem(), nullptr) << c.name;
        EXPECT_EQ(screen->focusedItem()->itemId, c.selected) << c.name;
    }
}

TEST(ConnectionListScreenTest, TwoHundredDestinationsPreselectTheStoredLastOne) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < 200; ++i) names.push_back("Destination " + std::to_string(i));
    ConnectionRig rig(names);
    // The last of the 200 destinations is row 199 and has idOf(200), so the preselection has to
    // reach the very end of a long list.
    rig.core->settings().setConnection(idOf(200));
    ConnectionListScreen* screen = rig.open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->selectedIndex(), 199);
    ASSERT_NE(screen->focusedItem(), nullptr);
    EXPECT_EQ(screen->focusedItem()->itemId, 199);
}

TEST(ConnectionListScreenTest, TheWayBackNeedsAValidConfiguredDestination) {
    for (const bool valid : {true, false}) {
        ConnectionRig rig({"Internet"}, valid);
        ConnectionListScreen* screen = rig.open();
        ASSERT_NE(screen, nullptr);
        SysCanvas* canvas = rig.core->getCanvas();
        ASSERT_NE(canvas, nullptr);
        // Compared with the flag itself, so cancel must be there when the destination is valid and
        // absent when it is not. Select is expected in both cases.
        EXPECT_EQ(rig.offers(*screen, canvas->command(SysCanvas::kCancel)), valid);
        EXPECT_TRUE(rig.offers(*screen, screen->ownSelectCommand()));
        EXPECT_EQ(text(screen->ownSelectCommand()->label()), "Select");
    }
}

TEST(ConnectionListScreenTest, TheSelectCommandStoresTheFocusedDestination) {
    ConnectionRig rig({"Internet", "Work"});
    ConnectionListScreen* screen = rig.open();
    ASSERT_NE(screen, nullptr);
    // Moves the focus to row 1, "Work", whose id is idOf(2). The command takes no row, so the
    // focused item alone decides what is stored.
    screen->focusItemById(1, false);
    screen->dispatchCommand(screen->ownSelectCommand());
    EXPECT_EQ(rig.core->settings().connection(), idOf(2));
    EXPECT_NE(rig.core->currentScreenId(), ConnectionListScreen::kScreenId);
}

TEST(ConnectionListScreenTest, GoingBackAlwaysWakesTheQueueToConnectAgain) {
    ConnectionRig rig({"Internet"});
    const ConnectionId before = rig.core->settings().connection();
    ConnectionListScreen* screen = rig.open();
    ASSERT_NE(screen, nullptr);
    NetworManager* manager = rig.core->networManager();
    ASSERT_NE(manager, nullptr);
    // Set after the screen has opened, so the change to running must come from the cancel command
    // below.
    manager->setEnabled(NetworManager::kStateChoosingConnection);
    screen->dispatchCommand(rig.core->getCanvas()->command(SysCanvas::kCancel));
    EXPECT_EQ(manager->state(), NetworManager::kStateRunning);
    EXPECT_NE(rig.core->currentScreenId(), ConnectionListScreen::kScreenId);
    // Going back wakes the queue but leaves the stored connection as it was before the screen
    // opened.
    EXPECT_EQ(rig.core->settings().connection(), before);
}

}  // namespace
}  // namespace kelvor
