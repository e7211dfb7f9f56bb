/*
 * Checks conversion between UTF-8 bytes and UTF-16 units. Well-formed text is compared with iconv,
 * malformed text with tables of expected results. Two ways of treating bad bytes are covered:
 * utf8ToWide puts U+FFFD in their place, while decodeUtf8String gives back a null string. The
 * helpers toWide and toUtf8 ask for the length first and convert into a string of just that size,
 * so a test that uses them checks both calls together.
 */
#include "foundation/Utf8.h"

#include "foundation/ByteStream.h"
#include "foundation/SpanReader.h"
#include "foundation/String.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// glibc's iconv as the reference codec for well-formed text.
std::string iconvConvert(const char* to, const char* from, const void* data, size_t bytes) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Four output bytes for each input byte is more than either direction needs: a UTF-8 byte
    // yields at most two bytes of UTF-16, and two bytes of UTF-16 at most three of UTF-8. One
    // iconv call therefore does the whole text, with no loop for a full buffer.
    std::string out(bytes * 4 + 16, '\0');
    char* in = const_cast<char*>(static_cast<const char*>(data));
    char* op = out.data();
    size_t inLeft = bytes;
    size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &op, &outLeft), static_cast<size_t>(-1)) << errno;
    iconv_close(cd);
    // iconv counts outLeft down as it writes, so the difference is the number of bytes it
    // produced.
    out.resize(out.size() - outLeft);
    return out;
}

// Measures, then converts with the measured length as capacity and no unit to spare, so a length
// that is too small makes the conversion fail. n starts at -1: a length call that left it alone
// would make the string constructor throw instead of passing unnoticed.
std::u16string toWide(const std::string& bytes) {
    int32_t n = -1;
    EXPECT_EQ(utf8ToWideLength(bytes.data(), static_cast<int32_t>(bytes.size()), n),
              !bytes.empty());
    std::u16string out(static_cast<size_t>(n), u'\0');
    EXPECT_TRUE(utf8ToWide(bytes.data(), static_cast<int32_t>(bytes.size()), out.data(), n));
    return out;
}

// The same two passes in the other direction. The size comes from the count, so NUL units in the
// input survive as NUL bytes.
std::string toUtf8(const std::u16string& units) {
    int32_t n = -1;
    EXPECT_EQ(wideToUtf8Length(units.data(), static_cast<int32_t>(units.size()), n),
              !units.empty());
    std::string out(static_cast<size_t>(n), '\0');
    EXPECT_TRUE(wideToUtf8(units.data(), static_cast<int32_t>(units.size()), out.data(), n));
    return out;
}

// Takes the bytes as they lie in memory, which gives the right units on a little-endian host.
// memcpy is used because a char buffer may not be read as char16_t directly.
std::u16string unitsOf(const std::string& utf16le) {
    std::u16string out(utf16le.size() / 2, u'\0');
    std::memcpy(out.data(), utf16le.data(), out.size() * 2);
    return out;
}

TEST(Utf8Test, WholeBmpRoundTripsLikeTheReference) {
    std::u16string all;
    for (uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
        // Surrogates are left out because they are no characters on their own and the reference
        // would reject them. The 63488 units that remain begin with NUL, so the conversion must go
        // by the count and not stop at a zero.
        if (cp < 0xD800 || cp > 0xDFFF) {
            all.push_back(static_cast<char16_t>(cp));
        }
    }
    const std::string utf8 = toUtf8(all);
    EXPECT_EQ(utf8, iconvConvert("UTF-8", "UTF-16LE", all.data(), all.size() * 2));
    EXPECT_EQ(toWide(utf8), all);
}

