#pragma once
// How the texts of the session run: whether the user-interface and second languages read left
// to right, and how right-to-left text is reordered for display (ui/text/ReorderRightToLeft.h
// does the reordering and splits a mixed text into its Hebrew and Latin runs).

#include <cstdint>

#include "foundation/SharedString.h"

namespace kelvor {

class TextDirection {
public:
    // Reorder modes: none, or handed to reorderRightToLeft (kReverseMirrored reverses the whole
    // text with its brackets mirrored).
    static constexpr int32_t kNoReorder = 0;
    static constexpr int32_t kReverseMirrored = 2;

    void set(bool uiLeftToRight, bool secondLeftToRight, int32_t reorderMode);

    bool uiLeftToRight() const { return uiLeftToRight_ != 0; }
    bool secondLeftToRight() const { return secondLeftToRight_ != 0; }
    int32_t reorderMode() const { return reorderMode_; }

    // The text as it is to be drawn. A copy is reordered, never the text's own buffer: other
    // holders of that buffer keep the stored order, and asking twice gives the same answer.
    // A null text, one of fewer than 2 units, or mode kNoReorder gives the text itself.
    SharedString displayForm(const SharedString& text) const;

private:
    uint8_t uiLeftToRight_ = 1;
    uint8_t secondLeftToRight_ = 1;
    int32_t reorderMode_ = kNoReorder;
};

}  // namespace kelvor
