// The Contacts extension's request through the platform layer with the real program: a request
// sent while the program is not running starts kelvornav through the shell and reaches the
// program's address search on navserver; a second request while the program runs starts
// nothing and is searched in turn. The request comes from a writer that sends as the extension
// does (NavigationRequestEndToEnd), and from the Contacts host running the extension's menu
// item for a contact of the device's store (ContactsEndToEnd).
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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/apps/BuiltPrograms.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PlatformRun.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

// Guard times only: a sanitized program on a loaded machine starts within them.
constexpr int kGuardMs = 180000;
constexpr int kEndLimitMs = 60000;
constexpr uint32_t kWorldSeed = 11;

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Whether the process runs; one that has ended but was not reaped has ended too.
bool isRunning(pid_t pid) {
    const std::string stat = PlatformRun::readText("/proc/" + std::to_string(pid) + "/stat");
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
        ASSERT_TRUE(run.ready());
        // The program root's executable, which the shell starts.
        std::error_code failure;
        fs::create_symlink(KELVOR_KELVORNAV, run.root() / "kelvornav", failure);
        ASSERT_FALSE(failure) << failure.message();
    }
    void TearDown() override {
        // A program that was ended leaves its end of the queue: the last end here removes it.
        ::setenv("KELVOR_DEVICE", run.device().c_str(), 1);
        MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 1, 8192, FALSE};
        if (const HANDLE queue = CreateMsgQueue(u"Dizavedov_IDU_ZUVIVUZAV", &options)) {
            CloseMsgQueue(queue);
        }
        ::unsetenv("KELVOR_DEVICE");
        if (::testing::Test::HasFailure()) run.keep();
    }

    // Runs the writer for the address as a user's choice in the Contacts application would;
    // whether it said the request was written.
    bool send(const PlatformRun::Address& address, const std::string& name) {
        ChildProcess writer(
            {KELVOR_REQUEST_WRITER, address.city, address.street, address.postcode},
            {"KELVOR_ROOT=" + run.root().string(), "KELVOR_DEVICE=" + run.device().string(),
             "KELVOR_HEADLESS=1", "KELVOR_INPUT_SCRIPT=" + (run.folder() / "answer.script").string(),
             "KELVOR_TEXT_LOG=1", "KELVOR_AUDIO=off"},
            (run.folder() / name).string());
        return writer.started() && writer.wait(kGuardMs) && writer.exitCode() == 0;
    }

    // Waits within the guard time for navserver's log to hold the address search of address.
    bool searched(const PlatformRun::Address& address) {
        const std::string query = "city=\"" + address.city + "\" street=\"" + address.street +
                                  "\" number=\"\" second=\"\" postcode=\"" +
                                  address.postcode + "\"";
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
        while (std::chrono::steady_clock::now() < until) {
            for (const std::string& line : PlatformRun::linesOf(run.folderText("navserver.log"))) {
                if (line.rfind("type=2 ", 0) == 0 && line.find(query) != std::string::npos) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The ids of the device's processes named "KelvorNav.exe".
    std::vector<pid_t> programs() {
        ::setenv("KELVOR_DEVICE", run.device().c_str(), 1);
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

    PlatformRun run{builtPrograms()};
};

TEST_F(NavigationRequestEndToEnd, ARequestStartsTheProgramAndReachesItsAddressSearch) {
    std::string setup;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, setup)) << setup;
    const std::vector<PlatformRun::Address> two = run.addresses(2, kWorldSeed);
    ASSERT_EQ(two.size(), 2u);
    // The session's choice (screen 4) is answered with its first button.
    std::ofstream(run.folder() / "answer.script") << "0 wait-text navigating 120000\n0 key F1\n";
    ASSERT_TRUE(programs().empty());

    EXPECT_TRUE(send(two[0], "writer1.out")) << run.folderText("writer1.out");
    EXPECT_TRUE(searched(two[0])) << run.folderText("navserver.log");
    const std::vector<pid_t> running = programs();
    ASSERT_EQ(running.size(), 1u) << run.deviceText("program.out");

    EXPECT_TRUE(send(two[1], "writer2.out")) << run.folderText("writer2.out");
    EXPECT_TRUE(searched(two[1])) << run.folderText("navserver.log");
    EXPECT_EQ(programs(), running);
    const std::string log = run.deviceText("log.txt");
    EXPECT_EQ(countOf(log, "shell execute: "), 1u) << log;
    EXPECT_NE(log.find("window activated"), std::string::npos) << log;

    EXPECT_TRUE(endProcess(running[0])) << "kelvornav did not end on TERM";
    EXPECT_FALSE(isRunning(running[0]));
    EXPECT_TRUE(run.stopServer());
}

// The Contacts host with the extension it registered, for a contact whose home and work
// addresses are houses of navserver's world.
class ContactsEndToEnd : public NavigationRequestEndToEnd {
protected:
    static constexpr int kToolLimitMs = 60000;

    // The installer's tool with the Pocket Outlook application and the contacts store.
    bool setUpDevice(int port, const PlatformRun::Address& home, const PlatformRun::Address& work) {
        std::ofstream(run.folder() / "contacts.in")
            << "contact 17\nfirst Anna\nlast Berg\nhome street " << home.street
            << "\nhome city " << home.city << "\nhome postal " << home.postcode
            << "\nwork street " << work.street << "\nwork city " << work.city
            << "\nwork postal " << work.postcode << "\n";
        ChildProcess setup(
            {KELVOR_DEVICESETUP, "--root", run.root().string(), "--device",
             run.device().string(), "--server", "http://127.0.0.1:" + std::to_string(port) + "/",
             "--player", KELVOR_MEDIA_PLAYER, "--outlook", KELVOR_POCKET_OUTLOOK, "--contacts",
             (run.folder() / "contacts.in").string()},
            {}, (run.folder() / "devicesetup.out").string());
        return setup.started() && setup.wait(kToolLimitMs) && setup.exitCode() == 0;
    }

    // The host's command as a user of the phone's Contacts application gives it, with the
    // environment the program it may start runs with; what it printed, or "" when it did not end.
    std::string host(const std::vector<std::string>& args, const std::string& name) {
        std::vector<std::string> command{KELVOR_CONTACTSHOST};
        command.insert(command.end(), args.begin(), args.end());
        ChildProcess host(
            command,
            {"KELVOR_ROOT=" + run.root().string(), "KELVOR_DEVICE=" + run.device().string(),
             "KELVOR_HEADLESS=1", "KELVOR_INPUT_SCRIPT=" + (run.folder() / "answer.script").string(),
             "KELVOR_TEXT_LOG=1", "KELVOR_AUDIO=off"},
            (run.folder() / name).string());
        return host.started() && host.wait(kGuardMs) ? host.output() : "";
    }
};

TEST_F(ContactsEndToEnd, AContactsHomeFromTheMenuStartsTheProgramAndItsSearch) {
    const int port = run.startServer(kWorldSeed);
    ASSERT_GT(port, 0) << run.folderText("navserver.out");
    const std::vector<PlatformRun::Address> two = run.addresses(2, kWorldSeed);
    ASSERT_EQ(two.size(), 2u);
    const PlatformRun::Address& home = two[0];
    const PlatformRun::Address& work = two[1];
    ASSERT_TRUE(setUpDevice(port, home, work)) << run.folderText("devicesetup.out");
    // The session's choice (screen 4) is answered with its first button.
    std::ofstream(run.folder() / "answer.script") << "0 wait-text navigating 120000\n0 key F1\n";
    ASSERT_EQ(host({"register", KELVOR_CONTACTS_MENU}, "register.out"), "0\n");
    ASSERT_TRUE(programs().empty());

    EXPECT_EQ(host({"invoke", "17", "Navigate to Home"}, "home.out"), "0\n");
    EXPECT_TRUE(searched(home)) << run.folderText("navserver.log");
    const std::vector<pid_t> running = programs();
    ASSERT_EQ(running.size(), 1u) << run.deviceText("program.out");

    EXPECT_EQ(host({"invoke", "17", "Navigate to Work"}, "work.out"), "0\n");
    EXPECT_TRUE(searched(work)) << run.folderText("navserver.log");
    EXPECT_EQ(programs(), running);
    const std::string log = run.deviceText("log.txt");
    EXPECT_EQ(countOf(log, "shell execute: "), 1u) << log;

    EXPECT_TRUE(endProcess(running[0])) << "kelvornav did not end on TERM";
    EXPECT_FALSE(isRunning(running[0]));
    EXPECT_TRUE(run.stopServer());
}

}  // namespace
}  // namespace kelvor
