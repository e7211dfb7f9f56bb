// The main road through the platform layer, as the phone build runs it: the real kelvornav
// program, headless, on a device folder that devicesetup prepared, against navserver started as
// a process with the build's packs and a log file, fed by the road's input script with the
// stand-in's recording switches on. What the user saw and heard is read from the recordings.
// The contacts road runs the Contacts application's stand-in beside the program, as a user
// would switch to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "navigation/render/MapOverlay.h"
#include "navigation/render/Surface565.h"
#include "platform/winapi/png/PngFile.h"
#include "tests/apps/BuiltPrograms.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PlatformRun.h"
#include "tests/support/VirtualServer.h"
#include "tools/promptclips/PlayedPrompts.h"
#include "tools/respack/ImageRecipeTable.h"
// After the test framework, whose names the X headers' macros (None, Bool) would change.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kelvor {
namespace {

namespace fs = std::filesystem;

// Guard time only: the program ends by itself long before (the test drive runs at twice its
// speed).
constexpr int kProgramLimitMs = 600000;
constexpr int kInvokeLimitMs = 60000;
constexpr uint32_t kWorldSeed = 7;

// A value of navserver's log line: name="text" or name=number.
std::string valueOf(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + name.size() + 2;
    if (from < line.size() && line[from] == '"') {
        return line.substr(from + 1, line.find('"', from + 1) - from - 1);
    }
    return line.substr(from, line.find(' ', from) - from);
}

// Metres between two positions in millionths of a degree (a town's distances: flat earth).
double metresBetween(int32_t latitudeA, int32_t longitudeA, int32_t latitudeB, int32_t longitudeB) {
    constexpr double kMetresPerMicrodegree = 0.111195;
    const double north = (latitudeA - latitudeB) * kMetresPerMicrodegree;
    const double east = (longitudeA - longitudeB) * kMetresPerMicrodegree *
                        std::cos((latitudeA + latitudeB) / 2.0 * 1e-6 * M_PI / 180.0);
    return std::hypot(north, east);
}

// How far a position of navserver's log ("lat,lon") lies from an address's house, in metres.
double metresFrom(const std::string& position, const PlatformRun::Address& house) {
    const size_t comma = position.find(',');
    if (comma == std::string::npos) return 1e9;
    return metresBetween(std::atoi(position.c_str()), std::atoi(position.c_str() + comma + 1),
                         house.latitude, house.longitude);
}

// A turn of the route as navserver's turn log names it.
struct Turn {
    std::string street;
    int side = 0;
};

// The side of a turn's clip (1 right, -1 left, 0 straight); false for any other clip, the
// destination's sides ("dest_on_left") among them.
bool sideOf(const std::string& clip, int& side) {
    if (clip.starts_with("dest_")) return false;
    for (const auto& [ending, value] :
         {std::pair<const char*, int>{"_right", 1}, {"_left", -1}, {"_straight", 0}}) {
        if (clip.ends_with(ending)) {
            side = value;
            return true;
        }
    }
    return false;
}

// What a guidance prompt announces: a turn (its side) or the arrival; and the turn that its
// "then" part names after it, a preview of the next turn, which still has a prompt of its own.
struct Announcement {
    enum Kind { kNothing, kTurn, kArrival } kind = kNothing;
    int side = 0;
    bool then = false;
    int thenSide = 0;
};

Announcement announcementOf(const std::vector<std::string>& clips) {
    Announcement said;
    bool afterThen = false;
    for (const std::string& clip : clips) {
        int side = 0;
        if (clip == "conn_then") {
            afterThen = true;
        } else if (afterThen) {
            if (!said.then && sideOf(clip, side)) {
                said.then = true;
                said.thenSide = side;
            }
        } else if (said.kind == Announcement::kNothing && clip.starts_with("dest_")) {
            said.kind = Announcement::kArrival;
        } else if (said.kind == Announcement::kNothing && sideOf(clip, side)) {
            said.kind = Announcement::kTurn;
            said.side = side;
        }
    }
    return said;
}

// Whether a 240 x 320 picture was read and has more than one colour.
bool readShot(const fs::path& path, std::vector<uint16_t>& pixels) {
    int32_t width = 0;
    int32_t height = 0;
    return readPng(path.string(), pixels, width, height) && width == 240 && height == 320 &&
           std::any_of(pixels.begin(), pixels.end(),
                       [&](uint16_t p) { return p != pixels.front(); });
}

// Where a sign of one colour (ink) stands in a 240 x 320 shot and whether it stands on a line of
// another colour: the line's pixels lie on both sides of the sign, across it one way or the
// other, and round it the picture has more colours than the two (a drawn map, not one ground).
struct SignOnLine {
    int32_t pixels = 0;  // of the sign's ink
    int32_t left = 240;
    int32_t right = -1;
    int32_t top = 320;
    int32_t bottom = -1;
    bool across = false;
    size_t colours = 0;  // round the sign, neither ink nor line
};

SignOnLine signOnLine(const std::vector<uint16_t>& pixels, uint16_t ink, uint16_t line) {
    constexpr int32_t kW = 240;
    constexpr int32_t kH = 320;
    const auto at = [&](int32_t x, int32_t y) {
        return x < 0 || y < 0 || x >= kW || y >= kH ? uint16_t{0}
                                                    : pixels[static_cast<size_t>(y * kW + x)];
    };
    SignOnLine out;
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            if (at(x, y) == ink) {
                ++out.pixels;
                out.left = std::min(out.left, x);
                out.right = std::max(out.right, x);
                out.top = std::min(out.top, y);
                out.bottom = std::max(out.bottom, y);
            }
        }
    }
    if (out.pixels == 0) return out;
    // The line within a few pixels of the sign's box: beside it on both sides, or above and
    // below it.
    constexpr int32_t kReach = 6;
    const auto lineIn = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                if (at(x, y) == line) return true;
            }
        }
        return false;
    };
    out.across = (lineIn(out.left - kReach, out.top, out.left - 1, out.bottom) &&
                  lineIn(out.right + 1, out.top, out.right + kReach, out.bottom)) ||
                 (lineIn(out.left, out.top - kReach, out.right, out.top - 1) &&
                  lineIn(out.left, out.bottom + 1, out.right, out.bottom + kReach));
    std::vector<uint16_t> seen;
    const int32_t cx = (out.left + out.right) / 2;
    const int32_t cy = (out.top + out.bottom) / 2;
    for (int32_t y = cy - 40; y <= cy + 40; ++y) {
        for (int32_t x = cx - 40; x <= cx + 40; ++x) {
            const uint16_t p = at(x, y);
            if (p != ink && p != line && std::find(seen.begin(), seen.end(), p) == seen.end()) {
                seen.push_back(p);
            }
        }
    }
    out.colours = seen.size();
    return out;
}

