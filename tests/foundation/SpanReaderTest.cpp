/*
 * Runs SpanReader over eight fixed bytes and checks the values read, the position reached and the
 * bytes left. A table pairs typed reads with their width and expected value; one test walks it
 * with enough bytes, another with one byte too few. The other tests cover reads in sequence, byte
 * runs, seeking, an empty reader and huge lengths. A refused call must leave the position where it
 * was, and a refused typed read its target too.
 */
#include "foundation/SpanReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>

namespace kelvor {
namespace {

// All eight differ, so a swapped byte order shows, and all have the top bit set, so a signed read
// must come out negative.
constexpr std::array<uint8_t, 8> kBytes = {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8};
// Fits in int8_t as a positive number, so it widens to 0x5A again whatever T is.
constexpr uint64_t kUntouched = 0x5A;

// Reads one value and hands it back widened (signed values sign-extended); the target starts
// at kUntouched so that a failed read shows whether it wrote anything.
template <typename T, bool (SpanReader::*Read)(T&)>
bool readWidened(SpanReader& reader, uint64_t& out) {
    T value = static_cast<T>(kUntouched);
    const bool ok = (reader.*Read)(value);
    // Going through int64_t copies the sign bit of a signed T: int8_t 0xF1 is -15 and becomes
    // 0xFFFFFFFFFFFFFFF1, while uint8_t 0xF1 stays 0xF1.
    out = static_cast<uint64_t>(static_cast<int64_t>(value));
    return ok;
}

struct ReadCase {
    const char* name;
    size_t width;
    uint64_t expected;
    bool (*read)(SpanReader&, uint64_t&);
};

const ReadCase kReads[] = {
    {"u8", 1, 0xF1, readWidened<uint8_t, &SpanReader::readU8>},
    {"s8", 1, 0xFFFF'FFFF'FFFF'FFF1, readWidened<int8_t, &SpanReader::readS8>},
    {"u16be", 2, 0xF1F2, readWidened<uint16_t, &SpanReader::readU16Be>},
    {"s16be", 2, 0xFFFF'FFFF'FFFF'F1F2, readWidened<int16_t, &SpanReader::readS16Be>},
    {"u16le", 2, 0xF2F1, readWidened<uint16_t, &SpanReader::readU16Le>},
    {"u24be", 3, 0xF1F2F3, readWidened<uint32_t, &SpanReader::readU24Be>},
    {"u32be", 4, 0xF1F2F3F4, readWidened<uint32_t, &SpanReader::readU32Be>},
    {"s32be", 4, 0xFFFF'FFFF'F1F2'F3F4, readWidened<int32_t, &SpanReader::readS32Be>},
    {"u32le", 4, 0xF4F3F2F1, readWidened<uint32_t, &SpanReader::readU32Le>},
    {"s32le", 4, 0xFFFF'FFFF'F4F3'F2F1, readWidened<int32_t, &SpanReader::readS32Le>},
    {"u64be", 8, 0xF1F2'F3F4'F5F6'F7F8, readWidened<uint64_t, &SpanReader::readU64Be>},
};

TEST(SpanReaderTest, EachReadTakesItsWidthInItsByteOrder) {
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        SpanReader reader(kBytes);
        uint64_t value = 0;
        ASSERT_TRUE(c.read(reader, value));
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(reader.position(), c.width);
        EXPECT_EQ(reader.remaining(), kBytes.size() - c.width);
    }
}

TEST(SpanReaderTest, AReadOneByteShortLeavesTargetAndPlace) {
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        // One byte already read, and one byte fewer left than the value needs.
        SpanReader reader(std::span<const uint8_t>(kBytes).first(c.width));
        ASSERT_TRUE(reader.skip(1));
        uint64_t value = 0;
        EXPECT_FALSE(c.read(reader, value));
        EXPECT_EQ(value, kUntouched);
        EXPECT_EQ(reader.position(), 1u);
        EXPECT_EQ(reader.remaining(), c.width - 1);
    }
}

TEST(SpanReaderTest, ReadsFollowEachOther) {
    SpanReader reader(kBytes);
    uint8_t first = 0;
    uint16_t second = 0;
    uint32_t third = 0;
    // && runs the reads left to right and stops at the first failure. They take 1, 2 and 4 bytes,
    // so the last one covers F4 F5 F6 F7, low byte first.
    ASSERT_TRUE(reader.readU8(first) && reader.readU16Be(second) && reader.readU32Le(third));
    EXPECT_EQ(first, 0xF1);
    EXPECT_EQ(second, 0xF2F3);
    EXPECT_EQ(third, 0xF7F6F5F4u);
    EXPECT_EQ(reader.remaining(), 1u);
}

TEST(SpanReaderTest, ByteRunsAreViewsOfTheSpanOrNothing) {
    SpanReader reader(kBytes);
    ASSERT_TRUE(reader.skip(2));
    const auto run = reader.read(3);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->data(), kBytes.data() + 2);
    EXPECT_EQ(run->size(), 3u);

    // Five bytes are used and three remain, so asking for four fails as a whole instead of giving
    // a shorter run.
    EXPECT_FALSE(reader.read(4).has_value());
    EXPECT_FALSE(reader.skip(4));
    EXPECT_EQ(reader.position(), 5u);
    EXPECT_EQ(reader.rest().data(), kBytes.data() + 5);

    const auto all = reader.read(3);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->size(), 3u);
    EXPECT_EQ(reader.remaining(), 0u);
    // An empty run fits even at the end.
    EXPECT_TRUE(reader.read(0).has_value());
    EXPECT_TRUE(reader.skip(0));
}

TEST(SpanReaderTest, SeekStaysInsideTheSpan) {
    SpanReader reader(kBytes);
    // The end itself is a valid place, with nothing left to read; one past it is not.
    EXPECT_TRUE(reader.seek(kBytes.size()));
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_FALSE(reader.seek(kBytes.size() + 1));
    EXPECT_EQ(reader.position(), kBytes.size());
    ASSERT_TRUE(reader.seek(6));
    uint16_t last = 0;
    ASSERT_TRUE(reader.readU16Be(last));
    EXPECT_EQ(last, 0xF7F8);
}

TEST(SpanReaderTest, AnEmptyReaderReadsNothing) {
    SpanReader reader;
    uint8_t byte = 7;
    EXPECT_FALSE(reader.readU8(byte));
    EXPECT_EQ(byte, 7);
    EXPECT_FALSE(reader.skip(1));
    EXPECT_EQ(reader.remaining(), 0u);
}

// Huge lengths, as a corrupt count would give, must not wrap the bounds check.
TEST(SpanReaderTest, HugeLengthsAreRefused) {
    SpanReader reader(kBytes);
    // Needed for the wrap: 1 + SIZE_MAX is 0, which would pass as in range, while from position 0
    // the sum would not overflow.
    ASSERT_TRUE(reader.skip(1));
    EXPECT_FALSE(reader.read(SIZE_MAX).has_value());
    EXPECT_FALSE(reader.skip(SIZE_MAX));
    EXPECT_FALSE(reader.seek(SIZE_MAX));
    EXPECT_EQ(reader.position(), 1u);
}

}  // namespace
}  // namespace kelvor
