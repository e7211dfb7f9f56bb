// Choosing the GPS as a user does, on the running window application and the real stand-ins: the
// source screen with all three kinds (as the developer settings' command shows it), the
// Bluetooth entry, the receiver found and picked; the choice kept in "data/settings"; then the
// reader that the device services build from it reads a Bluetooth receiver's real capture, fix
// for fix as the parser reads the file, and the position information shows the last one. Once
// through the vendor library's virtual port (a pseudo-terminal), once through the phone's own
// search and a Bluetooth socket (a loopback server).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Settings.h"
#include "foundation/CoordinateFormatter.h"
#include "foundation/PositionSource.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "platform/winapi/src/DeviceFolder.h"
#include "position/NmeaParser.h"
#include "position/screens/BluetoothGpsScreen.h"
#include "position/screens/GpsDeviceListScreen.h"
#include "position/screens/GpsInfoHandler.h"
#include "position/screens/GpsInfoScreen.h"
#include "position/screens/GpsSourceScreen.h"
#include "position/screens/GpsVendorDeviceScreen.h"
#include "tests/platform_wince/AppFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TestText.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int32_t kLimitMs = 60000;
// The receiver of the capture, as the device folder lists it and the setting stores it.
const char kDeviceLine[] = "device 00:0A:3A:58:F3:10 BT-Q818\n";
const char kAddress[] = "43928580880";

// The bytes of the capture up to the end of each fix, and that fix as the parser reads it.
struct CapturePiece {
    std::string bytes;
    GpsFix fix;
};

std::vector<CapturePiece> capturePieces(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const std::string capture = text.str();
    FakeClock clock{0};
    NmeaParser parser(clock);
    std::vector<CapturePiece> pieces;
    std::string pending;
    for (const char byte : capture) {
        pending.push_back(byte);
        const uint32_t before = parser.fixCount();
        parser.feedByte(static_cast<uint8_t>(byte));
        if (parser.fixCount() != before) {
            CapturePiece piece{pending, {}};
            (void)parser.lastFix(piece.fix);
            pieces.push_back(piece);
            pending.clear();
        }
    }
    return pieces;
}

