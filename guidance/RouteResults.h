#pragma once
// What the route data answers, as two typed families so that a record's answer and a lookup's
// answer cannot be mixed up or compared with each other. The numbers are the ones the route
// session reports and logs; they never travel in a file or on the wire.

#include <cstdint>

namespace kelvor {

// The answer to a route record (header, data block, point table) or a section of one.
enum class RouteRecordResult : int32_t {
    kTaken = 1,
    kUnknownType = -2,
    kNotLoaded = -4,      // a data block before a header (or a header that set up no tables),
                          // or a type 3 record
    kAlreadyLoaded = -5,  // a header while a route is loaded: clear first
    kMalformed = -6,
};

// The answer to a segment lookup (shape, record).
enum class RouteLookupResult : int32_t {
    kFound = 1,
    kNoRoute = -2,       // no header taken
    kNotAvailable = -3,  // id outside the tables, record not yet received, or not fitting
};

// The number a log line or a tool's message shows.
constexpr int32_t toCode(RouteRecordResult result) { return static_cast<int32_t>(result); }
constexpr int32_t toCode(RouteLookupResult result) { return static_cast<int32_t>(result); }

}  // namespace kelvor
