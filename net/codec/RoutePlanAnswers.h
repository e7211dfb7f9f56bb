// The server's side of the route planning answer (answer 31): a note, then the routes offered
// between two places, each with its steps, written as the client's route planning handler
// reads them.
//
// | Field                  | Wire                                                          |
// |------------------------|---------------------------------------------------------------|
// | note value             | i32                                                           |
// | note lines             | i8 count, then the strings                                    |
// | alternatives           | i8 count, then each alternative:                              |
// |   id, second byte      | u8, u8 (the stand-in server sends the route's kind second)    |
// |   name, description    | strings                                                       |
// |   session bytes        | i8 count, then the bytes (the stand-in: the route id alone)   |
// |   distance, time       | i32 metres, i32 seconds                                       |
// |   steps                | i32 count, then each step:                                    |
// |     id                 | u16                                                           |
// |     name               | string                                                        |
// |     flag               | u8 (1 true)                                                   |
// |     value              | i32: the step's detail index, -1 for a step without details   |
// |     longitude, latitude| counts of the stream's width, microdegrees                    |
// Strings are a 16-bit byte length and UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class ByteStream;

class RoutePlanAnswers {
public:
    static constexpr int32_t kAlternativesAnswer = 31;

    struct Step {
        int32_t id = 0;
        std::string name;  // UTF-8
        bool flag = false;
        int32_t value = -1;
        int32_t longitude = 0;
        int32_t latitude = 0;
    };
    struct Alternative {
        int32_t id = 0;
        int32_t secondByte = 0;
        std::string name;
        std::string description;
        std::vector<uint8_t> sessionBytes;
        int32_t distance = 0;
        int32_t time = 0;
        std::vector<Step> steps;
    };
    struct Plan {
        int32_t noteValue = 0;
        std::vector<std::string> noteLines;
        std::vector<Alternative> alternatives;
    };

    // Stops at the first failed write and answers its status.
    [[nodiscard]] static int32_t write(ByteStream& out, const Plan& plan);
    [[nodiscard]] static int32_t writeStep(ByteStream& out, const Step& step);
};

}  // namespace kelvor