// The picture of the program's window that the X server shows, taken from the server: the first
// viewable window of the screen whose size is the phone's (the stand-in's zoom is 1 on the demo
// phone), as RGB565 pixels like the program's own shots; false when there is none.
bool pictureOnServer(const std::string& displayName, std::vector<uint16_t>& pixels) {
    ::Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) return false;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    bool found = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable || attributes.width != 240 ||
                attributes.height != 320) {
                continue;
            }
            XImage* image = XGetImage(display, children[i], 0, 0, 240, 320, AllPlanes, ZPixmap);
            if (image == nullptr) continue;
            pixels.assign(240 * 320, 0);
            for (int y = 0; y < 320; ++y) {
                for (int x = 0; x < 240; ++x) {
                    const unsigned long pixel = XGetPixel(image, x, y);
                    pixels[y * 240 + x] = static_cast<uint16_t>(((pixel >> 19) & 31) << 11 |
                                                                ((pixel >> 10) & 63) << 5 |
                                                                ((pixel >> 3) & 31));
                }
            }
            XDestroyImage(image);
            found = true;
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

class DemoEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(run.ready()); }
    void TearDown() override {
        if (::testing::Test::HasFailure()) run.keep();
    }

    // A road's template (scripts/NAME.script.in) with the addresses filled in, and nothing
    // else changed.
    static std::string script(const std::vector<PlatformRun::Address>& addresses,
                              const std::string& name = "main-road") {
        std::string text =
            PlatformRun::readText(fs::path(KELVOR_SOURCE_DIR) / "scripts" / (name + ".script.in"));
        std::vector<std::pair<std::string, std::string>> fills;
        for (size_t i = 0; i < addresses.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            fills.insert(fills.end(), {{"@CITY" + n + "@", addresses[i].city},
                                       {"@STREET" + n + "@", addresses[i].street},
                                       {"@NUMBER" + n + "@", addresses[i].number}});
        }
        for (const auto& [mark, value] : fills) {
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
                text.replace(at, mark.size(), value);
                at += value.size();
            }
        }
        return text;
    }

    // What the kept played files announce, in order; heard gets every prompt's clips. Every
    // kept file must be the sound pack's clips joined whole.
    std::vector<Announcement> announcements(std::string& heard) {
        PlayedPrompts clips;
        EXPECT_TRUE(clips.loadPack(fs::path(KELVOR_RUNTIME_ROOT) / "res" / "s"));
        std::vector<Announcement> said;
        for (const std::vector<std::string>& prompt : clips.splitPlayed(run.device() / "played")) {
            EXPECT_FALSE(prompt.empty());
            for (const std::string& clip : prompt) heard += clip + " ";
            heard += "| ";
            EXPECT_TRUE(prompt.empty() || prompt.back() != "?") << heard;
            if (const Announcement one = announcementOf(prompt);
                one.kind != Announcement::kNothing) {
                said.push_back(one);
            }
        }
        return said;
    }

    PlatformRun run{builtPrograms()};
};

