#include "core/TextDirection.h"

#include "core/ReorderRightToLeft.h"
#include "foundation/StringRep.h"

namespace kelvor {

namespace {

// The run end shared by both directions: the first index in (start, end) whose unit ends the
// run, then, with backUp, just after the last unit from start on that belongs to the run.
template <typename EndsRun, typename InRun>
int32_t runEnd(const StringRep& text, int32_t start, int32_t end, bool backUp, EndsRun endsRun,
               InRun inRun) {
    const char16_t* units = text.chars();
    if (end > text.length()) {
        end = text.length();
    }
    if (units == nullptr || start < 0 || start >= end) {
        return backUp ? end : -1;
    }
    int32_t found = -1;
    for (int32_t i = start + 1; i < end; ++i) {
        if (endsRun(units[i])) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        if (!backUp) {
            return -1;
        }
        found = end;
    }
    if (!backUp) {
        return found;
    }
    for (int32_t i = found - 1; i >= start; --i) {
        if (inRun(units[i])) {
            return i + 1;
        }
    }
    return found;
}

}  // namespace

void TextDirection::set(bool uiLeftToRight, bool secondLeftToRight, int32_t reorderMode) {
    uiLeftToRight_ = uiLeftToRight ? 1 : 0;
    secondLeftToRight_ = secondLeftToRight ? 1 : 0;
    reorderMode_ = reorderMode;
}

SharedString TextDirection::displayForm(const SharedString& text) const {
    if (text.isNull() || text.length() < 2 || reorderMode_ == kNoReorder) {
        return text;
    }
    SharedString copy = text.clone();
    reorderRightToLeft(copy, 0, copy.length(), reorderMode_);
    return copy;
}

int32_t TextDirection::rtlRunEnd(const StringRep& text, int32_t start, int32_t end, bool backUp) {
    return runEnd(text, start, end, backUp, isLatinOrDigit, isHebrew);
}

int32_t TextDirection::ltrRunEnd(const StringRep& text, int32_t start, int32_t end, bool backUp) {
    return runEnd(text, start, end, backUp, isHebrew, isLatinOrDigit);
}

}  // namespace kelvor
