/*
 * Reads from a file, FIFO, terminal or loopback connection with a time-out, and lets a wake call
 * end the waiting. An object holds at most one open descriptor, replaced by each open or connect,
 * beside an eventfd that lasts as long as the object. Blocking happens in poll on both, never in
 * the non-blocking descriptor itself, so connecting and reading can be interrupted alike. Two
 * flags set on opening, for a regular file and for a terminal, decide how the end of the data is
 * treated and whether line settings apply.
 */
#include "platform/winapi/src/PosixDescriptor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kelvor {

namespace {

// A regular file at its end is looked at again this often.
constexpr int32_t kFileGrowthPollMs = 20;

// Must be given the errno of the failed call before another call can overwrite it. Errors not
// listed become Failed.
PosixDescriptor::Status statusOfErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENXIO:
            return PosixDescriptor::Status::NotFound;
        case EACCES:
        case EPERM:
        case EBUSY:
            return PosixDescriptor::Status::AccessDenied;
        case ECONNREFUSED:
            return PosixDescriptor::Status::Refused;
        case ENETUNREACH:
        case EHOSTUNREACH:
            return PosixDescriptor::Status::Unreachable;
        case ETIMEDOUT:
            return PosixDescriptor::Status::TimedOut;
        default:
            return PosixDescriptor::Status::Failed;
    }
}

struct SpeedName {
    uint32_t baud;
    speed_t speed;
};

// Searched both ways: setLine goes from baud to speed, lineSpeed back. The B constants are codes
// and need not equal the rate, so a number cannot be passed to termios directly.
constexpr SpeedName kSpeeds[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

}  // namespace

PosixDescriptor::~PosixDescriptor() {
    closeFd();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

std::unique_ptr<PosixDescriptor> PosixDescriptor::create() {
    // Non-blocking, so that wake cannot hang on a full counter.
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        return nullptr;
    }
    return std::unique_ptr<PosixDescriptor>(new PosixDescriptor(wakeFd));
}

// May be called with nothing open. The flags are cleared too, so that the next descriptor does not
// inherit the kind of the last one.
void PosixDescriptor::closeFd() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    terminal_ = false;
    regular_ = false;
}

PosixDescriptor::Status PosixDescriptor::openForReading(const std::string& path) {
    // The old descriptor goes first, so a failed open leaves the object with none.
    closeFd();
    // Non-blocking, so that neither a terminal waiting for its carrier nor a FIFO without a
    // writer can hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return statusOfErrno(errno);
    }
    struct stat info {};
    // A directory can be opened read-only, so it has to be turned away here.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return Status::NotFound;
    }
    fd_ = fd;
    regular_ = S_ISREG(info.st_mode);
    termios line{};
    // tcgetattr succeeds only on a terminal, which makes it the test for one as well as the source
    // of the settings to change.
    if (::tcgetattr(fd, &line) == 0) {
        terminal_ = true;
        ::cfmakeraw(&line);
        // CLOCAL ignores the modem control lines, so a missing carrier does not matter; CREAD
        // turns the receiver on.
        line.c_cflag |= CLOCAL | CREAD;
        if (::tcsetattr(fd, TCSANOW, &line) != 0) {
            closeFd();
            return Status::Failed;
        }
    }
    return Status::Ok;
}

PosixDescriptor::Status PosixDescriptor::connectLoopback(const std::string& address,
                                                         uint16_t port) {
    closeFd();
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1 ||
        (ntohl(target.sin_addr.s_addr) >> 24) != 127) {
        return Status::Unreachable;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Status::Failed;
    }
    // Stored before the connection stands, because waitFor polls fd_.
    fd_ = fd;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        return Status::Ok;
    }
    if (errno != EINPROGRESS) {
        // Taken before closeFd, whose close may change errno.
        const Status status = statusOfErrno(errno);
        closeFd();
        return status;
    }
    // Waits without a time limit of its own; wake or the system's own connect error ends it.
    const Status waited = waitFor(POLLOUT, -1);
    if (waited != Status::Ok) {
        closeFd();
        return waited;
    }
    // A socket becomes writable when its connect fails too, so only SO_ERROR tells the outcome.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error != 0) {
        closeFd();
        return statusOfErrno(error);
    }
    return Status::Ok;
}

