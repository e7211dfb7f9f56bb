// The base of the handler components that the core's component factory builds by id (route
// session, navigation helpers, search, dialogs, ...): the core that owns them and their id.
#pragma once

#include <cstdint>

namespace kelvor {

class NavigatorCore;

class HandlerBase {
public:
    HandlerBase(NavigatorCore& owner, int32_t id) : owner_(owner), id_(id) {}
    virtual ~HandlerBase() = default;

    HandlerBase(const HandlerBase&) = delete;
    HandlerBase& operator=(const HandlerBase&) = delete;

    // Called once after the factory made the handler; the base has nothing to set up.
    virtual void init() {}

    NavigatorCore& owner() const { return owner_; }
    int32_t handlerId() const { return id_; }

private:
    NavigatorCore& owner_;
    int32_t id_;
};

}  // namespace kelvor
