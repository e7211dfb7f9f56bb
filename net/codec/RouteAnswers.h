// The server's side of the route answers: a route or picture package (answer 9), the
// locations of a route map (answer 7) and the traffic alternatives (answer 33), written as the
// client's route result and traffic controller read them.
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
