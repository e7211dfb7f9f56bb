/*
 * Checks the reset state and the stream form of a GPS fix and of a geographic point. Both write
 * some fields as fixed 32-bit values and others in the stream's count width, so the same object
 * has a long and a short form. The tests compare written bytes with literal lists, read them back,
 * and then use short, read-only and wrongly configured streams to see which error comes out and
 * which fields change.
 */
#include "foundation/GpsFix.h"

#include "foundation/ByteStream.h"
#include "foundation/GeoPoint.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvor {
namespace {

std::vector<uint8_t> bytesOf(ByteStream& stream) {
    // Copies the unread bytes without consuming them, so the same stream can still be read
    // afterwards.
    return std::vector<uint8_t>(stream.readPointer(), stream.readPointer() + stream.available());
}

constexpr GpsFix kFix{.latitude = 48117300,
                      .longitude = -11516666,
                      .dilution = 25,
                      .speed = 115,
                      .course = 84,
                      .satellites = 8,
                      .altitude = 545,
                      .timeOfDay = 45319,
                      .stamp = -123456,
                      .status = GpsFix::kStatusValid};

TEST(GpsFixTest, InitMeansNoValue) {
    // Starting from a filled fix proves that init() overwrites the old values; a default-built one
    // already holds the reset state.
    GpsFix fix = kFix;
    fix.init();
    EXPECT_EQ(fix.latitude, INT32_MIN);
    EXPECT_EQ(fix.longitude, INT32_MIN);
    EXPECT_EQ(fix.altitude, INT32_MIN);
    EXPECT_EQ(fix.status, 0);
    for (int32_t word :
         {fix.dilution, fix.speed, fix.course, fix.satellites, fix.timeOfDay, fix.stamp}) {
        EXPECT_EQ(word, -1);
    }
    EXPECT_EQ(fix, GpsFix{});
    fix.copy(kFix);
    EXPECT_EQ(fix, kFix);

    GeoPoint point{.latitude = 1, .longitude = 2, .attribute = 3, .time = 4};
    point.init();
    EXPECT_EQ(point, (GeoPoint{INT32_MIN, INT32_MIN, -1, -1}));
}

TEST(GpsFixTest, StreamFormInBothCountWidths) {
    struct Case {
        int32_t width;
        std::vector<uint8_t> bytes;
    };
    // Latitude, longitude and stamp take four bytes in both forms. Speed, course, satellites, time
    // of day and status follow the width, so the sizes are 12 + 5 * 4 = 32 and 12 + 5 * 2 = 22
    // bytes. Time of day 45319 is 0xB107, which in two bytes needs the top bit and must not come
    // back negative.
    const Case cases[] = {
        {4, {0x02, 0xDE, 0x36, 0x34, 0xFF, 0x50, 0x45, 0x06, 0x00, 0x00, 0x00,
             0x73, 0x00, 0x00, 0x00, 0x54, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
             0xB1, 0x07, 0xFF, 0xFE, 0x1D, 0xC0, 0x00, 0x00, 0x00, 0x01}},
        {2, {0x02, 0xDE, 0x36, 0x34, 0xFF, 0x50, 0x45, 0x06, 0x00, 0x73, 0x00,
             0x54, 0x00, 0x08, 0xB1, 0x07, 0xFF, 0xFE, 0x1D, 0xC0, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ByteStream out(16);
        out.setCountWidth(c.width);
        ASSERT_EQ(kFix.writeTo(out), 0);
        EXPECT_EQ(bytesOf(out), c.bytes);

        // Dilution and altitude are not in the stream: the reader keeps its own.
        ByteStream in(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        in.setCountWidth(c.width);
        // These values differ from those in kFix, so the comparison shows that reading leaves both
        // fields alone.
        GpsFix read{.dilution = 7, .altitude = -3};
        ASSERT_EQ(read.readFrom(in), 0);
        GpsFix expected = kFix;
        expected.dilution = 7;
        expected.altitude = -3;
        EXPECT_EQ(read, expected);
        EXPECT_EQ(in.available(), 0);
    }
}

TEST(GpsFixTest, NoValueCountsReadBackUnsignedInTwoBytes) {
    ByteStream out(16);
    out.setCountWidth(2);
    const GpsFix none;
    ASSERT_EQ(none.writeTo(out), 0);
    GpsFix read;
    ASSERT_EQ(read.readFrom(out), 0);
    EXPECT_EQ(read.latitude, INT32_MIN);
    EXPECT_EQ(read.stamp, -1);
    EXPECT_EQ(read.status, 0);
    // The -1 that means no value is cut to 0xFFFF in two bytes and reads back as 65535, so it no
    // longer compares equal to -1. The stamp keeps its -1 because it travels in 32 bits.
    EXPECT_EQ(read.speed, 65535);
    EXPECT_EQ(read.timeOfDay, 65535);
}

// Every field is tried even after a failure; the fields that did not arrive keep their values.
TEST(GpsFixTest, ShortOrFailingStreamsReportFailure) {
    // Nine bytes hold the two coordinates, 1 and 2, and one byte that is too short for a speed.
    const uint8_t nineBytes[] = {0, 0, 0, 1, 0, 0, 0, 2, 0};
    ByteStream closed(nineBytes, sizeof nineBytes);
    GpsFix fix;
    EXPECT_EQ(fix.readFrom(closed), ByteStream::kErrClosed);
    EXPECT_EQ(fix.latitude, 1);
    EXPECT_EQ(fix.longitude, 2);
    EXPECT_EQ(fix.speed, -1);
    EXPECT_EQ(fix.status, 0);

    // The same eight bytes in a stream that can still grow give kErrNotYet, where the fixed buffer
    // above gave kErrClosed.
    ByteStream open(4);
    ASSERT_EQ(open.write(nineBytes, 8), 0);
    fix.init();
    EXPECT_EQ(fix.readFrom(open), ByteStream::kErrNotYet);

    ByteStream readOnly(nineBytes, sizeof nineBytes);
    EXPECT_EQ(kFix.writeTo(readOnly), ByteStream::kErrReadOnly);

    ByteStream badWidth(16);
    // With a width of 3 the count fields fail, but the 32-bit fields after them are still written.
    // A failed write can therefore leave part of a fix in the stream.
    badWidth.setCountWidth(3);
    EXPECT_EQ(kFix.writeTo(badWidth), ByteStream::kErrCountWidth);
    EXPECT_EQ(badWidth.available(), 12);  // the three 32-bit fields went out
}

TEST(GpsFixTest, GeoPointStreamForm) {
    const GeoPoint point{
        .latitude = -33868800, .longitude = 151209300, .attribute = 5, .time = 600};
    struct Case {
        int32_t width;
        std::vector<uint8_t> bytes;
    };
    // Only attribute and time follow the width: 600 is 0x0258, with two zero bytes before it in
    // the wide form.
    const Case cases[] = {
        {4, {0xFD, 0xFB, 0x34, 0x00, 0x09, 0x03, 0x45, 0x54, 0, 0, 0, 5, 0, 0, 0x02, 0x58}},
        {2, {0xFD, 0xFB, 0x34, 0x00, 0x09, 0x03, 0x45, 0x54, 0, 5, 0x02, 0x58}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ByteStream out(4);
        out.setCountWidth(c.width);
        ASSERT_EQ(point.writeTo(out), 0);
        EXPECT_EQ(bytesOf(out), c.bytes);
        GeoPoint read;
        ASSERT_EQ(read.readFrom(out), 0);
        EXPECT_EQ(read, point);
        // The stream is drained by now, so the second read fails and must leave the point as it
        // was.
        EXPECT_EQ(read.readFrom(out), ByteStream::kErrNotYet);
        EXPECT_EQ(read, point);
    }
}

}  // namespace
}  // namespace kelvor
