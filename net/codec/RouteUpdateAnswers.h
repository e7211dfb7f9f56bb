// The server's side of the answers that travel with a route and its updates: the session
// parameters of a route (answer 18), the two route patches (answers 27 and 28), the end of
// an update (answer 32) and a change of route (answer 34), written as the route session and its
// NavHelper read them.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvor {

class ByteStream;

class RouteUpdateAnswers {
public:
    static constexpr int32_t kParametersAnswer = 18;
    static constexpr int32_t kPatchHeaderAnswer = 27;
    static constexpr int32_t kPatchTablesAnswer = 28;
    static constexpr int32_t kUpdateEndAnswer = 32;
    static constexpr int32_t kChangeRouteAnswer = 34;
    // Reasons of a change of route.
    static constexpr int32_t kReasonPlain = 1;
    static constexpr int32_t kReasonTraffic = 2;

    // Answer 18: the route ids, the route update interval (s), a byte, a value and a byte
    // that the client does not use.
    struct Parameters {
        std::vector<uint8_t> routeIds;
        int32_t updateSeconds = 0;
    };

    // Answer 27. Flag bit 0: a new time reference and the event entry count; bit 1: the
    // route point count; bit 2: a block (written with its 4-byte length field).
    struct PatchHeader {
        bool newTime = false;
        int32_t timeReference = 0;
        int32_t entryCount = 0;
        bool points = false;
        int32_t pointCount = 0;
        bool withBlock = false;
        std::vector<uint8_t> block;
    };

    // Answer 28: each table is written when its flag is set, its length (or the link count)
    // first, then the tables' bytes in order. The lengths are those given, so that a test can
    // write one that does not match its bytes.
    struct PatchTables {
        bool withEntries = false;
        int32_t entriesLength = 0;
        bool withPoints = false;
        int32_t pointsLength = 0;
        bool withLinks = false;
        int32_t linkCount = 0;
        std::vector<uint8_t> bytes;
    };

    // Each stops at the first failed write and answers its status.
    [[nodiscard]] static int32_t writeParameters(ByteStream& out, const Parameters& parameters);
    [[nodiscard]] static int32_t writePatchHeader(ByteStream& out, const PatchHeader& header);
    [[nodiscard]] static int32_t writePatchTables(ByteStream& out, const PatchTables& tables);
    // Two bytes the client reads and ignores.
    [[nodiscard]] static int32_t writeUpdateEnd(ByteStream& out);
    // Answer 34: the route id to ask for and why.
    [[nodiscard]] static int32_t writeChangeRoute(ByteStream& out, int32_t routeId, int32_t reason);
};

}  // namespace kelvor
