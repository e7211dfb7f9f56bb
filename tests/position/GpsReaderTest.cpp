#include "position/GpsReader.h"

#include "position/NmeaParser.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Cross-thread results are awaited in small steps, never longer than the limit.
bool waitUntil(const std::function<bool()>& done, int32_t limitMs = 5000) {
    const auto end = steady_clock::now() + milliseconds(limitMs);
    // The condition is tested before the clock, so one that already holds costs no sleep, and one
    // that comes true during the last sleep still counts.
    while (!done()) {
        if (steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

// A stop is prompt when it cuts short waits of 2000 ms and more; the bound leaves room for a
// loaded machine running the sanitizers.
constexpr milliseconds kPrompt{1000};

// Far beyond any wait of stop (the longest is 10000 ms, then as long again for a forced end).
constexpr milliseconds kStopDeadline{30000};

// Stops the reader on a thread of its own. A stop that does not return by the deadline ends
// the test program with a failure: the reader cannot be left to a stop still running, and a
// test must fail rather than hang.
milliseconds timeToStop(GpsReader& reader) {
    const auto start = steady_clock::now();
    std::promise<void> stopped;
    std::future<void> done = stopped.get_future();
    // The stopper works on the reader and on a promise in this stack frame, so the function may
    // not return while it runs.
    std::thread stopper([&reader, &stopped] {
        reader.stop();
        stopped.set_value();
    });
    if (done.wait_for(kStopDeadline) != std::future_status::ready) {
        std::fprintf(stderr, "GpsReader::stop did not return within %lld ms\n",
                     static_cast<long long>(kStopDeadline.count()));
        std::fflush(stderr);
        // Ends the process without running destructors, since those would tear down the reader and
        // a thread that are still in use. Buffered output is not written out on this path, hence
        // the flush before it.
        std::_Exit(1);
    }
    stopper.join();
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
}

// Frames a body as an NMEA sentence. The checksum is the exclusive or of the characters between
// the dollar sign and the star, as two hex digits: "AB" gives 0x41 ^ 0x42 = 0x03 and so
// "$AB*03\r\n".
std::string sentence(const std::string& body) {
    uint8_t sum = 0;
    for (const char c : body) {
        sum ^= static_cast<uint8_t>(c);
    }
    // The tail takes six bytes with its terminator: star, two digits, CR, LF and the null.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// The A after the time marks the position as valid.
const std::string kFix =
    sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");

// Cuts each character down to one byte, which is right for ASCII text such as the port names
// compared here.
std::string utf8(const String& text) {
    std::string narrow;
    for (int32_t i = 0; i < text.length(); ++i) {
        narrow.push_back(static_cast<char>(text.charAt(i)));
    }
    return narrow;
}

// This and the next four are section headings of the registry file. Each ends its own line, so the
// values a case appends after a heading belong to that key.
const std::string kIntermediate =
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\GPS Intermediate Driver]\n";
const std::string kMultiplexer =
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\GPS Intermediate Driver\\Multiplexer]\n";
const std::string kDrivers =
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\GPS Intermediate Driver\\Drivers]\n";
const std::string kChosenDriver =
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\GPS Intermediate Driver\\Drivers\\GpsOne]\n";
const std::string kBuiltIn = "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\GPSSerial]\n";

