/*
 * Exercises the string-keyed maps: StringMap in most tests, then StringRefMap for counted
 * references and StringPtrMap for raw pointers. A key is hashed with djb2, the hash modulo the
 * bucket count picks the bucket, and put() may enlarge the table. The tests fix what a caller sees
 * on a hit, a miss and a replacement, and what clearing releases. Null keys, keys with a NUL
 * inside and a map with no buckets are covered as well.
 */
#include "foundation/StringMap.h"
#include "foundation/StringPtrMap.h"
#include "foundation/StringRefMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Reference djb2 written apart from the product's: 64-bit sums reduced modulo 2^32.
uint32_t referenceDjb2(const std::u16string& text) {
    uint64_t h = 5381;
    for (char16_t unit : text) {
        // Reducing at each step keeps h below 2^32, so h * 33 + unit cannot overflow 64 bits. For
        // "a" this gives 5381 * 33 + 97 = 177670.
        h = (h * 33 + unit) % 4294967296ull;
    }
    return static_cast<uint32_t>(h);
}

TEST(StringMapTest, HashIsDjb2OverUtf16Units) {
    struct Case {
        std::u16string text;
        uint32_t hash;  // published djb2 values, and the same sums worked out for wider units
    };
    const Case cases[] = {
        {u"", 5381u},
        {u"a", 177670u},
        {u"hello", 261238937u},
        {u"screenparameter",
         2341082022u},  // above 2^31: the bucket must come from the unsigned value
        {u"\u00e9t\u00e9", 193634795u},
        {u"\u4e2d\u6587", 6546329u},
    };
    for (const Case& c : cases) {
        // Checks the reference against the table first, so a wrong constant stops the test before
        // hashText() is judged by it.
        ASSERT_EQ(referenceDjb2(c.text), c.hash);
        const String key(c.text.c_str());
        EXPECT_EQ(hashText(key), c.hash);
        // The bucket is the unsigned remainder: for "a" and 11 buckets, 177670 % 11 = 9.
        for (int32_t buckets : {11, 23, 47}) {
            const StringMap map(buckets, String());
            EXPECT_EQ(map.bucketOf(key),
                      static_cast<int32_t>(c.hash % static_cast<uint32_t>(buckets)))
                << "buckets " << buckets;
        }
    }
    // A null key hashes to 0, not to the 5381 of an empty one, and so lands in bucket 0.
    EXPECT_EQ(hashText(String()), 0u);
    EXPECT_EQ(StringMap(11, String()).bucketOf(String()), 0);
}

TEST(StringMapTest, GrowsAtTheEighthAndSixteenthEntry) {
    StringMap map(-1, String());
    std::vector<int32_t> bucketsAfterPut;
    // Counting starts at 1 because String(0) is a null string. The bucket count goes from n to 2n
    // + 1: 11, 23, 47.
    for (int32_t i = 1; i <= 16; ++i) {
        map.put(String(String("k"), i), String(i));
        bucketsAfterPut.push_back(map.bucketCount());
    }
    const std::vector<int32_t> expected{11, 11, 11, 11, 11, 11, 11, 23,
                                        23, 23, 23, 23, 23, 23, 23, 47};
    EXPECT_EQ(bucketsAfterPut, expected);
    // Entries move to other buckets when the table grows, so each key is looked up again after the
    // last step.
    for (int32_t i = 1; i <= 16; ++i) {
        EXPECT_TRUE(map.get(String(String("k"), i)).equals(String(i))) << i;
    }
}

TEST(StringMapTest, PutOfAPresentKeyAnswersThePreviousValue) {
    StringMap map(11, String());
    EXPECT_TRUE(map.put(String("id"), String("one")).isNull());
    const String previous = map.put(String("id"), String("two"));
    EXPECT_TRUE(previous.equals("one"));
    EXPECT_EQ(map.size(), 1);
    EXPECT_TRUE(map.get(String("id")).equals("two"));
}

TEST(StringMapTest, MissAnswersTheMissingValueWithoutSharingIt) {
    struct Case {
        // Null, empty and plain text are all tried, because equals() tells null from empty and a
        // miss must keep that difference.
        String missing;
    };
    const Case cases[] = {{String()}, {String("")}, {String("?")}};
    for (const Case& c : cases) {
        StringMap map(11, c.missing);
        map.put(String("href"), String("x"));
        String miss = map.get(String("src"));
        EXPECT_TRUE(miss.equals(c.missing));
        // find() answers nullptr for a miss, which lets a caller tell an absent key from one whose
        // value happens to equal the missing value.
        EXPECT_EQ(map.find(String("src")), nullptr);
        EXPECT_FALSE(map.contains(String("src")));
        EXPECT_EQ(map.size(), 1) << "a lookup adds no entry";

        miss.append("changed");  // the caller's copy, not the map's
        EXPECT_TRUE(map.get(String("alt")).equals(c.missing));
        EXPECT_TRUE(map.missingValue().equals(c.missing));

        String* slot = map.find(String("href"));
        ASSERT_NE(slot, nullptr);
        slot->assign("y");  // a present key's slot is writable
        EXPECT_TRUE(map.get(String("href")).equals("y"));
    }
}

TEST(StringMapTest, BucketCountAtConstruction) {
    EXPECT_EQ(StringMap(-1, String()).bucketCount(), 11);
    // Zero is taken literally, unlike -1, which selects 11. Lookups must then answer without
    // taking a remainder by zero, and the first put grows the table to 2 * 0 + 1 = 1 bucket.
    StringMap none(0, String());
    EXPECT_EQ(none.bucketCount(), 0);
    EXPECT_TRUE(none.get(String("a")).isNull());
    EXPECT_FALSE(none.contains(String("a")));
    none.put(String("a"), String("b"));
    EXPECT_EQ(none.bucketCount(), 1);
    EXPECT_TRUE(none.get(String("a")).equals("b"));
}

