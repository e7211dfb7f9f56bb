// A text together with the way it is broken into display lines: a small table of 16-bit line
// entries that the line layout fills and that painting walks line by line. Lines are runs of
// the one text buffer, never copies.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/SharedString.h"

namespace kelvor {

class Graphics;
class String;

class WrappedText {
public:
    // A line entry: the number of characters in the low 12 bits, then two flags.
    static constexpr uint16_t kLengthMask = 0x0FFF;
    // The line was cut inside a word: a hyphen is shown after its characters.
    static constexpr uint16_t kHyphen = 0x1000;
    // One character after the line (the space or line break it was cut at) is shown on
    // neither line.
    static constexpr uint16_t kSkip = 0x2000;
    static constexpr int32_t kMaxLineLength = kLengthMask;
    // The position is 16-bit: no line reaches past this many characters of the text.
    static constexpr int32_t kMaxPosition = 0xFFFF;
    static constexpr int32_t kMaxLineCount = 0xFFFF;
    static constexpr int32_t kDefaultCapacity = 8;
    static constexpr int32_t kGrowth = 8;

    // Empty text, no table, all counters 0.
    WrappedText() = default;
    // Shares text and allocates the table (allocateLines).
    WrappedText(const SharedString& text, int32_t capacity);
    ~WrappedText();

    WrappedText(const WrappedText&) = delete;
    WrappedText& operator=(const WrappedText&) = delete;

    // A new, empty table of capacity entries; below 1 or above kDefaultCapacity gives
    // kDefaultCapacity. The line count becomes 0.
    void allocateLines(int32_t capacity);
    // Position, current line and line count 0; the text is shared, or copied when copy is set.
    void setSharedText(const SharedString& text, bool copy);
    // Position, current line and line count 0; a text with characters is converted and kept,
    // a null or empty one empties the held text.
    void setText(const String& text);
    // Empties the held text and zeroes the three counters.
    void clearText();

    // Restarts the walk over the lines; true when there is at least one.
    bool rewind();
    // Draws the current line at x, y with the anchor and moves on; -1 when no line is left.
    int32_t drawNextLine(Graphics& graphics, int32_t x, int32_t y, int32_t anchor);
    // The current line as a new text (with its hyphen) and moves on; an empty text when no
    // line is left.
    SharedString nextLineText();
    // Moves over the current line; -1 when no line is left.
    int32_t skipLine();

    // The capacity after making room for needed entries: when needed exceeds it, the table
    // grows to needed when that is at most kGrowth more, else by kGrowth entries (so the
    // answer may still be below needed; callers check it before writing), never beyond
    // kMaxLineCount. The old entries are kept.
    int32_t ensureLineCapacity(int32_t needed);

    // An empty text when there are no lines; otherwise the laid-out text (then shared, so no
    // later write reaches it), or a copy of the first line's characters when cutToFirstLine
    // is set.
    SharedString getText(bool cutToFirstLine) const;

    // The held text's units (nullptr for a null text) and length, for measuring.
    const char16_t* chars() const { return text_.chars(); }
    int32_t textLength() const { return text_.length(); }
    int32_t lineCount() const { return lineCount_; }
    int32_t lineCapacity() const { return capacity_; }
    int32_t position() const { return position_; }
    int32_t currentLine() const { return currentLine_; }
    int32_t widestWidth() const { return widestWidth_; }
    // The entry of line i; 0 outside the laid-out lines.
    uint16_t lineEntry(int32_t i) const;

    // For the line layout: the table is emptied, then filled entry by entry, and the lines
    // index the text as it was set again (a layout never starts from an earlier one's
    // reordered lines).
    void resetLines();
    // Appends an entry; false (nothing written) when the table cannot hold one more.
    [[nodiscard]] bool appendLine(uint16_t entry);
    void setWidestWidth(int32_t width) { widestWidth_ = width; }
    // The held text's units for writing. The text as set is copied first, so that writing
    // never changes the owner's text; nullptr for a null text.
    char16_t* writableUnits();

private:
    // The current entry's characters, cut to the text; -1 when no line is left.
    int32_t currentLength(uint16_t& entry) const;
    void advance(uint16_t entry, int32_t length);

    uint16_t position_ = 0;
    uint16_t currentLine_ = 0;
    uint16_t lineCount_ = 0;
    uint16_t capacity_ = 0;
    int32_t widestWidth_ = 0;
    std::unique_ptr<uint16_t[]> lines_;
    // The text as it was set, shared with its owner or a private copy; never written.
    SharedString source_;
    // The text the lines index: source_, or the layout's own copy of it with spaces for tabs,
    // "..." and reordered lines written in.
    SharedString text_;
    // Whether text_ is this object's own copy and not handed out, so layout may write into it.
    mutable bool ownsText_ = false;
};

}  // namespace kelvor
