/*
 * Turns the server's command line into option values and holds the usage text that describes the
 * flags. Parsing walks the arguments once, left to right, writing straight into the options
 * object, and stops at the first bad one with a message for the caller. Numbers pass through one
 * range-checked 64-bit conversion before they are narrowed to their fields, and places through a
 * splitter that uses the same conversion. Nothing is rolled back on failure, so the options should
 * be used only after parsing has succeeded.
 */
#include "tools/navserver/ServerOptions.h"

#include <charconv>
#include <limits>

namespace kelvor {

namespace {

// True only when the whole text is one decimal number within low and high, both included. "80x"
// fails because the conversion stops before the end, and empty text, a leading space or a leading
// plus sign fail too. A number that is merely out of range has already been written to out, so
// callers must read out only after true.
bool toInt(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    const char* end = text.data() + text.size();
    const auto [at, code] = std::from_chars(text.data(), end, out);
    return code == std::errc() && at == end && out >= low && out <= high;
}

}  // namespace

const char* ServerOptions::usage() {
    return "navserver [--port N] [--world-seed S] [--world-region CODE] [--res DIR]\n"
           "          [--newer-pack NAME] [--error-pack NAME] [--log FILE]\n"
           "          [--fault-type T] [--http-status 500|404] [--error-chunk CODE:TEXT]\n"
           "          [--stall-after N] [--stall-ms MS] [--close-after N] [--gzip] [--force-61]\n"
           "          [--forget-session-once]\n"
           "          [--hold-ms MS] [--traffic] [--traffic-change-at N] [--traffic-offer-at N]\n"
           "          [--keep-alive-minutes N] [--planned-routes N] [--poi-page-size N]\n"
           "          [--book-place NAME;LAT;LON;PHONE]... [--book-drop-first]\n"
           "          [--inbox-place NAME;LAT;LON;PHONE]...\n"
           "navserver --addresses N [--world-seed S] [--world-region CODE]\n"
           "          prints N addresses of the world (city, street, house number, postcode,\n"
           "          latitude and longitude in microdegrees, tab-separated) and exits\n";
}

// NAME;LAT;LON;PHONE with the position in millionths of a degree.
static bool parseSyncPlace(const std::string& value, ServerOptions::SyncPlace& out) {
    // Splits at each semicolon and keeps empty parts: "A;1;2;" gives four parts with an empty
    // phone, which is accepted, while "A;1;2" gives three and is refused. There is no escape, so a
    // semicolon inside the name makes a fifth part and the place is refused.
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at = value.find(';'); at != std::string::npos; at = value.find(';', from)) {
        parts.push_back(value.substr(from, at - from));
        from = at + 1;
    }
    parts.push_back(value.substr(from));
    int64_t latitude = 0;
    int64_t longitude = 0;
    // The count is tested first because the later tests index into parts. The limits are 90 and
    // 180 degrees in millionths, so both numbers fit the 32-bit casts below.
    if (parts.size() != 4 || parts[0].empty() || !toInt(parts[1], -90000000, 90000000, latitude) ||
        !toInt(parts[2], -180000000, 180000000, longitude)) {
        return false;
    }
    // out is written only once every check has passed, so a refused place leaves it untouched.
    out.name = parts[0];
    out.latitude = static_cast<int32_t>(latitude);
    out.longitude = static_cast<int32_t>(longitude);
    out.phone = parts[3];
    return true;
}