// Both keys have five units and differ only behind the NUL at index 2. Hash and comparison must
// stop at the same place, or equal keys could fall into different buckets.
TEST(StringMapTest, KeysCompareUpToTheirFirstNulUnit) {
    const char16_t first[] = {u'a', u'b', 0, u'c', u'd'};
    const char16_t second[] = {u'a', u'b', 0, u'x', u'y'};
    const String k1(first, 0, 5);
    const String k2(second, 0, 5);
    StringMap map(11, String());
    EXPECT_EQ(hashText(k1), hashText(k2));
    map.put(k1, String("1"));
    EXPECT_TRUE(map.put(k2, String("2")).equals("1"));
    EXPECT_EQ(map.size(), 1);
    // The plain two-unit key reaches the same entry.
    EXPECT_TRUE(map.get(String("ab")).equals("2"));
}

// With 11 buckets the null key goes to bucket 0 and the empty one to 5381 % 11 = 2; they must also
// compare as different.
TEST(StringMapTest, NullAndEmptyKeysAreDistinct) {
    StringMap map(11, String());
    map.put(String(), String("null"));
    map.put(String(""), String("empty"));
    EXPECT_EQ(map.size(), 2);
    EXPECT_TRUE(map.get(String()).equals("null"));
    EXPECT_TRUE(map.get(String("")).equals("empty"));
}

TEST(StringMapTest, ClearKeepsTheBuckets) {
    StringMap map(11, String());
    map.put(String("a"), String("1"));
    map.put(String("b"), String("2"));
    map.clear();
    EXPECT_EQ(map.size(), 0);
    EXPECT_EQ(map.bucketCount(), 11);
    EXPECT_FALSE(map.contains(String("a")));
}

TEST(StringMapTest, NodesKeptForReuseHoldNothingOfTheirEntries) {
    StringMap map(11, String("none"));
    // Later rounds use fresh keys (0 to 9, 10 to 19, 20 to 29), so nodes kept from one round serve
    // other entries in the next. Ten entries also take the map past its growth at the eighth.
    for (int32_t round = 0; round < 3; ++round) {
        for (int32_t i = 0; i < 10; ++i) {
            // In round 0 the first key is String(0), a null string, and in each round the first
            // value is null too.
            map.put(String(i + round * 10), String(i));
        }
        String value = map.get(String(round * 10 + 3));
        EXPECT_TRUE(value.equals("3"));
        map.clearKeepingNodes();
        EXPECT_EQ(map.size(), 0);
        // The entry is gone, and its value no longer shared with the map.
        EXPECT_TRUE(map.get(String(round * 10 + 3)).equals("none"));
        EXPECT_TRUE(value.equals("3"));
    }
    // Moved, the map takes its kept nodes along; both are freed once (the sanitizer checks).
    map.put(String("a"), String("1"));
    map.clearKeepingNodes();
    StringMap moved(std::move(map));
    moved.put(String("b"), String("2"));
    EXPECT_EQ(moved.size(), 1);
    EXPECT_TRUE(moved.get(String("b")).equals("2"));
}

// Adds one to an outside counter when destroyed, so a test can see the moment the last reference
// goes. The counter must outlive the images.
struct Image {
    int* destroyed;
    explicit Image(int* d) : destroyed(d) {}
    ~Image() { ++*destroyed; }
};

TEST(StringMapTest, RefMapHoldsAndReleasesReferences) {
    int destroyed = 0;
    {
        StringRefMap<Image> map(11, SharedRef<Image>());
        const SharedRef<Image> logo = SharedRef<Image>::make(&destroyed);
        EXPECT_TRUE(map.put(String("logo"), logo).isEmpty());
        // One reference belongs to logo, the other to the map.
        EXPECT_EQ(logo.useCount(), 2);

        SharedRef<Image> miss = map.get(String("icon"));
        EXPECT_TRUE(miss.isEmpty());
        miss = SharedRef<Image>::make(&destroyed);  // changes nothing in the map
        EXPECT_TRUE(map.get(String("icon")).isEmpty());

        const SharedRef<Image> previous =
            map.put(String("logo"), SharedRef<Image>::make(&destroyed));
        EXPECT_TRUE(previous == logo);
        EXPECT_EQ(logo.useCount(), 2);  // held by logo and previous only

        // The first image is still held by logo and previous, and the second by miss, so only the
        // replacement is destroyed here.
        map.clear();
        EXPECT_EQ(destroyed, 1) << "the replacement image went with the map's entries";
        map.put(String("kept"), SharedRef<Image>::make(&destroyed));
    }
    // Four images were made: logo, the one put into miss, the replacement and "kept", which goes
    // with the map itself.
    EXPECT_EQ(destroyed, 4);
}

// The map hands back the very pointers it was given. The pointee is a local variable, so replacing
// an entry must not delete it.
TEST(StringMapTest, PtrMapAnswersNullForAMiss) {
    int screen = 3;
    StringPtrMap<int> map(11, nullptr);
    EXPECT_EQ(map.get(String("main")), nullptr);
    EXPECT_EQ(map.put(String("main"), &screen), nullptr);
    EXPECT_EQ(map.get(String("main")), &screen);
    EXPECT_EQ(map.put(String("main"), nullptr), &screen);
}

}  // namespace
}  // namespace kelvor
