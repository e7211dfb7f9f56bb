#pragma once
// What the core reads positions through, whatever produces them: a GPS receiver on a port or
// socket, or the simulated drive along the route. The order of the operations is part of the
// interface; keep it.

#include <cstdint>

#include "foundation/GpsFix.h"

namespace kelvor {

class PositionSource {
public:
    static constexpr int32_t kKindBluetooth = 1;
    static constexpr int32_t kKindSerial = 2;
    static constexpr int32_t kKindTestDrive = 3;
    static constexpr int32_t kKindNone = 4;

    virtual ~PositionSource() = default;

    // (Re)starts delivering fixes.
    virtual void start() = 0;
    // Stops delivering fixes.
    virtual void stop() = 0;
    virtual bool isAvailable() const = 0;
    // Copies the last complete fix into out and answers the fix count. The count wraps; a
    // caller that sees it change knows that a new fix was completed.
    virtual uint32_t getFix(GpsFix& out) = 0;
    virtual uint32_t fixCount() = 0;
    // One of the kKind values.
    virtual int32_t sourceKind() const = 0;
    virtual int32_t sourceConstant() const { return 0x7fffffff; }
    // Slots that keep the order of the operations. spareQuery answers the reading interval in
    // milliseconds (the developer settings show it); spareSetter is handed a new interval as
    // its first value by the developer settings, and the session flag and its value by the
    // core. The sources here have no interval: they answer 0 and ignore what they are handed.
    virtual void spareOperation() {}
    virtual void spareSetter(int32_t a, int32_t b) { (void)a, (void)b; }
    virtual int32_t spareQuery(int32_t a) { return (void)a, 0; }
};

}  // namespace kelvor
