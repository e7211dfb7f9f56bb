// Writes a long GPS capture made of a short one, for measuring long replays (replay_memory.sh):
//
//   looped_capture CAPTURE HOURS > LONG.log
//
// The valid fixes of CAPTURE's track, copy after copy side by side, one fix a second for HOURS.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/GpsFix.h"
#include "tools/replay/DriveFixes.h"
#include "tools/replay/LoopedCapture.h"

int main(int argc, char** argv) {
    const double hours = argc == 3 ? std::strtod(argv[2], nullptr) : 0.0;
    if (argc != 3 || !(hours > 0.0) || hours > 1000.0) {
        std::fprintf(stderr, "usage: looped_capture CAPTURE HOURS (up to 1000)\n");
        return 2;
    }
    std::vector<kelvor::GpsFix> fixes;
    if (!kelvor::DriveFixes::readCapture(argv[1], fixes)) {
        std::fprintf(stderr, "looped_capture: cannot read %s\n", argv[1]);
        return 1;
    }
    const kelvor::LoopedCapture looped(fixes);
    if (looped.fixesPerCopy() == 0) {
        std::fprintf(stderr, "looped_capture: %s has no valid fix\n", argv[1]);
        return 1;
    }
    const auto count = static_cast<int64_t>(hours * 3600.0);
    for (int64_t n = 0; n < count; ++n) {
        const std::string line = looped.sentences(n);
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) {
            std::fprintf(stderr, "looped_capture: cannot write\n");
            return 1;
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
