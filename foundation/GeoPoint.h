#pragma once
// A coordinate pair with two attributes, as the server sends a stored position (the second
// attribute is the time until which the point holds).

#include <cstdint>

namespace kelvor {

class ByteStream;

class GeoPoint {
public:
    static constexpr int32_t kNoCoordinate = INT32_MIN;
    static constexpr int32_t kNoValue = -1;

    int32_t latitude = kNoCoordinate;   // millionths of a degree
    int32_t longitude = kNoCoordinate;  // millionths of a degree
    int32_t attribute = kNoValue;
    int32_t time = kNoValue;

    void init();

    // Latitude and longitude in 32 bits, the two attributes in the stream's count width. Every
    // field is read or written even after a failure: the result is the OR of all results.
    [[nodiscard]] int32_t writeTo(ByteStream& stream) const;
    [[nodiscard]] int32_t readFrom(ByteStream& stream);

    bool operator==(const GeoPoint& other) const = default;
};

}  // namespace kelvor
