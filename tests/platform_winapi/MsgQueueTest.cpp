#include <msgqueue.h>
#include <tlhelp32.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <mqueue.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/winapi/src/MsgQueueEnd.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDeviceFolder.h"

namespace kelvor {
namespace {

// A started process's start-up under the sanitizers may take a while on a loaded machine: a
// helper that made its queues and said so took longer than 10 s where three test runs shared the
// machine. The waits end when the helper speaks; only a hung one costs the whole bound.
constexpr int kHelperBoundMs = 60000;

// Small queues where the size does not matter: the user's bytes of queues are few.
HANDLE openEnd(const char16_t* name, bool read, DWORD maxBytes = 8192, DWORD depth = 2) {
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, depth, maxBytes,
                            read ? TRUE : FALSE};
    return CreateMsgQueue(name, &options);
}

// The last error of a write, or ERROR_SUCCESS when it was written.
DWORD writeError(HANDLE writer, std::vector<char> bytes) {
    return WriteMsgQueue(writer, bytes.data(), static_cast<DWORD>(bytes.size()), 0, 0)
               ? ERROR_SUCCESS
               : GetLastError();
}

// The last error of a read that does not wait.
DWORD readNowError(HANDLE reader) {
    char buffer[16];
    DWORD got = 0;
    DWORD flags = 0;
    return ReadMsgQueue(reader, buffer, sizeof(buffer), &got, 0, &flags) ? ERROR_SUCCESS
                                                                          : GetLastError();
}

// The processes of the device's snapshot by id.
std::map<DWORD, std::u16string> snapshotNames() {
    std::map<DWORD, std::u16string> names;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return names;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        names[entry.th32ProcessID] = entry.szExeFile;
    }
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(CloseToolhelp32Snapshot(snapshot));
    return names;
}

