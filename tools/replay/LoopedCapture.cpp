/*
 * Makes NMEA text for an endless drive out of a short track. The constructor keeps the usable
 * fixes and measures their bounding box; sentences then computes any fix directly from its number,
 * without stored progress, so calls may come in any order. The number picks a fix and a copy, the
 * copy picks a row and column, and these shift the fix by whole boxes plus gaps.
 */
#include "tools/replay/LoopedCapture.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace kelvor {

namespace {

constexpr int32_t kSecondsPerDay = 24 * 3600;

// Microdegrees as NMEA's degrees and minutes with four decimals.
void appendAngle(std::string& out, int32_t microdegrees, int degreeDigits) {
    // The sign is dropped here and the caller adds the hemisphere letter. For 50123456 the degrees
    // are 50 and the rest is 123456 * 60 / 100 = 74073, so with two degree digits the text is
    // 5007.4073.
    const int64_t v = std::llabs(int64_t{microdegrees});
    const int64_t degrees = v / 1000000;
    const int64_t tenThousandthMinutes = (v % 1000000) * 60 / 100;
    char text[32];
    std::snprintf(text, sizeof text, "%0*" PRId64 "%02" PRId64 ".%04" PRId64, degreeDigits, degrees,
                  tenThousandthMinutes / 10000, tenThousandthMinutes % 10000);
    out += text;
}

}  // namespace

LoopedCapture::LoopedCapture(std::span<const GpsFix> source) {
    for (const GpsFix& fix : source) {
        if (fix.status == GpsFix::kStatusValid && fix.latitude != GpsFix::kNoCoordinate &&
            fix.longitude != GpsFix::kNoCoordinate) {
            fixes_.push_back(fix);
        }
    }
    // The box stays zero and fixes_ empty, which sentences answers with an empty string.
    if (fixes_.empty()) {
        return;
    }
    int32_t maxLatitude = fixes_[0].latitude;
    int32_t maxLongitude = fixes_[0].longitude;
    minLatitude_ = maxLatitude;
    minLongitude_ = maxLongitude;
    for (const GpsFix& fix : fixes_) {
        minLatitude_ = std::min(minLatitude_, fix.latitude);
        minLongitude_ = std::min(minLongitude_, fix.longitude);
        maxLatitude = std::max(maxLatitude, fix.latitude);
        maxLongitude = std::max(maxLongitude, fix.longitude);
    }
    width_ = maxLongitude - minLongitude_;
    height_ = maxLatitude - minLatitude_;
    // A first fix without a time of day starts the loop at midnight.
    startSecond_ = std::max(fixes_[0].timeOfDay, 0) / 1000;
}

std::string LoopedCapture::sentences(int64_t n) const {
    if (fixes_.empty() || n < 0) {
        return {};
    }
    const auto perCopy = static_cast<int64_t>(fixes_.size());
    const GpsFix& fix = fixes_[static_cast<size_t>(n % perCopy)];
    const int64_t copy = n / perCopy;
    const int64_t row = copy / kCopiesPerRow;
    // Odd rows count backwards: copy 49 ends row 0 in column 49 and copy 50 starts row 1 in that
    // same column, so the track moves up one row instead of jumping across the whole width.
    const int64_t column =
        row % 2 == 0 ? copy % kCopiesPerRow : kCopiesPerRow - 1 - copy % kCopiesPerRow;
    const auto latitude =
        static_cast<int32_t>(fix.latitude + row * (int64_t{height_} + kGapMicrodegrees));
    const auto longitude =
        static_cast<int32_t>(fix.longitude + column * (int64_t{width_} + kGapMicrodegrees));
    // Time comes from the fix number, not the source's own times, and wraps at midnight: from
    // second 86399, fix 2 falls on second 1.
    const int64_t second = (startSecond_ + n) % kSecondsPerDay;

    char text[48];
    std::snprintf(text, sizeof text, "%02" PRId64 "%02" PRId64 "%02" PRId64 ".00,", second / 3600,
                  second / 60 % 60, second % 60);
    const std::string time = text;
    std::string position;
    appendAngle(position, latitude, 2);
    position += latitude < 0 ? ",S," : ",N,";
    appendAngle(position, longitude, 3);
    position += longitude < 0 ? ",W," : ",E,";

    // The fix's quality and satellites travel in GGA, its speed and course in RMC.
    std::string rmc = "GPRMC," + time + "A," + position;
    if (fix.speed >= 0) {
        // Hundredths of a knot: a speed of 100 gives 360000 / 185 = 1945, written 19.45. A
        // negative speed leaves the field empty.
        const int64_t knotHundredths = int64_t{fix.speed} * 3600 / 185;
        std::snprintf(text, sizeof text, "%" PRId64 ".%02" PRId64, knotHundredths / 100,
                      knotHundredths % 100);
        rmc += text;
    }
    // Written even after an empty speed, so that the later fields keep their places.
    rmc += ",";
    if (fix.course >= 0) {
        rmc += std::to_string(fix.course) + ".0";
    }
    rmc += ",080407,,";
    return sentence("GPGGA," + time + position + "1,08,1.0,10.0,M,0.0,M,,") + sentence(rmc);
}

std::string LoopedCapture::sentence(const std::string& body) {
    // The NMEA checksum is the XOR of the characters between $ and *, neither included, written as
    // two hex digits.
    uint8_t sum = 0;
    for (const char c : body) {
        sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t>(c));
    }
    char text[8];
    std::snprintf(text, sizeof text, "*%02X\r\n", sum);
    return "$" + body + text;
}

}  // namespace kelvor
