/*
 * Puts a range of a text into display order by reversing the runs inside it that go against its
 * base direction. The base is settled first; then two searches take turns, one finding where an
 * opposing run begins and the other where it ends, until no further run begins. In a right-to-left
 * base the mode then decides whether the whole range is reversed too. Both searches are one
 * template with the two character tests swapped.
 */
#include "ui/text/ReorderRightToLeft.h"

#include "foundation/SharedString.h"
#include "foundation/StringRep.h"

#include <algorithm>

namespace kelvor {

namespace {

char16_t mirrored(char16_t unit) {
    switch (unit) {
        case u'(':
            return u')';
        case u')':
            return u'(';
        case u'[':
            return u']';
        case u']':
            return u'[';
        case u'{':
            return u'}';
        case u'}':
            return u'{';
        default:
            return unit;
    }
}

// The search shared by both directions: the first index after from (and before end) whose
// unit starts the run looked for; with extend, moved back to just after the last unit from
// from on that belongs to the run being left.
template <typename Starts, typename Leaves>
int32_t findRun(const char16_t* units, int32_t length, int32_t from, int32_t end, bool extend,
                Starts starts, Leaves leaves) {
    end = std::min(end, length);
    if (units == nullptr || end < 0) {
        return -1;
    }
    // from may stand one before the range (a base found by scanning starts there).
    const int32_t first = std::max(from + 1, 0);
    int32_t found = -1;
    for (int32_t i = first; i < end; ++i) {
        if (starts(units[i])) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        if (!extend) {
            return -1;
        }
        // With no later start the run lasts to the end of the range, and the walk back below still
        // trims the units behind its last member.
        found = end;
    }
    if (!extend) {
        return found;
    }
    // The walk includes from itself. The reorder loops pass the first unit of a run there, so the
    // result is at least from + 1 and they advance on every turn.
    for (int32_t i = found - 1; i >= std::max(from, 0); --i) {
        if (leaves(units[i])) {
            return i + 1;
        }
    }
    return found;
}

// Whether the range reads right to left, and whether that was found by scanning past its
// first unit.
bool rightToLeftBase(const char16_t* units, int32_t start, int32_t end, bool& scanned) {
    scanned = false;
    if (isRightToLeftUnit(units[start])) {
        return true;
    }
    // Digits and punctuation leave the base open: a range that opens with "12 " and goes on with a
    // Hebrew letter is right to left, with scanned set.
    for (int32_t i = start; i < end; ++i) {
        if (isRightToLeftUnit(units[i])) {
            scanned = true;
            return true;
        }
        if ((units[i] >= u'a' && units[i] <= u'z') || (units[i] >= u'A' && units[i] <= u'Z')) {
            return false;
        }
    }
    return false;
}

}  // namespace

int32_t findRightToLeftRun(const char16_t* units, int32_t length, int32_t from, int32_t end,
                           bool extend) {
    return findRun(units, length, from, end, extend, isHebrewUnit, isLatinOrDigitUnit);
}

int32_t findLeftToRightRun(const char16_t* units, int32_t length, int32_t from, int32_t end,
                           bool extend) {
    return findRun(units, length, from, end, extend, isLatinOrDigitUnit, isHebrewUnit);
}

int32_t findRightToLeftRun(const StringRep& text, int32_t from, int32_t end, bool extend) {
    return findRightToLeftRun(text.chars(), text.length(), from, end, extend);
}

int32_t findLeftToRightRun(const StringRep& text, int32_t from, int32_t end, bool extend) {
    return findLeftToRightRun(text.chars(), text.length(), from, end, extend);
}

void reorderRightToLeft(char16_t* units, int32_t length, int32_t start, int32_t count,
                        int32_t mode) {
    // Testing start against length first keeps length - start from going negative, and a count of
    // at least 1 lets the base test read units[start].
    if (mode == kReorderNone || units == nullptr || start < 0 || count < 1 || start > length ||
        count > length - start) {
        return;
    }
    const int32_t end = start + count;
    bool scanned = false;
    if (!rightToLeftBase(units, start, end, scanned)) {
        int32_t position = start;
        for (;;) {
            const int32_t a = findRightToLeftRun(units, end, position, end, false);
            if (a < 0) {
                break;
            }
            // With X, Y and Z standing for Hebrew letters, "ab XYZ, 12" gives a = 3 and position =
            // 6, so the comma and the space stay where they are.
            position = findLeftToRightRun(units, end, a, end, true);
            std::reverse(units + a, units + position);
        }
        return;
    }
    // The search skips the index it is given. A scanned base may open with a digit, which belongs
    // to a run, so it starts one earlier.
    int32_t position = scanned ? start - 1 : start;
    for (;;) {
        const int32_t b = findLeftToRightRun(units, end, position, end, false);
        if (b < 0) {
            break;
        }
        position = findRightToLeftRun(units, end, b, end, true);
        std::reverse(units + b, units + position);
    }
    if (mode == kReorderMirrorBrackets) {
        std::transform(units + start, units + end, units + start, mirrored);
    } else if (mode == kReorderReverse) {
        // The second reversal sets the left-to-right runs upright again: "XY 12" became "XY 21" in
        // the loop and ends as "12 YX".
        std::reverse(units + start, units + end);
        std::transform(units + start, units + end, units + start, mirrored);
    }
}

void reorderRightToLeft(SharedString& text, int32_t start, int32_t count, int32_t mode) {
    if (text.isNull()) {
        return;
    }
    reorderRightToLeft(text.pointerAt(0), text.length(), start, count, mode);
}

}  // namespace kelvor
