// The UDP receiver on the window application: datagrams of the stand-in's sockets reach the
// listener with their own length (an empty one too, and receiving goes on), a port in use ends
// the thread with its error text, and closing ends the thread at once without a late report.
#include "platform/wince/WinSocket.h"

#include <winsock2.h>

#include "platform/SocketListener.h"
#include "tests/platform_wince/AppFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

class RecordingListener final : public SocketListener {
public:
    void onDatagram(const uint8_t* bytes, int32_t length) override {
        std::lock_guard<std::mutex> lock(mutex_);
        got_.emplace_back(bytes, bytes + length);
        changed_.notify_all();
    }
    // Waits up to ms for count datagrams; those that came.
    std::vector<std::string> waitFor(size_t count, int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return got_.size() >= count; });
        return got_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> got_;
};

class WinSocketTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WSADATA data{};
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        sender_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_NE(sender_, INVALID_SOCKET);
    }
    void TearDown() override {
        (void)closesocket(sender_);
        (void)WSACleanup();
        AppFixture::TearDown();
    }

    static SOCKADDR_IN at(uint16_t port) {
        SOCKADDR_IN address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(0x7f000001);
        return address;
    }
    void send(const std::string& bytes) {
        const SOCKADDR_IN to = at(port_);
        ASSERT_EQ(sendto(sender_, bytes.data(), static_cast<int>(bytes.size()), 0,
                         reinterpret_cast<const SOCKADDR*>(&to), sizeof to),
                  static_cast<int>(bytes.size()));
    }
    // A socket of the test bound to the port; INVALID_SOCKET when the port is taken.
    SOCKET bindPort() const {
        const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        SOCKADDR_IN local = at(port_);
        local.sin_addr.s_addr = INADDR_ANY;
        if (bind(socket, reinterpret_cast<const SOCKADDR*>(&local), sizeof local) != 0) {
            (void)closesocket(socket);
            return INVALID_SOCKET;
        }
        return socket;
    }
    // Whether a UDP socket is bound to the port, as the system lists them. Binding a probe
    // instead would race the receiver: a probe that holds the port while the receiver binds
    // makes the receiver fail.
    bool portBound() const {
        std::ifstream table("/proc/net/udp");
        char wanted[8];
        std::snprintf(wanted, sizeof wanted, ":%04X", static_cast<unsigned>(port_));
        std::string line;
        std::getline(table, line);  // the heading
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot;
            std::string local;
            fields >> slot >> local;
            if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0) return true;
        }
        return false;
    }
    // Waits until the port is bound (bound == true) or free again (false): the receiver's thread
    // has bound it, or has closed its socket. The bound is generous: the thread may start late
    // on a loaded machine, and one that stayed in its receive would never free the port.
    bool waitPort(bool bound) const {
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < until) {
            if (portBound() == bound) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool waitBound() const { return waitPort(true); }
    bool waitFreed() const { return waitPort(false); }

    static constexpr std::chrono::seconds kPatience{10};

    // A port of this process, apart from the other test processes that run at once.
    const uint16_t port_ = static_cast<uint16_t>(20000 + ::getpid() % 30000);
    SOCKET sender_ = INVALID_SOCKET;
    RecordingListener listener_;
};

TEST_F(WinSocketTest, EachDatagramArrivesWithItsOwnLengthAnEmptyOneToo) {
    std::unique_ptr<Socket> socket = app_->services()->CreateSocket(listener_, port_);
    ASSERT_NE(socket, nullptr);
    socket->startReceiving();
    ASSERT_TRUE(waitBound());
    send("0123456789");
    send("");
    send("abc");
    const std::vector<std::string> got = listener_.waitFor(3, 10000);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "0123456789");
    EXPECT_EQ(got[1], "");
    EXPECT_EQ(got[2], "abc");
}

TEST_F(WinSocketTest, APortInUseEndsTheThreadWithBindFailedAndNoReport) {
    const SOCKET taken = bindPort();
    ASSERT_NE(taken, INVALID_SOCKET);
    WinSocket socket(*app_, listener_, port_);
    socket.startReceiving();
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!socket.finished() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(socket.finished());
    EXPECT_EQ(socket.lastError(), "bind() failed");
    send("x");
    EXPECT_TRUE(listener_.waitFor(1, 200).empty());
    (void)closesocket(taken);
}

TEST_F(WinSocketTest, ClosingABlockedReceiverEndsItsThreadAtOnce) {
    WinSocket socket(*app_, listener_, port_);
    socket.startReceiving();
    ASSERT_TRUE(waitBound());
    socket.close();
    EXPECT_TRUE(waitFreed());
}

TEST_F(WinSocketTest, ClosingWhileTheThreadWaitsForTheGlobalLockReportsNothing) {
    WinSocket socket(*app_, listener_, port_);
    socket.startReceiving();
    ASSERT_TRUE(waitBound());
    {
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        send("late");
        // The thread has the datagram and waits for the lock this test holds.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto before = std::chrono::steady_clock::now();
        socket.close();
        // Waiting for the thread would wait for ever (this test holds its lock); a second is
        // far more than a close that does not wait takes on a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    }
    EXPECT_TRUE(waitFreed());
    EXPECT_TRUE(listener_.waitFor(1, 200).empty());
}

}  // namespace
}  // namespace kelvor
