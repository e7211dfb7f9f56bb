#include "ui/text/WrappedText.h"

#include "foundation/String.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kelvor {
namespace {

std::u16string units(const StringRep& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

// A WrappedText over text with the given entries, as the line layout would leave it.
void fill(WrappedText& wrapped, std::initializer_list<uint16_t> entries) {
    wrapped.resetLines();
    for (const uint16_t entry : entries) {
        ASSERT_TRUE(wrapped.appendLine(entry));
    }
}

TEST(WrappedTextTest, CapacityOfTheTable) {
    const struct {
        int32_t asked;
        int32_t given;
    } allocations[] = {{0, 8}, {9, 8}, {-1, 8}, {1, 1}, {3, 3}, {8, 8}};
    for (const auto& c : allocations) {
        SCOPED_TRACE(c.asked);
        WrappedText wrapped(SharedString(u"ab"), c.asked);
        EXPECT_EQ(wrapped.lineCapacity(), c.given);
        EXPECT_EQ(wrapped.lineCount(), 0);
    }
    const struct {
        int32_t capacity;
        int32_t needed;
        int32_t given;
    } growths[] = {{8, 20, 16}, {16, 20, 20}, {8, 5, 8}, {8, 16, 16}, {8, 17, 16}};
    for (const auto& c : growths) {
        SCOPED_TRACE(std::to_string(c.needed) + " on " + std::to_string(c.capacity));
        WrappedText wrapped(SharedString(u"ab"), 8);
        ASSERT_EQ(wrapped.ensureLineCapacity(c.capacity), c.capacity);
        EXPECT_EQ(wrapped.ensureLineCapacity(c.needed), c.given);
        EXPECT_EQ(wrapped.lineCapacity(), c.given);
    }
    // Growing keeps the entries written so far.
    WrappedText wrapped(SharedString(u"abcdefghij"), 1);
    fill(wrapped, {1, 2, 3});
    EXPECT_EQ(wrapped.lineCapacity(), 3);
    EXPECT_EQ(wrapped.lineEntry(0), 1);
    EXPECT_EQ(wrapped.lineEntry(2), 3);
    // A text without a table grows one from nothing.
    WrappedText bare;
    EXPECT_EQ(bare.lineCapacity(), 0);
    EXPECT_EQ(bare.ensureLineCapacity(1), 1);
}

TEST(WrappedTextTest, DrawsEachLineFromTheBuffer) {
    RecordingGraphics g(100, 40);
    const SharedString owner(u"abcdef gh\nij");
    WrappedText wrapped(owner, 8);
    // "abc" cut inside a word, "def" cut at a space, "gh", a skip alone over the line break,
    // then "ij".
    fill(wrapped, {3 | WrappedText::kHyphen, 3 | WrappedText::kSkip, 2, WrappedText::kSkip, 2});
    ASSERT_TRUE(wrapped.rewind());
    int32_t y = 0;
    while (wrapped.drawNextLine(g, 0, y, Graphics::kLeft | Graphics::kTop) == 0) {
        y += 10;
    }
    EXPECT_EQ(wrapped.currentLine(), 5);
    EXPECT_EQ(wrapped.position(), 12);
    // The skip alone draws nothing and moves over the line break.
    EXPECT_EQ(g.logText(),
              "drawChars(\"abc-\",0,0,20) c=0x000000 clip=0,0,100,40 t=0,0\n"
              "drawChars(\"def\",0,10,20) c=0x000000 clip=0,0,100,40 t=0,0\n"
              "drawChars(\"gh\",0,20,20) c=0x000000 clip=0,0,100,40 t=0,0\n"
              "drawChars(\"ij\",0,40,20) c=0x000000 clip=0,0,100,40 t=0,0\n");
    // The hyphen was lent by the buffer for the draw only.
    EXPECT_EQ(units(owner), u"abcdef gh\nij");
    EXPECT_EQ(wrapped.drawNextLine(g, 0, 0, 0), -1);

    ASSERT_TRUE(wrapped.rewind());
    EXPECT_EQ(units(wrapped.nextLineText()), u"abc-");
    EXPECT_EQ(wrapped.skipLine(), 0);
    EXPECT_EQ(units(wrapped.nextLineText()), u"gh");
    EXPECT_EQ(units(wrapped.nextLineText()), u"");
    EXPECT_EQ(units(wrapped.nextLineText()), u"ij");
    EXPECT_EQ(units(wrapped.nextLineText()), u"");
    EXPECT_EQ(wrapped.skipLine(), -1);
    EXPECT_EQ(units(owner), u"abcdef gh\nij");
}

TEST(WrappedTextTest, AHyphenAtTheTextsEndIsNotWrittenPastIt) {
    RecordingGraphics g(100, 20);
    const SharedString owner(u"abc");
    WrappedText wrapped(owner, 8);
    fill(wrapped, {3 | WrappedText::kHyphen});
    ASSERT_TRUE(wrapped.rewind());
    EXPECT_EQ(wrapped.drawNextLine(g, 0, 0, 0), 0);
    EXPECT_EQ(g.logText(), "drawChars(\"abc\",0,0,0) c=0x000000 clip=0,0,100,20 t=0,0\n");
    EXPECT_EQ(owner.chars()[3], u'\0');
}

TEST(WrappedTextTest, GetTextAndTheCounters) {
    WrappedText wrapped(SharedString(u"first second"), 8);
    EXPECT_EQ(units(wrapped.getText(false)), u"");  // no lines yet
    EXPECT_FALSE(wrapped.rewind());
    fill(wrapped, {5 | WrappedText::kSkip, 6});
    EXPECT_EQ(units(wrapped.getText(true)), u"first");
    EXPECT_EQ(units(wrapped.getText(false)), u"first second");
    ASSERT_EQ(wrapped.skipLine(), 0);

    // A new text zeroes the counters; the table stays.
    wrapped.setText(String("other"));
    EXPECT_EQ(wrapped.lineCount(), 0);
    EXPECT_EQ(wrapped.position(), 0);
    EXPECT_EQ(wrapped.currentLine(), 0);
    EXPECT_EQ(wrapped.lineCapacity(), 8);
    EXPECT_EQ(units(SharedString(wrapped.chars())), u"other");
    wrapped.setText(String());
    EXPECT_EQ(wrapped.chars(), nullptr);

    const SharedString owner(u"shared");
    wrapped.setSharedText(owner, false);
    EXPECT_EQ(wrapped.chars(), owner.chars());
    wrapped.setSharedText(owner, true);
    EXPECT_NE(wrapped.chars(), owner.chars());
    EXPECT_EQ(units(SharedString(wrapped.chars())), u"shared");
    fill(wrapped, {6});
    wrapped.clearText();
    EXPECT_EQ(wrapped.lineCount(), 0);
    EXPECT_EQ(wrapped.chars(), nullptr);
}

TEST(WrappedTextTest, WritingNeverReachesAnOwnersText) {
    const SharedString owner(u"abc");
    WrappedText wrapped(owner, 8);
    wrapped.writableUnits()[0] = u'x';
    EXPECT_EQ(units(owner), u"abc");
    EXPECT_EQ(units(SharedString(wrapped.chars())), u"xbc");
    // A text handed out by getText is not written afterwards.
    fill(wrapped, {3});
    wrapped.writableUnits()[0] = u'y';
    const SharedString out = wrapped.getText(false);
    wrapped.writableUnits()[1] = u'z';
    EXPECT_EQ(units(out), u"ybc");
    EXPECT_EQ(units(SharedString(wrapped.chars())), u"yzc");
    // A new layout starts again from the text as it was set.
    fill(wrapped, {3});
    EXPECT_EQ(units(SharedString(wrapped.chars())), u"abc");
}

}  // namespace
}  // namespace kelvor
