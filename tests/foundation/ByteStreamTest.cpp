/*
 * Pins down the byte layout and the buffer rules of a stream that is written at one end and read
 * at the other. Tables of lambdas pair each typed write with its exact bytes and its read, and
 * each failure with its status code. The central rule is that a failed read consumes nothing: an
 * open stream answers that the data is not there yet, a closed one that it never will be. The
 * later tests cover text cutting, growth, the reuse of consumed room and rewinding.
 */
#include "foundation/ByteStream.h"

#include "foundation/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the unread bytes without consuming them, so a test can still read the stream afterwards.
Bytes contents(const ByteStream& stream) {
    return Bytes(stream.readPointer(), stream.readPointer() + stream.available());
}

// The target starts with old content, so a read that leaves it alone cannot pass. Null and empty
// are told apart by the separate isNull() comparison.
bool readsText(ByteStream& stream, const String& expected) {
    String text(u"stale");
    return stream.readString(text) == 0 && text.equals(expected) &&
           text.isNull() == expected.isNull();
}

// One value in three forms: the write, the bytes it must give, and the read that must recover it.
struct GoldenCase {
    const char* name;
    std::function<int32_t(ByteStream&)> write;
    Bytes bytes;
    // Reads the value back from `bytes` and says whether it is the one written.
    std::function<bool(ByteStream&)> readsBack;
};

