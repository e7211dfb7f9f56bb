/*
 * Feeds receiver sentences to the NMEA parser and compares the fixes it completes with values
 * worked out by hand, with a run on one thread, or with checked reports of real captures. GGA and
 * GSA sentences only supply values that wait in the parser; an RMC sentence completes the record,
 * raises the count and stamps it with the clock. The small helpers frame and feed text, and the
 * table tests give each case a new parser so that waiting values cannot pass from one case to the
 * next. The capture tests are skipped when their data is absent.
 */
#include "position/NmeaParser.h"

#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {

// Googletest finds this by argument-dependent lookup when a comparison of fixes fails, so it has
// to stay in the namespace of GpsFix and outside the unnamed one.
void PrintTo(const GpsFix& f, std::ostream* os) {
    *os << "{lat " << f.latitude << ", lon " << f.longitude << ", dop " << f.dilution << ", speed "
        << f.speed << ", course " << f.course << ", sats " << f.satellites << ", alt " << f.altitude
        << ", tod " << f.timeOfDay << ", stamp " << f.stamp << ", status " << f.status << "}";
}

namespace {

// "$" + body + "*" + its checksum + CRLF, as a receiver sends it.
std::string framed(const std::string& body) {
    // The checksum is the XOR of the bytes between $ and *, both signs left out. For kRmc it comes
    // to 6A.
    uint8_t sum = 0;
    for (char c : body) {
        sum ^= static_cast<uint8_t>(c);
    }
    // The text takes five characters and a terminating zero, so eight bytes are enough.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// The parser keeps its state between calls, so a sentence may begin in one call and end in a later
// one.
void feedText(NmeaParser& parser, const std::string& text) {
    parser.feed(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
}

// The latitude is 48 degrees and 7.038 minutes, which is 48 + 7.038 / 60 = 48.1173 degrees, kept
// as 48117300 millionths. The longitude is 11 + 31 / 60, cut to 11516666. The speed is 22.4 x 185
// / 36 = 115.1, kept as 115 tenths of a metre per second. The time 12:35:19 is 45319 seconds, kept
// in milliseconds.
const std::string kRmc = "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
// Differs from kRmc only in its hemispheres, so the signs of the position tell which of the two
// sentences gave the last fix.
const std::string kRmcSouthWest =
    "GPRMC,123519,A,4807.038,S,01131.000,W,022.4,084.4,230394,003.1,W";
const std::string kGga = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
const std::string kGgaNoFix = "GPGGA,123519,4807.038,N,01131.000,E,0,00,,,M,,M,,";
// The dilution is read from field 16 after the name, the middle one of the last three values, and
// kept in tenths: 2.5 becomes 25.
const std::string kGsa = "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,2.5,1.3";

// The fix of kRmc, stamped by a clock at 777.
constexpr GpsFix kRmcFix{.latitude = 48117300,
                         .longitude = 11516666,
                         .speed = 115,
                         .course = 84,
                         .timeOfDay = 45319000,
                         .stamp = 777};

// Takes the fix by value, so the shared constant stays as it is. The change is a plain function
// pointer, which means that the lambdas passed here cannot capture anything.
GpsFix with(GpsFix fix, void (*change)(GpsFix&)) {
    change(fix);
    return fix;
}

// One row of a table: the text fed to a new parser, how many fixes it must complete, and the last
// of them. With a count of 0 the fix is the default one.
struct SentenceCase {
    const char* what;
    std::string input;
    uint32_t count;
    GpsFix fix;  // the last complete fix
};

// Covers accepted sentences and the limits of the format. An RMC alone leaves satellites,
// altitude, dilution and status at their defaults, so a row that expects kRmcFix unchanged after
// another sentence also proves that nothing was taken from that sentence.
TEST(NmeaParserTest, SentencesFillTheFix) {
    // Data that would give satellites and a status, padded to 256 bytes.
    const std::string longData = "GPGGA,1,2,3,4,5,1,07,8,99,M" + std::string(235, ',');
    // The length limit counts the bytes after the name and its comma. longData has 27 characters
    // and 235 commas, 262 in all, less the 6 of "GPGGA," makes 256 and is dropped. The accepted
    // GSA has 15 + 3 + 237 = 255, and its 15 commas put 3.3 into field 16. Small values are cut,
    // not rounded: 0.0001 minutes are 1.67 millionths of a degree and give 1, and 0.0059 minutes
    // are 98.3 and give 98.
    const SentenceCase cases[] = {
        {"the example sentence", framed(kRmc), 1, kRmcFix},
        {"ended by CR without a checksum", "$" + kRmc + "\r", 1, kRmcFix},
        {"ended by LF without a checksum", "$" + kRmc + "\n", 1, kRmcFix},
        {"lower-case checksum digits", "$" + kRmc + "*6a\r\n", 1, kRmcFix},
        // 100 knots are 51.4 m/s: the knot factor (x185/36) gives 513, a metric one would not.
        {"speed of 100 knots", framed("GPRMC,123519,A,4807.038,N,01131.000,E,100.0,084.4,230394,,"),
         1, with(kRmcFix, [](GpsFix& f) { f.speed = 513; })},
        {"south and west", framed(kRmcSouthWest), 1,
         with(kRmcFix, [](GpsFix& f) { f.latitude = -48117300, f.longitude = -11516666; })},
        {"empty fields keep no value", framed("GPRMC,123519,A,,N,01131.000,E,,084.4,230394,,"), 1,
         with(kRmcFix, [](GpsFix& f) { f.latitude = GpsFix::kNoCoordinate, f.speed = -1; })},
        {"a hemisphere without a latitude", framed("GPRMC,123519,A,,S,,W,,,230394,,"), 1,
         GpsFix{.timeOfDay = 45319000, .stamp = 777}},
        {"GGA quality 1", framed(kGga) + framed(kRmc), 1,
         with(kRmcFix, [](GpsFix& f) { f.satellites = 8, f.altitude = 545, f.status = 1; })},
        {"GGA quality 0", framed(kGgaNoFix) + framed(kRmc), 1,
         with(kRmcFix, [](GpsFix& f) { f.satellites = 0, f.status = 2; })},
        {"GSA HDOP 2.5", framed(kGsa) + framed(kRmc), 1,
         with(kRmcFix, [](GpsFix& f) { f.dilution = 25; })},
        {"GSA HDOP 2", framed("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,2,1.3") + framed(kRmc), 1,
         with(kRmcFix, [](GpsFix& f) { f.dilution = 20; })},
        {"GGA after the RMC belongs to the next fix", framed(kRmc) + framed(kGga), 1, kRmcFix},
        {"seconds with centiseconds and an afternoon hour",
         framed("GPRMC,235959.25,A,0000.0001,N,00000.0059,E,0.01,359.9,,,"), 1,
         GpsFix{.latitude = 1,
                .longitude = 98,
                .speed = 0,
                .course = 359,
                .timeOfDay = 86399250,
                .stamp = 777}},
        {"a six-letter name reads as its first five",
         framed("GPGGAX,1,2,3,4,5,1,07,8,99,M") + framed(kRmc), 1,
         with(kRmcFix, [](GpsFix& f) { f.satellites = 7, f.altitude = 99, f.status = 1; })},
        {"an eight-letter name is dropped", framed("GPGGAXYZ,1,2,3,4,5,1,07,8,99,M") + framed(kRmc),
         1, kRmcFix},
        {"a short name never matches", framed("GPR,123519,A,4807.038,N"), 0, GpsFix{}},
        {"255 data bytes are accepted",
         framed("GPGSA," + std::string(15, ',') + "3.3" + std::string(237, ',')) + framed(kRmc), 1,
         with(kRmcFix, [](GpsFix& f) { f.dilution = 33; })},
        {"256 data bytes drop the sentence", framed(longData) + framed(kRmc), 1, kRmcFix},
        {"bytes before the first $ are ignored", "1,2,A,4807.038,N*00\r\n,,," + framed(kRmc), 1,
         kRmcFix},
        {"other sentences are ignored",
         framed("GPGLL,4916.45,N,12311.12,W,225444,A") +
             framed("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"),
         0, GpsFix{}},
        {"stray bytes after the checksum", framed(kRmc) + "garbage\r\n", 1, kRmcFix},
    };
    for (const SentenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock has to show 777, because the stamp is part of the comparison and kRmcFix
        // carries that value.
        FakeClock clock{777};
        NmeaParser parser(clock);
        feedText(parser, c.input);
        GpsFix fix;
        // The count returned with the copy and the count asked for separately must agree while
        // nothing is being fed.
        EXPECT_EQ(parser.lastFix(fix), c.count);
        EXPECT_EQ(parser.fixCount(), c.count);
        EXPECT_EQ(fix, c.fix);
    }
}

// What the parser refuses that a plain reading would take: damaged, cut or void input.
TEST(NmeaParserTest, DamagedInputLeavesTheLastFix) {
    // A digit changed after the checksum was made.
    std::string corruptRmc = framed(kRmc);
    // The change comes after framing, so the sentence still carries the checksum of the old digits
    // and no longer matches it.
    corruptRmc.replace(corruptRmc.find("4807"), 4, "4817");
    std::string corruptGga = framed(kGga);
    // Turns quality 1 into 0 under the old checksum. If the sentence were accepted, the next fix
    // would show a status, 8 satellites and an altitude.
    corruptGga.replace(corruptGga.find(",1,08,"), 6, ",0,08,");

    const GpsFix first = kRmcFix;
    // Most rows start with a good kRmc and follow it with the south-west sentence, damaged or
    // whole. A count of 1 with the northern position means that the damaged one was refused. In
    // the void row the count is 3, since the void RMC completes a record too; that record uses up
    // the waiting GGA and GSA values, so the last fix has none of them.
    const SentenceCase cases[] = {
        {"a corrupted RMC", framed(kRmc) + corruptRmc, 1, first},
        {"a corrupted GGA", corruptGga + framed(kRmcSouthWest), 1,
         with(first, [](GpsFix& f) { f.latitude = -48117300, f.longitude = -11516666; })},
        {"a wrong checksum", framed(kRmc) + "$" + kRmcSouthWest + "*00\r\n", 1, first},
        {"a checksum that is not hex", framed(kRmc) + "$" + kRmcSouthWest + "*G1\r\n", 1, first},
        {"a sentence cut by the next $", framed(kRmc) + "$GPGGA,030130" + framed(kRmcSouthWest), 2,
         with(first, [](GpsFix& f) { f.latitude = -48117300, f.longitude = -11516666; })},
        {"a name cut by a line end", framed(kRmc) + "$GPRMC\r\n,123519,A,4807.038,S\r\n", 1, first},
        {"a void RMC ends its cycle",
         framed(kRmc) + framed(kGga) + framed(kGsa) + framed("GPRMC,123520,V,,,,,,,230394,,") +
             framed(kRmcSouthWest),
         3, with(first, [](GpsFix& f) { f.latitude = -48117300, f.longitude = -11516666; })},
        {"letters in number fields",
         framed(kRmc) + framed("GPGGA,1,2,3,4,5,1x,0x8,9,1e3,M") +
             framed("GPRMC,12a519,A,48o7.038,N,01131.000,E,22.4k,84.4,230394,,"),
         2,
         with(first,
              [](GpsFix& f) {
                  // Only the damaged fields lose their values; the longitude and the course of 84
                  // stay. Satellites, altitude and status keep their defaults as well, so 1x is
                  // not read as 1, 0x8 not as 8 and 1e3 not as 1000.
                  f.timeOfDay = -1, f.latitude = GpsFix::kNoCoordinate, f.speed = -1;
              })},
        {"signs and points without digits", framed("GPRMC,123519,A,-,N,.,E,-.,084.4,230394,,"), 1,
         with(first,
              [](GpsFix& f) {
                  // A sign or a point with no digit counts as no value, not as zero, which would
                  // be a real position on the equator or the prime meridian.
                  f.latitude = GpsFix::kNoCoordinate, f.longitude = GpsFix::kNoCoordinate,
                  f.speed = -1;
              })},
    };
    for (const SentenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock{777};
        NmeaParser parser(clock);
        feedText(parser, c.input);
        GpsFix fix;
        EXPECT_EQ(parser.lastFix(fix), c.count);
        EXPECT_EQ(fix, c.fix);
    }
}

// A receiver that loses its fix says so: each void RMC completes a record with the status "no
// fix" and without the position, speed or course some receivers still send with it.
TEST(NmeaParserTest, FixLossCompletesNoFixRecords) {
    FakeClock clock{777};
    // One parser serves all the cycles here, so a position or satellite count left over from an
    // earlier cycle would show up in a later record.
    NmeaParser parser(clock);
    feedText(parser, framed(kGga) + framed(kRmc));
    // Each cycle gives its expected satellite count: 0 as reported, -1 when no GGA came, and 8
    // when the GGA still claimed a fix.
    const struct {
        const char* what;
        std::string cycle;
        int32_t satellites;
    } voids[] = {
        {"quality 0 and a void RMC with a position",
         framed(kGgaNoFix) + framed("GPRMC,123520,V,4807.038,S,01131.000,W,3.0,90.0,230394,,"), 0},
        {"a void RMC alone", framed("GPRMC,123520,V,,,,,,,230394,,"), -1},
        // The void flag wins over a GGA that still reports a fix.
        {"quality 1 and a void RMC", framed(kGga) + framed("GPRMC,123520,V,,,,,,,230394,,"), 8},
    };
    // The valid cycle fed above has already completed one fix.
    uint32_t count = 1;
    for (const auto& c : voids) {
        SCOPED_TRACE(c.what);
        feedText(parser, c.cycle);
        GpsFix fix;
        EXPECT_EQ(parser.lastFix(fix), ++count);
        // Position, speed and course are left out and so must be at their defaults, even for the
        // first cycle, whose void RMC sends all three. Only the cycle with 8 satellites contains
        // kGga and its altitude of 545. The time 12:35:20 is still taken from the void sentence.
        EXPECT_EQ(fix, (GpsFix{.satellites = c.satellites,
                               .altitude = c.satellites == 8 ? 545 : GpsFix::kNoCoordinate,
                               .timeOfDay = 45320000,
                               .stamp = 777,
                               .status = GpsFix::kStatusInvalid}));
    }
    // The fix comes back with the next valid cycle.
    feedText(parser, framed(kGga) + framed(kRmc));
    // Guards against a loss that sticks: both the status and the position must return.
    GpsFix fix;
    EXPECT_EQ(parser.lastFix(fix), count + 1);
    EXPECT_EQ(fix.status, GpsFix::kStatusValid);
    EXPECT_EQ(fix.latitude, kRmcFix.latitude);
}

// Numbers too large for 32 bits stop at the largest value instead of wrapping to a believable one.
// Forty nines go into each field that becomes a number of the fix, including those that are scaled
// on the way, such as time, speed and dilution.
TEST(NmeaParserTest, LongNumbersSaturate) {
    const std::string huge(40, '9');
    FakeClock clock{777};
    NmeaParser parser(clock);
    feedText(parser, framed("GPGGA,1,2,3,4,5,1," + huge + ",8,-" + huge + ".9,M"));
    // Both sides of the point are too long here, so the fraction must not overflow either.
    feedText(parser, framed("GPGSA,A,3,,,,,,,,,,,,,1.0," + huge + "." + huge + ",1.0"));
    feedText(parser, framed("GPRMC," + huge + ",A," + huge + ".5,N," + huge + ",W," + huge + "," +
                            huge + ",230394,,"));
    GpsFix fix;
    ASSERT_EQ(parser.lastFix(fix), 1u);
    EXPECT_EQ(fix.latitude, INT32_MAX);
    // The sign is applied to the saturated size, so the lower limit is -INT32_MAX and not
    // INT32_MIN.
    EXPECT_EQ(fix.longitude, -INT32_MAX);
    EXPECT_EQ(fix.speed, INT32_MAX);
    EXPECT_EQ(fix.course, INT32_MAX);
    EXPECT_EQ(fix.timeOfDay, INT32_MAX);
    EXPECT_EQ(fix.satellites, INT32_MAX);
    EXPECT_EQ(fix.altitude, -INT32_MAX);
    EXPECT_EQ(fix.dilution, INT32_MAX);
    EXPECT_EQ(fix.status, 1);
}

// Serial data arrives in pieces of arbitrary size, so where a piece ends must not change the
// result.
TEST(NmeaParserTest, SplitFeedsGiveTheSameFix) {
    const std::string stream = "noise\r\n" + framed(kGga) + framed(kGsa) + framed(kRmc);
    FakeClock clock{777};
    NmeaParser whole(clock);
    feedText(whole, stream);
    GpsFix expected;
    ASSERT_EQ(whole.lastFix(expected), 1u);
    // Makes sure that the GSA and GGA values really are in the reference fix. Otherwise the
    // comparisons below could pass with both sides lacking them.
    ASSERT_EQ(expected.dilution, 25);
    ASSERT_EQ(expected.status, 1);

    // Tries each cut from 0 to the full size, so the first and last rounds also feed an empty
    // piece.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        NmeaParser parser(clock);
        feedText(parser, stream.substr(0, cut));
        // A null pointer with a length must be ignored and must not disturb the sentence that is
        // half read at this point.
        parser.feed(nullptr, 5);
        feedText(parser, stream.substr(cut));
        GpsFix fix;
        EXPECT_EQ(parser.lastFix(fix), 1u) << "cut at " << cut;
        EXPECT_EQ(fix, expected) << "cut at " << cut;
    }
    NmeaParser byByte(clock);
    for (char c : stream) {
        byByte.feedByte(static_cast<uint8_t>(c));
    }
    GpsFix fix;
    EXPECT_EQ(byByte.lastFix(fix), 1u);
    EXPECT_EQ(fix, expected);
}

TEST(NmeaParserTest, StampsEachFixWithTheClock) {
    FakeClock clock{777};
    NmeaParser parser(clock);
    GpsFix fix;
    // Before the first fix the count is 0 and the caller's fix holds default values.
    EXPECT_EQ(parser.lastFix(fix), 0u);
    EXPECT_EQ(fix, GpsFix{});

    clock.set(0xfffffff0u);  // just before the clock wraps
    feedText(parser, framed(kRmc));
    // The clock has moved on by 28 over the wrap, from 16 below it to 12 above. The new stamp must
    // be taken although its number is smaller than the last.
    clock.set(12);
    feedText(parser, framed(kRmc));
    EXPECT_EQ(parser.lastFix(fix), 2u);
    EXPECT_EQ(fix.stamp, 12);
}

// A reader thread feeds while this thread reads: every copy is one whole fix and goes with the
// count it is answered with.
TEST(NmeaParserTest, ReadsWhileAnotherThreadFeeds) {
    constexpr int32_t kFixes = 3000;
    std::string stream;
    // The fields are derived from k, so neighbouring fixes differ in many of them and a copy mixed
    // from two fixes matches no expected one. For k = 2999 the time is 00:49:59.999 and the
    // altitude 2999. k stays below 10000, so it fits the four decimal places of the minutes.
    for (int32_t k = 0; k < kFixes; ++k) {
        char body[128];
        std::snprintf(body, sizeof body,
                      "GPRMC,%02d%02d%02d.%03d,A,%02d%02d.%04d,N,%03d%02d.%04d,E,%d.%d,%d,,,",
                      k / 3600 % 24, k / 60 % 60, k % 60, k % 1000, k % 90, k % 60, k, k % 180,
                      (k * 7) % 60, (k * 13) % 10000, k % 300, k % 10, k % 360);
        // The GGA comes before the RMC of the same k, so its values belong to that fix and not to
        // the one after.
        stream += framed("GPGGA,,,,,," + std::to_string(k % 3) + "," + std::to_string(k % 13) +
                         ",,," + std::to_string(k) + ",M");
        stream += framed(body);
    }
    FakeClock clock{777};
    // What each count must show, from a run on one thread.
    std::vector<GpsFix> expected(kFixes + 1);
    {
        NmeaParser reference(clock);
        for (char c : stream) {
            reference.feedByte(static_cast<uint8_t>(c));
            // Copies after each byte, so the slot of a count is filled as soon as that count is
            // reached.
            reference.lastFix(expected[reference.fixCount()]);
        }
        ASSERT_EQ(reference.fixCount(), static_cast<uint32_t>(kFixes));
    }

    NmeaParser parser(clock);
    std::atomic<bool> fed{false};
    std::thread feeder([&] {
        // Pieces of 61 bytes are not aligned with the sentences, so many of them end inside one.
        for (size_t at = 0; at < stream.size(); at += 61) {
            feedText(parser, stream.substr(at, 61));
        }
        // Set only after the last piece has been fed, which is what the reading loop relies on.
        fed = true;
    });
    // Reads until the last fix is seen, or once more after the feeder is done.
    uint32_t seen = 0;
    for (bool last = false; !last;) {
        // The flag is read before the fix. If it is already set, the copy that follows must show
        // the final fix; in the other order the feeder could finish in between and the loop would
        // end one read too early.
        last = fed;
        GpsFix fix;
        const uint32_t count = parser.lastFix(fix);
        // The range check stands first because count is used as an index just after it. The count
        // may not go backwards, and fixCount, asked later than the copy, may not be behind it.
        const bool whole = count <= static_cast<uint32_t>(kFixes) && count >= seen &&
                           fix == expected[count] && parser.fixCount() >= count;
        // Leaves the loop instead of returning from the test, since destroying a thread that has
        // not been joined ends the whole program.
        if (!whole) {
            ADD_FAILURE() << "at count " << count << " after " << seen;
            break;
        }
        seen = count;
        last = last || count == kFixes;
    }
    feeder.join();
    EXPECT_EQ(seen, static_cast<uint32_t>(kFixes));
}

// --- Real receiver captures ---------------------------------------------------------------

std::string readFile(const std::string& path) {
    // Binary mode keeps the CR and LF bytes as the receiver sent them. A file that cannot be
    // opened gives an empty string, which callers see as no lines.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each line keeps its line feed, because the parser needs the line end to finish a sentence. A
// last line without one is kept too: "a\nb" gives "a\n" and "b".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Every fix the parser completes over a capture, comment lines skipped.
std::vector<GpsFix> parseCapture(const std::string& path) {
    FakeClock clock{777};
    NmeaParser parser(clock);
    std::vector<GpsFix> fixes;
    for (const std::string& line : splitLines(readFile(path))) {
        if (line.starts_with("#")) {
            continue;
        }
        // The parser hands out only its latest fix, so the capture goes in byte by byte and each
        // fix is copied before the next can replace it.
        for (char c : line) {
            const uint32_t before = parser.fixCount();
            parser.feedByte(static_cast<uint8_t>(c));
            if (parser.fixCount() != before) {
                // Adds a default fix to the list and lets the parser fill it in place.
                parser.lastFix(fixes.emplace_back());
            }
        }
    }
    return fixes;
}

// In degrees, while a GpsFix holds millionths of a degree.
struct CheckedPosition {
    double latitude;
    double longitude;
};

// The checked report's positions by time of day in ms (reports without a time are skipped), and
// how many valid and void RMC sentences it accepted.
std::multimap<int32_t, CheckedPosition> checkedPositions(const std::string& path,
                                                         int32_t& validRmcCount,
                                                         int32_t& voidRmcCount) {
    // Several reports may share one time of day, and all of them are kept for the comparison.
    std::multimap<int32_t, CheckedPosition> positions;
    validRmcCount = 0;
    voidRmcCount = 0;
    for (const std::string& line : splitLines(readFile(path))) {
        if (line.starts_with("$GPRMC,")) {
            // The first seven characters are "$GPRMC,", so the search starts at the time field and
            // finds the comma that ends it. In "$GPRMC,123519,A," that is position 13, and the
            // three characters from there are ",A,". An empty time field works as well, with the
            // comma at position 7.
            const size_t flag = line.find(',', 7);
            validRmcCount += flag != std::string::npos && line.compare(flag, 3, ",A,") == 0;
            voidRmcCount += flag != std::string::npos && line.compare(flag, 3, ",V,") == 0;
            continue;
        }
        if (!line.starts_with("{\"class\":\"TPV\"")) {
            continue;
        }
        const size_t time = line.find("\"time\":\"");
        const size_t lat = line.find("\"lat\":");
        const size_t lon = line.find("\"lon\":");
        if (time == std::string::npos || lat == std::string::npos || lon == std::string::npos) {
            continue;
        }
        int hours = 0;
        int minutes = 0;
        double seconds = 0;
        // Skips the eight characters of the key and its opening quote, then looks for the T
        // between the date and the time of day.
        const size_t clockAt = line.find('T', time + 8);
        if (std::sscanf(line.c_str() + clockAt, "T%d:%d:%lfZ", &hours, &minutes, &seconds) != 3) {
            continue;
        }
        // Rounded, because a decimal fraction times 1000 can land just below the whole
        // millisecond, and the time must equal the parser's exactly to be found as a key.
        const int32_t ms =
            (hours * 60 + minutes) * 60000 + static_cast<int32_t>(std::lround(seconds * 1000));
        // Six characters are the length of each key with its quotes and colon, so the number
        // starts right after them.
        positions.emplace(ms, CheckedPosition{std::strtod(line.c_str() + lat + 6, nullptr),
                                              std::strtod(line.c_str() + lon + 6, nullptr)});
    }
    return positions;
}

TEST(NmeaParserTest, CapturesMatchTheCheckedPositions) {
    const std::string dir = std::string(KELVOR_TESTDATA_DIR) + "/nmea/";
    if (!std::ifstream(dir + "triton400.log")) {
        GTEST_SKIP() << "no captures in " << dir;
    }
    const char* const captures[] = {"blumax-gps009", "bt-q818",     "bt451",
                                    "bu353s4",       "com-1289",    "garmin17n",
                                    "gpslim236",     "haicom-305N", "triton400"};
    for (const char* name : captures) {
        SCOPED_TRACE(name);
        const std::vector<GpsFix> fixes = parseCapture(dir + name + ".log");
        int32_t validRmcCount = 0;
        int32_t voidRmcCount = 0;
        const auto checked = checkedPositions(dir + name + ".log.chk", validRmcCount, voidRmcCount);
        // An absent or empty report would otherwise agree with an empty list of fixes.
        ASSERT_GT(validRmcCount, 0);
        // Each accepted RMC, valid or void, must have completed exactly one record.
        EXPECT_EQ(static_cast<int32_t>(fixes.size()), validRmcCount + voidRmcCount);
        // The comparison below runs only for fixes whose time is found in the report. Counting
        // them keeps the test from passing when the times do not match at all.
        int32_t matched = 0;
        int32_t positions = 0;
        for (const GpsFix& fix : fixes) {
            if (fix.latitude == GpsFix::kNoCoordinate) {
                continue;  // a void report
            }
            ++positions;
            // At the ends of a stretch of fixes the report may lack a timed position.
            const auto [first, last] = checked.equal_range(fix.timeOfDay);
            matched += first != last;
            // One step in the fourth decimal of the minutes is 1.67 millionths of a degree, and
            // cutting to whole millionths loses less than 1 more, together under the 3 allowed.
            for (auto it = first; it != last; ++it) {
                // Four places of the minutes, truncated: within 3 millionths of a degree.
                EXPECT_NEAR(fix.latitude, it->second.latitude * 1e6, 3.0) << "at " << fix.timeOfDay;
                EXPECT_NEAR(fix.longitude, it->second.longitude * 1e6, 3.0)
                    << "at " << fix.timeOfDay;
            }
        }
        // Only a stretch's first or last fix goes without one.
        EXPECT_LE(positions - matched, 2);
    }
}

// Three captures start without a fix or lose it: each void RMC there is a record without a fix
// and without a position.
TEST(NmeaParserTest, FixLossOnTheSharedCaptures) {
    const std::string dir = std::string(KELVOR_TESTDATA_DIR) + "/nmea/";
    if (!std::ifstream(dir + "haicom-305N.log")) {
        GTEST_SKIP() << "no captures in " << dir;
    }
    for (const char* name : {"blumax-gps009", "bt451", "haicom-305N"}) {
        SCOPED_TRACE(name);
        int32_t validRmcCount = 0;
        int32_t voidRmcCount = 0;
        (void)checkedPositions(dir + name + ".log.chk", validRmcCount, voidRmcCount);
        // Without a void sentence in the report, the count at the end would compare zero with
        // zero.
        ASSERT_GT(voidRmcCount, 0);
        int32_t voids = 0;
        for (const GpsFix& fix : parseCapture(dir + name + ".log")) {
            // Both conditions must hold, so a record marked as invalid that still carries a
            // latitude is not counted and the totals differ.
            voids += fix.status == GpsFix::kStatusInvalid && fix.latitude == GpsFix::kNoCoordinate;
        }
        EXPECT_EQ(voids, voidRmcCount);
    }
}

// The capture's GGA that lost its end runs into a GLL; read as one sentence it would give
// satellites and a status out of the GLL's fields.
TEST(NmeaParserTest, SplicedCaptureLineIsDropped) {
    const std::string path = std::string(KELVOR_TESTDATA_DIR) + "/nmea/triton400.log";
    const std::vector<std::string> lines = splitLines(readFile(path));
    if (lines.empty()) {
        GTEST_SKIP() << "no capture " << path;
    }
    std::string spliced;
    // The damaged line is known by its second $ straight after the time field.
    for (const std::string& line : lines) {
        if (line.starts_with("$GPGGA,030130$")) {
            spliced = line;
        }
    }
    ASSERT_FALSE(spliced.empty());
    FakeClock clock{777};
    NmeaParser parser(clock);
    feedText(parser, spliced);
    // This GGA has quality 1 and 6 satellites but neither a checksum nor a line end. The $ of the
    // spliced line cuts it off, so these values must be dropped too.
    feedText(parser, "$GPGGA,030130,2638.1726,N,08011.3892,W,1,06,1.5,00016,M,-0028,M,," + spliced);
    // An intact RMC completes a fix, which shows whether any value of the damaged sentences was
    // still waiting.
    feedText(parser, framed("GPRMC,030131.0,A,2638.1728,N,08011.3893,W,0.00,219.6,010413,,"));
    GpsFix fix;
    ASSERT_EQ(parser.lastFix(fix), 1u);
    EXPECT_EQ(fix.satellites, -1);
    EXPECT_EQ(fix.status, 0);
    // The latitude is 26 + 38.1728 / 60 = 26.6362133 degrees and the longitude 80 + 11.3893 / 60 =
    // 80.1898217, negative for west. Both are cut towards zero.
    EXPECT_EQ(fix.latitude, 26636213);
    EXPECT_EQ(fix.longitude, -80189821);
}

}  // namespace
}  // namespace kelvor
