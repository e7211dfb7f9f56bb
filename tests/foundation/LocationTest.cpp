/*
 * Exercises a location record: its cleared state, the kind derived from its fields, the code and
 * title lookups, copying, and the byte form in which it is written and read back. fill and
 * expectCleared work as a pair, the first setting fields whose reset the second can detect.
 * Writing puts the kind byte first, but readFrom starts after it, so a caller reads that byte,
 * builds the location with it and then reads the rest. The long form adds title and flag to the
 * short one.
 */
#include "foundation/Location.h"

#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "tests/support/LocationFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvor {
namespace {

constexpr int32_t kUnset = Location::kUnset;

// The base record alone, with the subclass slots kept trivial.
class PlainLocation : public Location {
public:
    explicit PlainLocation(int32_t kind) : Location(kind, 5) {}
    // Builds a new object of the same kind and lets copyTo fill in the fields; the caller owns the
    // result.
    std::unique_ptr<Location> clone() const override {
        auto copy = std::make_unique<PlainLocation>(kind);
        copyTo(*copy);
        return copy;
    }
    bool equals(const Location& other) const override { return kind == other.kind; }
    void icon(SharedRef<Image>& /*out*/, bool /*alternative*/) override {}
    String displayText(bool longForm) const override { return longForm ? "long" : "short"; }
};

// A place in Oxford with every kind of field filled.
void fill(Location& location) {
    // What is set here differs from the cleared state: flag becomes false because a cleared one is
    // true here, and -1 in value4 is a real value, distinct from kUnset. byteValue stays
    // untouched, so tests that want it changed set it themselves.
    location.text1 = "GB--";
    location.text3 = "Straße";
    location.text7 = "Oxford";
    location.latitude = 51500000;
    location.longitude = -120000;
    location.value1 = 7;
    location.value4 = -1;
    location.title = "Home";
    location.flag = false;
}

void expectCleared(const Location& location) {
    EXPECT_TRUE(location.text1.isNull());
    EXPECT_TRUE(location.text3.isNull());
    EXPECT_TRUE(location.text7.isNull());
    EXPECT_TRUE(location.title.isNull());
    EXPECT_EQ(location.latitude, kUnset);
    EXPECT_EQ(location.longitude, kUnset);
    EXPECT_EQ(location.value1, kUnset);
    EXPECT_EQ(location.value4, kUnset);
    EXPECT_EQ(location.byteValue, 2);
    // Holds for kinds 8 and 4, which the callers use. A new location of kind 11, 12 or 16 starts
    // with the flag false.
    EXPECT_TRUE(location.flag);
}

// Leaves out title and flag, which the short form does not carry; callers check them separately.
// Two null texts must count as equal here, since fill sets only text1, text3 and text7.
void expectSamePlace(const Location& actual, const Location& expected) {
    EXPECT_EQ(actual.kind, expected.kind);
    EXPECT_TRUE(actual.text1.equals(expected.text1));
    EXPECT_TRUE(actual.text2.equals(expected.text2));
    EXPECT_TRUE(actual.text3.equals(expected.text3));
    EXPECT_TRUE(actual.text4.equals(expected.text4));
    EXPECT_TRUE(actual.text5.equals(expected.text5));
    EXPECT_TRUE(actual.text6.equals(expected.text6));
    EXPECT_TRUE(actual.text7.equals(expected.text7));
    EXPECT_EQ(actual.latitude, expected.latitude);
    EXPECT_EQ(actual.longitude, expected.longitude);
    EXPECT_EQ(actual.value1, expected.value1);
    EXPECT_EQ(actual.value2, expected.value2);
    EXPECT_EQ(actual.value3, expected.value3);
    EXPECT_EQ(actual.value4, expected.value4);
    EXPECT_EQ(actual.byteValue, expected.byteValue);
}

TEST(LocationTest, NewLocationsAreCleared) {
    for (const int32_t kind : {-1, 1, 8, 10, 11, 12, 15, 16}) {
        const PlainLocation location(kind);
        EXPECT_EQ(location.kind, kind);
        EXPECT_EQ(location.classTag(), Location::kClassLocation);
        EXPECT_EQ(location.contextValue(), 5);
        EXPECT_TRUE(location.text2.isNull());
        EXPECT_EQ(location.latitude, kUnset);
        EXPECT_EQ(location.value2, kUnset);
        EXPECT_EQ(location.byteValue, 2);
        // Places that stand for a position start without the flag.
        EXPECT_EQ(location.flag, !(kind == 11 || kind == 12 || kind == 16)) << kind;
    }
}

TEST(LocationTest, DeriveKindTakesTheFirstFilledField) {
    struct Case {
        const char* text2;
        const char* text3;
        const char* text4;
        const char* text5;
        int32_t latitude, longitude;
        int32_t kind;
    };
    // The texts decide before the position: the third row has coordinates and still gives 8. Kind
    // 11 needs both coordinates, and 0, 0 counts as a position because the unset mark is kUnset
    // and not zero.
    const Case cases[] = {
        {"Oxford", nullptr, nullptr, nullptr, kUnset, kUnset, 3},
        {"Oxford", nullptr, nullptr, "High St", kUnset, kUnset, 4},
        {"Oxford", "High St", nullptr, nullptr, 1, 2, 8},
        {nullptr, "High St", "12", nullptr, kUnset, kUnset, 1},
        {"", "", "", "", kUnset, kUnset, -1},  // empty texts count as missing
        {nullptr, nullptr, nullptr, nullptr, 51500000, -120000, 11},
        {nullptr, nullptr, nullptr, nullptr, 0, 0, 11},
        {nullptr, nullptr, nullptr, nullptr, 51500000, kUnset, -1},
        {nullptr, nullptr, nullptr, nullptr, kUnset, kUnset, -1},
    };
    for (const Case& c : cases) {
        PlainLocation location(8);
        location.text2 = c.text2;
        location.text3 = c.text3;
        location.text4 = c.text4;
        location.text5 = c.text5;
        location.latitude = c.latitude;
        location.longitude = c.longitude;
        EXPECT_EQ(location.deriveKind(), c.kind);
        EXPECT_EQ(location.kind, c.kind);
    }
}

TEST(LocationTest, CountryAndRegionCodes) {
    struct Case {
        const char* text1;
        const char* country;
        const char* region;
    };
    // The first two characters are the country and what follows is the region, with "--" standing
    // for none. A single character is too short to give either code.
    const Case cases[] = {
        {"GB--", "GB", nullptr}, {"USCA", "US", "CA"},   {"GBX", "GB", "X"},
        {"G", nullptr, nullptr}, {"", nullptr, nullptr}, {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        PlainLocation location(3);
        location.text1 = c.text1;
        EXPECT_TRUE(location.countryCode().equals(String(c.country))) << c.text1;
        EXPECT_TRUE(location.regionCode().equals(String(c.region))) << c.text1;
    }
}

TEST(LocationTest, TitleTextFallsBackToTheDisplayText) {
    PlainLocation location(3);
    // While the title is null or empty, titleText hands its argument on to displayText; a filled
    // title wins.
    EXPECT_TRUE(location.titleText(true).equals("long"));
    EXPECT_TRUE(location.titleText(false).equals("short"));
    EXPECT_TRUE(location.fullText().equals("long"));
    location.title = "";
    EXPECT_TRUE(location.titleText(false).equals("short"));
    location.title = "Home";
    EXPECT_TRUE(location.titleText(false).equals("Home"));
}

TEST(LocationTest, ClearKeepsTheKind) {
    PlainLocation location(8);
    fill(location);
    // fill leaves byteValue at its default of 2, so it takes another number to show that clear
    // resets it.
    location.byteValue = 9;
    location.clear();
    EXPECT_EQ(location.kind, 8);
    expectCleared(location);
}

TEST(LocationTest, CopiesGoThroughHolders) {
    PlainLocation source(8);
    fill(source);
    source.byteValue = 4;
    SharedRef<Location> held(std::make_unique<PlainLocation>(1));
    source.copyTo(*held);
    // held was built with kind 1, so this also shows that copyTo carries the kind over.
    expectSamePlace(*held, source);
    EXPECT_TRUE(held->title.equals("Home"));
    EXPECT_FALSE(held->flag);

    PlainLocation target(3);
    target.latitude = 10;
    // A second reference to the same object. copyTextsFrom empties the holder it is given, which
    // brings the count from 2 back to 1, while held keeps the object alive.
    SharedRef<Location> holder = held;
    target.copyTextsFrom(holder);
    EXPECT_TRUE(holder.isEmpty());
    EXPECT_EQ(held.useCount(), 1);
    EXPECT_TRUE(target.text3.equals("Straße"));
    EXPECT_TRUE(target.text7.equals("Oxford"));
    EXPECT_TRUE(target.title.equals("Home"));
    EXPECT_EQ(target.kind, 3);
    EXPECT_EQ(target.latitude, 10);  // only the texts come along
}

TEST(LocationTest, ShortFormGoldenBytes) {
    PlainLocation location(8);
    fill(location);
    ByteStream stream(16);
    ASSERT_EQ(location.writeTo(stream, false, false), ByteStream::kOk);
    // Numbers are big-endian, and a text is a two-byte length followed by UTF-8 bytes, so Straße
    // counts 7 bytes and a null text is 00 00. An unset number is written as 80 00 00 00. The
    // record takes 57 bytes, more than the 16 the stream was built with.
    const std::vector<uint8_t> expected = {
        0x08,                                                  // kind
        0x00, 0x04, 0x47, 0x42, 0x2D, 0x2D,                    // text1 "GB--"
        0x00, 0x00,                                            // text2
        0x00, 0x07, 0x53, 0x74, 0x72, 0x61, 0xC3, 0x9F, 0x65,  // text3 "Straße"
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                    // text4 ... text6
        0x00, 0x06, 0x4F, 0x78, 0x66, 0x6F, 0x72, 0x64,        // text7 "Oxford"
        0x03, 0x11, 0xD3, 0xE0,                                // latitude 51500000
        0xFF, 0xFE, 0x2B, 0x40,                                // longitude -120000
        0x00, 0x00, 0x00, 0x07, 0x80, 0x00, 0x00, 0x00,        // value1, value2
        0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,        // value3, value4
        0x02,                                                  // byteValue
    };
    EXPECT_EQ(unreadBytes(stream), expected);
}

TEST(LocationTest, LongFormGoldenBytes) {
    PlainLocation location(8);
    fill(location);
    ByteStream stream(16);
    ASSERT_EQ(location.writeTo(stream, true, false), ByteStream::kOk);
    Bytes expected;
    // The title sits between longitude and value1, and the flag comes after byteValue. They add 2
    // + 4 and 1 bytes, so the record grows from 57 to 64.
    expected.byte(8).text("GB--").text(nullptr).text("Straße").text(nullptr).text(nullptr);
    expected.text(nullptr).text("Oxford").int32(51500000).int32(-120000).text("Home");
    expected.int32(7).int32(kUnset).int32(kUnset).int32(-1).byte(2).byte(0);
    EXPECT_EQ(unreadBytes(stream), expected.bytes());
}

TEST(LocationTest, RoundTrips) {
    for (const bool longForm : {false, true}) {
        PlainLocation written(8);
        fill(written);
        // A negative number checks that the sign survives the trip through a single byte.
        written.byteValue = -3;
        ByteStream stream(8);
        ASSERT_EQ(written.writeTo(stream, longForm, false), ByteStream::kOk);
        int8_t kind = 0;
        ASSERT_EQ(stream.readByte(kind), ByteStream::kOk);
        EXPECT_EQ(kind, 8);

        PlainLocation read(kind);
        read.title = "Kept";
        ASSERT_EQ(read.readFrom(stream, longForm, false), ByteStream::kOk);
        EXPECT_EQ(stream.available(), 0);
        expectSamePlace(read, written);
        // The short form carries neither title nor flag: the reader keeps its own.
        EXPECT_TRUE(read.title.equals(longForm ? "Home" : "Kept"));
        EXPECT_EQ(read.flag, longForm ? false : true);
    }
}

TEST(LocationTest, TruncatedRecordsLeaveAClearedLocation) {
    for (const bool longForm : {false, true}) {
        PlainLocation written(8);
        fill(written);
        ByteStream full(8);
        ASSERT_EQ(written.writeTo(full, longForm, false), ByteStream::kOk);
        const std::vector<uint8_t> bytes = unreadBytes(full);
        // Every cut after the kind byte, the one after the latitude among them.
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            // A cut of 1 gives an empty stream, and the last cut lacks just the final byte. The
            // location is filled before the read, so a field that a failed read left set would
            // show up.
            ByteStream stream(bytes.data() + 1, static_cast<int32_t>(cut - 1));
            PlainLocation read(4);
            fill(read);
            EXPECT_LT(read.readFrom(stream, longForm, false), 0) << cut;
            EXPECT_EQ(read.kind, 4);
            expectCleared(read);
        }
    }
}

TEST(LocationTest, MalformedTextFailsCleanly) {
    Bytes bytes;
    // 0xC3 opens a two-byte sequence and needs a byte from 0x80 to 0xBF next, which 0x28 is not.
    // text1 comes earlier in the record and is well formed, yet the failure has to leave it
    // cleared too.
    bytes.text("GB--").byte(0x00).byte(0x02).byte(0xC3).byte(0x28);  // broken UTF-8 in text2
    ByteStream stream(bytes.bytes().data(), static_cast<int32_t>(bytes.bytes().size()));
    PlainLocation read(8);
    fill(read);
    EXPECT_LT(read.readFrom(stream, false, false), 0);
    expectCleared(read);
}

}  // namespace
}  // namespace kelvor