// The search goes from the intermediate driver to the built-in driver and ends at the configured
// port. Within the intermediate driver the IsEnabled flag decides: missing or not 0 leads to the
// multiplexer, 0 to the current driver. A step that yields no port passes on to the next one.
TEST(GpsReaderPortTest, DetectPortSearchesTheRegistryInOrder) {
    struct Case {
        const char* what;
        std::string registry;
        std::string port;
        uint32_t baud;
    };
    // A rate of 0 means that none was found. Without a stored rate the current driver gets 57600
    // and the built-in driver with an index 9600; dword values are hexadecimal, so 12c0 is 4800.
    // The name limit counts bytes of 16-bit characters with the terminator: 126 letters take 127 *
    // 2 = 254 bytes and fit, 127 letters take 256 and do not.
    const Case cases[] = {
        {"nothing stored: the configured port, its rate left alone", "", "COM3:", 0},
        {"enabled flag missing: the multiplexer",
         kIntermediate + kMultiplexer + "\"DriverInterface\"=\"GPD0:\"\n", "GPD0:", 0},
        {"enabled: the multiplexer before the built-in driver",
         kIntermediate + "\"IsEnabled\"=dword:1\n" + kMultiplexer +
             "\"DriverInterface\"=\"GPD0:\"\n" + kBuiltIn +
             "\"Prefix\"=\"COM\"\n\"Index\"=dword:4\n",
         "GPD0:", 0},
        {"disabled: the current driver's port at 57600",
         kIntermediate + "\"IsEnabled\"=dword:0\n" + kDrivers + "\"CurrentDriver\"=\"GpsOne\"\n" +
             kChosenDriver + "\"CommPort\"=\"COM5:\"\n",
         "COM5:", 57600},
        {"disabled: the current driver's own rate",
         kIntermediate + "\"IsEnabled\"=dword:0\n" + kDrivers + "\"CurrentDriver\"=\"GpsOne\"\n" +
             kChosenDriver + "\"CommPort\"=\"COM5:\"\n\"Baud\"=dword:12c0\n",
         "COM5:", 4800},
        {"disabled: the multiplexer is not looked at",
         kIntermediate + "\"IsEnabled\"=dword:0\n" + kMultiplexer +
             "\"DriverInterface\"=\"GPD0:\"\n",
         "COM3:", 0},
        {"disabled: a current driver without its key",
         kIntermediate + "\"IsEnabled\"=dword:0\n" + kDrivers + "\"CurrentDriver\"=\"GpsTwo\"\n" +
             kBuiltIn + "\"Prefix\"=\"COM\"\n",
         "COM", 0},
        {"built-in driver: prefix and index", kBuiltIn + "\"Prefix\"=\"COM\"\n\"Index\"=dword:4\n",
         "COM4:", 9600},
        {"intermediate driver without a port: the built-in driver",
         kIntermediate + kMultiplexer + kBuiltIn + "\"Prefix\"=\"COM\"\n\"Index\"=dword:4\n",
         "COM4:", 9600},
        {"a text where a number belongs counts as missing",
         kIntermediate + "\"IsEnabled\"=\"0\"\n" + kMultiplexer +
             "\"DriverInterface\"=\"GPD0:\"\n" + kBuiltIn + "\"Prefix\"=\"COM\"\n\"Index\"=\"4\"\n",
         "GPD0:", 0},
        {"a port name of 254 bytes fits",
         kIntermediate + kMultiplexer + "\"DriverInterface\"=\"" + std::string(126, 'P') + "\"\n",
         std::string(126, 'P'), 0},
        {"a port name over 255 bytes is skipped",
         kIntermediate + kMultiplexer + "\"DriverInterface\"=\"" + std::string(127, 'P') + "\"\n",
         "COM3:", 0},
        {"an unreadable registry is skipped", "[HKEY_LOCAL_MACHINE\\Drivers\n", "COM3:", 0},
    };
    FakeClock clock;
    GpsReader reader(clock, String(u"COM3:"), PositionSource::kKindSerial);
    for (const Case& c : cases) {
        // A new folder per case, so that no registry of an earlier case is left to be found.
        TempDeviceFolder device;
        ASSERT_TRUE(device.write("registry.txt", c.registry));
        String port;
        // A value no case expects: where 0 comes back, detectPort has written it.
        uint32_t baud = 77;
        reader.detectPort(port, baud);
        EXPECT_EQ(utf8(port), c.port) << c.what;
        EXPECT_EQ(baud, c.baud) << c.what;
    }
}

// The first character of the setting chooses the kind, 2 for serial and 1 for Bluetooth, and the
// rest is the port or the address. An empty setting means serial on COM2:. A kind without a port,
// or another first character, gives a reader with no source and an empty port.
TEST(GpsReaderPortTest, ConfiguredSettingChoosesKindAndPort) {
    struct Case {
        const char16_t* setting;
        int32_t kind;
        const char* port;
    };
    const Case cases[] = {
        {u"", PositionSource::kKindSerial, "COM2:"},
        {u"2COM4:", PositionSource::kKindSerial, "COM4:"},
        {u"143928580880", PositionSource::kKindBluetooth, "43928580880"},
        {u"2", PositionSource::kKindNone, ""},
        {u"3COM4:", PositionSource::kKindNone, ""},
        {u"COM4:", PositionSource::kKindNone, ""},
    };
    TempDeviceFolder device;
    FakeClock clock;
    for (const Case& c : cases) {
        const std::unique_ptr<GpsReader> reader =
            GpsReader::createConfigured(clock, String(c.setting));
        EXPECT_EQ(reader->sourceKind(), c.kind) << utf8(String(c.setting));
        String port;
        uint32_t baud = 0;
        reader->detectPort(port, baud);
        EXPECT_EQ(utf8(port), c.port) << utf8(String(c.setting));
    }
}

