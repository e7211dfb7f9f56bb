/*
 * Fixes the behaviour of String and SharedString, above all the difference between a null string
 * and an empty one. Further tests cover sharing of buffers, searches, case, parsing, UTF-8
 * conversion and the length limit. text() accepts both types through their base StringRep and
 * gives a std::u16string for comparing contents. Where sharing matters, the tests compare chars()
 * pointers instead, since equal contents would not show whether a buffer was copied. Most tests
 * are tables run by one loop, with SCOPED_TRACE naming the failing row.
 */
#include "foundation/String.h"

#include "foundation/SharedString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace kelvor {
namespace {

// Copies by length(), so NUL units inside the string count. A null string gets a marker of its
// own, which keeps it apart from an empty string in the expected values.
std::u16string text(const StringRep& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

// How each operation treats a null string, an empty one and a plain one.
TEST(StringTest, NullAndEmptyRules) {
    struct Case {
        const char* name;
        // Each operation reduces its result to text, whether it is a string, a number or a bool,
        // so that one table can hold them all.
        std::function<std::u16string(const String&)> op;
        std::u16string onNull, onEmpty, onText;  // text is "ab"
    };
    // Takes the base type, so results of type String and SharedString both fit.
    auto str = [](const StringRep& s) { return text(s); };
    // Uses valueOf() because String(0) is a null string, from whose chars() no std::u16string may
    // be built. Bools convert to 0 or 1.
    auto num = [](int32_t v) { return std::u16string(String::valueOf(v).chars()); };
    // Some rows do not keep null and empty as they came: substring(0, 0) of an empty string is
    // null, replace() turns a null string into an empty one, and adding the number 0 to a null
    // string gives "0". Comparing orders null before empty, and equals() holds them apart.
    const Case cases[] = {
        {"copy", [&](const String& s) { return str(String(s)); }, u"<null>", u"", u"ab"},
        {"own copy", [&](const String& s) { return str(String(static_cast<const StringRep&>(s))); },
         u"<null>", u"", u"ab"},
        {"charAt 0", [&](const String& s) { return num(s.charAt(0)); }, u"0", u"0", u"97"},
        {"charAt -1", [&](const String& s) { return num(s.charAt(-1)); }, u"0", u"0", u"0"},
        {"charAt length", [&](const String& s) { return num(s.charAt(s.length())); }, u"0", u"0",
         u"0"},
        {"indexOf", [&](const String& s) { return num(s.indexOf(u'b', 0)); }, u"-1", u"-1", u"1"},
        {"lastIndexOfChar", [&](const String& s) { return num(s.lastIndexOfChar(u'a')); }, u"-1",
         u"-1", u"0"},
        {"indexOfString empty",
         [&](const String& s) { return num(s.indexOfStringFrom0(String(""))); }, u"-1", u"-1",
         u"0"},
        {"startsWith empty", [&](const String& s) { return num(s.startsWith(String(""))); }, u"0",
         u"1", u"1"},
        {"substring 0..len", [&](const String& s) { return str(s.substring(0, s.length())); },
         u"<null>", u"<null>", u"ab"},
        {"replace", [&](const String& s) { return str(s.replace(u'a', u'x')); }, u"", u"", u"xb"},
        {"toLowerCase", [&](const String& s) { return str(s.toUpperCase().toLowerCase()); },
         u"<null>", u"", u"ab"},
        {"trim", [&](const String& s) { return str(s.trim()); }, u"<null>", u"", u"ab"},
        {"parseInt 16",
         [&](const String& s) {
             // Starting from 7 shows that a failed parse leaves the output alone: null and empty
             // give 0/7. The text "ab" succeeds in base 16 with 10 * 16 + 11 = 171.
             int32_t v = 7;
             const bool ok = s.parseInt(v, 16);
             return num(ok) + u"/" + num(v);
         },
         u"0/7", u"0/7", u"1/171"},
        {"toSharedString", [&](const String& s) { return str(s.toSharedString()); }, u"<null>", u"",
         u"ab"},
        {"toMultiByte",
         [&](const String& s) {
             // The returned owner is kept in a variable so that the bytes live until String has
             // read them. For a null string the owner itself is null, which is tested before use.
             auto mb = s.toMultiByte();
             return mb ? str(String(mb.get())) : u"<null>";
         },
         u"<null>", u"", u"ab"},
        {"concat self", [&](const String& s) { return str(String(s, s)); }, u"<null>", u"",
         u"abab"},
        {"concat null", [&](const String& s) { return str(String(s, String())); }, u"<null>", u"",
         u"ab"},
        {"concat int", [&](const String& s) { return str(String(s, 0)); }, u"0", u"0", u"ab0"},
        {"append narrow",
         [&](const String& s) {
             // append() changes its target, and s is const, so the operation works on a copy.
             String t = s;
             return str(t.append("c"));
         },
         u"c", u"c", u"abc"},
        {"equals null", [&](const String& s) { return num(s.equals(String())); }, u"1", u"0", u"0"},
        {"equals empty", [&](const String& s) { return num(s.equals(u"")); }, u"0", u"1", u"0"},
        {"equals narrow", [&](const String& s) { return num(s.equals("ab")); }, u"0", u"0", u"1"},
        {"equalsIgnoreCase", [&](const String& s) { return num(s.equalsIgnoreCase(String("AB"))); },
         u"0", u"0", u"1"},
        {"compare with null", [&](const String& s) { return num(s.compare(String()) > 0); }, u"0",
         u"1", u"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.op(String()), c.onNull);
        EXPECT_EQ(c.op(String("")), c.onEmpty);
        EXPECT_EQ(c.op(String("ab")), c.onText);
    }
}

// An int argument of 0 gives a null string, while valueOf(0) gives "0". Ranges are start and
// count: 1, 3 of "hello" is "ell", and 4, 2 would end at 6, past the five units, so the answer is
// null and not a shortened text.
TEST(StringTest, ConstructorsTellNullFromEmpty) {
    const char16_t units[] = u"hello";
    struct Case {
        const char* name;
        String value;
        std::u16string expected;
    } cases[] = {
        {"narrow nullptr", String(static_cast<const char*>(nullptr)), u"<null>"},
        {"narrow empty", String(""), u""},
        {"narrow UTF-8", String("\xC3\xA9t\xC3\xA9"), u"\u00E9t\u00E9"},
        {"wide nullptr", String(static_cast<const char16_t*>(nullptr)), u"<null>"},
        {"wide empty", String(u""), u""},
        {"buffer range", String(units, 1, 3), u"ell"},
        {"buffer count 0", String(units, 0, 0), u"<null>"},
        {"buffer null", String(static_cast<const char16_t*>(nullptr), 0, 3), u"<null>"},
        {"range of string", String(String("hello"), 3, 2), u"lo"},
        {"range past end", String(String("hello"), 4, 2), u"<null>"},
        {"int 0", String(0), u"<null>"},
        {"int", String(-42), u"-42"},
        {"valueOf 0", String::valueOf(0), u"0"},
        {"valueOf min", String::valueOf(INT32_MIN), u"-2147483648"},
        {"valueOf int64 min", String::valueOf(INT64_MIN), u"-9223372036854775808"},
        {"valueOf int64", String::valueOf(int64_t{1} << 40), u"1099511627776"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(c.value), c.expected);
    }
}

// unfilled() answers a string of the asked length and passes out a pointer to its buffer. The
// caller writes the units afterwards, straight into the string.
TEST(StringTest, UnfilledTextIsWrittenInPlace) {
    char16_t* units = nullptr;
    const String filled = String::unfilled(3, units);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(filled.chars(), units);
    units[0] = u'a';
    units[1] = u'\u00E9';
    units[2] = u'c';
    EXPECT_EQ(text(filled), u"a\u00E9c");
    // The terminator is in place although the caller wrote only the three units.
    EXPECT_EQ(filled.chars()[3], u'\0');
    for (const int32_t length : {0, -1}) {
        // Gives units some non-null address, so the check below proves that the call itself set it
        // to nullptr. The address is not read through.
        units = reinterpret_cast<char16_t*>(&units);
        EXPECT_TRUE(String::unfilled(length, units).isNull()) << length;
        EXPECT_EQ(units, nullptr) << length;
    }
}

// Copying and assigning a String share its buffer, so chars() stays the same pointer. Building
// from a raw pointer or taking a substring makes a new buffer, even when the substring spans the
// whole text.
TEST(StringTest, CopiesShareAndConstructorsCopy) {
    const String a("abc");
    String b = a;
    EXPECT_EQ(a.chars(), b.chars());
    String c;
    c = a;
    EXPECT_EQ(a.chars(), c.chars());
    // Moving hands the buffer over and leaves the source null.
    String d = std::move(c);
    EXPECT_EQ(a.chars(), d.chars());
    EXPECT_TRUE(c.isNull());  // NOLINT(bugprone-use-after-move)
    EXPECT_NE(String(a.chars()).chars(), a.chars());
    EXPECT_NE(a.substring(0, 3).chars(), a.chars());
    EXPECT_TRUE(a.substring(0, 3).equals(a));
    // With nothing to cut off, trim() answers the same buffer instead of a copy.
    EXPECT_EQ(a.trim().chars(), a.chars());
    // Clearing drops only b's hold on the buffer; a still reads it.
    b.clear();
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(text(a), u"abc");
    String e;
    a.copyTo(e);
    EXPECT_EQ(e.chars(), a.chars());
    e.assign(String());
    EXPECT_TRUE(e.isNull());
}

// A start index outside the text gives -1; a negative one is not raised to 0. In "abcabc" the
// search for "bc" starts at 2 and finds 4, and lastIndexOf() runs backwards from its index, so
// from 2 it finds the 'a' at 0.
TEST(StringTest, Searches) {
    const String s("abcabc");
    struct Case {
        const char* name;
        // The results are worked out while the table is built, so the loop only compares them.
        int32_t got, expected;
    } cases[] = {
        {"indexOf from 1", s.indexOf(u'a', 1), 3},
        {"indexOf from len", s.indexOf(u'a', 6), -1},
        {"indexOf from -1", s.indexOf(u'a', -1), -1},
        {"indexOf absent", s.indexOfChar(u'z'), -1},
        {"indexOfString from 1", s.indexOfString(String("bc"), 2), 4},
        {"indexOfString absent", s.indexOfStringFrom0(String("cb")), -1},
        {"indexOfString too long", s.indexOfStringFrom0(String("abcabca")), -1},
        {"indexOfString null", s.indexOfStringFrom0(String()), -1},
        {"lastIndexOf from 4", s.lastIndexOf(u'a', 2), 0},
        {"lastIndexOf from len", s.lastIndexOf(u'a', 6), -1},
        {"lastIndexOfChar", s.lastIndexOfChar(u'c'), 5},
        {"startsWith", s.startsWith(String("abca")), 1},
        {"startsWith longer", s.startsWith(String("abcabcx")), 0},
        {"startsWith null", s.startsWith(String()), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.expected);
    }
}

// Empty and invalid ranges give null, and so does trimming a text of blanks only. trim() also
// removes control units such as 1 and 0x1f. Case changes reach beyond ASCII and Latin-1: U+00FF
// becomes U+0178. The sign U+00D7 is no letter and stays. Some literals are split because a hex
// escape would otherwise take in the letters a to f that follow it.
TEST(StringTest, SubstringTrimAndCase) {
    // Eight units: two blanks, "ab c", a blank and a tab. So 5 is the index of 'c', 8 is the
    // length, and an end of 9 lies outside.
    const String s("  ab c \t");
    struct Case {
        const char* name;
        String got;
        std::u16string expected;
    } cases[] = {
        {"substring 2,2", s.substring(2, 2), u"<null>"},
        {"substring 2,4", s.substring(2, 4), u"ab"},
        {"substring reversed", s.substring(4, 2), u"<null>"},
        {"substring past end", s.substring(2, 9), u"<null>"},
        {"substringFrom", s.substringFrom(5), u"c \t"},
        {"substringFrom length", s.substringFrom(8), u"<null>"},
        {"trim", s.trim(), u"ab c"},
        {"trim blanks", String("  ").trim(), u"<null>"},
        {"trim control units", String("\x01x\x1f").trim(), u"x"},
        {"lower",
         String("\xC3\x89"
                "AbZ\xC5\xBD\xD0\x96\xCE\xA3")
             .toLowerCase(),
         u"\u00E9abz\u017E\u0436\u03C3"},
        {"upper",
         String("\xC3\xA9"
                "aBz\xC3\xBF\xC4\xB1\xD1\x91\xCF\x82")
             .toUpperCase(),
         u"\u00C9ABZ\u0178I\u0401\u03A3"},
        {"case of non-letters", String("1\xC3\x97-").toUpperCase(), u"1\u00D7-"},
        {"replace", String("a.b.c").replace(u'.', u'/'), u"a/b/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(c.got), c.expected);
    }
}

TEST(StringTest, EqualsAndCompare) {
    EXPECT_TRUE(String().equals(String()));
    EXPECT_FALSE(String().equals(String("")));
    EXPECT_TRUE(String("\xC3\xA9").equals(u"\u00E9"));
    EXPECT_TRUE(String("x").notEquals("y"));
    EXPECT_FALSE(String("x").notEquals(String("x")));
    // Ignoring case covers accented letters as well as ASCII ones.
    EXPECT_TRUE(String("\xC3\x89t\xC3\xA9").equalsIgnoreCase(String("\xC3\xA9T\xC3\x89")));
    EXPECT_LT(String("abc").compare(String("abd")), 0);
    EXPECT_GT(String("abc").compare(String("ab")), 0);
    EXPECT_EQ(String("abc").compare(String("abc")), 0);
    // Units compare unsigned: U+FFFF orders after 'a'.
    EXPECT_GT(String(u"\uFFFF").compare(String("a")), 0);
    // A null string orders before an empty one, in line with equals() calling them different.
    EXPECT_LT(String().compare(String("")), 0);
    EXPECT_EQ(String().compare(String()), 0);
}

// Decimal input may have a minus sign but no plus or blank, and too large values wrap modulo 2^32:
// 4294967297 is 2^32 + 1 and gives 1. Base 16 takes an optional 0x or 0X, refuses a sign, accepts
// a bare 0x as 0 and reads FFFFFFFF as -1. The rows for bases 8 and 2 fail, even for the digit 1.
TEST(StringTest, ParseInt) {
    struct Case {
        const char16_t* input;
        int32_t radix;
        bool ok;
        int32_t value;
    } cases[] = {
        {u"0", 10, true, 0},
        {u"-", 10, false, 0},
        {u"-17", 10, true, -17},
        {u"12a", 10, false, 0},
        {u"+1", 10, false, 0},
        {u" 1", 10, false, 0},
        {u"2147483647", 10, true, INT32_MAX},
        {u"2147483648", 10, true, INT32_MIN},  // wraps
        {u"4294967297", 10, true, 1},          // wraps
        {u"-2147483648", 10, true, INT32_MIN},
        {u"0x1F", 16, true, 31},
        {u"0X1f", 16, true, 31},
        {u"ff", 16, true, 255},
        {u"0x", 16, true, 0},
        {u"x1", 16, false, 0},
        {u"-1", 16, false, 0},
        {u"fg", 16, false, 0},
        {u"FFFFFFFF", 16, true, -1},
        {u"1F", 8, false, 0},
        {u"1", 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(String(c.input).toMultiByte().get()) + " radix " +
                     std::to_string(c.radix));
        // A value that is no row's result, so that an output touched by a failed parse would show.
        int32_t value = 12345;
        EXPECT_EQ(String(c.input).parseInt(value, c.radix), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 12345);
    }
    // A NUL unit ends a hexadecimal number.
    const char16_t withNul[] = {u'1', u'f', 0, u'z'};
    // The count of 4 takes in the NUL and the z behind it. Base 16 stops at the NUL with 1 * 16 +
    // 15 = 31; in base 10 the f is already no digit.
    int32_t value = 0;
    EXPECT_TRUE(String(withNul, 0, 4).parseInt(value, 16));
    EXPECT_EQ(value, 31);
    EXPECT_FALSE(String(withNul, 0, 4).parseInt(value, 10));
}

TEST(StringTest, ToMultiByteSizesFromConversion) {
    // Two 3-byte characters and a pair that needs 4 bytes: more than 2 bytes per unit.
    const String s(u"\u20AC\uFFFD\U0001F600");
    // Holds the bytes while get() is used below.
    const auto mb = s.toMultiByte();
    EXPECT_STREQ(mb.get(), "\xE2\x82\xAC\xEF\xBF\xBD\xF0\x9F\x98\x80");
}

TEST(StringTest, AssignAndAppendAnswerTheResult) {
    String s;
    EXPECT_EQ(text(s.assign("a\xC3\xA9")), u"a\u00E9");
    EXPECT_EQ(text(s.append(u"b")), u"a\u00E9b");
    EXPECT_EQ(text(s.append(String("c"))), u"a\u00E9bc");
    // Appending a null pointer changes nothing, whereas assigning one, as below, makes the string
    // null.
    EXPECT_EQ(text(s.append(static_cast<const char*>(nullptr))), u"a\u00E9bc");
    EXPECT_EQ(text(s.assign(static_cast<const char16_t*>(nullptr))), u"<null>");
    const String other("xy");
    // Assigning a String shares its buffer, where a narrow text has to be converted into a new
    // one.
    EXPECT_EQ(s.assign(other).chars(), other.chars());
    EXPECT_EQ(text(String(String("n="), 15)), u"n=15");
    EXPECT_EQ(text(String(String("n="), "\xC3\xA9")), u"n=\u00E9");
}

// A one-unit string that claims INT32_MAX units: the 32-bit edge without its memory. It is
// never read, only measured.
class HugeString : public String {
public:
    // Only the recorded length changes; the buffer still holds one unit and its terminator.
    HugeString() : String(u"x") { setLength(*this, INT32_MAX); }
};

// INT32_MAX + 1 does not fit the 32-bit length. The sum must be refused before any unit is copied,
// since copying would run far past the one-unit buffer. Both orders and the narrow overload are
// tried.
TEST(StringTest, ConcatenationPastTheLengthLimitIsNull) {
    const HugeString huge;
    EXPECT_TRUE(String(huge, String("y")).isNull());
    EXPECT_TRUE(String(String("y"), huge).isNull());
    EXPECT_TRUE(String(huge, "y").isNull());
}

// getChars() copies the units from begin up to, but not including, end into the target at
// position, and lengthens the target if needed. Units 1 to 3 of "abcde" placed at 2 turn "......"
// into "..bc..". A null target acts like an empty one, and a bad range or position leaves the
// target as it was.
TEST(StringTest, GetChars) {
    struct Case {
        const char* name;
        const char16_t* target;  // nullptr: a null target
        int32_t begin, end, position;
        // The gap row passes a count of 5 because a plain literal would end at its first NUL.
        std::u16string expected;
    } cases[] = {
        {"into the middle", u"......", 1, 3, 2, u"..bc.."},
        {"past the end", u"..", 0, 4, 1, u".abcd"},
        {"gap is zero", u".", 0, 2, 3, std::u16string(u".\0\0ab", 5)},
        {"into null", nullptr, 2, 5, 0, u"cde"},
        {"empty range", u"..", 2, 2, 0, u".."},
        {"negative begin", u"..", -1, 2, 0, u".."},
        {"end past length", u"..", 0, 6, 0, u".."},
        {"negative position", u"..", 0, 1, -1, u".."},
    };
    const String source("abcde");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own target, because getChars() writes into it; a nullptr makes it a
        // null string.
        SharedString target(c.target);
        source.getChars(c.begin, c.end, target, c.position);
        EXPECT_EQ(text(target), c.expected);
    }
}

// A SharedString made from a length starts with zero units and can be written through pointerAt().
// Its copies see such writes, and clone() is the way to a separate buffer with equal contents.
TEST(SharedStringTest, ConstructionAndIndexing) {
    SharedString fixed(3);
    EXPECT_EQ(text(fixed), std::u16string(3, u'\0'));
    SharedString view = fixed;
    *fixed.pointerAt(1) = u'x';
    EXPECT_EQ(view.charAt(1), u'x');  // filled in place, seen by the copy
    EXPECT_TRUE(view.sameBuffer(fixed));
    EXPECT_FALSE(fixed.clone().sameBuffer(fixed));
    EXPECT_TRUE(fixed.clone() == fixed);

    const SharedString s(u"abc");
    // An index outside the text falls back to the first unit, for reading and for the pointer.
    // This differs from String, where charAt() answers 0.
    struct Case {
        int32_t index;
        char16_t unit;
        ptrdiff_t offset;
    } cases[] = {{0, u'a', 0}, {2, u'c', 2}, {3, u'a', 0}, {-1, u'a', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(s.charAt(c.index), c.unit);
        EXPECT_EQ(s.pointerAt(c.index) - s.chars(), c.offset);
    }
    // A null string has no first unit to fall back to, so it answers 0 and nullptr.
    const SharedString null;
    EXPECT_EQ(null.charAt(0), 0);
    EXPECT_EQ(null.charAt(5), 0);
    EXPECT_EQ(null.pointerAt(0), nullptr);
    // A count of 0 makes a null string even from real text, while the empty literal below makes an
    // empty one.
    EXPECT_TRUE(SharedString(u"ab", 0).isNull());
    EXPECT_TRUE(SharedString(static_cast<const char16_t*>(nullptr), 2).isNull());
    EXPECT_EQ(text(SharedString(u"abcd", 2)), u"ab");
    EXPECT_EQ(text(SharedString(u"")), u"");
}

// truncate() cuts in place and answers how many units went: from 6 to 2 is 4, and to the present
// length is 0. A length outside 0 to length() gives -1.
TEST(SharedStringTest, TruncateChangesTheSharedBuffer) {
    SharedString s(u"abcdef");
    const SharedString copy = s;
    EXPECT_EQ(s.truncate(7), -1);
    EXPECT_EQ(s.truncate(-1), -1);
    EXPECT_EQ(s.truncate(2), 4);
    EXPECT_EQ(text(s), u"ab");
    EXPECT_EQ(copy.chars()[2], 0);  // the copy's buffer was cut too
    EXPECT_EQ(s.truncate(2), 0);
    SharedString null;
    // A null string counts as length 0 here and stays null.
    EXPECT_EQ(null.truncate(0), 0);
    EXPECT_TRUE(null.isNull());
}

// assign() takes over the source's buffer without copying, from a String as well as a
// SharedString. An empty String must stay empty, not null, when it becomes a SharedString.
TEST(SharedStringTest, AssignShares) {
    SharedString a(u"abc");
    SharedString b;
    b.assign(a);
    EXPECT_TRUE(b.sameBuffer(a));
    const String s("x");
    b.assign(s);
    EXPECT_EQ(b.chars(), s.chars());
    b.assign(SharedString());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(String("q").toSharedString() == SharedString(u"q"));
    EXPECT_FALSE(String("").toSharedString().isNull());
}

}  // namespace
}  // namespace kelvor
