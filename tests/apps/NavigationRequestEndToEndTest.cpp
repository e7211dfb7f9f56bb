// The Contacts extension's request through the platform layer with the real program: a writer
// that sends as the extension does, run while the program is not running, starts kelvornav
// through the shell and its request reaches the program's address search on navserver; a second
// request while the program runs starts nothing and is searched in turn.
#include <msgqueue.h>
#include <tlhelp32.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

// Guard times only: a sanitized program on a loaded machine starts within them.
constexpr int kGuardMs = 180000;
constexpr int kToolLimitMs = 30000;
constexpr int kEndLimitMs = 10000;
constexpr uint32_t kWorldSeed = 11;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

struct Address {
    std::string city, street, number, postcode;
};

// Whether the process runs; one that has ended but was not reaped has ended too.
bool isRunning(pid_t pid) {
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Ends the process with TERM, then KILL after a bounded wait; whether it ended on TERM.
bool endProcess(pid_t pid) {
    ::kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndLimitMs);
    while (isRunning(pid) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!isRunning(pid)) {
        return true;
    }
    ::kill(pid, SIGKILL);
    return false;
}

class NavigationRequestEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelvor-request-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        root = folder / "root";
        device = folder / "device";
        std::error_code failure;
        fs::create_directories(root, failure);
        fs::copy(fs::path(KELVOR_RUNTIME_ROOT) / "res", root / "res", fs::copy_options::recursive,
                 failure);
        ASSERT_FALSE(failure) << failure.message();
        // The program root's executable, which the shell starts.
        fs::create_symlink(KELVOR_KELVORNAV, root / "kelvornav", failure);
        ASSERT_FALSE(failure) << failure.message();
    }
    void TearDown() override {
        server.reset();
        // A program that was ended leaves its end of the queue: the last end here removes it.
        ::setenv("KELVOR_DEVICE", device.c_str(), 1);
        MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 1, 8192, FALSE};
        if (const HANDLE queue = CreateMsgQueue(u"Dizavedov_IDU_ZUVIVUZAV", &options)) {
            CloseMsgQueue(queue);
        }
        ::unsetenv("KELVOR_DEVICE");
        std::error_code ignored;
        if (!::testing::Test::HasFailure()) fs::remove_all(folder, ignored);
    }

    int startServer() {
        server = std::make_unique<ChildProcess>(
            std::vector<std::string>{KELVOR_NAVSERVER, "--port", "0", "--world-seed",
                                     std::to_string(kWorldSeed), "--res",
                                     std::string(KELVOR_RUNTIME_ROOT) + "/res", "--log",
                                     (folder / "navserver.log").string()},
            std::vector<std::string>{}, (folder / "navserver.out").string());
        if (!server->waitForOutput("127.0.0.1:", kToolLimitMs)) return -1;
        const std::string out = server->output();
        return std::atoi(out.c_str() + out.find("127.0.0.1:") + 10);
    }

    bool runTool(const std::vector<std::string>& args, const std::string& name) {
        ChildProcess tool(args, {}, (folder / name).string());
        return tool.started() && tool.wait(kToolLimitMs) && tool.exitCode() == 0;
    }

    std::vector<Address> addresses() {
        std::vector<Address> found;
        if (!runTool({KELVOR_NAVSERVER, "--addresses", "2", "--world-seed",
                      std::to_string(kWorldSeed)},
                     "addresses.txt")) {
            return found;
        }
        std::istringstream lines(readText(folder / "addresses.txt"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            Address address;
            std::getline(fields, address.city, '\t');
            std::getline(fields, address.street, '\t');
            std::getline(fields, address.number, '\t');
            std::getline(fields, address.postcode, '\t');
            found.push_back(address);
        }
        return found;
    }

    // Runs the writer for the address as a user's choice in the Contacts application would;
    // whether it said the request was written.
    bool send(const Address& address, const std::string& name) {
        ChildProcess writer(
            {KELVOR_REQUEST_WRITER, address.city, address.street, address.postcode},
            {"KELVOR_ROOT=" + root.string(), "KELVOR_DEVICE=" + device.string(),
             "KELVOR_HEADLESS=1", "KELVOR_INPUT_SCRIPT=" + (folder / "answer.script").string(),
             "KELVOR_TEXT_LOG=1", "KELVOR_AUDIO=off"},
            (folder / name).string());
        return writer.started() && writer.wait(kGuardMs) && writer.exitCode() == 0;
    }

    // Waits within the guard time for navserver's log to hold the address search of address.
    bool searched(const Address& address) {
        const std::string line = "city=\"" + address.city + "\" street=\"" + address.street +
                                 "\" number=\"\" second=\"\" postcode=\"" + address.postcode +
                                 "\"";
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
        while (std::chrono::steady_clock::now() < until) {
            std::istringstream lines(readText(folder / "navserver.log"));
            for (std::string each; std::getline(lines, each);) {
                if (each.rfind("type=2 ", 0) == 0 && each.find(line) != std::string::npos) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The ids of the device's processes named "KelvorNav.exe".
    std::vector<pid_t> programs() {
        ::setenv("KELVOR_DEVICE", device.c_str(), 1);
        std::vector<pid_t> found;
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more;
             more = Process32NextW(snapshot, &entry)) {
            if (std::u16string(entry.szExeFile) == u"KelvorNav.exe") {
                found.push_back(static_cast<pid_t>(entry.th32ProcessID));
            }
        }
        CloseToolhelp32Snapshot(snapshot);
        ::unsetenv("KELVOR_DEVICE");
        return found;
    }

    fs::path folder, root, device;
    std::unique_ptr<ChildProcess> server;
};

TEST_F(NavigationRequestEndToEnd, ARequestStartsTheProgramAndReachesItsAddressSearch) {
    const int port = startServer();
    ASSERT_GT(port, 0) << readText(folder / "navserver.out");
    const std::vector<Address> two = addresses();
    ASSERT_EQ(two.size(), 2u);
    ASSERT_TRUE(runTool({KELVOR_DEVICESETUP, "--root", root.string(), "--device", device.string(),
                         "--server", "http://127.0.0.1:" + std::to_string(port) + "/",
                         "--player", KELVOR_MEDIA_PLAYER},
                        "devicesetup.out"))
        << readText(folder / "devicesetup.out");
    // The session's choice (screen 4) is answered with its first button.
    std::ofstream(folder / "answer.script") << "0 wait-text available 120000\n0 key F1\n";
    ASSERT_TRUE(programs().empty());

    EXPECT_TRUE(send(two[0], "writer1.out")) << readText(folder / "writer1.out");
    EXPECT_TRUE(searched(two[0])) << readText(folder / "navserver.log");
    const std::vector<pid_t> running = programs();
    ASSERT_EQ(running.size(), 1u) << readText(folder / "writer1.out");

    EXPECT_TRUE(send(two[1], "writer2.out")) << readText(folder / "writer2.out");
    EXPECT_TRUE(searched(two[1])) << readText(folder / "navserver.log");
    EXPECT_EQ(programs(), running);
    const std::string log = readText(device / "log.txt");
    EXPECT_EQ(countOf(log, "shell execute: "), 1u) << log;
    EXPECT_NE(log.find("window activated"), std::string::npos) << log;

    EXPECT_TRUE(endProcess(running[0])) << "kelvornav did not end on TERM";
    EXPECT_FALSE(isRunning(running[0]));
    server->kill();
    EXPECT_FALSE(isRunning(server->pid()));
}

}  // namespace
}  // namespace kelvor