// A negative time-out waits without end. Ok means only that poll reported something on fd_, which
// may be an error or a hang-up; the caller's next call on the descriptor finds out which.
PosixDescriptor::Status PosixDescriptor::waitFor(short events, int32_t timeoutMs) {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd_, events, 0}};
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int32_t remaining = -1;
        if (timeoutMs >= 0) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            remaining =
                spent.count() >= timeoutMs ? 0 : timeoutMs - static_cast<int32_t>(spent.count());
        }
        // With nothing open only the wake descriptor is polled. The remaining time is worked out
        // anew on each round, so signals do not lengthen the wait.
        const int ready = ::poll(fds, fd_ >= 0 ? 2 : 1, remaining);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Status::Failed;
        }
        // Checked first, so a wake wins over data that is ready as well. Nothing here drains the
        // counter, so after one wake later waits return Woken too.
        if (fds[0].revents != 0) {
            return Status::Woken;
        }
        if (ready == 0) {
            return Status::TimedOut;
        }
        return Status::Ok;
    }
}

PosixDescriptor::Status PosixDescriptor::read(uint8_t* buffer, size_t size, int32_t timeoutMs,
                                              size_t& got) {
    got = 0;
    if (fd_ < 0) {
        return Status::Failed;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int32_t remaining = -1;
        if (timeoutMs >= 0) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            remaining =
                spent.count() >= timeoutMs ? 0 : timeoutMs - static_cast<int32_t>(spent.count());
        }
        // A regular file is always "ready"; its end is waited out on the wake descriptor.
        const Status waited = waitFor(POLLIN, regular_ ? 0 : remaining);
        if (waited == Status::Woken || waited == Status::Failed) {
            return waited;
        }
        if (waited == Status::TimedOut && !regular_) {
            return Status::TimedOut;
        }
        const ssize_t count = ::read(fd_, buffer, size);
        if (count > 0) {
            got = static_cast<size_t>(count);
            return Status::Ok;
        }
        // The data may be gone again by the time of the read, so this goes back to waiting with
        // whatever time is left.
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (count < 0) {
            return Status::Failed;
        }
        // Zero bytes end a FIFO or connection in the normal way, but on a terminal they count as a
        // failure. At the end of a regular file the loop goes on, since the file may still grow.
        if (!regular_) {
            return terminal_ ? Status::Failed : Status::EndOfStream;
        }
        if (remaining == 0) {
            return Status::TimedOut;
        }
        // Sleeps for the shorter of the poll interval and the time left: a time-out of 50 ms at
        // the end of a file gives pauses of about 20, 20 and 10 ms, with a read after each. A
        // time-out of 0 has read once and returned above.
        const int32_t pause =
            remaining < 0 || remaining > kFileGrowthPollMs ? kFileGrowthPollMs : remaining;
        pollfd wakeOnly{wakeFd_, POLLIN, 0};
        if (::poll(&wakeOnly, 1, pause) > 0) {
            return Status::Woken;
        }
    }
}

void PosixDescriptor::wake() {
    const uint64_t one = 1;
    // The descriptor only needs to become readable; a full counter is readable already.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

bool PosixDescriptor::lineSpeed(uint32_t& baud) const {
    termios line{};
    if (!terminal_ || ::tcgetattr(fd_, &line) != 0) {
        return false;
    }
    // Only the input speed is looked at; setLine gives both directions the same one. baud is left
    // alone when the result is false.
    const speed_t speed = ::cfgetispeed(&line);
    for (const SpeedName& entry : kSpeeds) {
        if (entry.speed == speed) {
            baud = entry.baud;
            return true;
        }
    }
    return false;
}

bool PosixDescriptor::setLine(uint32_t baud, int32_t byteSize, int32_t parity, int32_t stopBits) {
    const SpeedName* speed = nullptr;
    for (const SpeedName& entry : kSpeeds) {
        if (entry.baud == baud) {
            speed = &entry;
        }
    }
    // Checked before the terminal test, so bad values are refused on any descriptor, while good
    // ones succeed without effect where there is no line.
    if (speed == nullptr || byteSize < 5 || byteSize > 8 || parity < 0 || parity > 2 ||
        stopBits < 1 || stopBits > 2) {
        return false;
    }
    if (!terminal_) {
        return true;
    }
    termios line{};
    if (::tcgetattr(fd_, &line) != 0) {
        return false;
    }
    ::cfsetispeed(&line, speed->speed);
    ::cfsetospeed(&line, speed->speed);
    constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    line.c_cflag = (line.c_cflag & ~CSIZE) | kSizes[byteSize - 5];
    // Old parity and stop bits are cleared before the new ones are added, or a change from odd to
    // even would keep PARODD. Parity is 0 for none, 1 for odd and 2 for even: 7 bits, parity 2 and
    // 1 stop bit give CS7 | PARENB.
    line.c_cflag &= ~(PARENB | PARODD | CSTOPB);
    if (parity != 0) {
        line.c_cflag |= PARENB | (parity == 1 ? PARODD : 0);
    }
    if (stopBits == 2) {
        line.c_cflag |= CSTOPB;
    }
    return ::tcsetattr(fd_, TCSANOW, &line) == 0;
}

}  // namespace kelvor
