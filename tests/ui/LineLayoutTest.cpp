/*
 * Checks how a text is broken into lines of a given pixel width, using a font whose characters are
 * 6 pixels wide unless a test sets another width. LineLayout measures the text held by a
 * WrappedText and stores one entry per line there: a character count with flags for an added
 * hyphen or a skipped character. Reading goes through a position that rewind() puts at the start
 * and each line read moves on, so rewind() comes before a walk over the lines. The tests look at
 * the entries, the lines as read, or both, and the last one runs a long text at three widths.
 */
#include "ui/text/LineLayout.h"

#include "foundation/SharedString.h"
#include "foundation/Utf8.h"
#include "tests/support/FixedWidthFont.h"
#include "tests/support/RecordingGraphics.h"
#include "ui/text/WrappedText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// These are macros because adjacent string literals join at compile time, which constants would
// not do. Inputs give the letters in stored order; expected display lines give them reversed.
#define ALEF u"\u05D0"
#define BET u"\u05D1"
#define GIMEL u"\u05D2"
#define DALET u"\u05D3"
#define HE u"\u05D4"

std::u16string units(const StringRep& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

// The lines as nextLineText gives them (hyphens included), joined by '|'.
std::u16string lines(WrappedText& wrapped) {
    std::u16string joined;
    // A failed rewind and a layout without lines both come out as an empty text.
    if (!wrapped.rewind()) {
        return joined;
    }
    for (int32_t i = 0; i < wrapped.lineCount(); ++i) {
        if (i > 0) {
            joined += u'|';
        }
        joined += units(wrapped.nextLineText());
    }
    return joined;
}

std::u16string layOut(const char16_t* text, const Font& font, int32_t maxLines, int32_t width,
                      int32_t mode = 0) {
    // The 8 is a starting capacity, not a limit on the lines.
    WrappedText wrapped(SharedString(text), 8);
    LineLayout(mode).layoutTextLines(wrapped, &font, LineLayout::kBreakAfter,
                                     LineLayout::kForcedBreaks, maxLines, width, true);
    return lines(wrapped);
}

// Characters 6 pixels wide, so a width of 36 holds six of them; "W" is wider than a line.
TEST(LineLayoutTest, BreaksCutsAndEllipsis) {
    FixedWidthFont font;
    font.setCharWidth(u'W', 50);
    const struct {
        const char* name;
        // One text is written as two literals because \x1A followed directly by c would be read as
        // one longer hex escape.
        const char16_t* text;
        int32_t maxLines;
        int32_t width;
        // At width 36, "abcde-" fills the line exactly, as the hyphen needs 6 pixels too, and
        // "abc..." does the same with three dots. CR and LF each end a line, so the pair leaves an
        // empty line between "cd" and "ef". A character at the very end of the text gets no
        // hyphen, however wide it is.
        const char16_t* expected;
    } cases[] = {
        {"spaces break and are skipped", u"abc def ghi", 9, 36, u"abc|def|ghi"},
        {"a line may end after -,:;/\\", u"ab-cd,ef:gh;ij/kl\\mn", 9, 24,
         u"ab-|cd,|ef:|gh;|ij/|kl\\|mn"},
        {"LF and CR end a line at once", u"ab\ncd\r\nef", 9, 60, u"ab|cd||ef"},
        {"a word longer than the line is cut with a hyphen", u"abcdefghij", 9, 36, u"abcde-|fghij"},
        {"a character wider than the line keeps a line of its own", u"aWb", 9, 36, u"a-|W-|b"},
        {"a too-wide character at the end", u"aW", 9, 36, u"a-|W"},
        {"the one allowed line ends in ...", u"abcdefghij", 1, 36, u"abc..."},
        {"the last allowed line takes the rest", u"abc def ghi", 2, 36, u"abc|def..."},
        {"the rest fits the last line", u"abc def", 2, 36, u"abc|def"},
        // "..." is written only within the text.
        {"a too-wide character alone on the last line", u"W", 1, 36, u"."},
        {"tab and 26 become spaces",
         u"a\tb\x1A"
         u"c",
         9, 60, u"a b c"},
        {"a tab breaks like a space", u"abcd\tefgh", 9, 36, u"abcd|efgh"},
        {"no width", u"abc", 9, 0, u""},
        {"no line", u"abc", 0, 36, u""},
        {"empty text", u"", 9, 36, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layOut(c.text, font, c.maxLines, c.width), c.expected);
    }
    // Without a font nothing can be measured, and the result is no lines.
    WrappedText wrapped(SharedString(u"abc"), 8);
    LineLayout().layoutTextLines(wrapped, nullptr, LineLayout::kBreakAfter,
                                 LineLayout::kForcedBreaks, 9, 36, true);
    EXPECT_EQ(wrapped.lineCount(), 0);
}

TEST(LineLayoutTest, EntriesAndWidestWidth) {
    FixedWidthFont font;
    WrappedText wrapped(SharedString(u"abcdefghij kl\nm"), 2);
    LineLayout().layoutTextLines(wrapped, &font, LineLayout::kBreakAfter, LineLayout::kForcedBreaks,
                                 9, 36, false);
    ASSERT_EQ(wrapped.lineCount(), 4);
    // The entries account for all 15 characters: 5, then 5 and a skipped space, then 2 and a
    // skipped line feed, then 1. The hyphen is a flag and is not part of the count.
    EXPECT_EQ(wrapped.lineEntry(0), 5 | WrappedText::kHyphen);
    EXPECT_EQ(wrapped.lineEntry(1), 5 | WrappedText::kSkip);
    EXPECT_EQ(wrapped.lineEntry(2), 2 | WrappedText::kSkip);
    EXPECT_EQ(wrapped.lineEntry(3), 1);
    EXPECT_EQ(wrapped.lineCapacity(), 4);  // grown from 2 as lines came
    EXPECT_EQ(wrapped.widestWidth(), 36);  // "abcde" and its hyphen

    // Laying out the same object again replaces the earlier result: two lines instead of four, and
    // a widest line of 78 for "abcdefghij kl", not added to or mixed with the old values.
    LineLayout().layoutTextLines(wrapped, &font, LineLayout::kBreakAfter, LineLayout::kForcedBreaks,
                                 9, 200, false);
    EXPECT_EQ(wrapped.lineCount(), 2);
    EXPECT_EQ(wrapped.widestWidth(), 13 * 6);
}

TEST(LineLayoutTest, WritesOnlyIntoItsOwnCopy) {
    FixedWidthFont font;
    // The layout turns the tab into a space and writes the dots over characters of the text, so it
    // must work on a copy; otherwise every holder of this string would see the change.
    const SharedString owner(u"a\tbcdefghij");
    WrappedText wrapped(owner, 8);
    LineLayout(2).layoutTextLines(wrapped, &font, LineLayout::kBreakAfter,
                                  LineLayout::kForcedBreaks, 1, 36, true);
    EXPECT_EQ(lines(wrapped), u"a b...");
    EXPECT_EQ(units(owner), u"a\tbcdefghij");
}

// Breaking comes before reordering. If the whole text were reversed first, the second word would
// land on the first line. A width of 24 holds four characters, so each word gets its own line.
TEST(LineLayoutTest, EachLineIsReorderedForDisplay) {
    FixedWidthFont font;
    // Two Hebrew words on two lines, each reversed on its own; the Latin line stays.
    EXPECT_EQ(layOut(ALEF BET GIMEL u" " DALET HE u" abc", font, 9, 24, 2),
              GIMEL BET ALEF u"|" HE DALET u"|abc");
    // Without a mode the lines keep the stored order.
    EXPECT_EQ(layOut(ALEF BET GIMEL u" " DALET HE, font, 9, 24, 0), ALEF BET GIMEL u"|" DALET HE);
}

TEST(LineLayoutTest, LinesStayWithinTheEntryAndThePosition) {
    FixedWidthFont font;
    // With a width of 0 the pixel limit is never reached, so only the limits on counts can end a
    // line.
    font.setCharWidth(u'x', 0);
    // 5000 characters the font measures 0 wide: an entry counts at most 4095 of them.
    {
        WrappedText wrapped(SharedString(std::u16string(5000, u'x').c_str()), 8);
        LineLayout().layoutTextLines(wrapped, &font, LineLayout::kBreakAfter,
                                     LineLayout::kForcedBreaks, 9, 36, false);
        ASSERT_EQ(wrapped.lineCount(), 2);
        EXPECT_EQ(wrapped.lineEntry(0), 4095);
        // The rest: 5000 - 4095 = 905.
        EXPECT_EQ(wrapped.lineEntry(1), 905);
        LineLayout().layoutTextLines(wrapped, &font, LineLayout::kBreakAfter,
                                     LineLayout::kForcedBreaks, 1, 36, false);
        ASSERT_EQ(wrapped.lineCount(), 1);
        EXPECT_EQ(wrapped.lineEntry(0), 4095);
        // The last allowed line is capped at 4095 characters as well, and its dots replace the
        // characters at 4092 to 4094. The one at 4095 lies past the line and must stay as it was.
        EXPECT_EQ(wrapped.chars()[4092], u'.');
        EXPECT_EQ(wrapped.chars()[4095], u'x');
    }
    // A text longer than the 16-bit position: lines end where the position can reach.
    {
        WrappedText wrapped(SharedString(std::u16string(70000, u'x').c_str()), 8);
        // At 4095 characters a line, 70000 would need 18 lines, so the limit of 100 is not what
        // stops this layout.
        LineLayout().layoutTextLines(wrapped, &font, LineLayout::kBreakAfter,
                                     LineLayout::kForcedBreaks, 100, 36, false);
        int32_t covered = 0;
        for (int32_t i = 0; i < wrapped.lineCount(); ++i) {
            covered += wrapped.lineEntry(i) & WrappedText::kLengthMask;
            // A line ended by the count limit has neither a hyphen nor a skipped character, so the
            // entry is the bare length.
            EXPECT_EQ(wrapped.lineEntry(i) & ~WrappedText::kLengthMask, 0);
        }
        EXPECT_EQ(covered, WrappedText::kMaxPosition);
        ASSERT_TRUE(wrapped.rewind());
        // skipLine() answers 0 as long as it moves past a line. The position must end on its
        // highest value rather than wrap round to a small one.
        while (wrapped.skipLine() == 0) {
        }
        EXPECT_EQ(wrapped.position(), WrappedText::kMaxPosition);
    }
}

TEST(LineLayoutTest, PaintsALatinAndHebrewParagraph) {
    FixedWidthFont font;
    RecordingGraphics g(120, 80);
    g.setColor(0x2B3B41);
    WrappedText wrapped(
        SharedString(u"Turn left onto " ALEF BET GIMEL u" street, then " DALET HE u" square."), 8);
    LineLayout(2).layoutTextLines(wrapped, &font, LineLayout::kBreakAfter,
                                  LineLayout::kForcedBreaks, 8, 110, true);
    ASSERT_TRUE(wrapped.rewind());
    int32_t y = 2;
    // Each call draws one line and moves on to the next; a result other than 0 ends the paragraph.
    while (wrapped.drawNextLine(g, 4, y, Graphics::kLeft | Graphics::kTop) == 0) {
        y += 12;
    }
    // The drawing has used up the lines, but lines() rewinds before it reads. The first line holds
    // 18 characters, 108 of the 110 pixels, and the Hebrew words are reversed in place within the
    // Latin text.
    EXPECT_EQ(lines(wrapped),
              u"Turn left onto " GIMEL BET ALEF u"|street, then " HE DALET u"|square.");
    EXPECT_TRUE(g.writePngIfAsked("LineLayoutTest_PaintsALatinAndHebrewParagraph"));
}

// The stress file's lines that the strict pack decoder takes, joined by line breaks: every
// layout keeps lines within the width (unless one character is wider) and covers the text.
TEST(LineLayoutTest, RealTextAtThreeWidths) {
    // Binary mode keeps the bytes as they are stored, including line ends and malformed sequences.
    std::ifstream in(KELVOR_TESTDATA_DIR "/text/UTF-8-test.txt", std::ios::binary);
    if (!in) {
        GTEST_SKIP() << "no " KELVOR_TESTDATA_DIR "/text/UTF-8-test.txt";
    }
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find('\n', start);
        if (end == std::string::npos) {
            end = file.size();
        }
        // The decoder reads a two-byte length, high byte first, and then the text: a line of 300
        // bytes starts with 1 and 44. A line must therefore be shorter than 65536 bytes.
        std::vector<uint8_t> record = {static_cast<uint8_t>((end - start) >> 8),
                                       static_cast<uint8_t>(end - start)};
        record.insert(record.end(), file.begin() + static_cast<std::ptrdiff_t>(start),
                      file.begin() + static_cast<std::ptrdiff_t>(end));
        const SharedString line =
            decodeUtf8String(record.data(), static_cast<int32_t>(record.size()), 0, 0, false);
        // A line the decoder refuses comes back null and is left out along with its line break.
        if (!line.isNull()) {
            text += units(line);
            text += u'\n';
        }
        start = end + 1;
    }
    // Guards against a pass that proves little because nearly every line was refused.
    ASSERT_GT(text.size(), 10000u);
    FixedWidthFont font;
    font.setCharWidth(u'\x2588', 14);  // a few characters wider than the rest
    // A width of 1 is less than any visible character needs, so it forces the one-character
    // exception below; 40 cuts many words, and 240 holds 40 ordinary characters.
    for (const int32_t width : {1, 40, 240}) {
        SCOPED_TRACE(width);
        WrappedText wrapped(SharedString(text.data(), static_cast<int32_t>(text.size())), 8);
        LineLayout(2).layoutTextLines(wrapped, &font, LineLayout::kBreakAfter,
                                      LineLayout::kForcedBreaks, WrappedText::kMaxLineCount, width,
                                      true);
        ASSERT_GT(wrapped.lineCount(), 0);
        // Serves both as the index where the current line starts and, at the end, as the total to
        // compare with the text.
        int32_t covered = 0;
        for (int32_t i = 0; i < wrapped.lineCount(); ++i) {
            const uint16_t entry = wrapped.lineEntry(i);
            const int32_t length = entry & WrappedText::kLengthMask;
            int32_t lineWidth = font.charsWidth(wrapped.chars(), covered, length);
            // The hyphen is not among the stored characters, so its width has to be added before
            // the line is compared with the limit.
            if ((entry & WrappedText::kHyphen) != 0) {
                lineWidth += font.charWidth(u'-');
            }
            EXPECT_TRUE(lineWidth <= width || length == 1) << "line " << i;
            // A skipped space or line break belongs to no line but still takes one place in the
            // text. Without the added 1, each later line would be measured from the wrong index.
            covered += length + ((entry & WrappedText::kSkip) != 0 ? 1 : 0);
        }
        // Every character is on a line or skipped at a break; the text's last line break
        // ends the last line.
        EXPECT_EQ(covered, static_cast<int32_t>(text.size()));
    }
}

}  // namespace
}  // namespace kelvor
