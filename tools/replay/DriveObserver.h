#pragma once
// What a replayed drive tells of each fix: a route tracker plugs in here, matches the session's
// newest fix and writes the session's tracker status, which the replay then prints.

#include <cstdint>

namespace kelvor {

class NavSession;

class DriveObserver {
public:
    virtual ~DriveObserver() = default;

    // Called once the session has taken fix number index (from 0); the replay's clock stands
    // at the fix's stamp.
    virtual void onFix(int32_t index, NavSession& session) = 0;
};

}  // namespace kelvor
