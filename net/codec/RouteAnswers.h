// The server's side of the route answers: a route or picture package (answer 9), the
// locations of a route map (answer 7) and the traffic alternatives (answer 33), written as the
// client's route result and traffic controller read them.
//
// What the values of a map view (answer 9 to a map request, type 6) mean; the stand-in server
// writes them so and the navigation handler and the NavHelper read them back so:
// | Where                        | Meaning                                                     |
// |------------------------------|-------------------------------------------------------------|
// | answer 9's i32 (distance)    | the record id that the answer 7 of the same view names     |
// | answer 9's i8 (flag)         | the zoom index of the view, 0..12 (-1 none: the server     |
// |                              | echoes the request's zoom byte); a traffic alternative's   |
// |                              | picture carries the alternative's id here instead          |
// | answer 9's i16 (value)       | the view id, 0..32767, that a stored-view request (kind 2) |
// |                              | names to get the view again (65535, read as -1, none); a   |
// |                              | planned route's step index rides here                      |
// | package header 0, 1          | the view centre's latitude and longitude (microdegrees)    |
// | package header 2             | the reference: the projection's meridian (setOrigin)       |
// | package header 3, 4          | span x and span y (tenths of a metre, as the request's)    |
// | package header 5             | the view angle in degrees (0: north up)                    |
// | package i16                  | the zoom pair of the request                               |
// | package byte block           | the picture: a PNG drawn at the asked size                 |
// | package server time          | the second of the day the view was made: the target's      |
// |                              | update time                                                |
// | package named entries        | the target's records (kind as image id, text); none for a  |
// |                              | plain map                                                  |
// | answer 7                     | the record id, two values 0, then the places in the view   |
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class ByteStream;
class Location;

class RouteAnswers {
public:
    static constexpr int32_t kRouteAnswer = 9;
    static constexpr int32_t kLocationsAnswer = 7;
    static constexpr int32_t kTrafficAnswer = 33;

    struct Entry {
        int32_t kind = 0;
        std::string text;  // UTF-8
    };

    struct Package {
        int32_t header[6] = {0, 0, 0, 0, 0, 0};
        int32_t value16 = 0;
        std::vector<uint8_t> bytes;
        int32_t serverTime = 0;
        std::vector<Entry> entries;
    };

    struct Event {
        int32_t kind = 0;
        std::string text;
    };

    struct Alternative {
        int32_t index = 0;
        int32_t id = 0;
        int32_t flags = 0;
        std::string summary;
        int32_t choice = 0;
        std::vector<Event> events;
    };

    struct TrafficOffer {
        int32_t validitySeconds = 0;
        int32_t setId = 0;
        int32_t delay = 0;
        int32_t replyTime = 0;  // second of the day
        std::vector<Alternative> alternatives;
    };

    // Each stops at the first failed write and answers its status.
    // Answer 9: distance, flag byte, 16-bit value, then the package.
    [[nodiscard]] static int32_t writeRoute(ByteStream& out, int32_t distance, int32_t flag,
                                            int32_t value, const Package& package);
    // Answer 9 as the traffic alternatives' picture request receives it: the flag byte is the
    // alternative's id.
    [[nodiscard]] static int32_t writePicture(ByteStream& out, int32_t alternativeId,
                                              const Package& package) {
        return writeRoute(out, 0, alternativeId, 0, package);
    }
    // The package alone.
    [[nodiscard]] static int32_t writePackage(ByteStream& out, const Package& package);
    // Answer 7: the record id, two values, the count and each place in its stored short form.
    [[nodiscard]] static int32_t writeLocations(ByteStream& out, int32_t recordId, int32_t a,
                                                int32_t b,
                                                const std::vector<const Location*>& places);
    // Answer 33.
    [[nodiscard]] static int32_t writeTrafficOffer(ByteStream& out, const TrafficOffer& offer);
};

}  // namespace kelvor
