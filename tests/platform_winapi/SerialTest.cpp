#include <windows.h>

#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>

namespace kelvor {
namespace {

// Waits up to the constant for the first byte and answers with what has come.
const COMMTIMEOUTS kWaitForFirstByte = {MAXDWORD, MAXDWORD, 2000, 0, 0};
// Answers at once with what is there.
const COMMTIMEOUTS kNoWait = {MAXDWORD, 0, 0, 0, 0};

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(line_.isOpen());
        ASSERT_TRUE(device_.write("ports.txt", "# the GPS line\nport COM4: " + line_.portPath() +
                                                   "\nport COM6: replay.nmea\n"));
    }

    HANDLE open(const char16_t* name) {
        return CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }

    std::string readOnce(HANDLE port, COMMTIMEOUTS timeouts, DWORD size = 64) {
        EXPECT_TRUE(SetCommTimeouts(port, &timeouts));
        std::string bytes(size, '\0');
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(port, bytes.data(), size, &got, nullptr));
        bytes.resize(got);
        return bytes;
    }

    // A read that waits without limit on the port ends at once when the port is closed.
    void expectCloseEndsABlockedRead(const char16_t* name);

    TempDeviceFolder device_;
    PseudoTerminal line_;
};

TEST_F(SerialTest, ReadsWhatTheLineSendsAsTheTimeoutsSay) {
    const HANDLE port = open(u"com4:");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    EXPECT_EQ(readOnce(port, kNoWait), "");
    ASSERT_TRUE(line_.send("$GPRMC,1*00\r\n"));
    EXPECT_EQ(readOnce(port, kWaitForFirstByte), "$GPRMC,1*00\r\n");

    // Totals: 2 bytes wanted, both arrive.
    ASSERT_TRUE(line_.send("ab"));
    EXPECT_EQ(readOnce(port, COMMTIMEOUTS{0, 0, 1000, 0, 0}, 2), "ab");
    // A total time-out with fewer bytes answers with those.
    ASSERT_TRUE(line_.send("c"));
    EXPECT_EQ(readOnce(port, COMMTIMEOUTS{0, 10, 20, 0, 0}, 4), "c");
    EXPECT_TRUE(CloseHandle(port));
}

