#pragma once
// What the stand-in server is started with: where it listens, its world, its packs, and the
// faults it injects so that the client's failure handling meets a real HTTP peer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvor {

struct ServerOptions {
    int32_t port = 0;  // 0: any free port
    uint32_t worldSeed = 1;
    std::string worldRegion = "GB--";  // the region code of the world's places
    // With a count above 0 the program prints that many addresses of its world and exits.
    int32_t addresses = 0;
    static constexpr int32_t kMaxAddresses = 100000;
    std::string resFolder;  // the packs of the resource sync; empty: none
    std::string newerPack;  // a pack handed out with a newer version
    std::string errorPack;  // a pack answered with an error entry in place of its files
    // When set, request log lines are also appended here, and before a route's request line
    // "route length=M turns=N", then one line per turn of the route:
    // turn street="NAME" side=S x=X y=Y remaining=M (as Turn).
    std::string logFile;

    // What the server keeps in memory, so that a long run holds no more than a short one: the
    // last logLines lines of its request log, the turns of the last routeTurnsKept routes it
    // computed, and the sessions used within sessionIdleMs, at most maxSessions of them (a new
    // session pushes out the one unused the longest).
    size_t logLines = 1000;
    size_t routeTurnsKept = 100;
    int64_t sessionIdleMs = 30 * 60 * 1000;
    size_t maxSessions = 10000;
    // Milliseconds of a steady clock for the sessions' ages; empty: the system's.
    std::function<int64_t()> clockMs;

    // Traffic. With traffic on, the city has traffic on some of its streets (its avenues): a
    // route request that wants traffic and whose way meets it is answered with an offer of two
    // route alternatives (answer 33) in place of a route, and a route of an offer is sent when
    // asked for by its id. A session's route update number trafficChangeAt (1: the first) finds
    // the rest of the route jammed by a traffic change and answers with a new route from the
    // drive's position (answer 34, reason 2); number trafficOfferAt answers an offer of
    // alternatives from the drive's position (answer 33). -1: never. The session reply grants
    // the client the traffic service (its flag value 2), which the client's traffic setting
    // follows.
    bool traffic = false;
    int32_t trafficChangeAt = -1;
    int32_t trafficOfferAt = -1;

    // A notice the first session's reply asks the client to show before it goes on: its title,
    // its message and its buttons' labels (with a second label, two buttons). None when empty.
    std::vector<std::string> sessionNotice;

    // How many routes a route planning request (type 21) is offered: the fastest, then the
    // shortest, then a third one that keeps off the fastest one's roads where it can.
    int32_t plannedRoutes = 1;
    static constexpr int32_t kMaxPlannedRoutes = 3;

    // The minutes byte of every keep-alive answer (35): when the client sends the next one.
    int32_t keepAliveMinutes = 1;

    // How many places a point-of-interest page carries at most (0: the window asked for, at
    // most 20). Above 20 the page holds more than the client keeps.
    int32_t poiPageSize = 0;
    static constexpr int32_t kMaxPoiPageSize = 1000;

    // Faults, applied to requests of faultType (0: every type).
    int32_t faultType = 0;
    int32_t httpStatus = 0;   // answer with this HTTP status and no body (500, 404)
    bool errorChunk = false;  // answer with an error chunk of errorCode and errorText
    int32_t errorCode = 0;
    std::string errorText;
    int32_t stallAfter = -1;           // send this many bytes, then fall silent
    int32_t stallMs = 30000;           // how long a stall holds the connection at most
    int32_t closeAfter = -1;           // send this many bytes, then close the connection
    int32_t holdMs = 0;                // hold the request this long before any answer (not
                                       // even the status line), then answer as usual
    bool gzip = false;                 // every chunk compressed
    bool forceUnknownSession = false;  // every request but a session request gets -61
    bool forgetSessionOnce = false;    // the first such request's session is forgotten (-61)

    // Reads "--port N --world-seed S ..." (args without the program name). False, with a
    // message in error, for an unknown flag or a bad value.
    // Places for the address books and inboxes, each taking effect at a client's next fetch:
    // entries added to every client's book, a first entry deleted from each book (at the
    // fetch after the one that brought the added entries), locations for every inbox.
    struct SyncPlace {
        std::string name;
        int32_t latitude = 0;
        int32_t longitude = 0;
        std::string phone;
    };
    std::vector<SyncPlace> bookPlaces;
    bool bookDropFirst = false;
    std::vector<SyncPlace> inboxPlaces;

    [[nodiscard]] bool parse(const std::vector<std::string>& args, std::string& error);
    static const char* usage();
};

}  // namespace kelvor
