#pragma once
// A host UDP socket for the stand-in's datagram sockets, apart from the Windows declarations
// (whose names clash with the host's socket headers). Addresses and ports are in network byte
// order, as the Windows structures hold them. Shutting down wakes a receive that waits.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kelvor {

class UdpDescriptor {
public:
    enum class Status { Ok, AddressInUse, Denied, Invalid, ShutDown, Failed };

    // A new socket; fd() is negative when none could be made.
    UdpDescriptor();
    ~UdpDescriptor();
    UdpDescriptor(const UdpDescriptor&) = delete;
    UdpDescriptor& operator=(const UdpDescriptor&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    Status bind(uint32_t address, uint16_t port);
    // One datagram into buffer (the rest dropped); got its bytes, the sender's address.
    Status receive(char* buffer, size_t length, size_t& got, uint32_t& address, uint16_t& port);
    Status send(const char* buffer, size_t length, uint32_t address, uint16_t port, size_t& sent);
    void shutDown();
    bool isShutDown() const { return shut_.load(); }

    static uint16_t toNetwork16(uint16_t value);
    static uint32_t toNetwork32(uint32_t value);

private:
    int fd_ = -1;
    std::atomic<bool> shut_{false};
};

}  // namespace kelvor
