/*
 * Stores the reading directions and reorder mode together; displayForm depends on the mode alone,
 * not on either direction flag.
 */
#include "core/TextDirection.h"

#include "ui/text/ReorderRightToLeft.h"

namespace kelvor {

void TextDirection::set(bool uiLeftToRight, bool secondLeftToRight, int32_t reorderMode) {
    uiLeftToRight_ = uiLeftToRight ? 1 : 0;
    secondLeftToRight_ = secondLeftToRight ? 1 : 0;
    reorderMode_ = reorderMode;
}

SharedString TextDirection::displayForm(const SharedString& text) const {
    // Null is tested first, so length is asked only of a real text.
    if (text.isNull() || text.length() < 2 || reorderMode_ == kNoReorder) {
        return text;
    }
    SharedString copy = text.clone();
    reorderRightToLeft(copy, 0, copy.length(), reorderMode_);
    return copy;
}

}  // namespace kelvor
