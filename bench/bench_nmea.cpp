// Sentences per second through the NMEA parser over the shared receiver captures.
#include "foundation/Clock.h"
#include "position/NmeaParser.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Joins the captures into one in-memory buffer, so that file reading stays outside the timed loop,
// then feeds that whole buffer to a new parser on each iteration, with a clock that stands still
// at 0.
class ZeroClock : public kelvor::Clock {
public:
    uint32_t uptimeMs() const override { return 0; }
};

// Every capture's sentence lines, comment lines left out.
std::string loadCaptures() {
    const char* const names[] = {"blumax-gps009", "bt-q818",     "bt451",
                                 "bu353s4",       "com-1289",    "garmin17n",
                                 "gpslim236",     "haicom-305N", "triton400"};
    std::string all;
    for (const char* name : names) {
        // A capture that can't be opened yields no lines and adds nothing; only when no sentence
        // at all was read does the benchmark stop with an error.
        std::ifstream in(std::string(KELVOR_TESTDATA_DIR) + "/nmea/" + name + ".log",
                         std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.starts_with("#")) {
                all += line;
                // getline drops the newline, so it is put back to keep the sentences apart.
                all += '\n';
            }
        }
    }
    return all;
}

void parseCaptures(benchmark::State& state) {
    const std::string bytes = loadCaptures();
    int64_t sentences = 0;
    for (char c : bytes) {
        // The comparison adds 1 for each '$', taken as the start of one sentence.
        sentences += c == '$';
    }
    if (sentences == 0) {
        state.SkipWithError("no captures in " KELVOR_TESTDATA_DIR "/nmea");
        return;
    }
    ZeroClock clock;
    for (auto _ : state) {
        // A new parser per iteration lets no state carry over from the previous pass; its
        // construction is part of the measured time.
        kelvor::NmeaParser parser(clock);
        parser.feed(reinterpret_cast<const uint8_t*>(bytes.data()),
                    static_cast<int32_t>(bytes.size()));
        benchmark::DoNotOptimize(parser.fixCount());
    }
    state.SetItemsProcessed(state.iterations() * sentences);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(parseCaptures);

}  // namespace
