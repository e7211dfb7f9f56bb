/*
 * Flattens an analyzer's state after a walk into a vector of integers. A fixed block of 25 numbers
 * comes first, then the visited segments, the maneuver segments and the fork branches, with -1
 * ahead of each of these three. The analyzer is only read, and the walk's own two outcomes are
 * passed in by the caller.
 */
#pragma once
// Everything a maneuver analyzer's walk found, as one list of numbers, so that two walks can be
// compared whole.

#include <cstdint>
#include <vector>

#include "guidance/ManeuverAnalyzer.h"
#include "guidance/SegmentRecord.h"

namespace kelvor::test {

// The position of a number is its only label, so both sides of a comparison must come from this
// function. With two visited segments and one maneuver segment, the branches start at index 40: 25
// + (1 + 8) + (1 + 4) + 1.
inline std::vector<int32_t> walkSummary(const ManeuverAnalyzer& a, int32_t result,
                                        int32_t endValue) {
    std::vector<int32_t> out = {result,
                                endValue,
                                a.kind(),
                                a.transition(),
                                a.side(),
                                a.lowestRoadClass(),
                                a.highestSpeed(),
                                a.startRemaining(),
                                a.approachRemaining(),
                                a.junctionRemaining(),
                                a.exitRemaining(),
                                a.junctionAngle(),
                                a.sideRoadDistance(),
                                a.leftSideRoadDistance(),
                                a.rightSideRoadDistance(),
                                a.announceLevel(),
                                a.leavesNaturalRoad() ? 1 : 0,
                                a.deadEndUTurn() ? 1 : 0,
                                a.forkAngle(),
                                a.roundaboutAngle(),
                                a.forkType(),
                                a.naturalContinuation(),
                                a.specialJunction() ? 1 : 0,
                                a.maneuverCode(false),
                                a.maneuverCode(true)};
    for (const auto* list : {&a.visitedSegments(), &a.maneuverSegments()}) {
        // Without this mark, a record moved from the end of one list to the start of the next
        // would leave the numbers unchanged.
        out.push_back(-1);
        // Fields are copied rather than pointers, so walks holding separate records can still
        // compare equal; no entry may be null.
        for (const SegmentRecord* record : *list) {
            out.push_back(record->travelId);
            out.push_back(record->remainingDistance);
            out.push_back(record->remainingTime);
            out.push_back(record->nextSegment);
        }
    }
    out.push_back(-1);
    out.insert(out.end(), a.forkBranches().begin(), a.forkBranches().end());
    return out;
}

}  // namespace kelvor::test