// Expects the arguments without the program name, since the first entry is already read as a flag.
// A repeated flag overwrites its earlier value, except the place flags, which add up. error is set
// only when the result is false.
bool ServerOptions::parse(const std::vector<std::string>& args, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // The flags that take no value must be handled before the check for a following argument.
        // Otherwise each would swallow the next argument, or fail when it stands last.
        if (flag == "--gzip") {
            gzip = true;
            continue;
        }
        if (flag == "--force-61") {
            forceUnknownSession = true;
            continue;
        }
        if (flag == "--forget-session-once") {
            forgetSessionOnce = true;
            continue;
        }
        if (flag == "--book-drop-first") {
            bookDropFirst = true;
            continue;
        }
        if (flag == "--traffic") {
            traffic = true;
            continue;
        }
        // This runs before the flag's name is known, so an unknown flag at the very end is
        // reported as missing its value.
        if (i + 1 >= args.size()) {
            error = "missing value after " + flag;
            return false;
        }
        // Whatever follows is taken as the value, even if it looks like a flag: "--res --gzip"
        // sets the folder to "--gzip" and leaves gzip alone. Advancing i here keeps the loop from
        // reading the value as a flag.
        const std::string& value = args[++i];
        int64_t number = 0;
        // Fills number and, on failure, error too, so a branch only has to return false.
        auto intValue = [&](int64_t low, int64_t high) {
            if (!toInt(value, low, high, number)) {
                error = "bad value for " + flag + ": " + value;
                return false;
            }
            return true;
        };
        if (flag == "--port") {
            if (!intValue(0, 65535)) return false;
            port = static_cast<int32_t>(number);
        } else if (flag == "--world-seed") {
            // The upper limit, 4294967295, does not fit a signed 32-bit integer, one reason number
            // has 64 bits.
            if (!intValue(0, std::numeric_limits<uint32_t>::max())) return false;
            worldSeed = static_cast<uint32_t>(number);
        } else if (flag == "--world-region") {
            if (value.empty()) {
                error = "bad value for --world-region: an empty region code";
                return false;
            }
            worldRegion = value;
        } else if (flag == "--addresses") {
            if (!intValue(1, kMaxAddresses)) return false;
            addresses = static_cast<int32_t>(number);
        } else if (flag == "--res") {
            resFolder = value;
        } else if (flag == "--newer-pack") {
            newerPack = value;
        } else if (flag == "--error-pack") {
            errorPack = value;
        } else if (flag == "--log") {
            logFile = value;
        } else if (flag == "--fault-type") {
            if (!intValue(0, 255)) return false;
            faultType = static_cast<int32_t>(number);
        } else if (flag == "--http-status") {
            // Accepts any status from 100 to 599, not just the two the usage text names.
            if (!intValue(100, 599)) return false;
            httpStatus = static_cast<int32_t>(number);
        } else if (flag == "--error-chunk") {
            // Only the first colon separates, so the text may hold more of them: "-61:a:b" gives
            // code -61 and text "a:b". An empty text is accepted as well. The code must fit a
            // signed byte.
            const size_t colon = value.find(':');
            if (colon == std::string::npos || !toInt(value.substr(0, colon), -128, 127, number)) {
                error = "bad value for --error-chunk (CODE:TEXT): " + value;
                return false;
            }
            // A flag of its own records that a chunk was asked for, as 0 is also an accepted code.
            errorChunk = true;
            errorCode = static_cast<int32_t>(number);
            errorText = value.substr(colon + 1);
        } else if (flag == "--stall-after") {
            if (!intValue(0, std::numeric_limits<int32_t>::max())) return false;
            stallAfter = static_cast<int32_t>(number);
        } else if (flag == "--stall-ms") {
            // At most one hour, in milliseconds; the hold time below has the same limit.
            if (!intValue(0, 3600000)) return false;
            stallMs = static_cast<int32_t>(number);
        } else if (flag == "--hold-ms") {
            if (!intValue(0, 3600000)) return false;
            holdMs = static_cast<int32_t>(number);
        } else if (flag == "--close-after") {
            if (!intValue(0, std::numeric_limits<int32_t>::max())) return false;
            closeAfter = static_cast<int32_t>(number);
        } else if (flag == "--traffic-change-at") {
            if (!intValue(1, std::numeric_limits<int32_t>::max())) return false;
            trafficChangeAt = static_cast<int32_t>(number);
        } else if (flag == "--keep-alive-minutes") {
            if (!intValue(0, 255)) return false;
            keepAliveMinutes = static_cast<int32_t>(number);
        } else if (flag == "--poi-page-size") {
            if (!intValue(1, kMaxPoiPageSize)) return false;
            poiPageSize = static_cast<int32_t>(number);
        } else if (flag == "--planned-routes") {
            if (!intValue(1, kMaxPlannedRoutes)) return false;
            plannedRoutes = static_cast<int32_t>(number);
        } else if (flag == "--book-place" || flag == "--inbox-place") {
            // Both flags share one format and differ only in the list they append to. The place is
            // parsed into a local first, so a malformed one never reaches either list.
            SyncPlace place;
            if (!parseSyncPlace(value, place)) {
                error = "bad value for " + flag + ": " + value;
                return false;
            }
            (flag == "--book-place" ? bookPlaces : inboxPlaces).push_back(place);
        } else if (flag == "--traffic-offer-at") {
            if (!intValue(1, std::numeric_limits<int32_t>::max())) return false;
            trafficOfferAt = static_cast<int32_t>(number);
        } else {
            error = "unknown flag " + flag;
            return false;
        }
    }
    // An empty argument list also ends here, with every option left as it was.
    return true;
}

}  // namespace kelvor
