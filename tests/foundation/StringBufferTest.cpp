/*
 * Runs StringBuffer through construction, growth, appending, length changes and reading back.
 * Results go through text(), which copies the buffer into a std::u16string so that contents
 * compare by value, not by address. Tables of cases share one loop, and SCOPED_TRACE names the row
 * that fails. Several tests also look at the unit just behind length(), because callers may use
 * chars() as a NUL-terminated text.
 */
#include "foundation/StringBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Copies by length(), so NUL units inside the buffer count as content. The marker stands for a
// buffer without storage, the state release() leaves; an empty buffer that has storage gives u""
// instead.
std::u16string text(const StringBuffer& b) {
    return b.chars() == nullptr ? u"<none>"
                                : std::u16string(b.chars(), static_cast<size_t>(b.length()));
}

TEST(StringBufferTest, InitialCapacity) {
    struct Case {
        const char* name;
        StringBuffer buffer;
        // A positive request is taken as it stands, zero or less gives 15, and the three units of
        // "abc" give 6. Null and empty texts also end at 15.
        int32_t capacity;
        std::u16string text;
    } cases[] = {
        {"asked 40", StringBuffer(40), 40, u""},
        {"asked 0", StringBuffer(0), 15, u""},
        {"asked -3", StringBuffer(-3), 15, u""},
        {"from text", StringBuffer(String("abc")), 6, u"abc"},
        {"from null", StringBuffer(String()), 15, u""},
        {"from empty", StringBuffer(String("")), 15, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.buffer.capacity(), c.capacity);
        EXPECT_EQ(text(c.buffer), c.text);
        // Must hold for empty buffers too, so storage is already terminated before the first
        // append.
        EXPECT_EQ(c.buffer.chars()[c.buffer.length()], 0);
    }
}

TEST(StringBufferTest, GrowthDoublesOrTakesTheNeed) {
    StringBuffer b(2);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 20; ++i) {
        b.appendChar(u'x');
        // Records a capacity only when it changes, which leaves the sequence of steps. Twenty
        // appends are enough to pass 16 and reach 32.
        if (capacities.empty() || capacities.back() != b.capacity()) {
            capacities.push_back(b.capacity());
        }
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{2, 4, 8, 16, 32}));
    // A request below the present capacity changes nothing; the buffer does not shrink to 10.
    b.ensureCapacity(10);
    EXPECT_EQ(b.capacity(), 32);
    b.ensureCapacity(100);  // more than twice: exactly the need
    EXPECT_EQ(b.capacity(), 100);
    EXPECT_EQ(text(b), std::u16string(20, u'x'));
    EXPECT_EQ(b.chars()[20], 0);
}

