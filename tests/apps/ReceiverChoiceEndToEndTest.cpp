// Switching between the test drive and a GPS receiver as a user does, in one run of the real
// program (headless, its keys from an input script) on a phone that its installer left with the
// test drive on. The receiver is a Bluetooth GPS that the vendor library finds and gives a
// virtual port, which the device folder maps to a capture file; the test writes the capture as
// the receiver would send it while it drives a route of the stand-in server's world. What the
// user saw is read from the stand-in's recordings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/apps/BuiltPrograms.h"
#include "tests/support/PlatformRun.h"
#include "tools/navserver/CityWorld.h"

namespace kelvor {
namespace {

constexpr int kProgramLimitMs = 300000;
constexpr uint32_t kWorldSeed = 7;
// The receiver's pace along the route (a fix a second): it gains or loses at most 5 m/s a
// second, as a car does, and drives at 20 m/s between.
constexpr int kCruiseMps = 20;
constexpr int kSpeedStepMps = 5;
// How far the receiver drives while guided before it stands still (about), and how far on
// while the map follows it (about).
constexpr double kGuidedM = 300.0;
constexpr double kFollowedM = 400.0;
// How long the receiver stands waiting for the user at most (s), and stands after its drive.
constexpr int kStandLimitS = 180;

// From the menu to the developer settings: Preferences (the menu's last row), and there the
// keys that open them.
const char kToPreferences[] =
    "1000 key DOWN\n300 key DOWN\n300 key DOWN\n300 key DOWN\n300 key DOWN\n"
    "300 key RETURN\n"
    "0 wait-text Settings 10000\n";
const char kPreferencesToDeveloperSettings[] =
    "0 key 7\n100 key 2\n100 key 5\n100 key 9\n"
    "0 wait-text Developer 10000\n";
// On the developer settings, down to their last row: the test drive.
std::string toTestDriveRow() {
    std::string keys;
    for (int i = 0; i < 10; ++i) keys += "300 key DOWN\n";
    return keys;
}
// The developer settings' Menu > OK (the menu's last command), back on the preferences.
const char kConfirm[] =
    "0 key F1\n"
    "1000 key UP\n"
    "300 key RETURN\n"
    "0 wait-text Settings 10000\n";
// From the preferences back to the menu, and its command menu's first command: the position
// screen.
const char kPreferencesToPositionScreen[] =
    "0 key F2\n"
    "0 wait-text Plan route 10000\n"
    "0 key F1\n"
    "1000 key RETURN\n"
    "0 wait-text Latitude 10000\n";

// A point in millionths of a degree.
struct Degrees {
    int32_t latitude = 0;
    int32_t longitude = 0;
};

Degrees degreesOf(CityWorld::Point point) {
    Degrees out;
    EXPECT_TRUE(CityWorld::toDegrees(point, out.latitude, out.longitude));
    return out;
}

// A coordinate as a receiver writes it: degrees and minutes ("4702.2703").
std::string nmeaCoordinate(int32_t millionths, int degreeDigits) {
    const double value = std::abs(millionths) / 1e6;
    const int degrees = static_cast<int>(value);
    char text[48];
    std::snprintf(text, sizeof text, "%0*d%07.4f", degreeDigits, degrees, (value - degrees) * 60);
    return text;
}

std::string sentence(const std::string& body) {
    unsigned sum = 0;
    for (const char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[16];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// A fix as the receiver reports it: where, how fast (m/s) and the course (degrees clockwise
// from north).
struct Fix {
    Degrees at;
    int speed = 0;
    double course = 0;
};

// One fix cycle of a receiver (GGA, RMC), the cycle's number giving its time.
std::string fixCycle(int cycle, const Fix& fix) {
    char time[32];
    std::snprintf(time, sizeof time, "%02d%02d%02d.000", 12 + cycle / 3600, (cycle / 60) % 60,
                  cycle % 60);
    char motion[64];
    std::snprintf(motion, sizeof motion, "%.1f,%.1f", fix.speed * 1.943844, fix.course);
    const std::string latitude = nmeaCoordinate(fix.at.latitude, 2) + ",N,";
    const std::string longitude = nmeaCoordinate(fix.at.longitude, 3) + ",E,";
    return sentence("GPGGA," + std::string(time) + "," + latitude + longitude +
                    "1,08,1.0,400.0,M,48.0,M,,0000") +
           sentence("GPRMC," + std::string(time) + ",A," + latitude + longitude + motion +
                    ",141226,,,A");
}

// A route's shape as one line, in driving order.
std::vector<CityWorld::Point> routeShape(const CityWorld& world,
                                         const std::vector<CityWorld::Piece>& pieces) {
    std::vector<CityWorld::Point> shape;
    for (const CityWorld::Piece& piece : pieces) {
        for (const CityWorld::Point& point : world.pieceShape(piece)) {
            if (shape.empty() || point.x != shape.back().x || point.y != shape.back().y) {
                shape.push_back(point);
            }
        }
    }
    return shape;
}

double lengthOf(const std::vector<CityWorld::Point>& shape) {
    double length = 0;
    for (size_t i = 1; i < shape.size(); ++i) {
        length += std::hypot(shape[i].x - shape[i - 1].x, shape[i].y - shape[i - 1].y);
    }
    return length;
}

// The fix at metres along the shape, with the course of the shape there.
Fix fixAlong(const std::vector<CityWorld::Point>& shape, double metres, int speed) {
    Fix fix;
    fix.speed = speed;
    double walked = 0;
    for (size_t i = 1; i < shape.size(); ++i) {
        const double dx = shape[i].x - shape[i - 1].x;
        const double dy = shape[i].y - shape[i - 1].y;
        const double length = std::hypot(dx, dy);
        if (length > 0 && (metres <= walked + length || i + 1 == shape.size())) {
            const double t = std::min(1.0, (metres - walked) / length);
            fix.at = degreesOf({static_cast<int32_t>(std::lround(shape[i - 1].x + t * dx)),
                                static_cast<int32_t>(std::lround(shape[i - 1].y + t * dy))});
            fix.course = std::fmod(std::atan2(dx, dy) * 180 / M_PI + 360, 360);
            return fix;
        }
        walked += length;
    }
    return fix;
}

// A drive along the shape from metres `from`, standing there first: it speeds up to cruise,
// cruises for `cruise` seconds and slows down to a stop, the last fix standing (speed 0).
std::vector<Fix> driveAlong(const std::vector<CityWorld::Point>& shape, double from, int cruise) {
    std::vector<int> speeds;
    for (int v = kSpeedStepMps; v < kCruiseMps; v += kSpeedStepMps) speeds.push_back(v);
    speeds.insert(speeds.end(), static_cast<size_t>(cruise), kCruiseMps);
    for (int v = kCruiseMps - kSpeedStepMps; v > 0; v -= kSpeedStepMps) speeds.push_back(v);
    speeds.push_back(0);
    std::vector<Fix> fixes;
    double at = from;
    for (const int speed : speeds) {
        at += speed;
        fixes.push_back(fixAlong(shape, at, speed));
    }
    return fixes;
}

// The metres a drive of `cruise` seconds covers.
double driveLength(int cruise) {
    double length = cruise * kCruiseMps;
    for (int v = kSpeedStepMps; v < kCruiseMps; v += kSpeedStepMps) length += 2 * v;
    return length;
}

// A coordinate as the position screen writes it ("47 02'16"), degrees, minutes and seconds cut.
std::string shownCoordinate(int32_t millionths) {
    const int32_t a = std::abs(millionths);
    const int32_t degrees = a / 1000000;
    const int32_t r = (a - degrees * 1000000) * 60;
    const int32_t minutes = r / 1000000;
    const int32_t seconds = ((r - minutes * 1000000) * 60) / 1000000;
    char text[48];
    std::snprintf(text, sizeof text, "%d %02d'%02d", degrees, minutes, seconds);
    return text;
}

bool writeDeviceFile(const PlatformRun& run, const std::string& name, const std::string& text) {
    std::ofstream out(run.device() / name, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The value the developer settings' test drive row showed first after the drawn text at
// index from ("OFF", "ON"; empty when none).
std::string testDriveRowAfter(const std::vector<PlatformRun::Drawn>& drawn, size_t from) {
    const size_t row = PlatformRun::findText(drawn, "Test drive mode", from);
    for (size_t i = row + 1; i < drawn.size(); ++i) {
        if (drawn[i].text == "ON" || drawn[i].text == "OFF") return drawn[i].text;
    }
    return "";
}

// Metres between two points of a city (flat is enough).
double metresBetween(Degrees a, Degrees b) {
    const double north = (a.latitude - b.latitude) * 0.1113;
    const double east =
        (a.longitude - b.longitude) * 0.1113 * std::cos(a.latitude / 1e6 * M_PI / 180);
    return std::hypot(north, east);
}

// The "name=latitude,longitude" pair of a server log line.
bool pointOf(const std::string& line, const std::string& name, Degrees& out) {
    const size_t at = line.find(" " + name + "=");
    return at != std::string::npos && std::sscanf(line.c_str() + at + name.size() + 2, "%d,%d",
                                                  &out.latitude, &out.longitude) == 2;
}

// The server log's requests of a type ("type=4"), in order.
std::vector<std::string> requestsOf(const PlatformRun& run, const std::string& type) {
    std::vector<std::string> found;
    for (const std::string& line : PlatformRun::linesOf(run.folderText("navserver.log"))) {
        if (line.rfind(type + " ", 0) == 0) found.push_back(line);
    }
    return found;
}

// Whether a drawn text ends with the part (" km": a distance).
bool drawnEndingWith(const PlatformRun& run, const std::string& part) {
    for (const PlatformRun::Drawn& drawn : PlatformRun::drawnTexts(run.deviceText("log/texts"))) {
        if (drawn.text.size() >= part.size() &&
            drawn.text.compare(drawn.text.size() - part.size(), part.size(), part) == 0) {
            return true;
        }
    }
    return false;
}

// The device's receiver as the README lists it: the BT-Q818, its vendor port COM9: mapped to
// the device folder's receiver.nmea (empty until the test feeds it).
bool layReceiver(const PlatformRun& run) {
    return writeDeviceFile(run, "bluetooth.txt",
                           "device 00:0A:3A:58:F3:10 BT-Q818\n"
                           "vendorport 00:0A:3A:58:F3:10 COM9:\n") &&
           writeDeviceFile(run, "ports.txt", "port COM9: receiver.nmea\n") &&
           writeDeviceFile(run, "receiver.nmea", "");
}

// The keys of a fresh phone's first start to its developer settings, where Menu > GPS source >
// Bluetooth GPS chooses the receiver found (below the search-again row).
std::string chooseReceiver() {
    return std::string(PlatformRun::kFirstStart) + PlatformRun::kToMenu + kToPreferences +
           kPreferencesToDeveloperSettings +
           "0 key F1\n"
           "1000 key DOWN\n300 key DOWN\n300 key DOWN\n300 key RETURN\n"
           "0 wait-text Bluetooth GPS 10000\n"
           "300 key RETURN\n"
           "0 wait-text BT-Q818 20000\n"
           "300 key DOWN\n300 key RETURN\n"
           "0 wait-text Developer 10000\n";
}

// The keys from the menu to the route plan of a house of the world: its address typed into the
// entry and searched, and the place found picked.
std::string toRoutePlan(const CityWorld& world, const std::string& street,
                        const std::string& number) {
    return std::string(PlatformRun::kToDestinationMenu) + "0 key RETURN\n" +
           "0 wait-text Cross street 60000\n"
           "0 type " +
           world.cityName() + "\n" + "0 wait-text " + world.cityName() + " 10000\n" +
           "0 key DOWN\n"
           "0 wait-text Postal code 10000\n"
           "0 type " +
           street + "\n" + "0 wait-text " + street + " 10000\n" +
           "0 key DOWN\n"
           "0 wait-text House num 10000\n"
           "0 key DOWN\n"
           "0 wait-text Search 10000\n"
           "0 key DOWN\n"
           "0 wait-text Search 10000\n"
           "0 type " +
           number + "\n" + "0 wait-text " + number + " 10000\n" +
           "0 key DOWN\n"
           "0 key RETURN\n"
           "0 wait-text Results 60000\n"
           "0 key RETURN\n"
           "0 wait-text No preferences 60000\n";
}

TEST(ReceiverChoiceEndToEnd, AChosenReceiverStaysChosenAndGuidesUntilTheTestDriveIsChosenAgain) {
    PlatformRun run(builtPrograms());
    std::string setup;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, setup)) << setup;

    // The receiver stands on a street of the server's world, then drives the route that the
    // server answers from there to a house of another street: a first part while guided, a
    // second while the map follows it.
    const CityWorld world(kWorldSeed);
    const std::vector<CityWorld::Address> addresses = world.sampleAddresses(2);
    ASSERT_EQ(addresses.size(), 2u);
    const CityWorld::Address& destination = addresses[0];
    const CityWorld::Point start = addresses[1].place.point;
    CityWorld::Place origin;
    ASSERT_EQ(world.findNearest(start, origin), CityWorld::kOk);
    std::vector<CityWorld::Piece> pieces;
    ASSERT_EQ(world.findRoute(origin, destination.place, pieces), CityWorld::kOk);
    const std::vector<CityWorld::Point> shape = routeShape(world, pieces);
    const double length = lengthOf(shape);
    // The guided part ends where the distance left is a tenth of a kilometre and 10 to 40 m,
    // which reads the same rounded or cut.
    int cruise = static_cast<int>((kGuidedM - driveLength(0)) / kCruiseMps);
    for (int i = 0; i < 5; ++i) {
        const double over = std::fmod(length - driveLength(cruise), 100);
        if (over >= 10 && over <= 40) break;
        ++cruise;
    }
    const double left = length - driveLength(cruise);
    const int followCruise = static_cast<int>((kFollowedM - driveLength(0)) / kCruiseMps);
    ASSERT_GT(left, driveLength(followCruise) + 100);
    const std::vector<Fix> guided = driveAlong(shape, 0, cruise);
    const std::vector<Fix> followed = driveAlong(shape, driveLength(cruise), followCruise);
    char leftText[32];
    std::snprintf(leftText, sizeof leftText, "%.1f km", std::floor(left / 100) / 10);
    const Degrees here = degreesOf(start);
    const Fix standing{here, 0, guided.front().course};
    const std::string street = world.streets().at(static_cast<size_t>(destination.street)).name;

    ASSERT_TRUE(layReceiver(run));

    // 1. The installer's test drive is on. Menu > GPS source > Bluetooth GPS, and the receiver
    // the vendor library finds (below the search-again row): back on the developer settings,
    // their last row reads what the choice stored.
    std::string script = chooseReceiver() + toTestDriveRow() + "500 shot 1-110-chosen\n";
    // 2. The row switched on, then left with the phone's back key: nothing is applied, and the
    // settings opened again read the stored value. Menu > OK then keeps the receiver.
    script +=
        "0 key RETURN\n"
        "0 wait-text ON 10000\n"
        "0 key ESCAPE\n"
        "0 wait-text Settings 10000\n" +
        std::string(kPreferencesToDeveloperSettings) + toTestDriveRow() + "500 shot 2-110-again\n" +
        kConfirm;
    // 3. The position screen shows where the receiver stands.
    script += std::string(kPreferencesToPositionScreen) + "0 wait-text " +
              shownCoordinate(here.latitude) +
              " 30000\n"
              "0 wait-text GPS position found 10000\n"
              "500 shot 3-101-receiver\n"
              "0 key F2\n"
              "0 wait-text Plan route 10000\n";
    // 4. A route to the destination's house, driven from here (the route plan's drive row):
    // guidance starts where the receiver stands and follows it down the route.
    const std::string number = std::to_string(destination.number);
    script += toRoutePlan(world, street, number) +
              "0 key RETURN\n"
              "0 wait-text km 60000\n"
              "500 shot 4-400-start\n"
              "0 wait-text " +
              leftText +
              " 120000\n"
              "1000 shot 4-400-driven\n";
    // 5. Back to the menu (the guidance menu's last row, the route question answered Yes: the
    // guidance ends), "My position" (the menu's second row) and its Menu > Follow me: the map
    // follows the receiver, which drives on meanwhile and stops; the ended route is not asked for
    // again.
    script +=
        "0 key F1\n"
        "0 key UP\n"
        "0 key RETURN\n"
        "0 wait-text A route is active 60000\n"
        "0 key F1\n"
        "0 wait-text Plan route 60000\n"
        "1000 key DOWN\n"
        "300 key RETURN\n"
        "0 wait-text Back 10000\n"
        "1000 key F1\n"
        "0 wait-text Follow me 10000\n"
        "1000 key DOWN\n300 key DOWN\n300 key DOWN\n300 key RETURN\n"
        "3000 shot 5-500-following\n"
        "" +
        std::to_string(followed.size() * 1000) +
        " shot 5-500-followed\n"
        "0 key F2\n"
        "0 wait-text Plan route 10000\n";
    // 6. The test drive chosen again as the README says: its row switched on, then Menu > OK.
    // The receiver still sends, but is no longer read: with no route to drive, the position
    // screen searches once its last fix is older than 15 s.
    script += std::string(kToPreferences) + kPreferencesToDeveloperSettings + toTestDriveRow() +
              "0 key RETURN\n"
              "0 wait-text ON 10000\n" +
              kConfirm + kPreferencesToPositionScreen +
              "0 wait-text Searching for GPS 40000\n"
              "500 shot 6-101-test-drive\n"
              "0 quit\n";

    // The receiver as the program reads it: nothing until it is chosen; then a fix a second,
    // standing still, until guidance shows its distance; the first part of the drive; standing
    // at its end until the map's menu offers to follow; the second part; standing again. Each
    // cycle is sent a second after the one before, so a part is written at once and standing
    // starts when it has been sent.
    const std::filesystem::path capture = run.device() / "receiver.nmea";
    int cycle = 0;
    auto send = [&](const Fix& fix) {
        std::ofstream(capture, std::ios::binary | std::ios::app) << fixCycle(cycle++, fix);
    };
    auto drive = [&](const std::vector<Fix>& part) {
        for (const Fix& fix : part) send(fix);
        return static_cast<int>(part.size());
    };
    // A script that stopped (its step's text did not come) ends the program: the receiver stops
    // with it.
    auto stopped = [&] {
        return run.deviceText("log.txt").find("input script:") != std::string::npos;
    };
    auto stand = [&](const Fix& at, int sentAfterS, const std::function<bool()>& until) {
        for (int s = 0; s < kStandLimitS && !until() && !stopped(); ++s) {
            if (s >= sentAfterS) send(at);
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    };
    auto receiver = [&] {
        stand(standing, kStandLimitS, [&] {
            return run.deviceText("log.txt").find("vendor: select") != std::string::npos;
        });
        stand(standing, 0, [&] { return drawnEndingWith(run, " km"); });
        stand(guided.back(), drive(guided), [&] { return drawnEndingWith(run, "Follow me"); });
        (void)drive(followed);
        for (int i = 0; i < kStandLimitS; ++i) send(followed.back());
    };
    const bool ended = run.runProgram(script, kProgramLimitMs, receiver);
    if (!ended) run.keep();
    ASSERT_TRUE(ended) << "kelvornav did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_EQ(run.deviceText("log.txt").find("input script:"), std::string::npos)
        << run.deviceText("log.txt");
    EXPECT_NE(run.deviceText("log.txt").find("vendor: select 000A3A58F310\n"), std::string::npos);

    // The developer settings read OFF after the choice and again after the back key.
    const std::vector<PlatformRun::Drawn> drawn =
        PlatformRun::drawnTexts(run.deviceText("log/texts"));
    const size_t chosen = PlatformRun::findText(drawn, "BT-Q818");
    EXPECT_EQ(testDriveRowAfter(drawn, chosen), "OFF") << "the row kept the test drive";
    const size_t again =
        PlatformRun::findText(drawn, "Developer", PlatformRun::findText(drawn, "Settings", chosen));
    EXPECT_EQ(testDriveRowAfter(drawn, again), "OFF") << "the back key applied the row";

    // One route, from where the receiver stood: guidance followed the receiver without asking
    // for another, and none was asked for after the guidance ended.
    const std::vector<std::string> routes = requestsOf(run, "type=4");
    ASSERT_FALSE(routes.empty());
    Degrees routeOrigin;
    ASSERT_TRUE(pointOf(routes.front(), "origin", routeOrigin)) << routes.front();
    EXPECT_LT(metresBetween(routeOrigin, here), 5) << routes.front();
    EXPECT_EQ(routes.size(), 1u) << routes.back();

    // The map asked for views round the receiver as it drove on: the farthest lies well into
    // the second part.
    size_t farthest = 0;
    for (const std::string& line : requestsOf(run, "type=6")) {
        Degrees centre;
        if (!pointOf(line, "centre", centre)) continue;
        for (size_t i = 0; i < followed.size(); ++i) {
            if (metresBetween(centre, followed[i].at) < kCruiseMps) {
                farthest = std::max(farthest, i);
            }
        }
    }
    EXPECT_GE(farthest, followed.size() / 2) << "the map did not follow the receiver";

    if (::testing::Test::HasFailure()) run.keep();
}

// How many times a drawn text holds the part.
size_t drawnCount(const PlatformRun& run, const std::string& part) {
    size_t count = 0;
    for (const PlatformRun::Drawn& drawn : PlatformRun::drawnTexts(run.deviceText("log/texts"))) {
        if (drawn.text.find(part) != std::string::npos) ++count;
    }
    return count;
}

// The first fix of a capture of the test data, in millionths of a degree.
constexpr Degrees kCaptureFix{34032940, -117747123};
// A line of the area text as the message box wraps it.
constexpr char kAreaLine[] = "outside the area";

// A receiver of the test data, which lies far from the stand-in's world: its fix is shown, and a
// route planned from it is refused with the text that says so, as often as it is planned.
TEST(ReceiverChoiceEndToEnd, AReceiverOutsideTheWorldShowsItsFixAndARouteFromItGetsTheAreaText) {
    PlatformRun run(builtPrograms());
    std::string setup;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, setup)) << setup;
    std::ifstream in(std::string(KELVOR_TESTDATA_DIR) + "/nmea/bt-q818.log", std::ios::binary);
    const std::string capture((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    ASSERT_FALSE(capture.empty());
    const CityWorld world(kWorldSeed);
    const CityWorld::Address destination = world.sampleAddresses(1).at(0);
    const std::string street = world.streets().at(static_cast<size_t>(destination.street)).name;
    const std::string number = std::to_string(destination.number);

    ASSERT_TRUE(layReceiver(run));

    // 1. The receiver chosen as the README says, its fix on the position screen, and the map
    // of "My position" (the menu's second row) asked for around it.
    std::string script = chooseReceiver() + kConfirm + kPreferencesToPositionScreen +
                         "0 wait-text " + shownCoordinate(kCaptureFix.latitude) +
                         " 30000\n"
                         "0 wait-text GPS position found 10000\n"
                         "500 shot 1-101-elsewhere\n"
                         "0 key F2\n"
                         "0 wait-text Plan route 10000\n"
                         "1000 key DOWN\n"
                         "300 key RETURN\n"
                         "0 wait-text Back 10000\n"
                         "3000 shot 1-500-map\n"
                         "0 key F2\n"
                         "0 wait-text Plan route 10000\n";
    // 2. A route from there to a house of the world: refused with the area text.
    const std::string toHouse = toRoutePlan(world, street, number);
    script += toHouse +
              "0 key RETURN\n"
              "0 wait-text outside the area 60000\n"
              "500 shot 2-refused\n";
    // 3. Once the text has gone, the route plan again, its drive row chosen: planned again, and
    // refused again.
    script +=
        "0 wait-text Drive 20000\n"
        "500 shot 3-300-again\n"
        "0 key RETURN\n"
        "0 wait-text outside the area 60000\n"
        "500 shot 3-refused\n"
        "0 wait-text Drive 20000\n"
        "0 quit\n";

    // The receiver sends its capture again and again once it is chosen, so that its fix stays
    // current while the user plans.
    const std::filesystem::path port = run.device() / "receiver.nmea";
    auto stopped = [&] {
        return run.deviceText("log.txt").find("input script:") != std::string::npos;
    };
    auto receiver = [&] {
        for (int s = 0; s < kStandLimitS && !stopped() &&
                        run.deviceText("log.txt").find("vendor: select") == std::string::npos;
             ++s) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        for (int s = 0; s < kStandLimitS && !stopped() && drawnCount(run, kAreaLine) < 2; ++s) {
            if (s % 8 == 0) std::ofstream(port, std::ios::binary | std::ios::app) << capture;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    };
    const bool ended = run.runProgram(script, kProgramLimitMs, receiver);
    if (!ended) run.keep();
    ASSERT_TRUE(ended) << "kelvornav did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_EQ(run.deviceText("log.txt").find("input script:"), std::string::npos)
        << run.deviceText("log.txt");

    // Two routes asked for from where the receiver is, each refused as outside the world; the
    // user read the area text each time, and never another server text.
    const std::vector<std::string> routes = requestsOf(run, "type=4");
    ASSERT_EQ(routes.size(), 2u) << run.folderText("navserver.log");
    for (const std::string& route : routes) {
        Degrees origin;
        ASSERT_TRUE(pointOf(route, "origin", origin)) << route;
        EXPECT_LT(metresBetween(origin, kCaptureFix), 5) << route;
        EXPECT_NE(route.find(" answers=error-55 "), std::string::npos) << route;
    }
    EXPECT_EQ(drawnCount(run, kAreaLine), 2u);
    const std::vector<std::string> views = requestsOf(run, "type=6");
    EXPECT_TRUE(std::any_of(views.begin(), views.end(), [](const std::string& view) {
        Degrees centre;
        return pointOf(view, "centre", centre) && metresBetween(centre, kCaptureFix) < 100;
    })) << run.folderText("navserver.log");
    EXPECT_EQ(drawnCount(run, "not supported"), 0u);

    if (::testing::Test::HasFailure()) run.keep();
}

}  // namespace
}  // namespace kelvor
