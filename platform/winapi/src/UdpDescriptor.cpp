/*
 * Wraps one IPv4 UDP socket and turns the host's errno values into Status. A receive waits in
 * recvfrom until a datagram comes or shutDown is called from another thread; the atomic flag shut_
 * tells it which of the two ended the wait. The descriptor stays open until the destructor, so the
 * object must outlive a receive that is still running.
 */
#include "platform/winapi/src/UdpDescriptor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kelvor {
namespace {

UdpDescriptor::Status statusOf(int error) {
    switch (error) {
        case EADDRINUSE:
            return UdpDescriptor::Status::AddressInUse;
        case EACCES:
            return UdpDescriptor::Status::Denied;
        case EINVAL:
            return UdpDescriptor::Status::Invalid;
        default:
            return UdpDescriptor::Status::Failed;
    }
}

sockaddr_in hostAddress(uint32_t address, uint16_t port) {
    sockaddr_in host{};
    host.sin_family = AF_INET;
    // Port and address are already in network byte order, so nothing is swapped here.
    host.sin_port = port;
    host.sin_addr.s_addr = address;
    return host;
}

}  // namespace

UdpDescriptor::UdpDescriptor() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}

UdpDescriptor::~UdpDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

UdpDescriptor::Status UdpDescriptor::bind(uint32_t address, uint16_t port) {
    const sockaddr_in host = hostAddress(address, port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&host), sizeof host) != 0) {
        return statusOf(errno);
    }
    return Status::Ok;
}

UdpDescriptor::Status UdpDescriptor::receive(char* buffer, size_t length, size_t& got,
                                             uint32_t& address, uint16_t& port) {
    got = 0;
    sockaddr_in sender{};
    ssize_t received = -1;
    do {
        // Tested before each wait, so that a shutdown that came earlier, or during an interrupted
        // call, ends the loop.
        if (shut_.load()) {
            return Status::ShutDown;
        }
        // recvfrom overwrites the length, so each retry sets it again.
        socklen_t senderLength = sizeof sender;
        received = ::recvfrom(fd_, buffer, length, 0, reinterpret_cast<sockaddr*>(&sender),
                              &senderLength);
    } while (received < 0 && errno == EINTR);
    // A receive that the shutdown ended returns as if with an empty datagram.
    if (shut_.load()) {
        return Status::ShutDown;
    }
    if (received < 0) {
        return statusOf(errno);
    }
    got = static_cast<size_t>(received);
    address = sender.sin_addr.s_addr;
    port = sender.sin_port;
    return Status::Ok;
}

UdpDescriptor::Status UdpDescriptor::send(const char* buffer, size_t length, uint32_t address,
                                          uint16_t port, size_t& sent) {
    const sockaddr_in host = hostAddress(address, port);
    const ssize_t done = ::sendto(fd_, buffer, length, 0, reinterpret_cast<const sockaddr*>(&host),
                                  sizeof host);
    // On failure sent keeps its old value, whereas receive sets got to 0 at its start.
    if (done < 0) {
        return statusOf(errno);
    }
    sent = static_cast<size_t>(done);
    return Status::Ok;
}

void UdpDescriptor::shutDown() {
    // The flag is set first: a receive woken by the call below then finds it set and reports
    // ShutDown, not an empty datagram.
    shut_.store(true);
    (void)::shutdown(fd_, SHUT_RDWR);
}

uint16_t UdpDescriptor::toNetwork16(uint16_t value) { return htons(value); }
uint32_t UdpDescriptor::toNetwork32(uint32_t value) { return htonl(value); }

}  // namespace kelvor