TEST_F(DemoEndToEnd, TheRoadThroughThePlatformLayer) {
    std::string failure;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, failure)) << failure;
    const std::vector<PlatformRun::Address> two = run.addresses(2, kWorldSeed);
    ASSERT_EQ(two.size(), 2u);

    ASSERT_TRUE(run.runProgram(script(two), kProgramLimitMs)) << "kelvornav did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    // The script ran every line: a failed one is reported in the device's log.
    EXPECT_EQ(run.deviceText("log.txt").find("input script:"), std::string::npos)
        << run.deviceText("log.txt");

    // The screens passed: each shot a 240 x 320 picture that is not blank.
    const fs::path shots = run.folder() / "shots";
    for (const char* shot : {"01-start", "01-4", "01-100", "02-600", "03-601-empty", "03-601",
                             "03-602", "03-300", "04-600", "04-601", "04-602", "05-400",
                             "06-400-turn", "06-400-arrived", "07-100", "07-4"}) {
        std::vector<uint16_t> pixels;
        EXPECT_TRUE(readShot(shots / (std::string(shot) + ".png"), pixels)) << shot;
    }
    // The typed address shows in the entry's fields: the rows below the title and notice
    // changed, and the street was drawn on the window by its field while the entry was up.
    std::vector<uint16_t> empty;
    std::vector<uint16_t> typed;
    ASSERT_TRUE(readShot(shots / "03-601-empty.png", empty));
    ASSERT_TRUE(readShot(shots / "03-601.png", typed));
    int changed = 0;
    for (size_t i = 240 * 80; i < empty.size() * 85 / 100; ++i) {
        changed += empty[i] != typed[i] ? 1 : 0;
    }
    EXPECT_GT(changed, 200);
    const std::vector<PlatformRun::Drawn> drawn =
        PlatformRun::drawnTexts(run.deviceText("log/texts"));
    const size_t entry = PlatformRun::findText(drawn, "Enter address");
    const size_t results = PlatformRun::findText(drawn, "Results", entry);
    ASSERT_LT(results, drawn.size());
    bool inField = false;
    for (size_t i = entry; i < results; ++i) {
        inField |= drawn[i].text == two[0].street && drawn[i].surface.rfind("window:", 0) == 0;
    }
    EXPECT_TRUE(inField) << "the typed street was not drawn in its field";
    // The route plan names the destination's street.
    const size_t plan = PlatformRun::findText(drawn, "No preferences", results);
    ASSERT_LT(plan, drawn.size());
    EXPECT_LT(PlatformRun::findText(drawn, two[0].street, results), plan);

    // What the server was asked: the session, two address searches of what was typed, one
    // route, the background map; no error answer. Its turn log names the route's turns.
    std::vector<std::string> searches;
    std::vector<std::string> routes;
    std::vector<Turn> turns;
    bool session = false;
    bool map = false;
    for (const std::string& line : PlatformRun::linesOf(run.folderText("navserver.log"))) {
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
        session |= line.rfind("type=8 ", 0) == 0;
        map |= line.rfind("type=6 ", 0) == 0;
        if (line.rfind("type=2 ", 0) == 0) searches.push_back(line);
        if (line.rfind("type=4 ", 0) == 0) routes.push_back(line);
        if (line.rfind("turn ", 0) == 0) {
            turns.push_back({valueOf(line, "street"), std::atoi(valueOf(line, "side").c_str())});
        }
    }
    EXPECT_TRUE(session);
    EXPECT_TRUE(map);
    ASSERT_EQ(searches.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(searches[i].find("answers=4,"), std::string::npos) << searches[i];
        EXPECT_EQ(valueOf(searches[i], "city"), two[i].city) << searches[i];
        EXPECT_EQ(valueOf(searches[i], "street"), two[i].street) << searches[i];
        EXPECT_EQ(valueOf(searches[i], "number"), two[i].number) << searches[i];
    }
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_NE(routes[0].find("answers=18,5,6,"), std::string::npos) << routes[0];
    // The drive goes from the second typed house to the first: the typed numbers were found.
    EXPECT_LT(metresFrom(valueOf(routes[0], "origin"), two[1]), 30.0) << routes[0];
    EXPECT_LT(metresFrom(valueOf(routes[0], "end"), two[0]), 30.0) << routes[0];
    ASSERT_FALSE(turns.empty());

    // During the drive (from the route's wait dialog on) the streets of the turns were drawn.
    const size_t guidance = PlatformRun::findText(drawn, "Calculating", plan);
    for (const Turn& turn : turns) {
        EXPECT_LT(PlatformRun::findText(drawn, turn.street, guidance), drawn.size()) << turn.street;
    }

    // What the user heard: the prompts announce the route's turns in the turn log's order,
    // each turn by one prompt of its side (a "then" naming the next turn's side), and end with
    // the arrival, heard once.
    std::string heard;
    const std::vector<Announcement> said = announcements(heard);
    ASSERT_EQ(said.size(), turns.size() + 1) << heard;
    for (size_t i = 0; i < turns.size(); ++i) {
        EXPECT_EQ(said[i].kind, Announcement::kTurn) << i << ": " << heard;
        EXPECT_EQ(said[i].side, turns[i].side) << turns[i].street << ": " << heard;
        if (said[i].then) {
            ASSERT_LT(i + 1, turns.size()) << heard;
            EXPECT_EQ(said[i].thenSide, turns[i + 1].side) << turns[i + 1].street << ": " << heard;
        }
    }
    EXPECT_EQ(said.back().kind, Announcement::kArrival) << heard;
}

