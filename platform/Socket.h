// A receiver of UDP datagrams on a local port (SysServices::CreateSocket); a thread of its
// own hands each datagram to the SocketListener under the global lock, then wakes the loop.
#pragma once

namespace kelvor {

class Socket {
public:
    // Deleting the socket closes it.
    virtual ~Socket() = default;

    // Starts the receiving thread.
    virtual void startReceiving() = 0;
    // Stops receiving; no datagram reaches the listener afterwards.
    virtual void close() = 0;
};

}  // namespace kelvor
