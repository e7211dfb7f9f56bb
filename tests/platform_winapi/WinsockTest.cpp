/*
 * These tests drive the Winsock calls against a real TCP listener on the loopback. The fixture
 * writes a `ports.txt` line that maps a Bluetooth address to that listener's port, then starts
 * Winsock, so a connect to the Bluetooth address ends up at the test's own server. Failing calls
 * are checked by their return value and then by `WSAGetLastError` straight after, before another
 * call can change it. The last two tests use no fixture, because they need Winsock not yet started
 * or start it themselves.
 */
#include <bthdef.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2bth.h>

#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

namespace kelvor {
namespace {

// The same address as in `ports.txt`, most significant byte first: 00:0A:3A:58:F3:10 becomes
// 0x000a3a58f310.
constexpr BTH_ADDR kDevice = 0x000a3a58f310ull;

class WinsockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.isListening());
        ASSERT_TRUE(device_.write("ports.txt", "bluetooth 00:0A:3A:58:F3:10 127.0.0.1:" +
                                                   std::to_string(server_.port()) + "\n"));
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    }
    // Winsock counts its starts. Without this balancing call the startup test, run later in the
    // same process, would find Winsock still started.
    void TearDown() override { EXPECT_EQ(WSACleanup(), 0); }

    static SOCKADDR_BTH addressOf(BTH_ADDR device) {
        SOCKADDR_BTH address{};
        address.addressFamily = AF_BTH;
        address.btAddr = device;
        address.serviceClassId = SerialPortServiceClass_UUID;
        return address;
    }
    static int connectTo(SOCKET s, BTH_ADDR device) {
        const SOCKADDR_BTH address = addressOf(device);
        return connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }

    TempDeviceFolder device_;
    LoopbackServer server_;
};

TEST_F(WinsockTest, AnRfcommSocketReachesTheDevicesLoopbackAddress) {
    const SOCKET s = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_EQ(connectTo(s, kDevice), 0);
    ASSERT_TRUE(server_.accept(2000));
    ASSERT_TRUE(server_.send("$GPRMC"));
    char buffer[16];
    std::string received;
    // A stream may deliver the six bytes in pieces, such as 2 and then 4, so they are gathered. A
    // closed connection (0) or an error (-1) fails the test instead of looping forever.
    while (received.size() < 6) {
        const int got = recv(s, buffer, sizeof buffer, 0);
        ASSERT_GT(got, 0);
        received.append(buffer, static_cast<size_t>(got));
    }
    EXPECT_EQ(received, "$GPRMC");
    // The refused second connect must leave the connection intact: the next receive still sees the
    // server's orderly end as 0, not as an error.
    EXPECT_EQ(connectTo(s, kDevice), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEISCONN);
    server_.drop();
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0);
    EXPECT_EQ(closesocket(s), 0);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinsockTest, FailedConnectsSayWhyAndMayBeTriedAgain) {
    const SOCKET s = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(connectTo(s, 0x112233445566ull), SOCKET_ERROR);  // no such device
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    SOCKADDR_BTH address = addressOf(kDevice);
    // One byte short with everything else valid, so only the length can be the cause.
    EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address - 1),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    // The length is whole again and only the family is wrong.
    address.addressFamily = AF_INET;
    EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    char buffer[4];
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);

    // `ports.txt` still names this port, but nobody listens there now.
    server_.close();
    EXPECT_EQ(connectTo(s, kDevice), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    // The mapping changes after Winsock was started and the same socket must follow it. The line
    // also covers the other spellings: an address without colons and a host name.
    LoopbackServer second;
    ASSERT_TRUE(device_.write(
        "ports.txt", "bluetooth 000A3A58F310 localhost:" + std::to_string(second.port()) + "\n"));
    EXPECT_EQ(connectTo(s, kDevice), 0);
    EXPECT_TRUE(second.accept(2000));
    EXPECT_EQ(closesocket(s), 0);
}

