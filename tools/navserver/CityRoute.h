#pragma once
// A route through the city as the client takes it: the route's stretches as a chain of primary
// segments, each leading to the next with the remaining distance and time, the other roads at
// each junction as segments of their own (listed as successors, enterable where they may be
// driven), road names and numbers, and a mark where the route passes an event of the world.
// Encoded with the shared route record writer.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/navserver/CityWorld.h"
#include "tools/routecodec/RouteRecordWriter.h"

namespace kelvor {

class CityRoute {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kTooLarge =
        -1;  // more segments than ids, or a record that does not fit

    // Records per data block: small enough that a long route travels in several blocks.
    static constexpr int32_t kSegmentsPerBlock = 24;
    static constexpr int32_t kTileLevels = 10;
    // Seconds of the day written as the route's time stamp where the caller gives none.
    static constexpr int32_t kTimeStamp = 36000;
    // The kind of a traffic jam's event (the traffic image the client shows for it).
    static constexpr int32_t kTrafficEventKind = 3;

    // Builds the route over pieces (as CityWorld::findRoute gives them). Each jam the route
    // drives through becomes one of its event entries, in route order: kind kTrafficEventKind,
    // "Traffic jam on <street>", the remaining distance at the jam (index2) and the minutes the
    // jam adds to its stretch (values[0]). timeStamp: the second of the day the route's traffic
    // was taken at; language: the phone's, in which the events' texts are worded (ServerWords).
    [[nodiscard]] static int32_t build(const CityWorld& world,
                                       const std::vector<CityWorld::Piece>& pieces,
                                       RouteRecordWriter::Route& out,
                                       const std::vector<CityWorld::Event>& jams = {},
                                       int32_t timeStamp = kTimeStamp,
                                       const std::string& language = {});

    // The records: header (type 1), data blocks (type 2) and the point tile table (type 4,
    // empty when none was built).
    struct Records {
        std::vector<uint8_t> header;
        std::vector<std::vector<uint8_t>> blocks;
        std::vector<uint8_t> pointTable;
        int32_t lengthM = 0;
        int32_t timeS = 0;
    };
    [[nodiscard]] static int32_t encode(const CityWorld& world,
                                        const std::vector<CityWorld::Piece>& pieces, Records& out,
                                        const std::vector<CityWorld::Event>& jams = {},
                                        int32_t timeStamp = kTimeStamp,
                                        const std::string& language = {});

    // Whether the route drives through the jam on that piece (the jam's point lies on the
    // stretch driven): then the jam is one of the route's event entries.
    static bool jamOnPiece(const CityWorld::Event& jam, const CityWorld::Piece& piece);
    // The minutes a jam adds to the piece it lies on (its time there kJamFactor times over),
    // at least one: the delay its event entry carries.
    static int32_t jamDelayMinutes(const CityWorld& world, const CityWorld::Piece& piece);
    // The minutes all the jams a route drives through add to it: the sum of its event entries'
    // delays.
    static int32_t delayMinutes(const CityWorld& world, const std::vector<CityWorld::Piece>& pieces,
                                const std::vector<CityWorld::Event>& jams);
};

}  // namespace kelvor
