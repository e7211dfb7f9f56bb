#include "ui/text/LineLayout.h"

#include "platform/Font.h"
#include "ui/text/ReorderRightToLeft.h"
#include "ui/text/WrappedText.h"

#include <algorithm>

namespace kelvor {

namespace {

constexpr int32_t kEllipsisLength = 3;
constexpr char16_t kSubstitute = 26;

// The layout of one text: the units are read through the WrappedText's buffer, and every
// write (spaces for tabs, "...", reordered lines) goes through writable(), which gives the
// WrappedText its own copy first.
class Pass {
public:
    Pass(const LineLayout& layout, WrappedText& wrapped, const Font& font, bool reorderLines)
        : wrapped_(wrapped),
          font_(font),
          mode_(reorderLines ? layout.reorderMode() : 0),
          textLength_(wrapped.textLength()),
          limit_(std::min(textLength_, WrappedText::kMaxPosition)),
          units_(wrapped.chars()) {}

    int32_t limit() const { return limit_; }
    int32_t widest() const { return widest_; }

    // The unit at i, a tab or the character 26 turned into a space in the text.
    char16_t unitAt(int32_t i) {
        const char16_t c = units_[i];
        if (c == u'\t' || c == kSubstitute) {
            writable()[i] = u' ';
            return u' ';
        }
        return c;
    }
    int32_t widthOf(char16_t c) const { return font_.charWidth(c); }

    // Appends the line [start, start + length) with its flags; false when the table is full.
    bool finish(int32_t start, int32_t length, uint16_t flags, int32_t lineWidth) {
        if (!wrapped_.appendLine(static_cast<uint16_t>(length | flags))) {
            return false;
        }
        widest_ = std::max(widest_, lineWidth);
        if (mode_ != 0 && length > 1) {
            reorderRightToLeft(writable(), textLength_, start, length, mode_);
        }
        return true;
    }

    // The last allowed line: the rest of the text, cut with "..." when it does not fit.
    void lastLine(int32_t start, int32_t width) {
        const int32_t rest = limit_ - start;
        const int32_t measured = std::min(rest, WrappedText::kMaxLineLength);
        int32_t lineWidth = 0;
        for (int32_t i = start; i < start + measured; ++i) {
            lineWidth += widthOf(unitAt(i));
        }
        if (rest <= WrappedText::kMaxLineLength && lineWidth <= width) {
            (void)finish(start, rest, 0, lineWidth);
            return;
        }
        const int32_t room = width - font_.charsWidth(u"...", 0, kEllipsisLength);
        int32_t end = start + measured;
        while (end > start &&
               (lineWidth > room || end - start > WrappedText::kMaxLineLength - kEllipsisLength)) {
            --end;
            lineWidth -= widthOf(units_[end]);
        }
        // "..." goes just after the kept characters, as far as the text reaches.
        const int32_t dots = std::min(kEllipsisLength, limit_ - end);
        char16_t* units = writable();
        std::fill(units + end, units + end + dots, u'.');
        (void)finish(start, end - start + dots, 0, std::max(width, lineWidth));
    }

private:
    char16_t* writable() {
        char16_t* units = wrapped_.writableUnits();
        units_ = units;
        return units;
    }

    WrappedText& wrapped_;
    const Font& font_;
    const int32_t mode_;
    const int32_t textLength_;
    const int32_t limit_;
    const char16_t* units_;
    int32_t widest_ = 0;
};

}  // namespace

void LineLayout::layoutTextLines(WrappedText& wrapped, const Font* font,
                                 std::u16string_view breakAfter, std::u16string_view forcedBreaks,
                                 int32_t maxLines, int32_t width, bool reorderLines) const {
    wrapped.resetLines();
    if (wrapped.textLength() <= 0 || font == nullptr || maxLines < 1 || width < 1) {
        return;
    }
    Pass pass(*this, wrapped, *font, reorderLines);
    const int32_t hyphenWidth = font->charWidth(u'-');
    const int32_t limit = pass.limit();
    int32_t lineStart = 0;
    while (lineStart < limit) {
        if (wrapped.lineCount() >= maxLines - 1) {
            pass.lastLine(lineStart, width);
            break;
        }
        int32_t lineWidth = 0;
        int32_t breakPoint = -1;
        int32_t breakWidth = 0;
        bool breakSkips = false;
        int32_t length = -1;
        int32_t next = limit;
        uint16_t flags = 0;
        int32_t finishedWidth = 0;
        for (int32_t i = lineStart; i < limit; ++i) {
            if (i - lineStart == WrappedText::kMaxLineLength) {
                // An entry counts at most this many characters (a font may measure them 0).
                length = WrappedText::kMaxLineLength;
                next = i;
                finishedWidth = lineWidth;
                break;
            }
            const char16_t c = pass.unitAt(i);
            if (forcedBreaks.find(c) != std::u16string_view::npos) {
                length = i - lineStart;
                next = i + 1;
                flags = WrappedText::kSkip;
                finishedWidth = lineWidth;
                break;
            }
            if (c == u' ' && i > lineStart) {
                breakPoint = i - 1;
                breakWidth = lineWidth;
                breakSkips = true;
            }
            const int32_t w = pass.widthOf(c);
            if (lineWidth + w > width) {
                if (breakPoint >= lineStart) {
                    length = breakPoint - lineStart + 1;
                    next = breakPoint + 1 + (breakSkips ? 1 : 0);
                    flags = breakSkips ? WrappedText::kSkip : 0;
                    finishedWidth = breakWidth;
                    break;
                }
                // Cut inside the word: characters go back until the rest and a hyphen fit,
                // but one always stays, or a character wider than the line would be lost.
                int32_t end = i + 1;
                int32_t rest = lineWidth + w;
                while (end > lineStart + 1 && rest > width - hyphenWidth) {
                    --end;
                    rest -= pass.widthOf(wrapped.chars()[end]);
                }
                length = end - lineStart;
                next = end;
                // The hyphen is drawn over the character after the line: none at the end.
                flags = end < limit ? WrappedText::kHyphen : 0;
                finishedWidth = rest + (end < limit ? hyphenWidth : 0);
                break;
            }
            lineWidth += w;
            if (breakAfter.find(c) != std::u16string_view::npos) {
                breakPoint = i;
                breakWidth = lineWidth;
                breakSkips = false;
            }
        }
        if (length < 0) {
            // The text ends on this line.
            (void)pass.finish(lineStart, limit - lineStart, 0, lineWidth);
            break;
        }
        if (!pass.finish(lineStart, length, flags, finishedWidth)) {
            break;
        }
        lineStart = next;
    }
    wrapped.setWidestWidth(pass.widest());
}

}  // namespace kelvor
