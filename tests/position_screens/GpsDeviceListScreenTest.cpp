/*
 * Tests the screens on which a user picks a GPS device, from the search to the stored setting. The
 * devices come from text files that a test writes into a temporary folder, and the search runs on
 * a thread of its own, handing its finds to the screen through a timer of the core. A test
 * therefore has to show the screen and then keep the fake clock and the scheduler going until the
 * search is over. Choosing an entry stores a string made of a kind digit and an address, and the
 * core logs the calls that leave the screen.
 */
#include "position/screens/GpsDeviceListScreen.h"

#include "position/GpsVendorDll.h"
#include "position/screens/BluetoothGpsScreen.h"
#include "position/screens/GpsPortListScreen.h"
#include "position/screens/GpsSourceScreen.h"
#include "position/screens/GpsVendorDeviceScreen.h"
#include "tests/support/TempDeviceFolder.h"
#include "tests/support/TestText.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/Command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Runs the core's timers (the hand-over of the search) until done, or fails after 10 s.
bool pumpUntil(FakeCore& core, const std::function<bool()>& done) {
    // The limit is in real time, because the search thread runs in real time while the core's
    // timers follow the fake clock.
    const auto end = steady_clock::now() + milliseconds(10000);
    while (!done()) {
        if (steady_clock::now() > end) {
            return false;
        }
        // One hand-over period per round makes the timer due each time; the short sleep below
        // leaves the processor to the search thread.
        core.services.advance(GpsDeviceListScreen::kHandOverMs);
        (void)core.scheduler().runPass();
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

// The result includes the "Search again" entry, which is part of the chain like the devices.
std::vector<std::string> labels(const GpsDeviceListScreen& screen) {
    std::vector<std::string> out;
    for (const auto& entry : screen.chain()) {
        out.push_back(narrow(entry->label()));
    }
    return out;
}

// A line may hold several calls joined by line breaks. It is then found only if they were logged
// directly after one another in that order.
bool called(const FakeCore& core, const std::string& line) {
    return core.callText().find(line) != std::string::npos;
}

const char kTexts[] =
    "0\tOK\n1\tBack\n2\tMenu\n3\tSelect\n135\tSearching\n177\tGPS devices\n"
    "188\tGPS source\n312\tSearch again\n376\tSelect\n382\tSearch\n"
    "511\tBluetooth GPS\n512\tSerial port GPS\n513\tBuilt-in GPS\n";

class GpsScreenTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(core_.setTexts(kTexts)) << core_.error(); }
    // The vendor library is loaded for the whole process, so a test that loaded it would otherwise
    // change which Bluetooth screen the next one gets.
    void TearDown() override { unloadGpsVendorDll(); }

    // Shows screen as the only screen and waits for its search to end.
    void showAndSearch(GpsDeviceListScreen& screen) {
        screen.init();
        core_.showScreen(&screen);
        screen.show();
        // The state is tested before the first pass, so the screen must already count as searching
        // when show() returns.
        ASSERT_TRUE(pumpUntil(core_, [&] { return !screen.isSearching(); }));
    }

    TempDeviceFolder device_;
    FakeCore core_;
};

const std::string kBuiltIn = "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn]\n";

// Two of the four drivers qualify: Gps has another prefix and NoIndex has no index. The list is
// not in file order, since COM1 comes before COM3, and a friendly name is put in front of the
// port.
TEST_F(GpsScreenTest, SerialPortsOfTheBuiltInDriversAreListedAndStored) {
    ASSERT_TRUE(device_.write(
        "registry.txt",
        kBuiltIn + "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Serial3]\n\"Prefix\"=\"COM\"\n"
                   "\"Index\"=dword:3\n\"FriendlyName\"=\"Receiver\"\n"
                   "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Serial1]\n\"Prefix\"=\"COM\"\n"
                   "\"Index\"=dword:1\n"
                   "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Gps]\n\"Prefix\"=\"GPD\"\n"
                   "\"Index\"=dword:0\n"
                   "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\NoIndex]\n\"Prefix\"=\"COM\"\n"));
    GpsPortListScreen screen(core_);
    showAndSearch(screen);
    const std::vector<std::string> expected = {"COM1:", "Receiver (COM3:)", "Search again"};
    EXPECT_EQ(labels(screen), expected);
    EXPECT_TRUE(screen.selectCommand()->isEnabled());
    EXPECT_TRUE(screen.searchAgainCommand()->isEnabled());

    screen.onItemActivated(screen.chain()[1].get(), 0);
    // Kind 2 followed by the port; the friendly name shown in the list is not stored.
    EXPECT_EQ(narrow(core_.gpsSetting()), "2COM3:");
    EXPECT_TRUE(called(core_, "setSessionFlag(1,0)\ngoBack(1)\n")) << core_.callText();
}

