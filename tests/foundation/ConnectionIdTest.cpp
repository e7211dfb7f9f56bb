/*
 * Checks that a connection identifier crosses a ByteStream as raw bytes, that a short read fails
 * without side effects, and that identifier arrays start null. Identifiers are filled through
 * bytes(), written to a stream, read into another object and compared.
 */
#include "foundation/ConnectionId.h"

#include "foundation/ByteStream.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvor {
namespace {

TEST(ConnectionIdTest, RoundTripsItsSixteenBytesAsTheyAre) {
    ConnectionId id;
    EXPECT_TRUE(id.isNull());
    for (int32_t i = 0; i < ConnectionId::kSize; ++i) {
        id.bytes()[i] = static_cast<uint8_t>(0xF0 + i);
    }
    EXPECT_FALSE(id.isNull());

    // Made with 4, the stream still has to take all 16 bytes.
    ByteStream stream(4);
    ASSERT_EQ(id.writeTo(stream), 0);
    ASSERT_EQ(stream.available(), 16);
    EXPECT_EQ(stream.readPointer()[0], 0xF0);
    EXPECT_EQ(stream.readPointer()[15], 0xFF);

    ConnectionId back;
    ASSERT_EQ(back.readFrom(stream), 0);
    EXPECT_EQ(back, id);

    back.clear();
    EXPECT_TRUE(back.isNull());
}

TEST(ConnectionIdTest, AShortReadLeavesTheIdentifierAndTheStream) {
    const uint8_t fifteen[15] = {1, 2, 3};
    ByteStream stream(fifteen, 15);
    ConnectionId id;
    // A surviving 9 shows that the 15 bytes on offer, which start with 1, were not partly copied
    // in.
    id.bytes()[0] = 9;
    EXPECT_EQ(id.readFrom(stream), ByteStream::kErrClosed);
    EXPECT_EQ(id.bytes()[0], 9);
    EXPECT_EQ(stream.available(), 15);
}

TEST(ConnectionIdTest, ArraysStartNullAndClearToEmpty) {
    auto ids = allocConnectionIds(3);
    ASSERT_EQ(ids.count(), 3);
    for (int32_t i = 0; i < ids.count(); ++i) {
        EXPECT_TRUE(ids[i].isNull());
    }
    ids[1].bytes()[4] = 1;
    EXPECT_FALSE(ids[1].isNull());
    clearOwnedArray(ids);
    EXPECT_EQ(ids.count(), 0);
    EXPECT_EQ(ids.data(), nullptr);

    EXPECT_EQ(allocConnectionIds(0).count(), 0);
}

}  // namespace
}  // namespace kelvor