// Points TMPDIR elsewhere for one test and puts the old value back when it ends, so that the
// tests run after it in the same process keep a temporary folder that still exists.
class TmpDirOverride {
public:
    explicit TmpDirOverride(const std::string& folder) {
        const char* old = ::getenv("TMPDIR");
        if (old != nullptr) {
            old_ = old;
            hadOld_ = true;
        }
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TmpDirOverride() {
        if (hadOld_) {
            ::setenv("TMPDIR", old_.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    TmpDirOverride(const TmpDirOverride&) = delete;
    TmpDirOverride& operator=(const TmpDirOverride&) = delete;

private:
    std::string old_;
    bool hadOld_ = false;
};

class MsgQueueTest : public ::testing::Test {
protected:
    TempDeviceFolder device_;
};

TEST_F(MsgQueueTest, ANewQueueWaitsForRoomInTheUsersBudgetOfQueues) {
    // No room at all until another thread gives the budget back, as when the queues of other
    // processes fill it and one of them ends.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_MSGQUEUE, &old), 0);
    rlimit none = old;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_MSGQUEUE, &none), 0);
    std::future<int> restored = std::async(std::launch::async, [old] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return ::setrlimit(RLIMIT_MSGQUEUE, &old);
    });
    const HANDLE reader = openEnd(u"budget", true);
    EXPECT_EQ(restored.get(), 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(CloseMsgQueue(reader));
}

TEST_F(MsgQueueTest, AMessageOfTheMaximumSizeIsReadWholeAndALargerOneIsRefused) {
    const HANDLE reader = openEnd(u"Sized", true);
    const HANDLE writer = openEnd(u"Sized", false);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, nullptr);

    std::vector<char> message(8192);
    for (size_t i = 0; i < message.size(); ++i) {
        message[i] = static_cast<char>(i * 7);
    }
    ASSERT_TRUE(WriteMsgQueue(writer, message.data(), 8192, 2000, MSGQUEUE_MSGALERT));
    ASSERT_EQ(WaitForSingleObject(reader, 2000), WAIT_OBJECT_0);
    std::vector<char> buffer(16384);
    DWORD got = 0;
    DWORD flags = 0;
    ASSERT_TRUE(ReadMsgQueue(reader, buffer.data(), 16384, &got, 0, &flags));
    EXPECT_EQ(got, 8192u);
    EXPECT_EQ(flags, MSGQUEUE_MSGALERT);
    EXPECT_TRUE(std::equal(message.begin(), message.end(), buffer.begin()));

    EXPECT_EQ(writeError(writer, std::vector<char>(8193, 'x')), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(readNowError(reader), ERROR_TIMEOUT);
    // A message larger than the reader's buffer is not cut to fit.
    ASSERT_EQ(writeError(writer, std::vector<char>(17, 'y')), ERROR_SUCCESS);
    EXPECT_EQ(readNowError(reader), ERROR_INSUFFICIENT_BUFFER);

    EXPECT_TRUE(CloseMsgQueue(writer));
    EXPECT_TRUE(CloseMsgQueue(reader));
    EXPECT_FALSE(CloseMsgQueue(reader));
}

TEST_F(MsgQueueTest, AQueueWithoutALimitHoldsFourMessagesOfItsSizeAndNoMore) {
    // The host charges a queue its depth times its message size against the budget of all the
    // user's queues: a queue without a limit asks for no more than four messages.
    const HANDLE reader = openEnd(u"Unlimited", true, 8192, 0);
    const HANDLE writer = openEnd(u"Unlimited", false, 8192, 0);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, nullptr);
    char resolved[PATH_MAX];
    ASSERT_NE(::realpath(device_.path().c_str(), resolved), nullptr);
    const mqd_t queue = ::mq_open(MsgQueueEnd::posixName(resolved, u"Unlimited").c_str(), O_RDONLY);
    ASSERT_GE(queue, 0);
    mq_attr attributes{};
    ASSERT_EQ(::mq_getattr(queue, &attributes), 0);
    ::mq_close(queue);
    EXPECT_EQ(attributes.mq_msgsize, 8192);
    EXPECT_EQ(attributes.mq_maxmsg, 4);

    for (char i = 0; i < 4; ++i) {
        EXPECT_EQ(writeError(writer, std::vector<char>(8192, static_cast<char>('a' + i))),
                  ERROR_SUCCESS)
            << int(i);
    }
    EXPECT_EQ(writeError(writer, {'x'}), ERROR_TIMEOUT);
    std::vector<char> buffer(8192);
    for (char i = 0; i < 4; ++i) {
        DWORD got = 0;
        DWORD flags = 0;
        ASSERT_TRUE(ReadMsgQueue(reader, buffer.data(), 8192, &got, 0, &flags)) << int(i);
        EXPECT_EQ(got, 8192u);
        EXPECT_EQ(buffer.front(), 'a' + i);
    }
    EXPECT_TRUE(CloseMsgQueue(writer));
    EXPECT_TRUE(CloseMsgQueue(reader));
}

TEST_F(MsgQueueTest, AWriteWithoutAReaderFailsAndNoLaterReaderFindsAnOldMessage) {
    const HANDLE writer = openEnd(u"Lonely", false);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writeError(writer, {'a', 'b'}), ERROR_PIPE_NOT_CONNECTED);

    const HANDLE reader = openEnd(u"Lonely", true);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(readNowError(reader), ERROR_TIMEOUT);
    // A message nobody read goes with the last end.
    ASSERT_EQ(writeError(writer, {'c'}), ERROR_SUCCESS);
    EXPECT_TRUE(CloseMsgQueue(reader));
    EXPECT_TRUE(CloseMsgQueue(writer));
    const HANDLE later = openEnd(u"Lonely", true);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(readNowError(later), ERROR_TIMEOUT);
    EXPECT_TRUE(CloseMsgQueue(later));
}

TEST_F(MsgQueueTest, ClosingTheReaderEndsItsWaitAtOnce) {
    const HANDLE reader = openEnd(u"Waiting", true);
    ASSERT_NE(reader, nullptr);
    std::promise<DWORD> result;
    std::future<DWORD> waited = result.get_future();
    std::thread waiter([&] { result.set_value(WaitForSingleObject(reader, INFINITE)); });
    EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_TRUE(CloseMsgQueue(reader));
    const bool ended = waited.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(ended);
    if (ended) {
        EXPECT_EQ(waited.get(), WAIT_FAILED);
    }
    waiter.join();
}