// The first search has no registry file to read. The file is written only afterwards, so COM4 can
// appear only if choosing the placeholder really starts a second search, and that choice must not
// be stored as a device.
TEST_F(GpsScreenTest, NothingFoundLeavesThePlaceholderWhichSearchesAgain) {
    GpsPortListScreen screen(core_);
    showAndSearch(screen);
    ASSERT_EQ(labels(screen), std::vector<std::string>{"Search again"});
    ASSERT_TRUE(device_.write(
        "registry.txt", kBuiltIn +
                            "[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Serial4]\n\"Prefix\"=\"COM\"\n"
                            "\"Index\"=dword:4\n"));
    screen.onItemActivated(screen.chain()[0].get(), 0);
    ASSERT_TRUE(pumpUntil(core_, [&] { return !screen.isSearching(); }));
    const std::vector<std::string> expected = {"COM4:", "Search again"};
    EXPECT_EQ(labels(screen), expected);
    EXPECT_EQ(narrow(core_.gpsSetting()), "");
}

// A search that waits until the test lets it go, then reports one device.
class HeldSearchScreen final : public GpsDeviceListScreen {
public:
    // Shared by the test and the search thread, with the mutex guarding all three flags. The test
    // sets open, the thread sets entered and kept; kept starts as true, so that only a refused
    // find can turn it false.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        bool entered = false;
        bool kept = true;
    };

    HeldSearchScreen(NavigatorCore& owner, std::shared_ptr<Gate> gate)
        : GpsDeviceListScreen(owner), gate_(std::move(gate)) {}

    SearchJob searchJob() override {
        // The job holds its own reference to the gate and does not capture the screen, so it can
        // go on after the screen has been left.
        return [gate = gate_](GpsSearchHandOver& record) {
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->entered = true;
            gate->changed.notify_all();
            // Waiting gives the mutex back, which lets the test read entered and set open. The
            // condition is tested again after each wake-up, so a spurious one does no harm.
            gate->changed.wait(lock, [&] { return gate->open; });
            gate->kept = record.add({u"Late", u"COM9:", {}, false});
        };
    }
    int32_t sourceKind() const override { return 2; }

private:
    std::shared_ptr<Gate> gate_;
};

// The search is held inside its job while the user leaves. Its find, made after that, must be
// refused by the record and must not show up in the list.
TEST_F(GpsScreenTest, LeavingWhileTheSearchRunsReturnsAtOnceAndDropsItsFinds) {
    auto gate = std::make_shared<HeldSearchScreen::Gate>();
    HeldSearchScreen screen(core_, gate);
    screen.init();
    core_.showScreen(&screen);
    screen.show();
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        // Leaving before the job has begun would test something else, so the test first waits for
        // the thread to report itself.
        ASSERT_TRUE(
            gate->changed.wait_for(lock, milliseconds(10000), [&] { return gate->entered; }));
    }
    EXPECT_TRUE(screen.isSearching());
    EXPECT_FALSE(screen.selectCommand()->isEnabled());

    screen.goBack();  // the search still waits: leaving must not
    EXPECT_TRUE(screen.chain().empty());
    EXPECT_TRUE(called(core_, "goBack(1)\nsetSessionFlag(0,0)\n")) << core_.callText();

    {
        // Set under the mutex so that the change cannot fall between the thread's test of the flag
        // and its wait, where the wake-up would be lost.
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    // The thread lets go of the record last; until then the gate is shared with it.
    const auto end = steady_clock::now() + milliseconds(10000);
    while (gate.use_count() > 2 && steady_clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(2));
    }
    // The two that remain are the test's own pointer and the screen's gate_; the job's copies are
    // gone.
    EXPECT_EQ(gate.use_count(), 2);
    {
        // The thread wrote it under the gate's lock; read it under that lock too.
        std::lock_guard<std::mutex> lock(gate->mutex);
        EXPECT_FALSE(gate->kept);
    }
    // Gives a hand-over timer that might still be running several chances to deliver the late
    // find.
    for (int i = 0; i < 5; ++i) {
        core_.services.advance(GpsDeviceListScreen::kHandOverMs);
        (void)core_.scheduler().runPass();
    }
    EXPECT_EQ(screen.itemCount(), 0);
}

// Follows the source screen through a serial choice, a Bluetooth choice and a plain leave. Serial
// is stored at once with COM2 and without a search; Bluetooth needs a second screen.
TEST_F(GpsScreenTest, TheSourceScreenStoresTheSerialPortOrOpensABluetoothList) {
    GpsSourceScreen source(core_, GpsSourceScreen::kAllKinds);
    EXPECT_EQ(source.countSourceKinds(), 3);
    source.init();
    core_.showScreen(&source);
    source.show();
    ASSERT_EQ(source.itemCount(), 3);

    source.onItemActivated(source.findItemById(1), 0);
    EXPECT_EQ(narrow(core_.gpsSetting()), "2COM2:");
    EXPECT_EQ(source.lastChoice(), GpsSourceScreen::kSerial);
    EXPECT_TRUE(called(core_, "setSessionFlag(1,0)\ngoBack(1)\n")) << core_.callText();

    // Without the vendor library the Bluetooth entry opens the name-space list, which goes back
    // two screens after a choice; it is kept for the next time.
    core_.calls.clear();
    // The serial choice went back, so the source screen has to be made the current one again.
    core_.showScreen(&source);
    source.onItemActivated(source.findItemById(0), 0);
    auto* list = dynamic_cast<BluetoothGpsScreen*>(source.cachedScreen(0));
    ASSERT_NE(list, nullptr);
    // Two levels, because a choice in the list also has to close the source screen beneath it.
    EXPECT_EQ(list->returnDepth(), 2);
    EXPECT_TRUE(called(core_, "showScreen(2000)")) << core_.callText();
    source.onItemActivated(source.findItemById(0), 0);
    // The pointer must be the same as before: a second visit reuses the list.
    EXPECT_EQ(source.cachedScreen(0), list);

    core_.calls.clear();
    source.goBack();
    // Leaving without a choice clears the flag that a choice sets. Here the flag comes before
    // goBack, the reverse of the device lists.
    EXPECT_EQ(core_.callText(), "setSessionFlag(0,0)\ngoBack(1)\n");
}