// A contact's "Navigate to Home" from the Contacts application while the program shows its
// menu: the Contacts host runs the extension's command, which finds the program running and
// hands it the contact's home address through the message queue; the program comes to the
// front, searches the address as given (nothing typed), and from the place picked the road goes
// on as the main road's to the arrival and the exit. The program runs as the demo runs it for a
// user with a display: its window shown on an X server, which shows the menu as the program's
// own shot of it holds it.
TEST_F(DemoEndToEnd, TheContactsRoadThroughThePlatformLayer) {
    const VirtualServer screen("640x480x24");
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start";
    run.showOn(screen.name());
    const std::vector<PlatformRun::Address> three = run.addresses(3, kWorldSeed);
    ASSERT_EQ(three.size(), 3u);
    const PlatformRun::Address& home = three[2];
    std::ofstream(run.folder() / "contacts.in")
        << "contact 21\nfirst Anna\nlast Berg\nhome street " << home.number << " " << home.street
        << "\nhome city " << home.city << "\nhome postal " << home.postcode
        << "\nhome country United Kingdom\n";
    std::string failure;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, failure,
                               {"--outlook", KELVOR_POCKET_OUTLOOK, "--contacts",
                                (run.folder() / "contacts.in").string()}))
        << failure;
    const std::vector<std::string> hostEnvironment{"KELVOR_DEVICE=" + run.device().string(),
                                                   "KELVOR_ROOT=" + run.root().string()};
    ChildProcess registration({KELVOR_CONTACTSHOST, "register", KELVOR_CONTACTS_MENU},
                              hostEnvironment, (run.folder() / "register.out").string());
    ASSERT_TRUE(registration.started() && registration.wait(kInvokeLimitMs) &&
                registration.exitCode() == 0)
        << registration.output();

    // Once the menu is shot (and seen on the X server), the user of the Contacts application
    // picks the command.
    std::vector<uint16_t> onServer;
    bool menuShown = false;
    bool hostEnded = false;
    int hostCode = -1;
    std::string hostOutput;
    const auto invoke = [&] {
        const fs::path menuShot = run.folder() / "shots" / "c1-100.png";
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramLimitMs);
        while (!fs::exists(menuShot) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The shot is written once taken: a partly written file reads as no picture yet. The
        // X server may show the frame a while after the program took it (on a loaded machine,
        // seconds): the menu stays until the command below, so the wait costs only its time.
        std::vector<uint16_t> shot;
        const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < shown &&
               (!readShot(menuShot, shot) || !pictureOnServer(screen.name(), onServer) ||
                onServer != shot)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        menuShown = !shot.empty() && onServer == shot;
        ChildProcess host({KELVOR_CONTACTSHOST, "invoke", "21", "Navigate to Home"},
                          hostEnvironment, (run.folder() / "invoke.out").string());
        hostEnded = host.started() && host.wait(kInvokeLimitMs);
        hostCode = host.exitCode();
        hostOutput = host.output();
    };
    ASSERT_TRUE(run.runProgram(script(three, "contacts-road"), kProgramLimitMs, invoke))
        << "kelvornav did not end";
    EXPECT_TRUE(menuShown) << (onServer.empty() ? "no window of the phone's size on the X server"
                                                : "the X window differs from the menu's shot");
    EXPECT_TRUE(hostEnded);
    EXPECT_EQ(hostCode, 0) << hostOutput;
    EXPECT_EQ(hostOutput, "0\n");
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    const std::string log = run.deviceText("log.txt");
    EXPECT_EQ(log.find("input script:"), std::string::npos) << log;
    // The program was running: the request brought its window to the front, and the shell
    // started nothing.
    EXPECT_NE(log.find("window activated: "), std::string::npos) << log;
    EXPECT_EQ(log.find("shell execute: "), std::string::npos) << log;
    for (const char* shot : {"c1-100", "c2-602", "c3-300", "c5-400", "c6-400-arrived"}) {
        std::vector<uint16_t> pixels;
        EXPECT_TRUE(readShot(run.folder() / "shots" / (std::string(shot) + ".png"), pixels))
            << shot;
    }

    // The server was asked for the contact's address as the contact holds it, then for the
    // typed start point, then for the route between them; no error answer.
    std::vector<std::string> searches;
    std::vector<std::string> routes;
    for (const std::string& line : PlatformRun::linesOf(run.folderText("navserver.log"))) {
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
        if (line.rfind("type=2 ", 0) == 0) searches.push_back(line);
        if (line.rfind("type=4 ", 0) == 0 && searches.size() == 2) routes.push_back(line);
    }
    ASSERT_EQ(searches.size(), 2u) << run.folderText("navserver.log");
    EXPECT_NE(searches[0].find("answers=4,"), std::string::npos) << searches[0];
    EXPECT_EQ(valueOf(searches[0], "city"), home.city) << searches[0];
    EXPECT_EQ(valueOf(searches[0], "street"), home.number + " " + home.street) << searches[0];
    EXPECT_EQ(valueOf(searches[0], "postcode"), home.postcode) << searches[0];
    EXPECT_EQ(valueOf(searches[0], "number"), "") << searches[0];
    EXPECT_EQ(valueOf(searches[1], "street"), three[1].street) << searches[1];
    ASSERT_EQ(routes.size(), 1u) << run.folderText("navserver.log");
    EXPECT_NE(routes[0].find("answers=18,5,6,"), std::string::npos) << routes[0];
    EXPECT_LT(metresFrom(valueOf(routes[0], "origin"), three[1]), 30.0) << routes[0];
    // The house number in the contact's street line found the house.
    EXPECT_LT(metresFrom(valueOf(routes[0], "end"), home), 30.0) << routes[0];
    // The place found is listed as the house, its number in front of the street, as the user
    // knows the contact's home.
    const std::vector<PlatformRun::Drawn> drawn =
        PlatformRun::drawnTexts(run.deviceText("log/texts"));
    const size_t found =
        PlatformRun::findText(drawn, home.street, PlatformRun::findText(drawn, "Results: 1"));
    ASSERT_LT(found, drawn.size()) << run.deviceText("log/texts");
    EXPECT_TRUE(drawn[found].text.starts_with(home.number + " " + home.street))
        << drawn[found].text;

    std::string heard;
    const std::vector<Announcement> said = announcements(heard);
    ASSERT_FALSE(said.empty()) << heard;
    EXPECT_EQ(said.back().kind, Announcement::kArrival) << heard;
}

