// The program's entry point: one instance at a time across processes of the device, and the
// end of the program, also after a crash, with 0.
#include "platform/wince/WinMain.h"

#include "foundation/Task.h"
#include "tests/platform_wince/AppFixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

extern char** environ;

namespace kelvor {
namespace {

class Thrower final : public Task {
public:
    Thrower() : Task("Thrower") {}
    int32_t run() override { throw std::bad_alloc(); }
};

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(WinMainTest, ACrashInTheFirstPassEndsTheProgramWithZero) {
    TempDeviceFolder device;
    TempProgramRoot root;
    Thrower thrower;
    TestCore::onInit = [&thrower](TestCore& core) {
        core.scheduler().addTask(thrower, 5);
        thrower.wake();
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOW), 0);
    TestCore::onInit = nullptr;
    EXPECT_EQ(root.read("lastError.txt"), "Exception: E06D7363 at Thrower\n");
    EXPECT_NE(readText(device.path() + "/log.txt").find("Exception: E06D7363 at Thrower"),
              std::string::npos);
    // The crash ends the loop with WM_DESTROY alone: the window stays until the process ends.
    DestroyWindow(FindWindowW(u"VESTRELWINNT", nullptr));
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// A run of the helper program; killed when it is still running at the end.
class Instance {
public:
    Instance() {
        char* argv[] = {const_cast<char*>(KELVOR_APP_HELPER), nullptr};
        started_ = posix_spawn(&pid_, KELVOR_APP_HELPER, nullptr, nullptr, argv, environ) == 0;
    }
    ~Instance() { kill(); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool started() const { return started_; }
    // The exit code once it ended within the time; -1 otherwise.
    int exitCode(std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                started_ = false;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    bool running() {
        int status = 0;
        return started_ && waitpid(pid_, &status, WNOHANG) == 0;
    }
    void kill() {
        if (started_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            started_ = false;
        }
    }

private:
    pid_t pid_ = 0;
    bool started_ = false;
};

// True once a window of the program's class is on the device (within the time).
bool programWindowAppears(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (FindWindowW(u"VESTRELWINNT", nullptr) != nullptr) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// True once the log holds the text (within the time).
bool logShows(const std::string& path, const std::string& text, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (readText(path).find(text) != std::string::npos) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(WinMainTest, ASecondInstanceBringsTheFirstForwardAndEnds) {
    TempDeviceFolder device;
    TempProgramRoot root;
    ASSERT_EQ(FindWindowW(u"VESTRELWINNT", nullptr), nullptr);
    auto first = std::make_unique<Instance>();
    ASSERT_TRUE(first->started());
    ASSERT_TRUE(programWindowAppears(std::chrono::seconds(20)));

    Instance second;
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.exitCode(std::chrono::seconds(20)), 0);
    EXPECT_TRUE(first->running());
    // The first instance logs the activation on its own thread once the second's request
    // arrives, which may be after the second has ended.
    EXPECT_TRUE(logShows(device.path() + "/log.txt", "window activated: class VESTRELWINNT",
                         std::chrono::seconds(20)));

    // The instance lock of a killed program is not kept: the next one starts.
    first.reset();
    ASSERT_EQ(FindWindowW(u"VESTRELWINNT", nullptr), nullptr);
    Instance third;
    ASSERT_TRUE(third.started());
    EXPECT_TRUE(programWindowAppears(std::chrono::seconds(20)));
    EXPECT_TRUE(third.running());
}

}  // namespace
}  // namespace kelvor
