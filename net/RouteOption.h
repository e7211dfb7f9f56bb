// One route option of a route request (an option id, its value and a flag), as the core
// builds them from the user's settings.
#pragma once

#include <cstdint>

namespace kelvor {

class ByteStream;

class RouteOption {
public:
    RouteOption(int32_t id, int32_t value, bool flag) : id_(id), value_(value), flag_(flag) {}

    // Four bytes: the id, the value as 16 bits, the flag. Stops at the first failed write and
    // answers its status.
    [[nodiscard]] int32_t write(ByteStream& stream) const;

    int32_t id() const { return id_; }
    int32_t value() const { return value_; }
    bool flag() const { return flag_; }

private:
    int32_t id_;
    int32_t value_;
    bool flag_;
};

}  // namespace kelvor
