// A UDP receiver on a local port (SysServices::CreateSocket): a thread of its own receives each
// datagram and hands exactly its bytes to the listener under the global lock, then wakes the
// loop. The thread's state is a record the socket and the thread share; closing shuts the
// socket down, so that a thread blocked in a receive ends at once, and never waits for it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Socket.h"

namespace kelvor {

class SocketListener;
class WinApplication;

class WinSocket final : public Socket {
public:
    static constexpr int kBufferBytes = 128;

    WinSocket(WinApplication& application, SocketListener& listener, uint16_t port);
    // Closes the socket.
    ~WinSocket() override;
    WinSocket(const WinSocket&) = delete;
    WinSocket& operator=(const WinSocket&) = delete;

    void startReceiving() override;
    void close() override;

    // The last error text ("bind() failed", ...), empty without one; empty once closed.
    std::string lastError() const;
    // Whether the receiving thread has ended; false once closed.
    bool finished() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace kelvor
