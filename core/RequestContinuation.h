// What the session handler tells once the session step is over: go on (the session reply let the
// client proceed), or the session step failed with a code and a text.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "net/ServerMessage.h"

namespace kelvor {

class RequestContinuation {
public:
    virtual ~RequestContinuation() = default;

    virtual void proceed() = 0;
    virtual void fail(const SharedRef<ServerMessage>& message, int32_t code,
                      const String& text) = 0;
};

}  // namespace kelvor
