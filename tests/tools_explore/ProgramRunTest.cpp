// How the explorer tells a program that answered from one that hung, crashed, wrote a
// sanitizer's report or ended: small stand-in programs in its place, each a shell script that
// reads the live input script as the program does.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/explore/ProgramRun.h"
#include "tools/navserver/CityWorld.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

// Opens the input pipe as the program does once its window shows.
constexpr char kOpen[] = "#!/bin/sh\nexec 3<\"$KELVOR_INPUT_SCRIPT\"\n";

class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelvor-explore-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        fs::create_directories(folder_ / "device");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // A run whose program is the script's body after the pipe is opened.
    ProgramRun::Programs program(const std::string& body) {
        const fs::path path = folder_ / "program.sh";
        std::ofstream(path) << kOpen << body;
        ::chmod(path.c_str(), 0755);
        ProgramRun::Programs programs;
        programs.kelvornav = path.string();
        return programs;
    }
    // A run whose server is the script's body and whose installer lays a 240-wide display, with
    // an empty runtime root, walking in the folder named.
    ProgramRun::Programs withServer(const std::string& serverBody) {
        const fs::path server = folder_ / "navserver.sh";
        std::ofstream(server) << "#!/bin/sh\n" << serverBody;
        const fs::path setup = folder_ / "devicesetup.sh";
        std::ofstream(setup)
            << "#!/bin/sh\nmkdir -p \"$4\" && echo 'width 240' > \"$4/display.txt\"\n";
        ::chmod(server.c_str(), 0755);
        ::chmod(setup.c_str(), 0755);
        fs::create_directories(folder_ / "runtime" / "res");
        ProgramRun::Programs programs = program("exec sleep 60\n");
        programs.navserver = server.string();
        programs.devicesetup = setup.string();
        programs.runtimeRoot = (folder_ / "runtime").string();
        return programs;
    }
    // Starts the script and sends one key.
    ProgramRun::Answer answerOf(const std::string& body, std::string& report, std::string& end) {
        ProgramRun run(program(body), folder_.string(), 240, 320, 1);
        std::string error;
        EXPECT_TRUE(run.start(error)) << error;
        const ProgramRun::Answer answer = run.step({"0 key DOWN"}, report, 2000);
        end = run.endReport();
        return answer;
    }

    fs::path folder_;
};

TEST_F(ProgramRunTest, ReadsTheAnswerToEachQuestion) {
    std::string report, end;
    const std::string answering =
        "while read -r delay command name <&3; do\n"
        "  if [ \"$command\" = signal ]; then\n"
        "    printf 'screen 100\\nstack 100\\n' > \"$KELVOR_PROBE/part\"\n"
        "    mv \"$KELVOR_PROBE/part\" \"$KELVOR_PROBE/state-${name#ask-}\"\n"
        "  fi\n"
        "done\n";
    EXPECT_EQ(answerOf(answering, report, end), ProgramRun::Answer::kState);
    EXPECT_EQ(report, "screen 100\nstack 100\n");
}

TEST_F(ProgramRunTest, TellsAHangACrashASanitizersReportAndAnEnd) {
    const struct {
        const char* name;
        const char* body;
        ProgramRun::Answer answer;
        const char* end;
    } cases[] = {
        {"no answer", "exec sleep 60\n", ProgramRun::Answer::kHang, ""},
        {"a fault", "read -r line <&3\nkill -SEGV $$\n", ProgramRun::Answer::kCrashed,
         "ended by signal Segmentation fault"},
        {"a sanitizer's report",
         "read -r line <&3\n"
         "echo '==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x1' >&2\n"
         "exit 1\n",
         ProgramRun::Answer::kCrashed,
         "ERROR: AddressSanitizer: heap-use-after-free on address 0x1"},
        {"an undefined behaviour",
         "read -r line <&3\necho 'a.cpp:3:5: runtime error: signed overflow'\n",
         ProgramRun::Answer::kCrashed, "runtime error: signed overflow"},
        {"the user's end", "read -r line <&3\nexit 0\n", ProgramRun::Answer::kEnded, ""},
    };
    for (const auto& c : cases) {
        std::string report, end;
        EXPECT_EQ(answerOf(c.body, report, end), c.answer) << c.name;
        EXPECT_EQ(end, c.end) << c.name;
    }
}

