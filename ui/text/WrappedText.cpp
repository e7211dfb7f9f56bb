/*
 * Keeps a text and a table of 16-bit line entries, and walks the lines with a cursor made of a
 * text position and a line index. An entry holds a length and flags but no start, so a line is
 * found by passing through those before it, beginning with rewind. Layout calls resetLines, then
 * appendLine for each line, and writes through writableUnits, which copies the text before the
 * first write. Drawing, extracting and skipping a line share currentLength and advance, so they
 * move the cursor alike.
 */
#include "ui/text/WrappedText.h"

#include "foundation/String.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <cstring>

namespace kelvor {

WrappedText::WrappedText(const SharedString& text, int32_t capacity) : source_(text), text_(text) {
    allocateLines(capacity);
}

WrappedText::~WrappedText() = default;

// The old entries are dropped with their table, so the line count and the cursor must return to 0
// with it.
void WrappedText::allocateLines(int32_t capacity) {
    if (capacity < 1 || capacity > kDefaultCapacity) {
        capacity = kDefaultCapacity;
    }
    lines_ = std::make_unique<uint16_t[]>(static_cast<size_t>(capacity));
    capacity_ = static_cast<uint16_t>(capacity);
    lineCount_ = 0;
    currentLine_ = 0;
    position_ = 0;
}

void WrappedText::setSharedText(const SharedString& text, bool copy) {
    position_ = 0;
    currentLine_ = 0;
    lineCount_ = 0;
    widestWidth_ = 0;
    source_ = copy ? text.clone() : text;
    text_ = source_;
    // Even a fresh clone counts as not owned: text_ shares it with source_, which must stay
    // unwritten for resetLines to return to.
    ownsText_ = false;
}

void WrappedText::setText(const String& text) {
    position_ = 0;
    currentLine_ = 0;
    lineCount_ = 0;
    widestWidth_ = 0;
    ownsText_ = false;
    if (text.isNull() || text.length() == 0) {
        source_.clear();
        text_.clear();
        return;
    }
    source_ = text.toSharedString();
    text_ = source_;
}

void WrappedText::clearText() {
    source_.clear();
    text_.clear();
    ownsText_ = false;
    position_ = 0;
    currentLine_ = 0;
    lineCount_ = 0;
    widestWidth_ = 0;
}

bool WrappedText::rewind() {
    position_ = 0;
    currentLine_ = 0;
    return lineCount_ > 0;
}

int32_t WrappedText::currentLength(uint16_t& entry) const {
    if (currentLine_ >= lineCount_) {
        return -1;
    }
    entry = lines_[currentLine_];
    // Entries come from the layout of this text; the cut only guards against a text changed
    // under them.
    return std::clamp<int32_t>(entry & kLengthMask, 0, text_.length() - position_);
}

// With "ab cd" and an entry of length 2 with kSkip, the position goes from 0 to 2 and then to 3,
// past the space. A skip at the end of the text adds nothing, and the cap keeps the sum within the
// 16-bit position.
void WrappedText::advance(uint16_t entry, int32_t length) {
    int32_t next = position_ + length;
    if ((entry & kSkip) != 0 && next < text_.length()) {
        ++next;
    }
    position_ = static_cast<uint16_t>(std::min(next, kMaxPosition));
    ++currentLine_;
}

int32_t WrappedText::drawNextLine(Graphics& graphics, int32_t x, int32_t y, int32_t anchor) {
    uint16_t entry = 0;
    const int32_t length = currentLength(entry);
    if (length < 0) {
        return -1;
    }
    if (length > 0) {
        char16_t* units = text_.pointerAt(0);
        const int32_t after = position_ + length;
        // The hyphen is written over the character after the line for the one draw call and
        // put back: no allocation while painting. A line that ends the text has no character
        // after it to borrow, so it is drawn without one.
        if ((entry & kHyphen) != 0 && after < text_.length()) {
            const char16_t saved = units[after];
            units[after] = u'-';
            graphics.drawChars(units, position_, length + 1, x, y, anchor);
            units[after] = saved;
        } else {
            graphics.drawChars(units, position_, length, x, y, anchor);
        }
    }
    advance(entry, length);
    return 0;
}

// A blank line also gives an empty text, yet moves the cursor; compare currentLine with lineCount
// to tell it from the end.
SharedString WrappedText::nextLineText() {
    uint16_t entry = 0;
    const int32_t length = currentLength(entry);
    if (length < 0) {
        return SharedString(0);
    }
    const bool hyphen = (entry & kHyphen) != 0;
    SharedString line(length + (hyphen ? 1 : 0));
    if (length > 0) {
        std::memcpy(line.pointerAt(0), text_.pointerAt(position_),
                    static_cast<size_t>(length) * sizeof(char16_t));
    }
    if (hyphen) {
        *line.pointerAt(length) = u'-';
    }
    advance(entry, length);
    return line;
}

int32_t WrappedText::skipLine() {
    uint16_t entry = 0;
    const int32_t length = currentLength(entry);
    if (length < 0) {
        return -1;
    }
    advance(entry, length);
    return 0;
}

int32_t WrappedText::ensureLineCapacity(int32_t needed) {
    if (needed <= capacity_ || capacity_ >= kMaxLineCount) {
        return capacity_;
    }
    // From a capacity of 8, a need of 9 gives 9, while a need of 20 gives only 16.
    int32_t grown = needed - capacity_ <= kGrowth ? needed : capacity_ + kGrowth;
    grown = std::min(grown, kMaxLineCount);
    auto table = std::make_unique<uint16_t[]>(static_cast<size_t>(grown));
    if (lines_) {
        std::memcpy(table.get(), lines_.get(), static_cast<size_t>(capacity_) * sizeof(uint16_t));
    }
    lines_ = std::move(table);
    capacity_ = static_cast<uint16_t>(grown);
    return capacity_;
}

SharedString WrappedText::getText(bool cutToFirstLine) const {
    if (lineCount_ == 0) {
        return SharedString(0);
    }
    if (!cutToFirstLine) {
        // The caller now shares this buffer; clearing the flag makes the next writableUnits clone
        // it first.
        ownsText_ = false;
        return text_;
    }
    // The first line starts at 0, so its length alone bounds the copy; its hyphen is not added.
    const int32_t length = std::min<int32_t>(lines_[0] & kLengthMask, text_.length());
    return length > 0 ? SharedString(text_.chars(), length) : SharedString(0);
}

uint16_t WrappedText::lineEntry(int32_t i) const {
    // A blank line without flags has the entry 0 too, so 0 alone does not prove that i is out of
    // range.
    return i >= 0 && i < lineCount_ ? lines_[i] : 0;
}

void WrappedText::resetLines() {
    // Drops the spaces, dots and reordering an earlier layout wrote; the table keeps its capacity
    // for the next one.
    text_ = source_;
    ownsText_ = false;
    lineCount_ = 0;
    currentLine_ = 0;
    position_ = 0;
    widestWidth_ = 0;
}

bool WrappedText::appendLine(uint16_t entry) {
    // The new entry goes to index lineCount_, so the capacity must exceed it. At kMaxLineCount
    // lines this fails, which also keeps the 16-bit count from wrapping to 0.
    if (ensureLineCapacity(lineCount_ + 1) <= lineCount_) {
        return false;
    }
    lines_[lineCount_] = entry;
    ++lineCount_;
    return true;
}

char16_t* WrappedText::writableUnits() {
    if (text_.isNull()) {
        return nullptr;
    }
    // Later calls return the same copy, so a layout's writes add up until the text is reset,
    // replaced or handed out.
    if (!ownsText_) {
        text_ = text_.clone();
        ownsText_ = true;
    }
    return text_.pointerAt(0);
}

}  // namespace kelvor
