#pragma once
// The one record in which a position travels through the system: filled by the NMEA reader and
// the test-drive source, judged by the route tracker, kept by the session and the settings.

#include <cstdint>

namespace kelvor {

class ByteStream;

class GpsFix {
public:
    // Latitude, longitude and altitude without a value.
    static constexpr int32_t kNoCoordinate = INT32_MIN;
    // Every other word without a value (status has its own: kStatusNone).
    static constexpr int32_t kNoValue = -1;

    static constexpr int32_t kStatusNone = 0;     // not reported
    static constexpr int32_t kStatusValid = 1;    // the receiver reports a fix
    static constexpr int32_t kStatusInvalid = 2;  // the receiver reports none
    // 3, 4 and 5 are the route tracker's degraded kinds (4 and 5 count as 3).
    static constexpr int32_t kStatusDegraded = 3;
    static constexpr int32_t kStatusLastDegraded = 5;
    [[nodiscard]] static constexpr bool countsAsDegraded(int32_t status) {
        return status >= kStatusDegraded && status <= kStatusLastDegraded;
    }

    int32_t latitude = kNoCoordinate;   // millionths of a degree, north positive
    int32_t longitude = kNoCoordinate;  // millionths of a degree, east positive
    int32_t dilution = kNoValue;        // horizontal dilution of precision x 10
    int32_t speed = kNoValue;           // decimetres per second
    int32_t course = kNoValue;          // whole degrees
    int32_t satellites = kNoValue;      // satellites in use
    int32_t altitude = kNoCoordinate;   // metres
    int32_t timeOfDay = kNoValue;       // ms since midnight, receiver time
    int32_t stamp = kNoValue;           // the owner's clock in ms when the fix was completed
    int32_t status = kStatusNone;

    // Every word back to "no value".
    void init();
    // All ten words of other.
    void copy(const GpsFix& other);

    // The stream form leaves out dilution and altitude; reading leaves them as they were. Every
    // field is written or read even after a failure: the result is the OR of all results.
    [[nodiscard]] int32_t writeTo(ByteStream& stream) const;
    [[nodiscard]] int32_t readFrom(ByteStream& stream);

    bool operator==(const GpsFix& other) const = default;
};

}  // namespace kelvor
