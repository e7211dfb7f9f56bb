// A received message whose place is to be found by an address search (an address text
// message), run as an action: the screens unwind to the navigation menu, whose handler takes
// the place the search finds and hands it back to the inbox's waiting action.
#pragma once

#include <cstdint>

#include "core/api/CoreAction.h"
#include "places/InboxMessage.h"

namespace kelvor {

class NavigatorCore;

class MessageAction final : public CoreAction {
public:
    // Keeps a copy of message, whose place is made a plain place of kind 1.
    MessageAction(NavigatorCore& core, const InboxMessage& message);

    void run(int32_t first, int32_t second) override;

    const InboxMessage& message() const { return message_; }

private:
    NavigatorCore& core_;
    InboxMessage message_;
};

}  // namespace kelvor