TEST(GpsReaderPortTest, AReaderWithoutPortNeverRuns) {
    FakeClock clock;
    GpsReader reader(clock);
    reader.start();
    EXPECT_FALSE(reader.isAvailable());
    GpsFix fix;
    EXPECT_EQ(reader.getFix(fix), 0u);
    // Without a fix the count is 0 and the caller's fix still equals a new one.
    EXPECT_EQ(fix, GpsFix());
    EXPECT_LT(timeToStop(reader), kPrompt);
}

// Fixture with COM3: mapped to a pseudo terminal, where the test plays the receiver at the other
// end of the line. The reader is the last member and so is destroyed first, while the clock, the
// folder and the line it works with still exist.
class GpsSerialReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(line_.isOpen());
        // The reader already exists here but opens nothing before start, so a test can still
        // replace this mapping in its own body.
        ASSERT_TRUE(device_.write("ports.txt", "port COM3: " + line_.portPath() + "\n"));
    }
    // A test that ended early stops its reader here, not in the reader's destructor.
    void TearDown() override { (void)timeToStop(reader_); }

    FakeClock clock_{1234};
    TempDeviceFolder device_;
    PseudoTerminal line_;
    GpsReader reader_{clock_, String(u"COM3:"), PositionSource::kKindSerial};
};

// Feeds each line to a parser of the test's own and to the reader through the line, then compares
// the fixes one by one. Both use the same clock, so a time taken from it cannot make them differ.
TEST_F(GpsSerialReaderTest, ACaptureThroughTheLineGivesTheFixesOfTheFile) {
    const std::string captures[] = {"bt-q818.log", "triton400.log", "bt451.log"};
    for (const std::string& capture : captures) {
        std::ifstream file(std::string(KELVOR_TESTDATA_DIR) + "/nmea/" + capture, std::ios::binary);
        if (!file) {
            GTEST_SKIP() << "no test data";
        }
        std::ostringstream content;
        content << file.rdbuf();
        std::vector<std::string> lines;
        std::istringstream input(content.str());
        for (std::string line; std::getline(input, line);) {
            // getline drops the line feed, which ends a sentence on the wire, so it is put back. A
            // carriage return stays in the line because the file is opened as binary.
            lines.push_back(line + "\n");
        }

        NmeaParser reference(clock_);
        // A reader of its own per capture starts its count at 0, as the new reference parser does.
        // The fixture's reader is not started here, so the port is free.
        GpsReader reader(clock_, String(u"COM3:"), PositionSource::kKindSerial);
        reader.start();
        int32_t compared = 0;
        for (const std::string& line : lines) {
            const uint32_t before = reference.fixCount();
            reference.feed(reinterpret_cast<const uint8_t*>(line.data()),
                           static_cast<int32_t>(line.size()));
            ASSERT_TRUE(line_.send(line));
            // Lines that complete no fix are sent on without waiting for the reader.
            if (reference.fixCount() == before) {
                continue;
            }
            GpsFix expected;
            const uint32_t count = reference.lastFix(expected);
            // The reader gives out its latest fix, so the test waits for this one before it sends
            // more; a later fix would otherwise replace it.
            ASSERT_TRUE(waitUntil([&] { return reader.fixCount() == count; })) << capture;
            GpsFix actual;
            EXPECT_EQ(reader.getFix(actual), count);
            EXPECT_EQ(actual, expected) << capture << " fix " << count;
            EXPECT_TRUE(reader.isAvailable());
            ++compared;
        }
        // Keeps a capture that yields no fix from passing without a single comparison.
        EXPECT_GT(compared, 0) << capture;
        (void)timeToStop(reader);
    }
}