TEST_F(WinsockTest, OnlyRfcommStreamsAndUdpDatagramsAreOffered) {
    struct Case {
        int af;
        int type;
        int protocol;
        int error;
    };
    // The second row is wrong for UDP in both type and protocol, yet expects the type's error: the
    // type is judged before the protocol. The last row shows that protocol 0 does not stand for
    // RFCOMM.
    const Case cases[] = {
        {23, SOCK_STREAM, 0, WSAEAFNOSUPPORT},
        {AF_INET, SOCK_STREAM, IPPROTO_TCP, WSAESOCKTNOSUPPORT},
        {AF_INET, SOCK_DGRAM, IPPROTO_TCP, WSAEPROTONOSUPPORT},
        {AF_BTH, SOCK_DGRAM, BTHPROTO_RFCOMM, WSAESOCKTNOSUPPORT},
        {AF_BTH, SOCK_STREAM, 0, WSAEPROTONOSUPPORT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(socket(c.af, c.type, c.protocol), INVALID_SOCKET);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
}

TEST_F(WinsockTest, DeviceAddressesBeyondTheLoopbackAreUnreachable) {
    ASSERT_TRUE(device_.write("ports.txt", "bluetooth 000A3A58F310 10.0.0.1:4000\n"));
    const SOCKET s = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
    EXPECT_EQ(connectTo(s, kDevice), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENETUNREACH);
    EXPECT_EQ(closesocket(s), 0);
}

// Only `receiving` is read while the thread runs, hence atomic. The plain results are read after
// the thread has ended.
struct BlockedReceive {
    SOCKET s;
    int result = 0;
    int error = 0;
    std::atomic<bool> receiving{false};
};

DWORD WINAPI receiveUntilClosed(LPVOID parameter) {
    auto* receive = static_cast<BlockedReceive*>(parameter);
    char buffer[16];
    receive->receiving = true;
    receive->result = recv(receive->s, buffer, sizeof buffer, 0);
    // The last error is kept per thread, so the test's thread could not fetch it.
    receive->error = WSAGetLastError();
    return 0;
}

TEST_F(WinsockTest, ClosingTheSocketEndsABlockedReceiveAtOnce) {
    BlockedReceive receive{socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM)};
    ASSERT_EQ(connectTo(receive.s, kDevice), 0);
    ASSERT_TRUE(server_.accept(2000));
    const HANDLE thread = CreateThread(nullptr, 0, receiveUntilClosed, &receive, 0, nullptr);
    // The close must find the receive already waiting, also on a loaded machine.
    for (int i = 0; i < 500 && !receive.receiving; ++i) {
        Sleep(10);
    }
    ASSERT_TRUE(receive.receiving);
    // The flag is set just before `recv`, so it doesn't prove the call is waiting. A thread still
    // running 100 ms later does, which makes the timeout the wanted result.
    ASSERT_EQ(WaitForSingleObject(thread, 100), WAIT_TIMEOUT);

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(closesocket(receive.s), 0);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(1000));  // prompt, even when loaded
    EXPECT_EQ(receive.result, SOCKET_ERROR);
    EXPECT_EQ(receive.error, WSAEINTR);
    CloseHandle(thread);
}

TEST(WinsockStartupTest, SocketsNeedAStartedWinsock) {
    EXPECT_EQ(socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    WSADATA data;
    // The low byte is the major version, so this asks for 0.1. A refused start doesn't count as
    // one, as the lookup below shows.
    EXPECT_EQ(WSAStartup(MAKEWORD(0, 1), &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(gethostbyname("127.0.0.1"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(WinsockHostTest, AHostNameGivesItsIpv4Addresses) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    for (const char* name : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(name);
        const hostent* host = gethostbyname(name);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->h_addrtype, AF_INET);
        ASSERT_EQ(host->h_length, 4);
        ASSERT_NE(host->h_addr_list[0], nullptr);
        // Addresses come in network order, so the first byte is the 127 of 127.0.0.1. Unsigned,
        // because plain `char` may be signed.
        const auto* bytes = reinterpret_cast<const unsigned char*>(host->h_addr_list[0]);
        EXPECT_EQ(bytes[0], 127);
        EXPECT_STREQ(host->h_name, name);
    }
    // A name that is not a host at all.
    EXPECT_EQ(gethostbyname("no such host..."), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    EXPECT_EQ(WSACleanup(), 0);
}

}  // namespace
}  // namespace kelvor
