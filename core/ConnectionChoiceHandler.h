#pragma once
// Handler 951: lets the user pick the network destination over which the client reaches the
// server. It lists the device's destinations (screen 951 shows their names), stores the chosen
// one in the settings and wakes the request queue to connect again.

#include <cstdint>

#include "foundation/ConnectionId.h"
#include "foundation/String.h"
#include "foundation/StringList.h"
#include "foundation/Vector.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class ConnectionChoiceHandler final : public HandlerBase {
public:
    static constexpr int32_t kHandlerId = 951;
    static constexpr int32_t kScreenId = 951;

    ConnectionChoiceHandler(NavigatorCore& core, int32_t id);
    ~ConnectionChoiceHandler() override;

    // Lists the destinations afresh and shows screen 951; false when there is no such screen.
    bool show();
    // Replaces out with the destination names, in list order.
    void getNames(StringList& out) const;
    // The user picked row index (out of range: no choice): back one screen, a valid row
    // becomes the settings' connection, and the queue tries again in every case.
    void selectConnection(int32_t index);
    // The name of the destination id; empty when none carries it. Lists the destinations on
    // first use.
    String connectionName(const ConnectionId& id);
    // Wakes the request queue (also when the user left without a choice).
    void reconnect();

    int32_t count() const { return ids_.size(); }

private:
    void fill();

    Vector<ConnectionId> ids_;
    StringList names_;
    bool filled_ = false;
};

}  // namespace kelvor