TEST_F(MsgQueueTest, TwoDeviceFoldersNeverShareAQueue) {
    const HANDLE reader = openEnd(u"Shared name", true);
    ASSERT_NE(reader, nullptr);
    HANDLE otherWriter = nullptr;
    {
        TempDeviceFolder other;
        otherWriter = openEnd(u"Shared name", false);
        ASSERT_NE(otherWriter, nullptr);
        EXPECT_EQ(writeError(otherWriter, {'x'}), ERROR_PIPE_NOT_CONNECTED);
        EXPECT_TRUE(CloseMsgQueue(otherWriter));
    }
    ::setenv("KELVOR_DEVICE", device_.path().c_str(), 1);
    EXPECT_EQ(readNowError(reader), ERROR_TIMEOUT);
    EXPECT_TRUE(CloseMsgQueue(reader));
}

TEST_F(MsgQueueTest, AReaderInAnotherProcessGetsTheMessageUntilItIsKilled) {
    const HANDLE writer = openEnd(u"Across", false);
    ASSERT_NE(writer, nullptr);
    ChildProcess helper({KELVOR_WINDOW_HELPER, "queue-reader", "Across"}, {},
                        device_.path() + "/helper.out");
    ASSERT_TRUE(helper.waitForOutput("ready\n", kHelperBoundMs)) << helper.output();

    const std::string text = "to the other side";
    ASSERT_TRUE(WriteMsgQueue(writer, const_cast<char*>(text.data()),
                              static_cast<DWORD>(text.size()), 2000, 0));
    EXPECT_TRUE(helper.waitForOutput("got 17 to the other side\n", kHelperBoundMs))
        << helper.output();
    // The process snapshot lists both processes of the device by their executables.
    EXPECT_EQ(snapshotNames(), (std::map<DWORD, std::u16string>{
                                   {static_cast<DWORD>(::getpid()), u"platform_winapi_tests.exe"},
                                   {static_cast<DWORD>(helper.pid()), u"winapi_window_helper.exe"}}));

    helper.kill();
    EXPECT_EQ(snapshotNames().count(static_cast<DWORD>(helper.pid())), 0u);
    EXPECT_EQ(writeError(writer, {'x'}), ERROR_PIPE_NOT_CONNECTED);
    EXPECT_TRUE(CloseMsgQueue(writer));
}

// Whether the POSIX queue behind the named queue of the device folder exists.
bool posixQueueExists(const std::string& device, const char16_t* name) {
    char resolved[PATH_MAX];
    const std::string folder = ::realpath(device.c_str(), resolved) != nullptr ? resolved : device;
    const mqd_t queue = ::mq_open(MsgQueueEnd::posixName(folder, name).c_str(), O_RDONLY);
    if (queue < 0) {
        return false;
    }
    ::mq_close(queue);
    return true;
}

TEST_F(MsgQueueTest, QueuesOfKilledProcessesGoWithTheNextOpenOfAnyQueue) {
    // One in a device folder that is removed, one in a folder that stays. (An open in a test
    // running beside this one may sweep them first: the user's list of queues is one.)
    auto gone = std::make_unique<TempDeviceFolder>();
    char resolved[PATH_MAX];
    ASSERT_NE(::realpath(gone->path().c_str(), resolved), nullptr);
    const std::string goneFolder = resolved;
    ChildProcess first({KELVOR_WINDOW_HELPER, "queue-reader", "Abandoned"}, {},
                       device_.path() + "/first.out");
    ChildProcess second({KELVOR_WINDOW_HELPER, "queue-reader", "Abandoned"},
                        {"KELVOR_DEVICE=" + device_.path()}, device_.path() + "/second.out");
    ASSERT_TRUE(first.waitForOutput("ready\n", kHelperBoundMs)) << first.output();
    ASSERT_TRUE(second.waitForOutput("ready\n", kHelperBoundMs)) << second.output();
    first.kill();
    second.kill();
    gone.reset();

    ::setenv("KELVOR_DEVICE", device_.path().c_str(), 1);
    const HANDLE other = openEnd(u"Other", true);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(posixQueueExists(goneFolder, u"Abandoned"));
    EXPECT_FALSE(posixQueueExists(device_.path(), u"Abandoned"));
    EXPECT_TRUE(CloseMsgQueue(other));
}

