// A TCP listener on 127.0.0.1 that tests use as the far end of a link: it accepts one
// connection at a time, sends what the test gives it and drops the link on request. Every wait
// is bounded.
#pragma once

#include <cstdint>
#include <string>

namespace kelvor {

class LoopbackServer {
public:
    // Listens on a free port.
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool isListening() const { return listener_ >= 0; }
    uint16_t port() const { return port_; }
    // Waits up to timeoutMs for the next connection, which replaces the current one.
    [[nodiscard]] bool accept(int32_t timeoutMs);
    int32_t acceptedCount() const { return accepted_; }
    // Sends bytes on the current connection; false when there is none or it failed.
    [[nodiscard]] bool send(const std::string& bytes) const;
    // Closes the current connection; the peer reads the end of the stream.
    void drop();
    // Stops listening: later connection attempts are refused.
    void close();

private:
    int listener_ = -1;
    int connection_ = -1;
    uint16_t port_ = 0;
    int32_t accepted_ = 0;
};

}  // namespace kelvor
