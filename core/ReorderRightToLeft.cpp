/*
 * Brings right-to-left text into display order by reversing UTF-16 units in place, either over a
 * whole range with its brackets mirrored or run by run, leaving Latin letters and digits where
 * they stand.
 */
#include "core/ReorderRightToLeft.h"

#include "core/TextDirection.h"
#include "foundation/SharedString.h"

#include <algorithm>

namespace kelvor {

namespace {

bool isRightToLeft(char16_t unit) {
    return TextDirection::isHebrew(unit) || (unit >= 0x0600 && unit <= 0x06FF);
}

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
        case u'<':
            return u'>';
        case u'>':
            return u'<';
        default:
            return unit;
    }
}

}  // namespace

void reorderRightToLeft(SharedString& text, int32_t start, int32_t length, int32_t mode) {
    // The length is compared with what is left after start, so start + length is computed only
    // once it cannot overflow.
    if (mode == 0 || text.isNull() || start < 0 || length < 1 || start > text.length() ||
        length > text.length() - start) {
        return;
    }
    char16_t* units = text.pointerAt(0);
    const int32_t end = start + length;
    if (mode == TextDirection::kReverseMirrored) {
        std::reverse(units + start, units + end);
        std::transform(units + start, units + end, units + start, mirrored);
        return;
    }
    int32_t i = start;
    while (i < end) {
        if (!isRightToLeft(units[i])) {
            ++i;
            continue;
        }
        // The run goes up to the next Latin letter or digit, less the neutral units before it.
        int32_t next = i + 1;
        while (next < end && !TextDirection::isLatinOrDigit(units[next])) {
            ++next;
        }
        int32_t runEnd = next;
        // Stops at i at the latest, since units[i] is right-to-left. For two Hebrew letters, a
        // space and "12", next is 3 and runEnd falls back to 2, so just the letters swap and the
        // scan resumes at the space.
        while (!isRightToLeft(units[runEnd - 1])) {
            --runEnd;
        }
        std::reverse(units + i, units + runEnd);
        i = runEnd;
    }
}

}  // namespace kelvor