TEST_F(SerialTest, APortHasOneUserAtATime) {
    const HANDLE first = open(u"COM4:");
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_EQ(open(u"COM4:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(first));
    const HANDLE again = open(u"COM4:");
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(again));
}

TEST_F(SerialTest, UnknownOrUnusableNamesAreRefused) {
    struct Case {
        const char16_t* name;
        DWORD creation;
        DWORD error;
    };
    const Case cases[] = {
        {u"COM9:", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},     // not in the device folder
        {u"COM6:", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},     // mapped to a file that is not there
        {u"COM4:", CREATE_ALWAYS, ERROR_INVALID_PARAMETER},  // devices are not created
        // Other names are files: these lead to no folder.
        {u"\\My Documents\\x.txt", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {u"../COM4:", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreateFileW(c.name, GENERIC_READ, 0, nullptr, c.creation, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(SerialTest, AReplayFileReadsToItsEndThenWaitsLikeAQuietLine) {
    ASSERT_TRUE(device_.write("replay.nmea", "$GPGGA*00\n"));
    const HANDLE port = open(u"COM6:");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    EXPECT_EQ(readOnce(port, kWaitForFirstByte), "$GPGGA*00\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readOnce(port, COMMTIMEOUTS{MAXDWORD, MAXDWORD, 50, 0, 0}), "");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_TRUE(CloseHandle(port));
}

TEST_F(SerialTest, ACaptureFileIsSentOneFixCycleASecond) {
    // Two whole cycles, each opened by the sentence the capture begins with, a comment between
    // them, and a third cycle of one sentence.
    const std::string first = "$GPGGA,1*00\r\n$GPGSA,1*00\r\n$GPRMC,1*00\r\n";
    const std::string second = "$GPGGA,2*00\r\n$GPRMC,2*00\r\n";
    const std::string third = "$GPGGA,3*00\r\n";
    ASSERT_TRUE(device_.write("replay.nmea", "# Name: BT-Q818\n" + first + "# Moving\n" +
                                                 second + third));
    const HANDLE port = open(u"COM6:");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    EXPECT_EQ(readOnce(port, kWaitForFirstByte, 256), first);
    // The next cycle is a second away: a read that waits less gets nothing.
    EXPECT_EQ(readOnce(port, COMMTIMEOUTS{MAXDWORD, MAXDWORD, 300, 0, 0}, 256), "");
    EXPECT_EQ(readOnce(port, kWaitForFirstByte, 256), second);
    EXPECT_EQ(readOnce(port, kWaitForFirstByte, 256), third);
    // Then a quiet line, until lines are appended.
    EXPECT_EQ(readOnce(port, COMMTIMEOUTS{MAXDWORD, MAXDWORD, 1500, 0, 0}, 256), "");
    {
        std::ofstream more(device_.path() + "/replay.nmea", std::ios::binary | std::ios::app);
        more << "$GPGGA,4*00\r\n";
    }
    EXPECT_EQ(readOnce(port, kWaitForFirstByte, 256), "$GPGGA,4*00\r\n");
    EXPECT_TRUE(CloseHandle(port));
}

struct BlockedRead {
    HANDLE port;
    BOOL result = TRUE;
    DWORD error = 0;
    std::atomic<bool> reading{false};
};

DWORD WINAPI readUntilClosed(LPVOID parameter) {
    auto* read = static_cast<BlockedRead*>(parameter);
    char buffer[16];
    DWORD got = 0;
    read->reading = true;
    read->result = ReadFile(read->port, buffer, sizeof buffer, &got, nullptr);
    read->error = GetLastError();
    return 0;
}

TEST_F(SerialTest, ClosingThePortEndsABlockedReadAtOnce) {
    // A quiet terminal, and a capture file waiting for its next cycle.
    ASSERT_TRUE(device_.write("replay.nmea", "$GPGGA,1*00\n$GPGGA,2*00\n"));
    for (const char16_t* name : {u"COM4:", u"COM6:"}) {
        SCOPED_TRACE(name[3] == '4' ? "terminal" : "capture file");
        expectCloseEndsABlockedRead(name);
    }
}

void SerialTest::expectCloseEndsABlockedRead(const char16_t* name) {
    BlockedRead read{open(name)};
    ASSERT_NE(read.port, INVALID_HANDLE_VALUE);
    (void)readOnce(read.port, kNoWait);
    COMMTIMEOUTS forever = {MAXDWORD, MAXDWORD, 0x7fffffff, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(read.port, &forever));
    const HANDLE thread = CreateThread(nullptr, 0, readUntilClosed, &read, 0, nullptr);
    // The close must find the read already waiting, also on a loaded machine.
    for (int i = 0; i < 500 && !read.reading; ++i) {
        Sleep(10);
    }
    ASSERT_TRUE(read.reading);
    ASSERT_EQ(WaitForSingleObject(thread, 100), WAIT_TIMEOUT);  // blocked

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(CloseHandle(read.port));
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(1000));  // prompt, even when loaded
    EXPECT_FALSE(read.result);
    EXPECT_EQ(read.error, ERROR_OPERATION_ABORTED);
    CloseHandle(thread);
}

TEST_F(SerialTest, AHungUpLineFailsTheRead) {
    const HANDLE port = open(u"COM4:");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS timeouts = kWaitForFirstByte;
    ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
    line_.hangUp();
    char buffer[8];
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_TRUE(CloseHandle(port));
}

TEST_F(SerialTest, CommStateSetsTheLineSpeed) {
    const HANDLE port = open(u"COM4:");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(port, &dcb));
    EXPECT_EQ(dcb.BaudRate, line_.lineSpeed());
    EXPECT_EQ(dcb.ByteSize, 8);

    dcb.BaudRate = CBR_57600;
    ASSERT_TRUE(SetCommState(port, &dcb));
    EXPECT_EQ(line_.lineSpeed(), 57600u);
    DCB readBack{};
    ASSERT_TRUE(GetCommState(port, &readBack));
    EXPECT_EQ(readBack.BaudRate, CBR_57600);

    dcb.BaudRate = 12345;
    EXPECT_FALSE(SetCommState(port, &dcb));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(line_.lineSpeed(), 57600u);
    EXPECT_TRUE(CloseHandle(port));
    EXPECT_FALSE(GetCommState(port, &dcb));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SerialTest, ReadFileChecksItsArguments) {
    const HANDLE port = open(u"COM4:");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    char buffer[4];
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(port, nullptr, 4, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(CloseHandle(port));
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace kelvor
