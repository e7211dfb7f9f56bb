// A server-driven page's form as the server reads it (request type 17): the target content,
// the client's form byte, the region code, then the page's parameters, each a name, a type
// byte and its value: 0 a 32-bit integer, 1 and 3 one byte, 2 16 bits, 4 a text, 5 a place in
// the plain location form (its kind byte first); other types carry no value.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "net/codec/RequestPlace.h"

namespace kelvor {

class ByteStream;

struct CdeckFormBody {
    static constexpr int32_t kTypeId = 17;
    // read's answer when bytes follow the last parameter.
    static constexpr int32_t kErrTrailing = -30;

    struct Parameter {
        String name;
        int32_t type = -1;
        int32_t number = 0;  // types 0-3
        String text;         // type 4
        RequestPlace place;  // type 5
    };

    String target;
    int32_t formByte = 0;
    String regionCode;
    std::vector<Parameter> parameters;

    // Reads the whole body: the first failed read's status, or kErrTrailing when bytes are
    // left over.
    [[nodiscard]] int32_t read(ByteStream& in);
    // The parameter of that name; null when the form has none.
    const Parameter* find(const char* name) const;
};

}  // namespace kelvor
