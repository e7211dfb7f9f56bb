// Receives the datagrams of a Socket, on the socket's thread under the global lock.
#pragma once

#include <cstdint>

namespace kelvor {

class SocketListener {
public:
    virtual ~SocketListener() = default;

    // One datagram: exactly its length bytes (never the receive buffer's size).
    virtual void onDatagram(const uint8_t* bytes, int32_t length) = 0;
};

}  // namespace kelvor
