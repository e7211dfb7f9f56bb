#pragma once
// A POSIX file descriptor that another thread can wake: every wait of a read or connect also
// watches an event descriptor, and once wake() has been called every wait returns at once. The
// serial ports and sockets of the stand-in Windows API are built on it, so that closing a
// handle ends a blocked call promptly. Windows declarations stay out of this header.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kelvor {

class PosixDescriptor {
public:
    enum class Status : uint8_t {
        Ok,
        NotFound,
        AccessDenied,
        Refused,
        Unreachable,
        Woken,
        TimedOut,
        EndOfStream,  // the peer closed the link
        Failed,
    };

    ~PosixDescriptor();
    PosixDescriptor(const PosixDescriptor&) = delete;
    PosixDescriptor& operator=(const PosixDescriptor&) = delete;

    // A descriptor with nothing open yet (a socket before it connects); null when the wake
    // descriptor cannot be made.
    static std::unique_ptr<PosixDescriptor> create();
    // Opens path for reading without waiting for a modem line; a terminal is put in raw mode,
    // as a serial line passes bytes unchanged.
    [[nodiscard]] Status openForReading(const std::string& path);
    // Connects a TCP stream to a dotted IPv4 address of the loopback range; any other address
    // is Unreachable. A connection made before is dropped first.
    [[nodiscard]] Status connectLoopback(const std::string& address, uint16_t port);

    // Waits up to timeoutMs (negative: without limit) until bytes can be read, then reads up
    // to size of them into buffer. A regular file at its end counts as having no bytes yet, so
    // a replay file behaves like a quiet line (bytes appended later are read).
    [[nodiscard]] Status read(uint8_t* buffer, size_t size, int32_t timeoutMs, size_t& got);

    // From any thread: the wait in progress and every later one return Woken.
    void wake();

    bool isOpen() const { return fd_ >= 0; }
    bool isTerminal() const { return terminal_; }
    bool isRegularFile() const { return regular_; }
    // Line speed of a terminal in bits per second; false when it is not a terminal or the
    // speed has no number.
    [[nodiscard]] bool lineSpeed(uint32_t& baud) const;
    // Speed, character size (5..8), parity (0 none, 1 odd, 2 even) and stop bits (1 or 2) of a
    // terminal; false when a value has no terminal setting or the terminal refuses it.
    [[nodiscard]] bool setLine(uint32_t baud, int32_t byteSize, int32_t parity, int32_t stopBits);

private:
    explicit PosixDescriptor(int wakeFd) : wakeFd_(wakeFd) {}
    void closeFd();
    // Waits until fd_ is ready for events or the wake descriptor fires.
    Status waitFor(short events, int32_t timeoutMs);

    int fd_ = -1;
    int wakeFd_ = -1;
    bool terminal_ = false;
    bool regular_ = false;
};

}  // namespace kelvor
