// The main road through the platform layer, as the phone build runs it: the real kelvornav
// program, headless, on a device folder that devicesetup prepared, against navserver started as
// a process with the build's packs and a log file, fed by the road's input script with the
// stand-in's recording switches on. What the user saw and heard is read from the recordings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/winapi/png/PngFile.h"
#include "tests/support/ChildProcess.h"


namespace kelvor {
namespace {

namespace fs = std::filesystem;

// Guard times only: the program ends by itself long before.
constexpr int kProgramLimitMs = 240000;
constexpr int kToolLimitMs = 30000;
constexpr uint32_t kWorldSeed = 7;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

using Child = ChildProcess;

// Runs a tool to its end; its output, or "" with ok false.
std::string runTool(const std::vector<std::string>& args, const fs::path& output, bool& ok) {
    Child child(args, {}, output.string());
    ok = child.started() && child.wait(kToolLimitMs) && child.exitCode() == 0;
    return readText(output);
}

struct Address {
    std::string city, street, number;
};

class DemoEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelvor-demo-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        root = folder / "root";
        device = folder / "device";
        std::error_code failure;
        fs::create_directories(root, failure);
        fs::copy(fs::path(KELVOR_RUNTIME_ROOT) / "res", root / "res", fs::copy_options::recursive,
                 failure);
        ASSERT_FALSE(failure) << failure.message();
    }
    void TearDown() override {
        server.reset();
        std::error_code ignored;
        if (!::testing::Test::HasFailure()) fs::remove_all(folder, ignored);
    }

    // navserver on a free port; the port, or -1.
    int startServer() {
        const std::string res = std::string(KELVOR_RUNTIME_ROOT) + "/res";
        server = std::make_unique<Child>(
            std::vector<std::string>{KELVOR_NAVSERVER, "--port", "0", "--world-seed",
                                     std::to_string(kWorldSeed), "--res", res, "--log",
                                     (folder / "navserver.log").string()},
            std::vector<std::string>{}, (folder / "navserver.out").string());
        for (int i = 0; i < 200 && server->started(); ++i) {
            const std::string out = readText(folder / "navserver.out");
            const size_t at = out.find("127.0.0.1:");
            if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
                return std::atoi(out.c_str() + at + 10);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    std::vector<Address> addresses() {
        bool ok = false;
        const std::string out = runTool(
            {KELVOR_NAVSERVER, "--addresses", "2", "--world-seed", std::to_string(kWorldSeed)},
            folder / "addresses.txt", ok);
        std::vector<Address> found;
        for (const std::string& line : linesOf(out)) {
            std::istringstream fields(line);
            Address address;
            std::getline(fields, address.city, '\t');
            std::getline(fields, address.street, '\t');
            std::getline(fields, address.number, '\t');
            found.push_back(address);
        }
        return ok ? found : std::vector<Address>{};
    }

    // The road's template with the two addresses filled in, and nothing else changed.
    std::string script(const std::vector<Address>& two) {
        std::string text = readText(fs::path(KELVOR_SOURCE_DIR) / "scripts/main-road.script.in");
        const std::pair<std::string, std::string> fills[] = {
            {"@CITY1@", two[0].city}, {"@STREET1@", two[0].street}, {"@NUMBER1@", two[0].number},
            {"@CITY2@", two[1].city}, {"@STREET2@", two[1].street}, {"@NUMBER2@", two[1].number}};
        for (const auto& [mark, value] : fills) {
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
                text.replace(at, mark.size(), value);
                at += value.size();
            }
        }
        return text;
    }

    fs::path folder, root, device;
    std::unique_ptr<Child> server;
};

TEST_F(DemoEndToEnd, TheRoadThroughThePlatformLayer) {
    const int port = startServer();
    ASSERT_GT(port, 0) << readText(folder / "navserver.out");
    const std::vector<Address> two = addresses();
    ASSERT_EQ(two.size(), 2u);
    bool ok = false;
    const std::string setup = runTool(
        {KELVOR_DEVICESETUP, "--root", root.string(), "--device", device.string(), "--server",
         "http://127.0.0.1:" + std::to_string(port) + "/", "--player", KELVOR_MEDIA_PLAYER},
        folder / "devicesetup.out", ok);
    ASSERT_TRUE(ok) << setup;
    std::ofstream(folder / "road.script") << script(two);

    Child program(
        {KELVOR_KELVORNAV},
        {"KELVOR_ROOT=" + root.string(), "KELVOR_DEVICE=" + device.string(), "KELVOR_HEADLESS=1",
         "KELVOR_INPUT_SCRIPT=" + (folder / "road.script").string(),
         "KELVOR_SHOTS=" + (folder / "shots").string(), "KELVOR_TEXT_LOG=1", "KELVOR_KEEP_PLAYED=1",
         "KELVOR_WAV=" + (folder / "prompts.wav").string(), "KELVOR_AUDIO=off"},
        (folder / "kelvornav.log").string());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(kProgramLimitMs)) << "kelvornav did not end";
    EXPECT_EQ(program.exitCode(), 0) << readText(folder / "kelvornav.log");
    // The script ran every line: a failed one is reported in the device's log.
    EXPECT_EQ(readText(device / "log.txt").find("input script:"), std::string::npos)
        << readText(device / "log.txt");

    // The screens passed: each shot a 240 x 320 picture that is not blank.
    for (const char* shot : {"01-3", "01-4", "01-100", "07-4"}) {
        std::vector<uint16_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(readPng((folder / "shots" / (std::string(shot) + ".png")).string(), pixels,
                            width, height))
            << shot;
        EXPECT_EQ(width, 240) << shot;
        EXPECT_EQ(height, 320) << shot;
        EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(),
                                [&](uint16_t p) { return p != pixels.front(); }))
            << shot << " is blank";
        if (std::string(shot) == "01-3") {
            // The start screen shows the pack's picture: a blue disc on the white screen.
            const auto blue = std::count_if(pixels.begin(), pixels.end(), [](uint16_t p) {
                return (p >> 11) < 8 && (p & 0x1F) > 20;
            });
            EXPECT_GT(blue, 5000) << "the start screen shows no picture";
        }
    }
    // The texts the user read: the choice after the session, the menu, the exit question.
    const std::string drawn = readText(device / "log" / "texts");
    for (const char* text : {"A new version is", "Plan route", "Do you want to"}) {
        EXPECT_NE(drawn.find(text), std::string::npos) << text;
    }

    // The server was asked, in order: the fresh phone's language-pack check, the session, then
    // the session's synchronisations; no answer was an error.
    std::vector<std::string> types;
    for (const std::string& line : linesOf(readText(folder / "navserver.log"))) {
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
        types.push_back(line.substr(0, line.find(' ')));
    }
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], "type=11");
    EXPECT_EQ(types[1], "type=8");
    for (size_t i = 2; i < types.size(); ++i) {
        EXPECT_EQ(types[i], "type=11") << i;
    }
}

}  // namespace
}  // namespace kelvor