TEST(Utf8Test, FourByteSequencesBecomeSurrogatePairs) {
    std::u16string all;
    for (uint32_t cp = 0x10000; cp <= 0x10FFFF; ++cp) {
        // Splits the 20 bits left after subtracting 0x10000 into two halves of ten. For U+1F600
        // that leaves 0xF600: the high half 0x3D gives 0xD83D, the low half 0x200 gives 0xDE00.
        all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
    const std::string utf8 = toUtf8(all);
    EXPECT_EQ(utf8, iconvConvert("UTF-8", "UTF-16LE", all.data(), all.size() * 2));
    EXPECT_EQ(toWide(utf8), unitsOf(iconvConvert("UTF-16LE", "UTF-8", utf8.data(), utf8.size())));
    EXPECT_EQ(toWide("\xF0\x9F\x98\x80"), u"\U0001F600");
}

// Each maximal ill-formed subpart becomes one U+FFFD; what follows decodes normally.
TEST(Utf8Test, MalformedBytesBecomeReplacementCharacters) {
    // How many replacements a case expects depends on whether the bytes could still have begun a
    // valid sequence. F0 9F 98 could, so the cut sequence is one U+FFFD; after E0 a continuation
    // must be at least A0, so E0 80 AF falls apart into three. Literals are broken before a letter
    // such as A because a hex escape would swallow it as another digit.
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"stray continuation", "\x80", u"\uFFFD"},
        {"overlong slash C0", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong C1", "\xC1\xBF", u"\uFFFD\uFFFD"},
        {"overlong slash E0", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong E0 9F", "\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong F0", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"F5 and FF", "\xF5\xFF", u"\uFFFD\uFFFD"},
        {"cut 3-byte, then ASCII",
         "\xE2\x82"
         "A",
         u"\uFFFDA"},
        {"cut 4-byte at the end", "\xF0\x9F\x98", u"\uFFFD"},
        {"lead without continuation",
         "\xC3"
         "A\xC3\xA9",
         u"\uFFFDA\u00E9"},
        {"largest 3-byte", "\xEF\xBF\xBF", u"\uFFFF"},
        {"NUL is a unit", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toWide(c.bytes), c.units);
    }
}

TEST(Utf8Test, LoneSurrogatesEncodeAsReplacement) {
    struct Case {
        const char* name;
        std::u16string units;
        std::string bytes;
    } cases[] = {
        {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"lone high at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
        {"lone low",
         u"\xDE00"
         "a",
         "\xEF\xBF\xBD"
         "a"},
        {"high then high", u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toUtf8(c.units), c.bytes);
    }
}

TEST(Utf8Test, StandardStringsConvertByTheSameRules) {
    struct Case {
        const char* name;
        std::u16string units;
        std::string bytes;
    } cases[] = {
        {"empty", u"", ""},
        {"ascii", u"nav.example", "nav.example"},
        {"pair among others", u"a\u00e9\xD83C\xDFB5\u20AC", "a\xC3\xA9\xF0\x9F\x8E\xB5\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8Of(c.units), c.bytes);
        EXPECT_EQ(wideOf(c.bytes), c.units);
    }
    // These stand outside the table because they do not survive a round trip: the replacement
    // character cannot be turned back into what it replaced.
    EXPECT_EQ(utf8Of(u"\xDE00"), "\xEF\xBF\xBD");
    EXPECT_EQ(wideOf("\xC0\xAF"), u"\xFFFD\xFFFD");
}

TEST(Utf8Test, CountsAndCapacities) {
    // Both buffers hold four elements, and the cases below are sized just under, at or over the
    // capacity they pass.
    char16_t wide[4] = {};
    char narrow[4] = {};
    int32_t n = -1;
    // A count of zero or less is an empty text and succeeds, even with null pointers and no room;
    // a null pointer is refused once the count is positive.
    EXPECT_TRUE(utf8ToWide("abc", 0, wide, 4));
    EXPECT_TRUE(utf8ToWide(nullptr, -1, nullptr, 0));
    EXPECT_TRUE(utf8ToWideLength("abc", 0, n));
    // n was -1 before, so this shows that the length is written for an empty text too.
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(utf8ToWide(nullptr, 3, wide, 4));
    EXPECT_FALSE(utf8ToWide("abc", 3, nullptr, 4));
    EXPECT_FALSE(utf8ToWide("abcde", 5, wide, 4));      // does not fit
    // Four bytes become three units, since C3 A9 is one letter. The capacity counts units, not
    // bytes, and needs no room for a terminator.
    EXPECT_TRUE(utf8ToWide("ab\xC3\xA9", 4, wide, 3));  // fits exactly
    EXPECT_EQ(std::u16string(wide, 3), u"ab\u00E9");

    EXPECT_TRUE(wideToUtf8(u"x", 0, narrow, 4));
    EXPECT_TRUE(wideToUtf8Length(u"x", -5, n));
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(wideToUtf8Length(nullptr, 2, n));
    EXPECT_FALSE(wideToUtf8(u"\u20AC\u20AC", 2, narrow, 4));  // needs 6 bytes
    EXPECT_TRUE(wideToUtf8(u"\u20AC", 1, narrow, 3));
    EXPECT_EQ(std::string(narrow, 3), "\xE2\x82\xAC");
}

// Builds the stored form that decodeUtf8String reads: an optional two-byte character count, a
// two-byte length in bytes, then the text, high bytes first. "abc" with count 3 becomes 00 03 00
// 03 61 62 63. The length field holds at most 65535, so longer texts do not fit this form.
std::vector<uint8_t> record(const std::string& bytes, int32_t count, bool withCount) {
    std::vector<uint8_t> out;
    if (withCount) {
        out = {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    }
    out.push_back(static_cast<uint8_t>(bytes.size() >> 8));
    out.push_back(static_cast<uint8_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// Gives a null string a visible spelling, so that the tables can tell it from an empty one. The
// length is passed along to keep NUL units inside the text.
std::u16string text(const SharedString& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

TEST(Utf8Test, DecodeUtf8String) {
    // This decoder is stricter than utf8ToWide: one bad sequence makes the whole result null, and
    // a four-byte sequence is refused even when it is well formed. extra asks for that many spaces
    // after the text, and a negative value adds none.
    struct Case {
        const char* name;
        std::string bytes;
        int32_t extra;
        std::u16string expected;
    } cases[] = {
        {"two-byte", "\xC3\xA9", 0, u"\u00E9"},
        {"bad continuation", "\xC3\x41", 0, u"<null>"},
        {"extra spaces", "ab\xE2\x82\xAC", 3, u"ab\u20AC   "},
        {"negative extra", "ab", -2, u"ab"},
        {"empty", "", 0, u""},
        {"only extra", "", 2, u"  "},
        {"overlong C0", "\xC0\xAF", 0, u"<null>"},
        {"overlong C1", "\xC1\x81", 0, u"<null>"},
        {"overlong E0", "\xE0\x80\xAF", 0, u"<null>"},
        {"smallest 3-byte", "\xE0\xA0\x80", 0, u"\u0800"},
        {"encoded surrogate", "\xED\xA0\x80", 0, u"<null>"},
        {"four-byte lead", "\xF0\x9F\x98\x80", 0, u"<null>"},
        {"stray continuation", "a\x80", 0, u"<null>"},
        {"cut at the end", "a\xE2\x82", 0, u"<null>"},
        {"NUL byte", std::string("a\0", 2), 0, std::u16string(u"a\0", 2)},
    };
    for (const Case& c : cases) {
        // The stored count of 40 matches none of these texts, yet the expected result is the same
        // with and without it.
        for (bool withCount : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withCount ? " with count" : ""));
            // A leading junk byte checks that the offset is honoured.
            std::vector<uint8_t> bytes = record(c.bytes, 40, withCount);
            bytes.insert(bytes.begin(), 0xFF);
            // The size given is that of the whole array, with the junk byte before the offset
            // included.
            const SharedString s = decodeUtf8String(
                bytes.data(), static_cast<int32_t>(bytes.size()), 1, c.extra, withCount);
            EXPECT_EQ(text(s), c.expected);
            if (!s.isNull()) {
                // A NUL unit follows the text without being part of length(), so chars() can also
                // be used as a terminated string.
                EXPECT_EQ(s.chars()[s.length()], 0);
            }
        }
    }
}

TEST(Utf8Test, DecodeUtf8StringStaysInsideTheBytes) {
    const std::vector<uint8_t> ok = record("abc", 3, true);
    const int32_t size = static_cast<int32_t>(ok.size());
    // The record is seven bytes: two of count, two of length, three of text. With size 6 the
    // length promises a byte that is not there; with size 3 the length itself is cut in half; with
    // offset 7 nothing is left to read.
    struct Case {
        const char* name;
        int32_t size, offset;
        bool valid;
    } cases[] = {
        {"whole", size, 0, true},
        {"text cut by size", size - 1, 0, false},
        {"prefix cut by size", 3, 0, false},
        {"offset past the end", size, size, false},
        {"negative offset", size, -1, false},
        {"negative size", -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!decodeUtf8String(ok.data(), c.size, c.offset, 0, true).isNull(), c.valid);
    }
    EXPECT_TRUE(decodeUtf8String(nullptr, 10, 0, 0, false).isNull());
    // The character count only sizes the result.
    const std::vector<uint8_t> big = record("ab", 50, true);
    EXPECT_EQ(text(decodeUtf8String(big.data(), static_cast<int32_t>(big.size()), 0, 1, true)),
              u"ab ");
}

// The span reader's texts are ByteStream's: both take and refuse the same bytes alike.
TEST(Utf8Test, LengthPrefixedTextsReadAsByteStreamReadsThem) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool taken;
        const char16_t* text;  // nullptr: a null string
    };
    const Case cases[] = {
        {"a text and a byte after it", {0, 3, 'a', 'b', 'c', 0x7F}, true, u"abc"},
        {"two-byte letters", {0, 4, 0xC3, 0xA9, 0xC3, 0xBC}, true, u"\u00E9\u00FC"},
        {"an empty text is null", {0, 0}, true, nullptr},
        {"the length cut", {0}, false, nullptr},
        {"the bytes cut", {0, 3, 'a', 'b'}, false, nullptr},
        {"nothing at all", {}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpanReader reader(c.bytes);
        // The old value is a marker: after a refused read it must still be there, and the position
        // must be back at 0 even if the length had already been read.
        String text(u"before");
        ASSERT_EQ(readLengthPrefixedText(reader, text), c.taken);
        ByteStream stream(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        String streamText;
        EXPECT_EQ(stream.readString(streamText) == ByteStream::kOk, c.taken);
        if (!c.taken) {
            EXPECT_TRUE(text.equals(u"before"));
            EXPECT_EQ(reader.position(), 0u);
            continue;
        }
        // Both readers must stop right after the text. In the first case that is position 5, with
        // the byte 0x7F still unread.
        EXPECT_EQ(reader.position(), static_cast<size_t>(stream.readPosition()));
        if (c.text == nullptr) {
            EXPECT_TRUE(text.isNull());
            EXPECT_TRUE(streamText.isNull());
        } else {
            EXPECT_TRUE(text.equals(c.text));
            EXPECT_TRUE(streamText.equals(c.text));
        }
    }
}

TEST(Utf8Test, StressFileConvertsWithinBounds) {
    std::ifstream in(KELVOR_TESTDATA_DIR "/text/UTF-8-test.txt", std::ios::binary);
    if (!in) {
        GTEST_SKIP() << "no " KELVOR_TESTDATA_DIR "/text/UTF-8-test.txt";
    }
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards against a cut or empty file, with which the checks below would prove little.
    ASSERT_GT(file.size(), 20000u);

    // Exact-size targets: the sanitizers catch any write or read past them.
    const std::u16string units = toWide(file);
    const std::string again = toUtf8(units);
    // The first conversion has already replaced the malformed bytes, so units is well formed and
    // has to come back unchanged.
    EXPECT_EQ(toWide(again), units);  // replacement output is stable

    // Line by line, the strict decoder either rejects a line or agrees with utf8ToWide; it
    // accepts the plain text lines and rejects the malformed samples.
    size_t accepted = 0;
    size_t rejected = 0;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find('\n', start);
        if (end == std::string::npos) {
            end = file.size();
        }
        const std::string line = file.substr(start, end - start);
        // Steps over the line feed. For a last line without one, start ends up past the size and
        // the loop stops.
        start = end + 1;
        std::vector<uint8_t> bytes = record(line, 0, false);
        const SharedString s =
            decodeUtf8String(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 0, false);
        if (s.isNull()) {
            ++rejected;
        } else {
            ++accepted;
            // An empty line decodes to an empty string, not a null one, and so counts as accepted.
            EXPECT_EQ(text(s), line.empty() ? u"" : toWide(line));
        }
    }
    // Without these floors, a decoder that refused everything or took everything could still pass
    // the loop.
    EXPECT_GT(accepted, 100u);
    EXPECT_GT(rejected, 50u);
}

}  // namespace
}  // namespace kelvor