TEST(ByteStreamTest, TypedValuesHaveTheirBigEndianBytesAndReadBack) {
    const GoldenCase cases[] = {
        {"int 1",
         [](ByteStream& s) { return s.writeInt(1); },
         {0x00, 0x00, 0x00, 0x01},
         [](ByteStream& s) {
             int32_t v = 0;
             return s.readInt(v) == 0 && v == 1;
         }},
        {"int -2",
         [](ByteStream& s) { return s.writeInt(-2); },
         {0xFF, 0xFF, 0xFF, 0xFE},
         [](ByteStream& s) {
             int32_t v = 0;
             return s.readInt(v) == 0 && v == -2;
         }},
        {"int 0x80000000 unsigned",
         [](ByteStream& s) { return s.writeInt(INT32_MIN); },
         {0x80, 0x00, 0x00, 0x00},
         [](ByteStream& s) {
             // The sign is not part of the encoding; the type of the target decides how the same
             // four bytes are understood.
             uint32_t v = 0;
             return s.readInt(v) == 0 && v == 0x80000000u;
         }},
        {"int 0x12345678",
         [](ByteStream& s) { return s.writeInt(0x12345678); },
         {0x12, 0x34, 0x56, 0x78},
         [](ByteStream& s) {
             int32_t v = 0;
             return s.readInt(v) == 0 && v == 0x12345678;
         }},
        {"short -2",
         [](ByteStream& s) { return s.writeShort(-2); },
         {0xFF, 0xFE},
         [](ByteStream& s) {
             int16_t v = 0;
             return s.readShort(v) == 0 && v == -2;
         }},
        {"short 0xABCD unsigned",
         [](ByteStream& s) { return s.writeShort(0xABCD); },
         {0xAB, 0xCD},
         [](ByteStream& s) {
             uint16_t v = 0;
             return s.readShort(v) == 0 && v == 0xABCD;
         }},
        {"short keeps the low 16 bits",
         [](ByteStream& s) { return s.writeShort(0x12345); },
         {0x23, 0x45},
         [](ByteStream& s) {
             // 0x12345 loses its upper bits without an error, leaving 0x2345.
             int16_t v = 0;
             return s.readShort(v) == 0 && v == 0x2345;
         }},
        {"byte 0x1FF keeps the low byte",
         [](ByteStream& s) { return s.writeByte(0x1FF); },
         {0xFF},
         [](ByteStream& s) {
             int8_t v = 0;
             return s.readByte(v) == 0 && v == -1;
         }},
        {"byte 0x7F",
         [](ByteStream& s) { return s.writeByte(0x7F); },
         {0x7F},
         [](ByteStream& s) {
             uint8_t v = 0;
             return s.readByte(v) == 0 && v == 0x7F;
         }},
        {"bool true",
         [](ByteStream& s) { return s.writeBool(true); },
         {0x01},
         [](ByteStream& s) {
             // The target starts as the opposite of the expected value, so the read has to set it.
             bool v = false;
             return s.readBool(v) == 0 && v;
         }},
        {"bool false",
         [](ByteStream& s) { return s.writeBool(false); },
         {0x00},
         [](ByteStream& s) {
             bool v = true;
             return s.readBool(v) == 0 && !v;
         }},
        {"count width 4",
         [](ByteStream& s) { return s.writeCount(300); },
         {0x00, 0x00, 0x01, 0x2C},
         [](ByteStream& s) {
             int32_t v = 0;
             return s.readCount(v) == 0 && v == 300;
         }},
        {"count width 2 reads unsigned",
         [](ByteStream& s) {
             s.setCountWidth(2);
             return s.writeCount(65535);
         },
         {0xFF, 0xFF},
         [](ByteStream& s) {
             // The width is a setting of the stream and is not written into the bytes, so the
             // reader must set the same one. At width 2, FF FF has to give 65535 and not -1.
             s.setCountWidth(2);
             int32_t v = 0;
             return s.readCount(v) == 0 && v == 65535;
         }},
        {"string U+00E9",
         [](ByteStream& s) { return s.writeString(String(u"\u00E9")); },
         {0x00, 0x02, 0xC3, 0xA9},
         [](ByteStream& s) { return readsText(s, String(u"\u00E9")); }},
        {"string Ab",
         [](ByteStream& s) { return s.writeString(String(u"Ab")); },
         {0x00, 0x02, 0x41, 0x62},
         [](ByteStream& s) { return readsText(s, String(u"Ab")); }},
        {"string U+1F600 (a surrogate pair)",
         [](ByteStream& s) { return s.writeString(String(u"\U0001F600")); },
         {0x00, 0x04, 0xF0, 0x9F, 0x98, 0x80},
         [](ByteStream& s) { return readsText(s, String(u"\U0001F600")); }},
        {"null string reads back null",
         [](ByteStream& s) { return s.writeString(String()); },
         {0x00, 0x00},
         [](ByteStream& s) { return readsText(s, String()); }},
        {"empty string reads back null",
         [](ByteStream& s) { return s.writeString(String(u"")); },
         {0x00, 0x00},
         [](ByteStream& s) { return readsText(s, String()); }},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A capacity of 2 is too small for most of these values, so the writes pass through growth
        // as well.
        ByteStream out(2);
        ASSERT_EQ(c.write(out), 0);
        // A string is a two-byte length, counted in UTF-8 bytes, and then the text: U+1F600 takes
        // four bytes and so starts with 00 04. Null and empty both become 00 00, which is why both
        // read back as null.
        EXPECT_EQ(contents(out), c.bytes);

        // Reading starts from the expected bytes and not from the written stream, so matching
        // errors in writer and reader cannot cancel out.
        ByteStream in(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_TRUE(c.readsBack(in));
        EXPECT_EQ(in.available(), 0);
    }
}

TEST(ByteStreamTest, ABoolReadsTrueForAnyNonZeroByte) {
    // Only the top bit is set, so a read that looked at the lowest bit would give false.
    const uint8_t byte = 0x80;
    ByteStream in(&byte, 1);
    bool value = false;
    ASSERT_EQ(in.readBool(value), 0);
    EXPECT_TRUE(value);
}

struct StatusCase {
    const char* name;
    std::function<int32_t()> run;
    int32_t expected;
};

TEST(ByteStreamTest, EveryFailureHasItsCode) {
    // Static storage lets the lambdas use the array without capturing it.
    static const uint8_t three[] = {1, 2, 3};
    const StatusCase cases[] = {
        {"short read of a closed stream",
         [] {
             // A stream over existing bytes counts as closed from the start, so three bytes for a
             // four-byte int can never be completed.
             ByteStream s(three, 3);
             int32_t v = 0;
             return s.readInt(v);
         },
         ByteStream::kErrClosed},
        {"short read of a closed writable stream",
         [] {
             ByteStream s(8);
             (void)s.writeByte(1);
             // One byte is left where two are needed; closing turns "not yet" into a final
             // failure.
             s.close();
             int16_t v = 0;
             return s.readShort(v);
         },
         ByteStream::kErrClosed},
        {"growth past the largest buffer",
         [] {
             ByteStream s(8);
             (void)s.writeByte(1);
             // One unread byte plus the largest int32_t exceeds what a length can hold. The call
             // has to fail before it copies, since the source has only three bytes.
             return s.writeBytes(three, std::numeric_limits<int32_t>::max());
         },
         ByteStream::kErrNoMemory},
        {"short read of an open stream",
         [] {
             ByteStream s(8);
             (void)s.writeShort(7);
             int32_t v = 0;
             // Two of four bytes are present and the stream is still open, so the reader may try
             // again later.
             return s.readInt(v);
         },
         ByteStream::kErrNotYet},
        {"write to a read-only stream",
         [] {
             ByteStream s(three, 3);
             return s.writeByte(1);
         },
         ByteStream::kErrReadOnly},
        {"raw write to a read-only stream",
         [] {
             ByteStream s(three, 3);
             // The read-only check comes before the length, so even a write of zero bytes is
             // refused.
             return s.write(three, 0);
         },
         ByteStream::kErrReadOnly},
        {"count width 3 on write",
         [] {
             ByteStream s(8);
             s.setCountWidth(3);
             return s.writeCount(1);
         },
         ByteStream::kErrCountWidth},
        {"string of 65536 UTF-8 bytes does not fit its length field",
         [] {
             ByteStream s(8);
             // The two-byte length field ends at 65535, so this text is one byte too long.
             const std::u16string text(65536, u'a');
             return s.writeString(String(text.c_str()));
         },
         ByteStream::kErrNotUtf8},
        {"string to a read-only stream",
         [] {
             ByteStream s(three, 3);
             return s.writeString(String(u"a"));
         },
         ByteStream::kErrReadOnly},
        {"count width 0 on read",
         [] {
             ByteStream s(three, 3);
             s.setCountWidth(0);
             int32_t v = 0;
             // Three bytes are available, yet the width error is reported; it does not depend on
             // the data.
             return s.readCount(v);
         },
         ByteStream::kErrCountWidth},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

TEST(ByteStreamTest, AFailedTypedReadConsumesNothingAndLeavesItsTarget) {
    // Each read finds one byte too few on an open stream (0x11 bytes); once the last byte
    // (0x01) arrives the same read succeeds. Every target starts as 99 (a bool as false).
    struct ReadCase {
        const char* name;
        int32_t width;
        // Each wrapper resets its target on every call, because one case runs the same read three
        // times. Narrow types go through a local and are widened into the common int32_t.
        std::function<int32_t(ByteStream&, int32_t&)> read;
        // What the target must hold after a failed read, as opposed to the value after a
        // successful one.
        int32_t untouched;
        int32_t value;
    };
    const ReadCase cases[] = {
        {"int", 4,
         [](ByteStream& s, int32_t& out) {
             out = 99;
             return s.readInt(out);
         },
         99, 0x11111101},
        {"short", 2,
         [](ByteStream& s, int32_t& out) {
             int16_t v = 99;
             const int32_t status = s.readShort(v);
             out = v;
             return status;
         },
         99, 0x1101},
        {"byte", 1,
         [](ByteStream& s, int32_t& out) {
             uint8_t v = 99;
             const int32_t status = s.readByte(v);
             out = v;
             return status;
         },
         99, 1},
        {"bool", 1,
         [](ByteStream& s, int32_t& out) {
             bool v = false;
             const int32_t status = s.readBool(v);
             out = v ? 1 : 0;
             return status;
         },
         0, 1},
        {"count", 4,
         [](ByteStream& s, int32_t& out) {
             out = 99;
             return s.readCount(out);
         },
         99, 0x11111101},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteStream stream(4);
        // Writes one byte less than the width: three for an int, none for a byte or bool, which
        // therefore meet an empty stream.
        for (int32_t i = 0; i + 1 < c.width; ++i) {
            ASSERT_EQ(stream.writeByte(0x11), 0);
        }
        int32_t value = 0;
        EXPECT_EQ(c.read(stream, value), ByteStream::kErrNotYet);
        EXPECT_EQ(value, c.untouched);
        EXPECT_EQ(stream.available(), c.width - 1);

        // The missing byte completes the value. For an int, 11 11 11 followed by 01 gives
        // 0x11111101, which also proves that the failed read kept the first three bytes.
        ASSERT_EQ(stream.writeByte(0x01), 0);
        EXPECT_EQ(c.read(stream, value), 0);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(stream.available(), 0);

        for (int32_t i = 0; i + 1 < c.width; ++i) {
            ASSERT_EQ(stream.writeByte(0x11), 0);
        }
        // The same shortage as before, but now no byte can follow, so the code changes to
        // kErrClosed while target and bytes stay untouched.
        stream.close();
        EXPECT_EQ(c.read(stream, value), ByteStream::kErrClosed);
        EXPECT_EQ(value, c.untouched);
        EXPECT_EQ(stream.available(), c.width - 1);
    }
}

TEST(ByteStreamTest, AShortStringReadConsumesNothingAndCanBeRetried) {
    // Cut after the length, and inside the text: both leave every byte unread.
    const Bytes whole = {0x00, 0x03, 0x61, 0x62, 0x63};
    // With 1 the length field itself is incomplete, with 2 only the length is there, and with 4
    // two of the three letters have arrived.
    for (const size_t cut : {size_t{1}, size_t{2}, size_t{4}}) {
        SCOPED_TRACE(cut);
        ByteStream stream(8);
        ASSERT_EQ(stream.write(whole.data(), static_cast<int32_t>(cut)), 0);
        String text(u"stale");
        EXPECT_EQ(stream.readString(text), ByteStream::kErrNotYet);
        // Unlike the typed reads, a failed string read does change its target: the old text is
        // replaced by null.
        EXPECT_TRUE(text.isNull());
        EXPECT_EQ(stream.available(), static_cast<int32_t>(cut));

        ByteStream closed(whole.data(), static_cast<int32_t>(cut));
        EXPECT_EQ(closed.readString(text), ByteStream::kErrClosed);
        EXPECT_EQ(closed.available(), static_cast<int32_t>(cut));

        // The retry starts at the length field again, which works only because the failed read
        // gave back the two length bytes too.
        ASSERT_EQ(stream.write(whole.data() + cut, static_cast<int32_t>(whole.size() - cut)), 0);
        EXPECT_TRUE(readsText(stream, String(u"abc")));
        EXPECT_EQ(stream.available(), 0);
    }
}

TEST(ByteStreamTest, MalformedUtf8ReadsAsReplacementCharacters) {
    // 0xC3 announces a two-byte character, but 0x42 cannot continue it, so one replacement
    // character appears and the B survives. The length still counts raw bytes, so the next string
    // starts in the right place.
    const Bytes bytes = {0x00, 0x03, 0x41, 0xC3, 0x42, 0x00, 0x01, 0x5A};
    ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_TRUE(readsText(stream, String(u"A\uFFFDB")));
    EXPECT_TRUE(readsText(stream, String(u"Z")));
}

TEST(ByteStreamTest, FitTextCutsBetweenCharactersToWhatWriteStringWrites) {
    const auto times = [](const std::u16string& unit, size_t n) {
        std::u16string out;
        for (size_t i = 0; i < n; ++i) out += unit;
        return out;
    };
    const std::u16string pair = u"\U0001F600";  // four bytes
    struct Case {
        const char* name;
        std::u16string text;
        size_t keptUnits;
    };
    // The limit is 65535 UTF-8 bytes, while keptUnits counts UTF-16 units. In the pair case 4 + 4
    // * 16383 is 65536, so a whole pair goes and 65532 bytes remain. A lone surrogate takes three
    // bytes, and 21845 of them fill the limit exactly. In the last case 1 + 3 * 21845 is one too
    // many, which leaves the a and 21844 characters.
    const Case cases[] = {
        {"a text that fits stays whole", times(u"a", 65535), 65535},
        {"one byte too many", times(u"a", 65536), 65535},
        {"a pair is never split", u"abcd" + times(pair, 16383), 4 + 2 * 16382},
        {"a lone surrogate counts as its replacement", times(u"\xd800", 21846), 21845},
        {"a three-byte character that no longer fits", u"a" + times(u"\u4e2d", 21845), 21845},
    };
    for (const Case& c : cases) {
        const String text(c.text.data(), 0, static_cast<int32_t>(c.text.size()));
        const String kept = ByteStream::fitText(text);
        EXPECT_EQ(static_cast<size_t>(kept.length()), c.keptUnits) << c.name;
        // What is kept writes and reads back as it is.
        ByteStream stream(16);
        ASSERT_EQ(stream.writeString(kept), ByteStream::kOk) << c.name;
        // A lone surrogate is written as its replacement character, so that text cannot read back
        // equal and is exempt from the comparison.
        EXPECT_TRUE(readsText(stream, kept) || c.text.find(u'\xd800') != std::u16string::npos)
            << c.name;
    }
    EXPECT_TRUE(ByteStream::fitText(String()).isNull());
}

TEST(ByteStreamTest, TextsFollowOtherValuesAcrossGrowth) {
    ByteStream stream(0);
    const std::u16string longText(3000, u'\u00E9');
    ASSERT_EQ(stream.writeInt(7), 0);
    ASSERT_EQ(stream.writeString(String(longText.c_str())), 0);
    ASSERT_EQ(stream.writeString(String(u"end")), 0);
    // Each U+00E9 takes two bytes, so 3000 of them give 6000; the 4 is the int, and each 2 is a
    // length field.
    EXPECT_EQ(stream.available(), 4 + 2 + 6000 + 2 + 3);

    int32_t seven = 0;
    ASSERT_EQ(stream.readInt(seven), 0);
    EXPECT_EQ(seven, 7);
    EXPECT_TRUE(readsText(stream, String(longText.c_str())));
    EXPECT_TRUE(readsText(stream, String(u"end")));
}

TEST(ByteStreamTest, ReadOfZeroBytesSucceedsAndConsumesNothing) {
    ByteStream stream(4);
    uint8_t target = 5;
    EXPECT_EQ(stream.read(&target, 0), 0);
    ASSERT_EQ(stream.writeByte(9), 0);
    EXPECT_EQ(stream.read(&target, 0), 0);
    // A negative count behaves like zero: it succeeds and moves nothing.
    EXPECT_EQ(stream.read(&target, -4), 0);
    EXPECT_EQ(target, 5);
    EXPECT_EQ(stream.available(), 1);
}

TEST(ByteStreamTest, TakeBytesConsumesAtMostWhatIsLeft) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ByteStream stream(bytes, 5);
    // The argument works both ways: it carries the wanted count in and the granted count out, so
    // 10 comes back as 3.
    int32_t n = 2;
    const uint8_t* first = stream.takeBytes(n);
    EXPECT_EQ(n, 2);
    // The result points into the stream's own bytes, not at a copy, so it is usable only as long
    // as they are.
    EXPECT_EQ(first, bytes);
    n = 10;
    const uint8_t* rest = stream.takeBytes(n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(rest, bytes + 2);
    EXPECT_EQ(stream.available(), 0);
}

TEST(ByteStreamTest, AReadOnlyStreamIsClosedAndRewindsToBeReadAgain) {
    uint8_t bytes[16] = {0xCA, 0xFE};
    ByteStream stream(bytes, 16);
    EXPECT_TRUE(stream.isReadOnly());
    EXPECT_TRUE(stream.isClosed());
    EXPECT_EQ(stream.writeInt(1), ByteStream::kErrReadOnly);
    EXPECT_EQ(stream.resize(64), ByteStream::kErrReadOnly);

    uint16_t value = 0;
    ASSERT_EQ(stream.readShort(value), 0);
    // On a read-only stream rewinding moves just the read position back; the bytes stay and can be
    // read again.
    EXPECT_EQ(stream.rewind(), 0);
    EXPECT_EQ(stream.available(), 16);
    ASSERT_EQ(stream.readShort(value), 0);
    EXPECT_EQ(value, 0xCAFE);
    EXPECT_EQ(stream.readPointer(), bytes + 2);
}

TEST(ByteStreamTest, RoomComesFromConsumedBytesBeforeTheBufferDoubles) {
    const uint8_t payload[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t eight[8];

    ByteStream slides(16);
    ASSERT_EQ(slides.write(payload, 10), 0);
    ASSERT_EQ(slides.read(eight, 8), 0);
    // Two bytes are unread and six arrive, eight in all, so the capacity of 16 is enough. The
    // unread bytes move to the front, which is why the read position is 0 again.
    ASSERT_EQ(slides.write(payload, 6), 0);
    EXPECT_EQ(slides.capacity(), 16);
    EXPECT_EQ(slides.readPosition(), 0);
    EXPECT_EQ(contents(slides), (Bytes{9, 10, 1, 2, 3, 4, 5, 6}));

    ByteStream doubles(16);
    ASSERT_EQ(doubles.write(payload, 10), 0);
    ASSERT_EQ(doubles.read(eight, 8), 0);
    // Now 2 + 16 is 18, more than 16 even with the consumed room reused, so the buffer doubles to
    // 32. The unread 9 and 10 must come first in the new one.
    ASSERT_EQ(doubles.write(payload, 16), 0);
    EXPECT_EQ(doubles.capacity(), 32);
    EXPECT_EQ(doubles.available(), 18);
    EXPECT_EQ(doubles.readPointer()[0], 9);
    EXPECT_EQ(doubles.readPointer()[17], 16);
}

TEST(ByteStreamTest, AStreamMadeWithoutABufferGrowsOnItsFirstWrite) {
    ByteStream stream(0);
    EXPECT_EQ(stream.capacity(), 0);
    ASSERT_EQ(stream.writeInt(0x01020304), 0);
    ASSERT_EQ(stream.writeInt(0x05060708), 0);
    EXPECT_EQ(contents(stream), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(stream.rewind(), 0);
    // Rewinding returns to the capacity given at construction, here none at all.
    EXPECT_EQ(stream.capacity(), 0);
    EXPECT_EQ(stream.available(), 0);
}

TEST(ByteStreamTest, RewindEmptiesAWritableStreamAndShrinksItBack) {
    ByteStream stream(4);
    // Ten ints are 40 bytes, well past the initial 4, so there is growth for the rewind to undo.
    for (int32_t i = 0; i < 10; ++i) {
        ASSERT_EQ(stream.writeInt(i), 0);
    }
    stream.close();
    EXPECT_GT(stream.capacity(), 4);

    EXPECT_EQ(stream.rewind(), 0);
    EXPECT_EQ(stream.capacity(), 4);
    EXPECT_EQ(stream.available(), 0);
    // Rewinding also lifts the close, so the stream takes new writes.
    EXPECT_FALSE(stream.isClosed());
    ASSERT_EQ(stream.writeShort(0x0102), 0);
    EXPECT_EQ(contents(stream), (Bytes{1, 2}));
}

}  // namespace
}  // namespace kelvor
