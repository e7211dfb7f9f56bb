/*
 * Checks the exact bytes a device identity writes: a count of 7, then a numbered tag and a
 * length-prefixed text for each entry. A helper serialises an identity at a chosen count width,
 * and the tests compare the result with literal byte lists.
 */
#include "foundation/DeviceIdentity.h"

#include "foundation/ByteStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvor {
namespace {

std::vector<uint8_t> bodyOf(const DeviceIdentity& identity, int32_t countWidth) {
    ByteStream stream(8);
    stream.setCountWidth(countWidth);
    EXPECT_EQ(identity.writeTo(stream), 0);
    return std::vector<uint8_t>(stream.readPointer(), stream.readPointer() + stream.available());
}

TEST(DeviceIdentityTest, TagsCarryTheTextsInTheServersOrder) {
    // Argument order and tag order differ: tags 1 and 2 carry the fifth and sixth arguments, 3 and
    // 4 the third and fourth, 5 and 6 the first and second, 7 the last.
    const DeviceIdentity identity("1", "2", "3", "4", "5", "6", u"\u00e9");
    EXPECT_EQ(identity.typeId(), 19);
    // The count and the tags follow the count width, while text lengths stay at two bytes. The
    // last length is 2 because the single character U+00E9 takes two bytes in UTF-8.
    const std::vector<uint8_t> wide = {
        0, 0, 0,   7, 0, 0, 0,   1, 0, 1,   '5', 0, 0, 0,   2, 0, 1,    '6',
        0, 0, 0,   3, 0, 1, '3', 0, 0, 0,   4,   0, 1, '4', 0, 0, 0,    5,
        0, 1, '1', 0, 0, 0, 6,   0, 1, '2', 0,   0, 0, 7,   0, 2, 0xC3, 0xA9,
    };
    EXPECT_EQ(bodyOf(identity, 4), wide);
    const std::vector<uint8_t> narrow = {
        0, 7, 0,   1, 0, 1, '5', 0,   2, 0, 1, '6', 0,   3, 0, 1, '3', 0,    4,
        0, 1, '4', 0, 5, 0, 1,   '1', 0, 6, 0, 1,   '2', 0, 7, 0, 2,   0xC3, 0xA9,
    };
    EXPECT_EQ(bodyOf(identity, 2), narrow);
}

TEST(DeviceIdentityTest, EmptyAndNullTextsWriteEmptyTexts) {
    const std::vector<uint8_t> expected = {
        0, 7, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0,
    };
    // A null String has to give the same bytes as an empty one: its tag, then length 0.
    EXPECT_EQ(bodyOf(DeviceIdentity("", "", "", "", "", "", ""), 2), expected);
    EXPECT_EQ(bodyOf(DeviceIdentity(String(), String(), "", String(), "", String(), String()), 2),
              expected);
}

TEST(DeviceIdentityTest, ReadOnlyStreamRefusesTheBody) {
    const uint8_t bytes[4] = {};
    ByteStream readOnly(bytes, sizeof bytes);
    EXPECT_EQ(DeviceIdentity("a", "b", "c", "d", "e", "f", "g").writeTo(readOnly),
              ByteStream::kErrReadOnly);
}

}  // namespace
}  // namespace kelvor