// With one kind on offer there is no source screen to pass, so the return depth is 1, and with
// none there is no screen at all. Each source screen here is a temporary that ends with its
// statement, so the device screen it creates has to live without it.
TEST_F(GpsScreenTest, OneOfferedKindGivesItsDeviceScreenOnItsOwn) {
    EXPECT_EQ(GpsSourceScreen(core_, GpsSourceScreen::kSerial).countSourceKinds(), 1);
    const auto serial = GpsSourceScreen(core_, GpsSourceScreen::kSerial).createSetupScreen();
    EXPECT_NE(dynamic_cast<GpsPortListScreen*>(serial.get()), nullptr);
    EXPECT_EQ(serial->returnDepth(), 1);
    EXPECT_EQ(GpsSourceScreen(core_, 0).createSetupScreen(), nullptr);
    loadGpsVendorDll();
    const auto vendor = GpsSourceScreen(core_, GpsSourceScreen::kBluetooth).createSetupScreen();
    EXPECT_NE(dynamic_cast<GpsVendorDeviceScreen*>(vendor.get()), nullptr);
}

// The second device has no name and is left out. The address 000A3A58F310 is 43928580880 in
// decimal, and the kind digit 1 goes in front.
TEST_F(GpsScreenTest, TheBluetoothListStoresTheDecimalAddressAsKindOne) {
    ASSERT_TRUE(device_.write("bluetooth.txt",
                              "device 00:0A:3A:58:F3:10 Q818\ndevice 00:11:22:33:44:55\n"));
    BluetoothGpsScreen screen(core_);
    showAndSearch(screen);
    const std::vector<std::string> expected = {"Q818", "Search again"};
    ASSERT_EQ(labels(screen), expected);
    screen.onItemActivated(screen.chain()[0].get(), 0);
    EXPECT_EQ(narrow(core_.gpsSetting()), "143928580880");
}

// Two devices share the name Q818, and the later one wins: the stored address ends in 881, which
// is F311 and not F310. The kind is 2 here, unlike the 1 of the plain Bluetooth list.
TEST_F(GpsScreenTest, TheVendorListKeepsOneEntryPerNameAndStoresItsAddress) {
    ASSERT_TRUE(device_.write("bluetooth.txt",
                              "device 00:0A:3A:58:F3:10 Q818\ndevice 00:11:22:33:44:55 Other\n"
                              "device 00:0A:3A:58:F3:11 Q818\n"));
    loadGpsVendorDll();
    GpsVendorDeviceScreen screen(core_);
    showAndSearch(screen);
    // The cursor is waited for separately, since the end of the search need not be the moment it
    // is restored.
    ASSERT_TRUE(pumpUntil(core_, [&] { return !screen.waitCursorShown(); }));
    const std::vector<std::string> expected = {"Other", "Q818", "Search again"};
    ASSERT_EQ(labels(screen), expected);
    screen.onItemActivated(screen.chain()[1].get(), 0);
    EXPECT_EQ(narrow(core_.gpsSetting()), "243928580881");
    const std::string log = readDeviceLog(device_);
    EXPECT_NE(log.find("cursor: wait\n"), std::string::npos) << log;
    EXPECT_NE(log.find("vendor: select 000A3A58F311\n"), std::string::npos) << log;
}

// The first line of the file makes the vendor's start fail. No timer is run after show(), so the
// cursor must be back before show() returns, and the exact log rules out any further vendor call.
TEST_F(GpsScreenTest, AVendorSearchThatDoesNotStartRestoresTheCursorAtOnce) {
    ASSERT_TRUE(device_.write("bluetooth.txt", "vendorinit 0\ndevice 00:0A:3A:58:F3:10 Q818\n"));
    loadGpsVendorDll();
    GpsVendorDeviceScreen screen(core_);
    screen.init();
    core_.showScreen(&screen);
    screen.show();
    EXPECT_FALSE(screen.waitCursorShown());
    EXPECT_EQ(readDeviceLog(device_), "cursor: wait\ncursor: none\n");
}

}  // namespace
}  // namespace kelvor