TEST_F(MsgQueueTest, AQueueWhoseReaderLivesStaysWhenItsDeviceFolderIsDeleted) {
    auto gone = std::make_unique<TempDeviceFolder>();
    char resolved[PATH_MAX];
    ASSERT_NE(::realpath(gone->path().c_str(), resolved), nullptr);
    const std::string goneFolder = resolved;
    ChildProcess reader({KELVOR_WINDOW_HELPER, "queue-reader", "Living"}, {},
                        device_.path() + "/reader.out");
    ASSERT_TRUE(reader.waitForOutput("ready\n", kHelperBoundMs)) << reader.output();
    gone.reset();

    // An open of another queue leaves the living reader's queue alone; once it is killed, the
    // next open removes it.
    ::setenv("KELVOR_DEVICE", device_.path().c_str(), 1);
    const HANDLE other = openEnd(u"Other", true);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(posixQueueExists(goneFolder, u"Living"));
    EXPECT_TRUE(CloseMsgQueue(other));
    reader.kill();
    const HANDLE again = openEnd(u"Other", true);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(posixQueueExists(goneFolder, u"Living"));
    EXPECT_TRUE(CloseMsgQueue(again));
}

// A folder of its own under the system's temporary folder.
std::string madeFolder(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// How many queues of 8192-byte messages without a limit on their number the user's budget has
// room for now (RLIMIT_MSGQUEUE, shared by all of the user's processes): made and given back at
// once, each removed by name as soon as it is made, so that none outlives this process.
int queuesWithRoomNow() {
    mq_attr attributes{};
    attributes.mq_maxmsg = 4;  // the depth of a queue without a limit
    attributes.mq_msgsize = 8192;
    std::vector<mqd_t> made;
    for (int i = 0; i < 100; ++i) {
        const std::string name =
            "/kelvor-room-" + std::to_string(::getpid()) + "-" + std::to_string(i);
        const mqd_t queue =
            ::mq_open(name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600, &attributes);
        if (queue < 0) {
            break;
        }
        (void)::mq_unlink(name.c_str());
        made.push_back(queue);
    }
    for (const mqd_t queue : made) {
        ::mq_close(queue);
    }
    return static_cast<int>(made.size());
}

TEST_F(MsgQueueTest, AKilledRunsQueuesGoWithTheNextOpenUnderAnotherTmpdirOnceItsTmpdirIsGone) {
    // The room other runs of this user leave now, less a margin for the queues they open
    // meanwhile: the killed run takes all the rest.
    constexpr int kMargin = 2;
    const int room = queuesWithRoomNow();
    if (room < kMargin + 3) {
        GTEST_SKIP() << "other processes of the user hold the budget of queues: room for " << room;
    }
    const std::string firstRun = madeFolder("kelvor-first-run-");
    ASSERT_FALSE(firstRun.empty());
    ASSERT_EQ(::mkdir((firstRun + "/device").c_str(), 0700), 0);
    int made = 0;
    {
        ChildProcess holder(
            {KELVOR_WINDOW_HELPER, "queue-readers", "Budget", std::to_string(room - kMargin)},
            {"TMPDIR=" + firstRun, "KELVOR_DEVICE=" + firstRun + "/device"},
            device_.path() + "/holder.out");
        ASSERT_TRUE(holder.waitForOutput("\n", kHelperBoundMs)) << holder.output();
        ASSERT_EQ(std::sscanf(holder.output().c_str(), "ready %d", &made), 1) << holder.output();
        ASSERT_GT(made, kMargin) << holder.output();
        holder.kill();
    }
    std::filesystem::remove_all(firstRun);

    // A later run under another TMPDIR opens a queue, then makes as many queues as the budget
    // allows: the room the killed run held is back, for the open removed its queues. (Other
    // runs of the user may take some meanwhile: up to half of what the killed run held.)
    const std::string laterRun = madeFolder("kelvor-later-run-");
    ASSERT_FALSE(laterRun.empty());
    HANDLE later = nullptr;
    {
        const TmpDirOverride tmpDir(laterRun);
        later = openEnd(u"Later", true, 8192, 0);
    }
    std::filesystem::remove_all(laterRun);
    ASSERT_NE(later, nullptr);
    EXPECT_GE(queuesWithRoomNow(), room - 1 - made / 2) << "the killed run held " << made;
    EXPECT_TRUE(CloseMsgQueue(later));
}

}  // namespace
}  // namespace kelvor