TEST_F(ProgramRunTest, AKeptPhoneIsLaidAgainWithTheServerAsItStoodOnceTheWalkChangedItsStores) {
    // Stand-ins of the server (it notes each start and answers on the port it is given, else
    // on one of its own) and of the installer (it lays the display).
    const fs::path starts = folder_ / "server-starts";
    const ProgramRun::Programs programs =
        withServer("echo \"$2\" >> '" + starts.string() +
                   "'\n"
                   "port=$2; [ \"$port\" = 0 ] && port=47123\n"
                   "echo \"navserver listening on 127.0.0.1:$port\"\n"
                   "exec sleep 60\n");
    const fs::path walk = folder_ / "walk";
    fs::create_directories(walk);
    ProgramRun run(programs, walk.string(), 240, 320, 1);
    std::string error;
    ASSERT_TRUE(run.prepare(error)) << error;
    fs::create_directories(walk / "root" / "data");
    std::ofstream(walk / "root" / "data" / "settings") << "test drive off";
    ASSERT_TRUE(run.snapshot(error)) << error;
    // A step that changes a setting leaves the phone unlike the kept one until it is laid again.
    EXPECT_FALSE(run.settingsChanged());
    std::ofstream(walk / "root" / "data" / "settings") << "test drive on";
    EXPECT_TRUE(run.settingsChanged());
    const auto serverStarts = [&] {
        std::ifstream file(starts);
        std::string all, line;
        while (std::getline(file, line)) all += line + " ";
        return all;
    };
    // A start after steps that changed nothing the server keeps meets the same server.
    std::ofstream(walk / "navserver-1.log") << "type=15 sid=s1-0001 bytes=31 answers=24,end\n";
    ASSERT_TRUE(run.start(error)) << error;
    EXPECT_EQ(serverStarts(), "0 ");
    EXPECT_FALSE(run.settingsChanged());
    // Once the client's address book changed on the server, it starts afresh on its port.
    std::ofstream(walk / "navserver-1.log", std::ios::app)
        << "type=16 sid=s1-0001 bytes=90 answers=25,end\n";
    ASSERT_TRUE(run.start(error)) << error;
    EXPECT_EQ(serverStarts(), "0 47123 ");
    ASSERT_TRUE(run.start(error)) << error;
    EXPECT_EQ(serverStarts(), "0 47123 ");
}

TEST_F(ProgramRunTest, AServerThatEndsBeforeItListensIsToldFromOneThatIsSlowToListen) {
    // The server takes a while to build its world before it names its port; one that ends
    // first (a bad flag, a crash) is reported as it ended, with what it wrote.
    const struct {
        const char* name;
        const char* body;
        bool prepared;
        const char* error;
    } cases[] = {
        {"slow", "sleep 1\necho 'navserver listening on 127.0.0.1:47124'\nexec sleep 60\n", true,
         ""},
        {"ends", "echo 'navserver: unknown flag --world-seed' >&2\nexit 2\n", false,
         "navserver exited with 2 before it named its port: navserver: unknown flag --world-seed"},
        {"crashes", "kill -SEGV $$\n", false,
         "navserver ended by signal Segmentation fault before it named its port"},
    };
    for (const auto& c : cases) {
        const ProgramRun::Programs programs = withServer(c.body);
        const fs::path walk = folder_ / c.name;
        fs::create_directories(walk);
        ProgramRun run(programs, walk.string(), 240, 320, 1);
        std::string error;
        EXPECT_EQ(run.prepare(error), c.prepared) << c.name << ": " << error;
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.name;
    }
}

TEST(ReceiverPlace, TheReceiverStandsOnARoadOfTheServersWorld) {
    // Off the roads, a route planned from there is never driven on: guidance only asks to
    // return to the route.
    for (const uint32_t seed : {1u, 2u, 7u}) {
        SCOPED_TRACE(seed);
        int32_t latitude = 0;
        int32_t longitude = 0;
        ASSERT_TRUE(ProgramRun::receiverPlace(seed, latitude, longitude));
        CityWorld::Point where;
        ASSERT_TRUE(CityWorld::toMetres(latitude, longitude, where));
        const CityWorld world(seed);
        CityWorld::Place road;
        ASSERT_EQ(world.findNearest(where, road), CityWorld::kOk);
        const CityWorld::Point on = world.pointAlong(road.edge, road.along);
        EXPECT_LE(std::abs(on.x - where.x) + std::abs(on.y - where.y), 2)
            << latitude << " " << longitude;
    }
}

}  // namespace
}  // namespace kelvor