TEST_F(GpsSerialReaderTest, ACaptureFileOnThePortGivesTheFixesOfTheLineOneCycleAtATime) {
    const std::string path = std::string(KELVOR_TESTDATA_DIR) + "/nmea/bt-q818.log";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        GTEST_SKIP() << "no test data";
    }
    ASSERT_TRUE(device_.write("ports.txt", "port COM5: " + path + "\n"));
    // The fixes as the line gives them, line by line.
    NmeaParser reference(clock_);
    std::vector<GpsFix> fixes;
    for (std::string line; std::getline(file, line);) {
        line += "\n";
        const uint32_t before = reference.fixCount();
        reference.feed(reinterpret_cast<const uint8_t*>(line.data()),
                       static_cast<int32_t>(line.size()));
        if (reference.fixCount() != before) {
            // The new entry is added first and then filled in place by the parser.
            fixes.emplace_back();
            (void)reference.lastFix(fixes.back());
        }
    }
    // The loop below compares two fixes, so the capture must hold at least that many.
    ASSERT_GE(fixes.size(), 2u);
    GpsReader reader(clock_, String(u"COM5:"), PositionSource::kKindSerial);
    reader.start();
    // As a receiver sends them: the first fix alone, not the whole file at once, then the next.
    for (uint32_t count = 1; count <= 2; ++count) {
        ASSERT_TRUE(waitUntil([&] { return reader.fixCount() >= count; })) << count;
        GpsFix actual;
        // The wait accepts a higher count, but this check does not: a reader that had swallowed
        // the file in one go would already be past 1.
        EXPECT_EQ(reader.getFix(actual), count);
        EXPECT_EQ(actual, fixes[count - 1]) << count;
    }
    (void)timeToStop(reader);
}

TEST_F(GpsSerialReaderTest, StopEndsABlockedReadPromptlyAndFreesThePort) {
    reader_.start();
    ASSERT_TRUE(line_.send(kFix));
    ASSERT_TRUE(waitUntil([&] { return reader_.fixCount() == 1; }));
    EXPECT_TRUE(reader_.isAvailable());
    // The thread now waits in a read that only new bytes or the closed port end.
    EXPECT_LT(timeToStop(reader_), kPrompt);
    EXPECT_FALSE(reader_.isAvailable());
    EXPECT_LT(timeToStop(reader_), kPrompt);  // a second stop finds nothing to do

    // The port was closed and given back: a new start opens it again and reads what the line
    // holds.
    reader_.start();
    ASSERT_TRUE(line_.send(kFix));
    // The count runs on across stop and start, so the first fix after the restart is number 2.
    ASSERT_TRUE(waitUntil([&] { return reader_.fixCount() == 2; }));
    EXPECT_LT(timeToStop(reader_), kPrompt);
}

TEST_F(GpsSerialReaderTest, StopForcesTheEndOfAThreadThatDoesNotEnd) {
    // The port search reads the registry; a registry file that is a pipe without a writer
    // holds the thread in its open, where closing a port cannot reach it.
    const std::string registry = device_.path() + "/registry.txt";
    ASSERT_EQ(::mkfifo(registry.c_str(), 0600), 0);
    reader_.start();
    // Stop first waits its full time for the thread to end by itself and forces the end after
    // that, so it cannot return sooner than this.
    EXPECT_GE(timeToStop(reader_), milliseconds(GpsReader::kStopWaitMs));
    // Nothing holds the pipe open for reading any more: the thread has ended.
    const int writer = ::open(registry.c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(writer, -1);
    // Opening a pipe for writing without blocking fails with ENXIO when no one has it open for
    // reading. A thread still held in its open would let this call succeed.
    EXPECT_EQ(errno, ENXIO);
    if (writer >= 0) ::close(writer);
    EXPECT_FALSE(reader_.isAvailable());
}

TEST_F(GpsSerialReaderTest, AVanishedLineEndsTheReader) {
    reader_.start();
    ASSERT_TRUE(line_.send(kFix));
    ASSERT_TRUE(waitUntil([&] { return reader_.isAvailable(); }));
    line_.hangUp();
    // Without the vendor library's port nothing comes back by itself: the thread ends.
    EXPECT_TRUE(waitUntil([&] { return !reader_.isAvailable(); }));
    EXPECT_LT(timeToStop(reader_), kPrompt);
    // The fix read before the line vanished still counts after the thread has ended.
    EXPECT_EQ(reader_.fixCount(), 1u);
}

TEST_F(GpsSerialReaderTest, AMissingPortEndsTheReaderAtOnce) {
    // Replaces the mapping made by SetUp, so COM3: leads nowhere. A serial reader gives up on
    // that, while the Bluetooth reader further down keeps trying.
    ASSERT_TRUE(device_.write("ports.txt", ""));
    reader_.start();
    EXPECT_LT(timeToStop(reader_), kPrompt);
    EXPECT_FALSE(reader_.isAvailable());
}

TEST_F(GpsSerialReaderTest, TheSearchedBaudRateIsSetOnThePort) {
    const unsigned untouched = line_.lineSpeed();
    // If the line stood at 57600 from the start, the second case would pass without the reader
    // setting anything.
    ASSERT_NE(untouched, 57600u);
    struct Case {
        std::string registry;
        unsigned speed;
    };
    // The order matters: the case that leaves the speed alone must come first, because the second
    // one changes it on the same line.
    const Case cases[] = {
        {"", untouched},
        {kIntermediate + "\"IsEnabled\"=dword:0\n" + kDrivers + "\"CurrentDriver\"=\"GpsOne\"\n" +
             kChosenDriver + "\"CommPort\"=\"COM3:\"\n",
         57600},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(device_.write("registry.txt", c.registry));
        // The count is not reset between the cases, so a new fix is recognised by a change from
        // this value.
        const uint32_t before = reader_.fixCount();
        reader_.start();
        ASSERT_TRUE(line_.send(kFix));
        ASSERT_TRUE(waitUntil([&] { return reader_.fixCount() != before; }));
        // Checked after a fix has come through, which shows that the reader has opened the port
        // and finished setting it up.
        EXPECT_EQ(line_.lineSpeed(), c.speed);
        (void)timeToStop(reader_);
    }
}

// Fixture with a Bluetooth address mapped to a loopback server, so that the test decides when a
// link is accepted, fed and dropped. The port number is known once the server listens, so the
// mapping is written after that check.
class GpsSocketReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.isListening());
        ASSERT_TRUE(device_.write("ports.txt", "bluetooth 00:0A:3A:58:F3:10 127.0.0.1:" +
                                                   std::to_string(server_.port()) + "\n"));
    }
    void TearDown() override { (void)timeToStop(reader_); }

    FakeClock clock_{1234};
    TempDeviceFolder device_;
    LoopbackServer server_;
    // The device's address as the stored setting holds it: a decimal number.
    GpsReader reader_{clock_, String(u"43928580880"), PositionSource::kKindBluetooth};
};

