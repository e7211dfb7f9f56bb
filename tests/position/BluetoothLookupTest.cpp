/*
 * Runs a Bluetooth device search against a device folder whose bluetooth.txt lists the devices in
 * range. The helper lookUp collects what the search hands to its callback, and the device log then
 * shows whether the search was closed again. Both a search that runs to its end and one that
 * breaks off on an error are covered.
 */
#include "position/BluetoothLookup.h"

#include "tests/support/TempDeviceFolder.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

using Found = std::vector<std::pair<std::string, std::string>>;

// The callback returns true for each device, so the search goes on to the next. What findDevices
// itself returns goes to begun.
Found lookUp(bool& begun) {
    Found found;
    begun = BluetoothLookup::findDevices([&found](const String& name, const String& address) {
        found.emplace_back(narrow(name), narrow(address));
        return true;
    });
    return found;
}

TEST(BluetoothLookupTest, NamedDevicesAreListedWithTheirDecimalAddress) {
    TempDeviceFolder device;
    ASSERT_TRUE(device.write("bluetooth.txt",
                             "device 00:0A:3A:58:F3:10 Q818 GPS\n"
                             "device 00:11:22:33:44:55\n"
                             "device FF:FF:FF:FF:FF:FF Far\n"));
    bool begun = false;
    const Found found = lookUp(begun);
    EXPECT_TRUE(begun);
    // The second device has no name and is left out. The address is read as one 48-bit number:
    // 00:0A:3A:58:F3:10 is 0x000A3A58F310, or 43928580880.
    const Found expected = {{"Q818 GPS", "43928580880"}, {"Far", "281474976710655"}};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(readDeviceLog(device), "bluetooth: lookup begin\nbluetooth: lookup end\n");
    // The decimal text reads back as the address the socket reader connects to.
    EXPECT_EQ(BluetoothLookup::parseDecimal(String(found[1].second.c_str())), 0xFFFFFFFFFFFFull);
    EXPECT_EQ(narrow(BluetoothLookup::decimalText(0x000A3A58F310ull)), "43928580880");
}

TEST(BluetoothLookupTest, ALookupThatFailsIsEndedToo) {
    // A name too long for the result buffer makes the next result fail with another error
    // than the end of the results.
    TempDeviceFolder device;
    ASSERT_TRUE(device.write("bluetooth.txt",
                             "device 00:0A:3A:58:F3:10 First\ndevice "
                             "00:0A:3A:58:F3:11 " +
                                 std::string(3000, 'N') + "\n"));
    bool begun = false;
    const Found found = lookUp(begun);
    // The device found before the error is kept.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, "First");
    EXPECT_EQ(readDeviceLog(device), "bluetooth: lookup begin\nbluetooth: lookup end\n");
}

}  // namespace
}  // namespace kelvor
