#pragma once
// One route the server offers between two places: its totals, its steps and, once it is the
// chosen one, the detailed view of each step as it arrives with the step's request mark
// (0 not requested, 1 requested, 2 loaded).

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "navigation/messages/RouteResult.h"
#include "navigation/messages/RouteStep.h"

namespace kelvor {

class ByteStream;
class NavSession;

class RouteAlternative {
public:
    static constexpr uint8_t kNotRequested = 0;
    static constexpr uint8_t kRequested = 1;
    static constexpr uint8_t kLoaded = 2;
    // A reply whose counts cannot be what follows them.
    static constexpr int32_t kErrBadCount = -2;

    explicit RouteAlternative(NavSession* session) : session_(session) {}

    // Reads one alternative of the alternatives answer. The session's byte list takes the
    // alternative's bytes (replacing those of an earlier one). A step count larger than the
    // bytes left could hold is refused before anything is made (kErrBadCount); a negative
    // count is read as none. Answers the first failing status, ByteStream::kOk when whole.
    [[nodiscard]] int32_t read(ByteStream& stream);

    // Gives each step its place among the steps with details, an empty detail slot and no
    // request mark; the first step becomes current.
    void indexSteps();
    // Clears and deletes every detail record, marks back to 0.
    void clearDetails();
    int32_t stepCount() const { return static_cast<int32_t>(steps.size()); }
    bool inRange(int32_t step) const { return step >= 0 && step < stepCount(); }

    uint8_t id = 0;
    uint8_t secondByte = 0;
    String name;
    String secondText;
    int32_t totalDistance = 0;
    int32_t totalTime = 0;
    std::vector<std::unique_ptr<RouteStep>> steps;
    int32_t detailedStepCount = 0;
    std::vector<std::unique_ptr<RouteResult>> details;
    std::vector<int16_t> stepIndex;
    std::vector<uint8_t> marks;
    int16_t currentStep = 0;

private:
    NavSession* session_;
};

}  // namespace kelvor
