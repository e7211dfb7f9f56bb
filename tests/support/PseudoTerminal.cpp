/*
 * Sets up both ends of a pseudo-terminal and holds the two descriptors. The constructor stops at
 * the first step that fails and leaves the port descriptor at -1, which isOpen() reports. Bytes
 * then go in through the controlling end, while lineSpeed() reads the settings from the port end.
 */
#include "tests/support/PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace kelvor {

PseudoTerminal::PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    // The port side can be opened once it has been granted and unlocked, so these steps come first
    // and their order matters.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        return;
    }
    portPath_ = name;
    port_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios line{};
    if (port_ >= 0 && ::tcgetattr(port_, &line) == 0) {
        ::cfmakeraw(&line);
        (void)::tcsetattr(port_, TCSANOW, &line);
    }
}

PseudoTerminal::~PseudoTerminal() {
    hangUp();
    if (port_ >= 0) {
        ::close(port_);
    }
}

bool PseudoTerminal::send(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take just part of the bytes, so the next one starts at done.
        const ssize_t written = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

void PseudoTerminal::hangUp() {
    if (master_ >= 0) {
        ::close(master_);
        // Lets the destructor call hangUp() again without closing a reused descriptor.
        master_ = -1;
    }
}

unsigned PseudoTerminal::lineSpeed() const {
    termios line{};
    if (port_ < 0 || ::tcgetattr(port_, &line) != 0) {
        return 0;
    }
    switch (::cfgetispeed(&line)) {
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

}  // namespace kelvor
