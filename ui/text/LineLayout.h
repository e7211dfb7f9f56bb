// Breaks a text into the lines of a WrappedText that fit a width in a font: greedy, at
// spaces, after break characters and at forced breaks, cutting a word with a hyphen where no
// break fits and ending the last allowed line with "...", each line put into display order.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelvor {

class Font;
class WrappedText;

class LineLayout {
public:
    // The break characters and forced breaks the text formatter lays out with.
    static constexpr std::u16string_view kBreakAfter = u"-,:;/\\";
    static constexpr std::u16string_view kForcedBreaks = u"\n\r";

    explicit LineLayout(int32_t reorderMode = 0) : reorderMode_(reorderMode) {}

    // The reordering mode of the lines (0 none, 1, 2; see reorderRightToLeft).
    int32_t reorderMode() const { return reorderMode_; }
    void setReorderMode(int32_t mode) { reorderMode_ = mode; }

    // Fills the line table, line count and widest width of wrapped from its text: at most
    // maxLines lines of at most width pixels (a line holding one character may be wider).
    // A space ends a line before it and is skipped; a character of breakAfter may end one
    // after it; a character of forcedBreaks ends one at once and is skipped. Tabs and the
    // character 26 become spaces. The last allowed line takes the rest of the text and, when
    // it does not fit, ends in "..." written into the text. With reorderLines and a mode, each
    // line is reordered for display. Writing goes into the WrappedText's own copy of the
    // text, never into a text it shares. Nothing is laid out (no lines) for an empty text, a
    // null font, or maxLines or width below 1; no line reaches past WrappedText::kMaxPosition.
    void layoutTextLines(WrappedText& wrapped, const Font* font, std::u16string_view breakAfter,
                         std::u16string_view forcedBreaks, int32_t maxLines, int32_t width,
                         bool reorderLines) const;

private:
    int32_t reorderMode_;
};

}  // namespace kelvor
