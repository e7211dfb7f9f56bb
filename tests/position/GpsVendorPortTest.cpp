/*
 * Runs the code that asks a vendor library for a receiver's port, reads GPS sentences from that
 * port and switches the Bluetooth radio. Text files in a temporary device folder play the device:
 * they set what the library answers, which terminal a port name leads to and how the radio
 * behaves. The reader tests write these files first, then load the library, then start a reader,
 * and judge the run by the fix count or the device log. The loaded library outlives a single test
 * body, so the fixture unloads it.
 */
#include "position/GpsVendorPort.h"

#include "position/BluetoothRadio.h"
#include "position/GpsReader.h"
#include "position/GpsVendorDll.h"
#include "tests/support/FakeClock.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempDeviceFolder.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace kelvor {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Calls done at least once and then about every 2 ms until it holds or the limit has passed. The
// condition may act as well as ask: two tests send a sentence from inside it, so the sentence is
// repeated until the reader has seen one.
bool waitUntil(const std::function<bool()>& done, int32_t limitMs = 20000) {
    const auto end = steady_clock::now() + milliseconds(limitMs);
    while (!done()) {
        if (steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

const std::string kSentence =
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// 00:0A:3A:58:F3:10 as the decimal text that the GPS setting holds.
constexpr uint64_t kAddress = 0x000A3A58F310ull;
const char16_t kAddressText[] = u"43928580880";

// Each test runs with the library loaded from its own device folder, and unloads it after.
class GpsVendorPortTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, and before the members are destroyed, so the device folder
    // still exists while the library is unloaded.
    void TearDown() override { unloadGpsVendorDll(); }

    TempDeviceFolder device_;
    FakeClock clock_{1000};
};

// The eight characters of BTPORT77 come back as the seven of BTPORT7, while shorter names come
// back whole.
TEST_F(GpsVendorPortTest, RegisterPortReadsAtMostSevenCharacters) {
    struct Case {
        const char* port;
        const char* expected;
    };
    const Case cases[] = {{"COM9:", "COM9:"}, {"BTPORT77", "BTPORT7"}, {"BTPORT7", "BTPORT7"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(device_.write("bluetooth.txt",
                                  std::string("vendorport 00:0A:3A:58:F3:10 ") + c.port + "\n"));
        GpsVendorPort port;
        EXPECT_EQ(narrow(port.registerPort(GpsVendorPort::addressBytes(kAddress))), c.expected);
        // The next address, ending in F3:11, has no vendorport line, so the answer is an empty
        // name.
        EXPECT_EQ(narrow(port.registerPort(GpsVendorPort::addressBytes(kAddress + 1))), "");
    }
}

TEST_F(GpsVendorPortTest, AMissingLibraryLeavesTheSocketPath) {
    ASSERT_TRUE(device_.write("modules.txt", "missing BroadCommDll.dll\n"));
    loadGpsVendorDll();
    EXPECT_FALSE(isGpsVendorDllLoaded());
    GpsVendorPort port;
    // Without the library the calls still answer: init gives 0 and registerPort an empty name.
    EXPECT_FALSE(port.hasInit());
    EXPECT_EQ(port.init(), 0);
    EXPECT_EQ(narrow(port.registerPort(GpsVendorPort::addressBytes(kAddress))), "");
}

TEST_F(GpsVendorPortTest, ASerialPortIsReadWithoutAskingTheLibrary) {
    PseudoTerminal line;
    ASSERT_TRUE(line.isOpen());
    ASSERT_TRUE(device_.write("ports.txt", "port COM2: " + line.portPath() + "\n"));
    loadGpsVendorDll();
    // The library must be loaded here, or the missing register line at the end would prove
    // nothing.
    ASSERT_TRUE(isGpsVendorDllLoaded());
    const std::unique_ptr<GpsReader> reader = GpsReader::createConfigured(clock_, String(u""));
    reader->start();
    EXPECT_TRUE(waitUntil([&] {
        (void)line.send(kSentence);
        return reader->fixCount() > 0;
    }));
    reader->stop();
    EXPECT_EQ(readDeviceLog(device_).find("vendor: register"), std::string::npos);
}

TEST_F(GpsVendorPortTest, ADeviceIsReadThroughThePortTheLibraryNamesAfterItsEmptyAnswers) {
    PseudoTerminal line;
    ASSERT_TRUE(line.isOpen());
    ASSERT_TRUE(device_.write("ports.txt", "port COM9: " + line.portPath() + "\n"));
    ASSERT_TRUE(
        device_.write("bluetooth.txt", "vendorport 00:0A:3A:58:F3:10 COM9:\nvendorempty 1\n"));
    loadGpsVendorDll();
    GpsReader reader(clock_, String(kAddressText), PositionSource::kKindBluetooth);
    reader.start();
    EXPECT_TRUE(waitUntil([&] {
        (void)line.send(kSentence);
        return reader.fixCount() > 0;
    }));
    reader.stop();
    const std::string log = readDeviceLog(device_);
    const std::string ask = "vendor: register 000A3A58F310\n";
    // The first request must start exactly one request's length before the last. One request
    // alone, three of them, or another log line in between would fail.
    EXPECT_EQ(log.find(ask), log.rfind(ask) - ask.size()) << log;  // asked twice in a row
}

TEST_F(GpsVendorPortTest, StopEndsTheWaitForAPort) {
    ASSERT_TRUE(
        device_.write("bluetooth.txt", "vendorport 00:0A:3A:58:F3:10 COM9:\nvendorempty 1000\n"));
    loadGpsVendorDll();
    GpsReader reader(clock_, String(kAddressText), PositionSource::kKindBluetooth);
    reader.start();
    // The first request must be in the log before the clock starts, so that stop meets a reader
    // that has already asked and got an empty answer.
    ASSERT_TRUE(waitUntil(
        [&] { return readDeviceLog(device_).find("vendor: register") != std::string::npos; }));
    const auto start = steady_clock::now();
    reader.stop();
    // A stop that sat out the retry interval could take twice this limit.
    EXPECT_LT(steady_clock::now() - start, milliseconds(GpsReader::kRegisterRetryMs / 2));
}

TEST_F(GpsVendorPortTest, TheRadioComesOnAndGoesBackToItsMode) {
    struct Case {
        const char* what;
        const char* radio;
        const char* log;
    };
    const Case cases[] = {
        {"already on: left alone, then set to its own mode", "radio 1\n",
         "bluetooth: set mode 1\n"},
        {"on after 3 polls", "radio 0 3\n", "bluetooth: set mode 2\nbluetooth: set mode 0\n"},
        {"never on: five polls, then on regardless", "radio 0 never\n",
         "bluetooth: set mode 2\nbluetooth: set mode 0\n"},
    };
    // A new folder for each case starts a new log, so the comparison covers the whole log and an
    // extra mode change fails. The closing mode is the first number of the radio line: 1 goes back
    // to 1, and 0 goes back to 0.
    for (const Case& c : cases) {
        TempDeviceFolder device;
        ASSERT_TRUE(device.write("bluetooth.txt", c.radio));
        setBluetoothRadioOn(true);
        setBluetoothRadioOn(false);
        EXPECT_EQ(readDeviceLog(device), c.log) << c.what;
    }
}

}  // namespace
}  // namespace kelvor
