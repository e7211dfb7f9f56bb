#pragma once
// The position source when neither a GPS receiver nor the test drive is chosen: it never
// completes a fix, and a fix read hands out "no fix".

#include <cstdint>

#include "foundation/PositionSource.h"

namespace kelvor {

class NoPositionSource final : public PositionSource {
public:
    void start() override {}
    void stop() override {}
    bool isAvailable() const override { return false; }
    uint32_t getFix(GpsFix& out) override;
    uint32_t fixCount() override { return 0; }
    int32_t sourceKind() const override { return kKindNone; }
};

}  // namespace kelvor
