#pragma once
// How the texts of the session run: whether the user-interface and second languages read left
// to right, and how right-to-left text is reordered for display; plus the rules that split a
// mixed text into its Hebrew and Latin runs.

#include <cstdint>

#include "foundation/SharedString.h"

namespace kelvor {

class StringRep;

class TextDirection {
public:
    // Reorder modes: none, or handed to reorderRightToLeft (kReverseMirrored reverses the whole
    // text with its brackets mirrored; any other mode reverses its right-to-left runs).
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

    // The end of a right-to-left run that begins at start: the first index after start, below
    // end, of a Latin letter or digit; when there is none, end with backUp, else -1. With
    // backUp the result then moves back to just after the last Hebrew unit from start on, so
    // that spaces and punctuation between two runs go with the run that follows. end is
    // bounded by the text's length.
    static int32_t rtlRunEnd(const StringRep& text, int32_t start, int32_t end, bool backUp);
    // The mirror of rtlRunEnd: the run ends at the first Hebrew unit and backs up to just
    // after the last Latin letter or digit.
    static int32_t ltrRunEnd(const StringRep& text, int32_t start, int32_t end, bool backUp);

    static bool isHebrew(char16_t unit) { return unit >= 0x0590 && unit <= 0x05FF; }
    static bool isLatinOrDigit(char16_t unit) {
        return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
               (unit >= u'0' && unit <= u'9');
    }

private:
    uint8_t uiLeftToRight_ = 1;
    uint8_t secondLeftToRight_ = 1;
    int32_t reorderMode_ = kNoReorder;
};

}  // namespace kelvor