// An empty char16_t text and an empty String add nothing, but an empty narrow C string is treated
// like null and adds the ***NULL*** marker. The smallest int is written as -2147483647 - 1 because
// 2147483648 does not fit an int literal.
TEST(StringBufferTest, Appends) {
    struct Case {
        const char* name;
        std::function<void(StringBuffer&)> op;
        std::u16string expected;
    } cases[] = {
        {"chars", [](StringBuffer& b) { b.appendChars(u"\u00E9z"); }, u"\u00E9z"},
        {"empty chars", [](StringBuffer& b) { b.appendChars(u""); }, u""},
        {"null chars", [](StringBuffer& b) { b.appendChars(nullptr); }, u"***NULL***"},
        {"C string reads UTF-8", [](StringBuffer& b) { b.appendCString("a\xC3\xA9\xE2\x82\xAC"); },
         u"a\u00E9\u20AC"},
        {"malformed UTF-8 becomes U+FFFD", [](StringBuffer& b) { b.appendCString("a\xFF"); },
         u"a\uFFFD"},
        {"empty C string", [](StringBuffer& b) { b.appendCString(""); }, u"***NULL***"},
        {"null C string", [](StringBuffer& b) { b.appendCString(nullptr); }, u"***NULL***"},
        {"int", [](StringBuffer& b) { b.appendInt(-2147483647 - 1); }, u"-2147483648"},
        {"int 0", [](StringBuffer& b) { b.appendInt(0); }, u"0"},
        {"String", [](StringBuffer& b) { b.append(String("q")); }, u"q"},
        {"empty String", [](StringBuffer& b) { b.append(String("")); }, u""},
        {"null String", [](StringBuffer& b) { b.append(String()); }, u"***NULL***"},
        {"SharedString", [](StringBuffer& b) { b.appendString(SharedString(u"s")); }, u"s"},
        {"null SharedString", [](StringBuffer& b) { b.appendString(SharedString()); },
         u"***NULL***"},
        {"chained", [](StringBuffer& b) { b.appendChar(u'a').appendInt(7).appendChars(u"b"); },
         u"a7b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer of capacity 1 makes longer appends grow, while the default one has room for
        // most of them. The loop variable is a copy, so each operation starts from an empty
        // buffer.
        for (StringBuffer b : {StringBuffer(1), StringBuffer()}) {
            c.op(b);
            EXPECT_EQ(text(b), c.expected);
            EXPECT_EQ(b.chars()[b.length()], 0);
        }
    }
}

TEST(StringBufferTest, SetLength) {
    StringBuffer b(4);
    b.appendChars(u"abcdef");
    // A negative length is ignored, not taken as zero.
    b.setLength(-1);
    EXPECT_EQ(text(b), u"abcdef");
    b.setLength(2);
    EXPECT_EQ(text(b), u"ab");
    EXPECT_EQ(b.chars()[2], 0);
    // Going from 2 to 12 units must clear the ten added ones; otherwise the rest of the earlier
    // "abcdef" would show again.
    b.setLength(12);
    EXPECT_EQ(text(b), (std::u16string{u'a', u'b'} + std::u16string(10, u'\0')));
    EXPECT_GE(b.capacity(), 12);
    EXPECT_EQ(b.toString().length(), 2);  // up to the first NUL unit

    // After release() there is no storage, so charAt() and toString() have to answer without
    // reading any.
    b.release();
    EXPECT_EQ(b.length(), 0);
    EXPECT_EQ(b.capacity(), 0);
    EXPECT_EQ(b.chars(), nullptr);
    EXPECT_EQ(b.charAt(0), 0);
    EXPECT_TRUE(b.toString().isNull());
    b.setLength(5);  // storage of that capacity, still empty
    EXPECT_EQ(b.capacity(), 5);
    EXPECT_EQ(b.length(), 0);
    b.release();
    // Without storage, a length of 0 falls back to the default capacity of 15, where 5 above was
    // taken exactly.
    b.setLength(0);
    EXPECT_EQ(b.capacity(), 15);
}

TEST(StringBufferTest, ReadingBack) {
    StringBuffer b;
    b.appendChars(u"hello");
    struct Case {
        int32_t begin, end;
        // An empty range such as 2..2 gives a null string, the same as a range that leaves the
        // text. End 6 is refused for five units, not cut back to 5.
        std::u16string expected;
    } cases[] = {
        {1, 3, u"el"}, {0, 5, u"hello"}, {2, 2, u"<null>"}, {3, 6, u"<null>"}, {-1, 2, u"<null>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.begin);
        const SharedString s = b.substring(c.begin, c.end);
        EXPECT_EQ(s.isNull() ? u"<null>" : std::u16string(s.chars(), s.length()), c.expected);
    }
    EXPECT_EQ(b.charAt(4), u'o');
    EXPECT_EQ(b.charAt(5), 0);
    EXPECT_EQ(b.charAt(-1), 0);
    EXPECT_TRUE(b.toString().equals("hello"));

    // A copied buffer has its own storage, so appending to the copy leaves the source at "hello".
    StringBuffer copy = b;
    copy.appendChar(u'!');
    EXPECT_EQ(text(b), u"hello");
    EXPECT_EQ(text(copy), u"hello!");
}

}  // namespace
}  // namespace kelvor
