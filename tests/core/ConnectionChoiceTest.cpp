// Handler 951 over a recording core: the destinations it lists, what a pick stores, and that
// the request queue is woken whatever the user did.
#include "core/ConnectionChoiceHandler.h"

#include "core/Settings.h"
#include "foundation/ConnectionId.h"
#include "foundation/StringList.h"
#include "net/NetworManager.h"
#include "tests/support/NetFakes.h"
#include "tests/support/QueueFakes.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/UiComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvor {
namespace {

using testing::textOf;

// The bytes count up from the given one, so different starts differ in every byte: idOf(1) begins
// 1, 2, 3 and idOf(40) begins 40, 41, 42.
ConnectionId idOf(uint8_t first) {
    ConnectionId id;
    for (int32_t i = 0; i < ConnectionId::kSize; ++i)
        id.bytes()[i] = static_cast<uint8_t>(first + i);
    return id;
}

// The list starts with an entry of its own, so the results also show that getNames() replaces the
// old content instead of adding to it.
std::vector<std::string> namesOf(const ConnectionChoiceHandler& handler) {
    StringList names;
    names.append(String("left over"));
    handler.getNames(names);
    std::vector<std::string> out;
    for (int32_t i = 0; i < names.size(); ++i) out.push_back(textOf(names.get(i)));
    return out;
}

struct Rig {
    Rig() {
        core.manager = &manager;
        core.components[ConnectionChoiceHandler::kScreenId] = &screen;
        core.services.destinations = {{idOf(1), String("Internet")}, {idOf(40), String("Work")}};
        // The queue holds its requests while the user chooses.
        manager.setEnabled(NetworManager::kStateChoosingConnection);
    }

    // The order matters: the manager is built on the owner, and the screen and handler on the
    // core, so each must follow what it refers to.
    testing::FakeNetworOwner owner{1000};
    NetworManager manager{owner, String("http://nav.example/srv"), 2, 45000, 900000};
    FakeCore core;
    UiComponent screen{core, ConnectionChoiceHandler::kScreenId};
    ConnectionChoiceHandler handler{core, ConnectionChoiceHandler::kHandlerId};
};

TEST(ConnectionChoiceTest, APickedRowBecomesTheConnectionAndWakesTheQueue) {
    Rig rig;
    ASSERT_TRUE(rig.handler.show());
    EXPECT_EQ(namesOf(rig.handler), (std::vector<std::string>{"Internet", "Work"}));
    rig.core.calls.clear();
    // Rows count from 0, so row 1 is "Work" and its id, idOf(40), is the one stored.
    rig.handler.selectConnection(1);
    EXPECT_EQ(rig.core.callText(), "goBack(1)\nshowTopScreen()\n");
    EXPECT_EQ(rig.core.userSettings.connection(), idOf(40));
    EXPECT_TRUE(rig.core.userSettings.isDirty());
    EXPECT_EQ(rig.manager.state(), NetworManager::kStateRunning);
}

// With two destinations the valid rows are 0 and 1, so -1 and 2 lie just outside. A fresh rig for
// each puts the queue back in its choosing state, so the change to running is tested both times.
TEST(ConnectionChoiceTest, ARowOutsideTheListOnlyGoesBackAndWakesTheQueue) {
    for (const int32_t row : {-1, 2}) {
        Rig rig;
        ASSERT_TRUE(rig.handler.show());
        rig.core.calls.clear();
        rig.handler.selectConnection(row);
        EXPECT_EQ(rig.core.callText(), "goBack(1)\n") << row;
        EXPECT_TRUE(rig.core.userSettings.connection().isNull()) << row;
        EXPECT_EQ(rig.manager.state(), NetworManager::kStateRunning) << row;
    }
}

// The first name lookup fetches the destinations and the second reuses them, even though its id is
// unknown, so the count stays at 1.
TEST(ConnectionChoiceTest, NamesOfIdsListTheDestinationsOnce) {
    Rig rig;
    EXPECT_EQ(textOf(rig.handler.connectionName(idOf(40))), "Work");
    EXPECT_EQ(textOf(rig.handler.connectionName(idOf(2))), "") << "an id no destination has";
    EXPECT_EQ(rig.core.services.destinationEnumerations, 1);
    // Showing the list asks afresh.
    rig.core.services.destinations.pop_back();
    ASSERT_TRUE(rig.handler.show());
    EXPECT_EQ(namesOf(rig.handler), std::vector<std::string>{"Internet"});
    EXPECT_EQ(textOf(rig.handler.connectionName(idOf(40))), "");
}

TEST(ConnectionChoiceTest, NoDestinationsGiveNoNamesAndNoScreenShowsNothing) {
    Rig rig;
    rig.core.services.destinations.clear();
    // An empty list is no failure: the screen still opens, without names.
    ASSERT_TRUE(rig.handler.show());
    EXPECT_TRUE(namesOf(rig.handler).empty());
    // With the screen gone, show() asks the core to create it, gets none and returns false.
    rig.core.components.erase(ConnectionChoiceHandler::kScreenId);
    rig.core.calls.clear();
    EXPECT_FALSE(rig.handler.show());
    EXPECT_EQ(rig.core.callText(), "createComponent(951,handler951)\n");
}

}  // namespace
}  // namespace kelvor
