// One route parameter of a route request (a 16-bit id and a text), as the core builds them
// from the user's settings.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class ByteStream;

class RouteParam {
public:
    RouteParam(int32_t id, const String& text) : id_(id), text_(text) {}

    // The id as 16 bits, then the text. Stops at the first failed write and answers its status.
    [[nodiscard]] int32_t write(ByteStream& stream) const;

    int32_t id() const { return id_; }
    const String& text() const { return text_; }

private:
    int32_t id_;
    String text_;
};

}  // namespace kelvor
