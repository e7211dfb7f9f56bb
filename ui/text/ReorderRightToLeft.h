// Right-to-left text put into display order: texts are stored in logical order, and just
// before drawing their right-to-left runs are reversed in place (with brackets mirrored
// where the mode asks), so that a renderer drawing left to right shows them as read.
#pragma once

#include <cstdint>

namespace kelvor {

class SharedString;
class StringRep;

// Reorder modes: none; 1 reverses the runs and mirrors the brackets; 2 also reverses the
// whole range (both only in a right-to-left base).
inline constexpr int32_t kReorderNone = 0;
inline constexpr int32_t kReorderMirrorBrackets = 1;
inline constexpr int32_t kReorderReverse = 2;

// Hebrew run characters: U+0590 to U+05FF.
constexpr bool isHebrewUnit(char16_t unit) { return unit >= 0x0590 && unit <= 0x05FF; }
// The characters that make the base direction right to left: U+0590 and above.
constexpr bool isRightToLeftUnit(char16_t unit) { return unit >= 0x0590; }
// Latin letters and digits, which end a right-to-left run.
constexpr bool isLatinOrDigitUnit(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'0' && unit <= u'9');
}

// Reorders units [start, start + count) of a buffer of length units in place, in the mode.
// Mode kReorderNone, a null buffer or a range that does not lie inside the buffer changes
// nothing. The base is right to left when the range's first unit is U+0590 or above, or,
// scanning on, such a unit comes before any Latin letter; otherwise left to right.
void reorderRightToLeft(char16_t* units, int32_t length, int32_t start, int32_t count,
                        int32_t mode);
// The same in the text's buffer, which every sharer of the text sees: callers that need the
// stored order kept hand a copy.
void reorderRightToLeft(SharedString& text, int32_t start, int32_t count, int32_t mode);

// The run searches, over the units after from and before end (end bounded by the length).
// findRightToLeftRun: the index of the first Hebrew unit; without one -1, or end when extend
// is set. With extend the result moves back over the units before it (down to from) that are
// neither Latin letters nor digits, to just after the last Latin letter or digit.
int32_t findRightToLeftRun(const char16_t* units, int32_t length, int32_t from, int32_t end,
                           bool extend);
// findLeftToRightRun: the index of the first Latin letter or digit; without one -1, or end
// when extend is set. With extend the result moves back to just after the last Hebrew unit
// before it (down to from).
int32_t findLeftToRightRun(const char16_t* units, int32_t length, int32_t from, int32_t end,
                           bool extend);
int32_t findRightToLeftRun(const StringRep& text, int32_t from, int32_t end, bool extend);
int32_t findLeftToRightRun(const StringRep& text, int32_t from, int32_t end, bool extend);

}  // namespace kelvor
