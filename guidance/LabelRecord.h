#pragma once
// The names that describe one maneuver: the road it leads onto for the text and the voice, the
// names its signs point towards, the exit sign, and the values of a sign entry. The elements
// belong to the shapes of the road labeller that filled the record.

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class NameElement;

struct LabelRecord {
    void reset() {
        road1 = road2 = nullptr;
        towards = String();
        spoken1 = spoken2 = exitSign = nullptr;
        sameRoad = 0;
        signSegment = -1;
        signKind = -1;
        signValue = 0;
    }
    bool hasSign() const { return signKind != -1; }

    const NameElement* road1 = nullptr;
    const NameElement* road2 = nullptr;
    String towards;
    const NameElement* spoken1 = nullptr;
    const NameElement* spoken2 = nullptr;
    const NameElement* exitSign = nullptr;
    int32_t sameRoad = 0;
    int32_t signSegment = -1;  // absolute id of the segment whose element gave spoken1
    int32_t signKind = -1;
    int32_t signValue = 0;
};

}  // namespace kelvor