TEST_F(GpsSocketReaderTest, ReadsFixesOverTheLinkAndReconnectsWhenItDrops) {
    reader_.start();
    ASSERT_TRUE(server_.accept(3000));
    ASSERT_TRUE(server_.send(kFix));
    ASSERT_TRUE(waitUntil([&] { return reader_.fixCount() == 1; }));
    EXPECT_TRUE(reader_.isAvailable());
    GpsFix fix;
    reader_.getFix(fix);
    // In millionths of a degree: 4807.038 means 48 degrees and 7.038 minutes, 7.038 / 60 = 0.1173,
    // so 48.1173 becomes 48117300.
    EXPECT_EQ(fix.latitude, 48117300);
    // The stamp comes from the reader's clock, which the fixture holds at 1234, and not from the
    // time in the sentence.
    EXPECT_EQ(fix.stamp, 1234);

    // The device goes out of range and comes back: the reader connects again by itself.
    server_.drop();
    // Accepts a second link although the test has not called start again.
    ASSERT_TRUE(server_.accept(3000));
    EXPECT_EQ(server_.acceptedCount(), 2);
    ASSERT_TRUE(server_.send(kFix));
    ASSERT_TRUE(waitUntil([&] { return reader_.fixCount() == 2; }));

    EXPECT_LT(timeToStop(reader_), kPrompt);
    EXPECT_FALSE(reader_.isAvailable());
}

TEST_F(GpsSocketReaderTest, StopCutsThePauseBetweenConnectionAttemptsShort) {
    // The address stays mapped but no one listens there any more, so the attempt to connect fails.
    server_.close();
    reader_.start();
    // Let the first attempt fail and the pause begin.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_FALSE(reader_.isAvailable());
    EXPECT_LT(timeToStop(reader_), kPrompt);
}

TEST_F(GpsSocketReaderTest, AnUnknownDeviceIsTriedAgainUntilItAppears) {
    // No device is known at first. The mapping is looked up again with each attempt, so an entry
    // added while the reader runs is found.
    ASSERT_TRUE(device_.write("ports.txt", ""));
    reader_.start();
    std::this_thread::sleep_for(milliseconds(50));
    // The address is written without colons here, a second form that the mapping takes.
    ASSERT_TRUE(device_.write(
        "ports.txt", "bluetooth 000A3A58F310 127.0.0.1:" + std::to_string(server_.port()) + "\n"));
    // The next attempt, one pause later, finds it.
    ASSERT_TRUE(server_.accept(5000));
    ASSERT_TRUE(server_.send(kFix));
    ASSERT_TRUE(waitUntil([&] { return reader_.isAvailable() && reader_.fixCount() == 1; }));
    EXPECT_LT(timeToStop(reader_), kPrompt);
}

}  // namespace
}  // namespace kelvor
