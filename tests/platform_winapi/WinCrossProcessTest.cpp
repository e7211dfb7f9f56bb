#include <windows.h>

#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kelvor {
namespace {

// A started process's start-up under the sanitizers may take a while on a loaded machine.
constexpr int kStartBoundMs = 30000;
// What another process does, once started: as long, a wait ends as soon as it is seen.
constexpr DWORD kBoundMs = 30000;

// The helper program, its standard output read line by line; killed at the end.
class Helper {
public:
    explicit Helper(const std::vector<std::string>& arguments) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<std::string> all{KELVOR_WINDOW_HELPER};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& each : all) {
            argv.push_back(each.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, KELVOR_WINDOW_HELPER, &actions, nullptr, argv.data(), environ) !=
            0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        out_ = pipeFds[0];
    }
    ~Helper() {
        kill();
        if (out_ >= 0) {
            ::close(out_);
        }
    }

    // The next line it writes; empty when none comes in time.
    std::string readLine() {
        std::string line;
        char c = 0;
        while (pid_ > 0) {
            pollfd ready{out_, POLLIN, 0};
            if (::poll(&ready, 1, kStartBoundMs) != 1 || ::read(out_, &c, 1) != 1 || c == '\n') {
                break;
            }
            line += c;
        }
        return line;
    }

    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

std::string readLog(const TempDeviceFolder& device) {
    std::ifstream file(device.path() + "/log.txt");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class WinCrossProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KELVOR_HEADLESS", "1", 1); }
    TempDeviceFolder device_;
};

TEST_F(WinCrossProcessTest, FindsAndActivatesTheWindowOfAnotherProcessUntilItEnds) {
    Helper helper({"window", "KelvorHelper", "Helper window"});
    ASSERT_EQ(helper.readLine(), "ready");

    const HWND found = FindWindowW(u"KelvorHelper", nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FindWindowW(u"kelvorhelper", u"Helper window"), found);
    EXPECT_EQ(FindWindowW(nullptr, u"Helper window"), found);
    EXPECT_EQ(FindWindowW(u"KelvorHelper", u"Another title"), nullptr);
    EXPECT_EQ(FindWindowW(u"AnotherClass", nullptr), nullptr);

    ASSERT_TRUE(SetForegroundWindow(found));
    const std::string activated = "window activated: class KelvorHelper, title \"Helper window\"";
    const DWORD start = GetTickCount();
    while (readLog(device_).find(activated) == std::string::npos &&
           GetTickCount() - start < kBoundMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(readLog(device_).find(activated), std::string::npos) << readLog(device_);

    helper.kill();
    EXPECT_EQ(FindWindowW(u"KelvorHelper", nullptr), nullptr);
    EXPECT_FALSE(SetForegroundWindow(found));
}

TEST_F(WinCrossProcessTest, KilledHolderOfTheSemaphoreDoesNotLockOutTheNextStart) {
    Helper helper({"semaphore", "KVNavLock"});
    ASSERT_EQ(helper.readLine(), "held");

    // The running instance holds it: the next start finds it taken.
    HANDLE lock = CreateSemaphoreW(nullptr, 1, 1, u"KVNavLock");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(lock, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(lock));

    helper.kill();
    lock = CreateSemaphoreW(nullptr, 1, 1, u"KVNavLock");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(lock, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseSemaphore(lock, 1, nullptr));
    EXPECT_TRUE(CloseHandle(lock));
}

}  // namespace
}  // namespace kelvor