bool waitFor(const std::function<bool()>& done) {
    const auto end = steady_clock::now() + milliseconds(kLimitMs);
    while (!done()) {
        if (steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

class NoStoredPosition final : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

const char kTexts[] =
    "0\tOK\n1\tBack\n2\tMenu\n3\tSelect\n135\tSearching\n177\tGPS devices\n179\tGPS status\n"
    "188\tGPS source\n276\tLatitude\n278\tLongitude\n312\tSearch again\n376\tSelect\n"
    "382\tSearch\n407\tGPS source\n511\tBluetooth GPS\n512\tSerial port GPS\n"
    "513\tBuilt-in GPS\n560\t<coord> N\n561\t<coord> S\n562\t<coord> E\n563\t<coord> W\n";

class GpsChoiceEndToEnd : public AppFixture {
protected:
    void SetUp() override {
        capture_ = capturePieces(KELVOR_TESTDATA_DIR "/nmea/bt-q818.log");
        if (capture_.empty()) {
            GTEST_SKIP() << "no capture " KELVOR_TESTDATA_DIR "/nmea/bt-q818.log";
        }
        ASSERT_EQ(capture_.size(), 10u);
    }

    void TearDown() override {
        if (reader_ != nullptr) {
            reader_->stop();
        }
        reader_.reset();
        source_.reset();
        if (core_ != nullptr) {
            core_->navigation = nullptr;
        }
        session_.reset();
        AppFixture::TearDown();
    }

    // The application comes up over the device folder as the test laid it.
    void startApplication() {
        AppFixture::SetUp();
        ASSERT_TRUE(core_->setTexts(kTexts)) << core_->error();
        session_ =
            std::make_unique<NavSession>(core_->services, core_->richLocationContext(), stored_);
        core_->navigation = session_.get();
    }

    // The core's stack makes the screen it was last asked to show current.
    void showLatest() {
        ASSERT_FALSE(core_->shown.empty());
        core_->shown.back()->show();
    }

    // The user opens the source screen and its Bluetooth entry, waits for the receiver and
    // picks it; the screen that listed it.
    GpsDeviceListScreen* pickReceiver() {
        source_ = std::make_unique<GpsSourceScreen>(*core_, GpsSourceScreen::kAllKinds);
        source_->init();
        core_->showScreen(source_.get());
        showLatest();
        EXPECT_EQ(source_->itemCount(), 3);
        source_->onItemActivated(source_->findItemById(0), 0);
        auto* list = dynamic_cast<GpsDeviceListScreen*>(core_->shown.back());
        if (list == nullptr) {
            ADD_FAILURE() << "no device list";
            return nullptr;
        }
        showLatest();
        // The vendor library reports from its own thread after its search began: the list
        // shows what was handed over by the screen's timer.
        const auto listed = [list] {
            return !list->chain().empty() && narrow(list->chain()[0]->label()) == "BT-Q818";
        };
        const auto end = steady_clock::now() + milliseconds(kLimitMs);
        while (!listed() && steady_clock::now() < end) {
            core_->services.advance(GpsDeviceListScreen::kHandOverMs);
            (void)core_->scheduler().runPass();
            std::this_thread::sleep_for(milliseconds(2));
        }
        if (!listed()) {
            ADD_FAILURE() << "the receiver is not listed";
            return nullptr;
        }
        core_->calls.clear();
        list->onItemActivated(list->chain()[0].get(), 0);
        EXPECT_NE(core_->callText().find("setSessionFlag(1,0)\ngoBack(2)\n"), std::string::npos)
            << core_->callText();
        return list;
    }

    // The choice as "data/settings" keeps it.
    std::string storedSetting() {
        EXPECT_TRUE(core_->userSettings.save());
        Settings reloaded(core_->customization, core_->services, core_->services, nullptr);
        EXPECT_TRUE(reloaded.loadSettingsFile());
        return narrow(reloaded.text(Settings::kTagGpsSetting));
    }

    // The reader the device services build from the stored choice reads every fix of the
    // capture, each as the parser read it from the file; send hands bytes to the receiver's
    // end of the link.
    void readCaptureThrough(const std::function<bool(const std::string&)>& send) {
        reader_ = app_->deviceServices()->CreateGpsReader();
        ASSERT_NE(reader_, nullptr);
        reader_->start();
        // Line ends alone carry no fix: they show when the link is up and read.
        ASSERT_TRUE(waitFor([&] { return send("\r\n") && reader_->isAvailable(); }));
        ASSERT_EQ(reader_->fixCount(), 0u);
        uint32_t count = 0;
        for (const CapturePiece& piece : capture_) {
            SCOPED_TRACE(count);
            ASSERT_TRUE(send(piece.bytes));
            ASSERT_TRUE(waitFor([&] { return reader_->fixCount() == count + 1; }));
            ++count;
            GpsFix fix;
            (void)reader_->getFix(fix);
            fix.stamp = piece.fix.stamp;  // the reader's own clock
            EXPECT_EQ(fix, piece.fix);
        }
    }

    // The position information with the last fix as the session's current one.
    void expectLastFixShown() {
        GpsFix last;
        (void)reader_->getFix(last);
        session_->lastFix = last;
        core_->currentFix = true;
        GpsInfoHandler handler(*core_, GpsInfoHandler::kHandlerId);
        GpsInfoScreen screen(*core_, GpsInfoScreen::kScreenId, handler);
        screen.refresh();
        TextFormatter& formatter = core_->textFormatter();
        EXPECT_EQ(narrow(screen.latitudeText()),
                  narrow(formatter.formatCoordinate(capture_.back().fix.latitude,
                                                    CoordinateFormatter::kLatitude)));
        EXPECT_EQ(narrow(screen.longitudeText()),
                  narrow(formatter.formatCoordinate(capture_.back().fix.longitude,
                                                    CoordinateFormatter::kLongitude)));
        EXPECT_EQ(narrow(screen.latitudeText()), "34 01'58\" N");
    }

    std::vector<CapturePiece> capture_;
    NoStoredPosition stored_;
    std::unique_ptr<NavSession> session_;
    std::unique_ptr<GpsSourceScreen> source_;
    std::unique_ptr<PositionSource> reader_;
};

TEST_F(GpsChoiceEndToEnd, AReceiverFoundByTheVendorLibraryIsReadThroughItsVirtualPort) {
    PseudoTerminal line;
    ASSERT_TRUE(line.isOpen());
    ASSERT_TRUE(device_.write("bluetooth.txt",
                              std::string(kDeviceLine) + "vendorport 00:0A:3A:58:F3:10 COM9:\n"));
    ASSERT_TRUE(device_.write("ports.txt", "port COM9: " + line.portPath() + "\n"));
    startApplication();

    GpsDeviceListScreen* list = pickReceiver();
    ASSERT_NE(dynamic_cast<GpsVendorDeviceScreen*>(list), nullptr);
    EXPECT_EQ(storedSetting(), std::string("2") + kAddress);
    EXPECT_NE(DeviceFolder::readFile("log.txt").find("vendor: select 000A3A58F310\n"),
              std::string::npos);

    readCaptureThrough([&](const std::string& bytes) { return line.send(bytes); });
    expectLastFixShown();
}

TEST_F(GpsChoiceEndToEnd, WithoutTheVendorLibraryTheReceiverIsFoundAndReadOverASocket) {
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    ASSERT_TRUE(device_.write("modules.txt", "missing BroadCommDll.dll\n"));
    ASSERT_TRUE(device_.write("bluetooth.txt", kDeviceLine));
    ASSERT_TRUE(device_.write("ports.txt", "bluetooth 00:0A:3A:58:F3:10 127.0.0.1:" +
                                               std::to_string(server.port()) + "\n"));
    startApplication();

    GpsDeviceListScreen* list = pickReceiver();
    ASSERT_NE(dynamic_cast<BluetoothGpsScreen*>(list), nullptr);
    EXPECT_EQ(storedSetting(), std::string("1") + kAddress);

    bool accepted = false;
    readCaptureThrough([&](const std::string& bytes) {
        accepted = accepted || server.accept(kLimitMs);
        return accepted && server.send(bytes);
    });
    expectLastFixShown();
}

}  // namespace
}  // namespace kelvor
