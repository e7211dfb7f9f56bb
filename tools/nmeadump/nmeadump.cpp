// Prints, as CSV, every fix the NMEA parser completes over a receiver capture, so that a
// receiver's output can be checked against the program's reading of it.
//
//   nmeadump CAPTURE...
//
// A capture holds the receiver's sentences as it sent them (CRLF or LF line ends); lines that
// start with "#" are comments and are skipped.

#include "foundation/Clock.h"
#include "foundation/GpsFix.h"
#include "position/NmeaParser.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Stamps are not printed, so every fix is stamped 0.
class ZeroClock : public kelvor::Clock {
public:
    uint32_t uptimeMs() const override { return 0; }
};

void printFix(const kelvor::GpsFix& f) {
    std::printf("%d,%d,%d,%d,%d,%d,%d,%d,%d\n", f.timeOfDay, f.latitude, f.longitude, f.speed,
                f.course, f.satellites, f.dilution, f.altitude, f.status);
}

// Feeds the capture's sentence lines to a fresh parser and prints each fix as it completes.
// Answers 0, or -1 when the file cannot be read.
int dumpCapture(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "nmeadump: cannot open %s: %s\n", path, std::strerror(errno));
        return -1;
    }
    ZeroClock clock;
    kelvor::NmeaParser parser(clock);
    bool lineStart = true;
    bool comment = false;
    uint8_t buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            const uint8_t byte = buffer[i];
            if (lineStart) {
                comment = byte == '#';
            }
            lineStart = byte == '\n';
            if (comment) {
                continue;
            }
            const uint32_t before = parser.fixCount();
            parser.feedByte(byte);
            if (parser.fixCount() != before) {
                kelvor::GpsFix fix;
                parser.lastFix(fix);
                printFix(fix);
            }
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "nmeadump: cannot read %s\n", path);
        return -1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: nmeadump CAPTURE...\n");
        return 2;
    }
    std::printf(
        "time_of_day_ms,lat_udeg,lon_udeg,speed_dm_s,course_deg,satellites,hdop_x10,"
        "altitude_m,status\n");
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (dumpCapture(argv[i]) != 0) {
            status = 1;
        }
    }
    return status;
}
