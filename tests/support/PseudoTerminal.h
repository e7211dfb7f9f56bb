// A pseudo-terminal pair that stands in for a serial line in tests: the test writes bytes into
// the controlling side, and code under test opens the other side by its path as a port. The
// test keeps the port side open itself, in raw mode, so that the line stays up while the code
// under test closes and reopens it.
#pragma once

#include <cstddef>
#include <string>

namespace kelvor {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isOpen() const { return master_ >= 0 && port_ >= 0; }
    // The path of the port side ("/dev/pts/N").
    const std::string& portPath() const { return portPath_; }
    // Writes all of bytes to the line; false when the line is gone.
    [[nodiscard]] bool send(const std::string& bytes) const;
    // Hangs the line up: readers of the port side fail from now on.
    void hangUp();
    // The port side's line speed in bits per second; 0 when it is not one of the usual rates.
    unsigned lineSpeed() const;

private:
    int master_ = -1;
    int port_ = -1;
    std::string portPath_;
};

}  // namespace kelvor
