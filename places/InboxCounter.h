// What the navigation menu reads of the inbox (handler 702): whether new messages wait. The
// inbox implements it; the menu only asks.
#pragma once

#include <cstdint>

namespace kelvor {

class InboxCounter {
public:
    virtual ~InboxCounter() = default;

    // The received messages the user has not opened yet.
    virtual int32_t newMessageCount() const = 0;
};

}  // namespace kelvor