// With traffic the route is offered as alternatives; the one through the jam taken, a traffic
// update asked for on the guidance screen makes the screen show the jam ahead, and its sign on
// the road as the drive nears it; a second update brings an offer, which the traffic alert
// announces whole.
TEST_F(DemoEndToEnd, TheJamAheadOnADriveWithTraffic) {
    std::string failure;
    ASSERT_TRUE(
        run.setUpPhone(kWorldSeed, failure, {}, {"--traffic", "--traffic-offer-at", "2"}))
        << failure;
    const std::vector<PlatformRun::Address> two = run.addresses(2, kWorldSeed);
    ASSERT_EQ(two.size(), 2u);

    ASSERT_TRUE(run.runProgram(script(two, "traffic-road"), kProgramLimitMs))
        << "kelvornav did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_EQ(run.deviceText("log.txt").find("input script:"), std::string::npos)
        << run.deviceText("log.txt");
    for (const char* shot : {"05-408", "05-400"}) {
        std::vector<uint16_t> pixels;
        EXPECT_TRUE(readShot(run.folder() / "shots" / (std::string(shot) + ".png"), pixels))
            << shot;
    }
    // Near the jam, its sign (the picture of a general traffic event, the kind the server's jams
    // carry) stands on the route's line of the day map, on a drawn map.
    std::vector<uint16_t> event;
    ASSERT_TRUE(readShot(run.folder() / "shots" / "06-400-event.png", event));
    ImageRecipeTable::Recipe sign;
    ASSERT_TRUE(ImageRecipeTable::find("traffic/general", sign));
    const SignOnLine found =
        signOnLine(event, Surface565::toRgb565(ImageRecipeTable::colourOf(sign.ink)),
                   Surface565::toRgb565(MapOverlay(MapOverlay::kDay, 100).route));
    EXPECT_GT(found.pixels, 40) << "no sign in the shot";
    // One sign, not a second one in the map's corner.
    EXPECT_LT(found.right - found.left, 30);
    EXPECT_LT(found.bottom - found.top, 30);
    EXPECT_TRUE(found.across) << "the sign at " << found.left << "," << found.top
                              << " does not stand on the route";
    EXPECT_GE(found.colours, 3u) << "the map round the sign is not drawn";

    // The server offered the alternatives, served the one picked by its id, and answered the
    // update; no error answer.
    std::vector<std::string> routes;
    std::vector<std::string> updates;
    for (const std::string& line : PlatformRun::linesOf(run.folderText("navserver.log"))) {
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
        if (line.rfind("type=4 ", 0) == 0) routes.push_back(line);
        if (line.rfind("type=14 ", 0) == 0) updates.push_back(line);
    }
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_NE(routes[0].find("answers=18,33,"), std::string::npos) << routes[0];
    EXPECT_TRUE(routes[0].ends_with(" traffic")) << routes[0];
    EXPECT_NE(routes[1].find("answers=18,5,6,"), std::string::npos) << routes[1];
    EXPECT_NE(routes[1].find(" route="), std::string::npos) << routes[1];
    EXPECT_FALSE(updates.empty());

    // After the pick the guidance screen drew the jam's delay, which it shows only while an
    // event lies ahead on the route.
    const std::vector<PlatformRun::Drawn> drawn =
        PlatformRun::drawnTexts(run.deviceText("log/texts"));
    const size_t offer = PlatformRun::findText(drawn, "Route A");
    ASSERT_LT(offer, drawn.size());
    bool delayShown = false;
    for (size_t i = offer; i < drawn.size(); ++i) {
        const std::string& text = drawn[i].text;
        delayShown |=
            text.starts_with("+") && text.ends_with(" min") && std::atoi(text.c_str() + 1) > 0;
    }
    EXPECT_TRUE(delayShown) << "no delay of a jam ahead was drawn";

    // The alert, as the kept played files say it: the lead-in, the traffic on the route with
    // the band of its delay (or none), and the alternatives offered.
    PlayedPrompts clips;
    ASSERT_TRUE(clips.loadPack(fs::path(KELVOR_RUNTIME_ROOT) / "res" / "s"));
    std::string heard;
    bool alerted = false;
    for (const std::vector<std::string>& prompt : clips.splitPlayed(run.device() / "played")) {
        for (const std::string& clip : prompt) heard += clip + " ";
        heard += "| ";
        alerted |= prompt.size() == 4 && prompt[0] == "notice_attention" &&
                   ((prompt[1] == "traffic_on_route" && prompt[2] == "traffic_no_delay") ||
                    (prompt[1] == "traffic_delay" && prompt[2].starts_with("delay_"))) &&
                   prompt[3] == "notice_alternatives";
    }
    EXPECT_TRUE(alerted) << heard;
    EXPECT_EQ(updates.size(), 2u);
}

}  // namespace
}  // namespace kelvor
