/*
 * Keeps a semaphore's count and maximum as text in one file, and makes each change as a read, a
 * check and a write under that file's exclusive lock. Opening settles under the same lock whether
 * the stored counts still belong to a live handle or are written anew. A wait repeats a short
 * locked attempt and sleeps between attempts, leaving the lock free for a release meanwhile.
 */
#include "platform/winapi/src/NamedSemaphore.h"

#include "platform/winapi/src/DeviceFolder.h"
#include "foundation/Utf8.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace kelvor {
namespace {

// The name as hex digits of its UTF-8 bytes: any name makes a valid file name.
std::string fileNameOf(const std::u16string& name) {
    // Two digits stand for each byte, so "a/b" becomes "612f62" and a slash cannot reach the path.
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : utf8Of(name)) {
        out += digits[(static_cast<unsigned char>(c) >> 4) & 0xf];
        out += digits[static_cast<unsigned char>(c) & 0xf];
    }
    return out;
}

bool readState(int fd, LONG& count, LONG& maximum) {
    char text[64] = {};
    // One byte less than the zeroed buffer is read, so the text stays terminated for sscanf. An
    // empty, newly made file fails the check below and leaves both outputs alone.
    const ssize_t got = ::pread(fd, text, sizeof(text) - 1, 0);
    long c = 0;
    long m = 0;
    if (got <= 0 || std::sscanf(text, "%ld %ld", &c, &m) != 2 || m < 1 || c < 0 || c > m ||
        m > 0x7fffffff) {
        return false;
    }
    count = static_cast<LONG>(c);
    maximum = static_cast<LONG>(m);
    return true;
}

bool writeState(int fd, LONG count, LONG maximum) {
    char text[64];
    const int size = std::snprintf(text, sizeof(text), "%ld %ld\n", static_cast<long>(count),
                                   static_cast<long>(maximum));
    // Without the truncation a shorter text would keep the tail of the longer one before it, as
    // when "9 10" follows "10 10".
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text, static_cast<size_t>(size), 0) == size;
}

// Holds the exclusive lock on the count file for one change of the count.
class CountLock {
public:
    explicit CountLock(int fd) : fd_(fd) {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~CountLock() { ::flock(fd_, LOCK_UN); }
    CountLock(const CountLock&) = delete;
    CountLock& operator=(const CountLock&) = delete;

private:
    const int fd_;
};

}  // namespace

std::shared_ptr<NamedSemaphore> NamedSemaphore::open(const std::u16string& name, LONG initial,
                                                     LONG maximum, bool& existed) {
    const std::string folder = DeviceFolder::path() + "/objects";
    ::mkdir(folder.c_str(), 0755);
    const std::string base = folder + "/" + fileNameOf(name);
    const int countFd = ::open((base + ".count").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const int usersFd = ::open((base + ".users").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (countFd < 0 || usersFd < 0) {
        if (countFd >= 0) {
            ::close(countFd);
        }
        if (usersFd >= 0) {
            ::close(usersFd);
        }
        return nullptr;
    }
    std::shared_ptr<NamedSemaphore> semaphore(new NamedSemaphore(countFd, usersFd));
    // Declared after semaphore, so an early return unlocks before the destructor closes the
    // descriptor.
    CountLock lock(countFd);
    // Creators change the users' lock only under the count lock, so no one else holds it
    // exclusively here: failing to take it means a live handle somewhere.
    LONG count = 0;
    LONG most = 0;
    existed = ::flock(usersFd, LOCK_EX | LOCK_NB) != 0;
    // While another handle lives, the stored counts win over initial and maximum, unless they
    // cannot be read.
    if (!existed || !readState(countFd, count, most)) {
        if (!writeState(countFd, initial, maximum)) {
            return nullptr;
        }
    }
    // Trades the exclusive lock for a shared one, or joins the other holders, before the count
    // lock goes, so the next creator finds this handle.
    if (::flock(usersFd, LOCK_SH) != 0) {
        return nullptr;
    }
    return semaphore;
}

NamedSemaphore::~NamedSemaphore() {
    ::close(countFd_);
    ::close(usersFd_);
}

bool NamedSemaphore::tryTake() {
    // Check and decrement share one lock, so two waiters cannot both take the last count.
    CountLock lock(countFd_);
    LONG count = 0;
    LONG maximum = 0;
    if (!readState(countFd_, count, maximum) || count == 0) {
        return false;
    }
    return writeState(countFd_, count - 1, maximum);
}

bool NamedSemaphore::wait(DWORD timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tried before the clock is checked, so a time-out of 0 still makes one attempt.
        if (tryTake()) {
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (timeoutMs != INFINITE && now >= deadline) {
            return false;
        }
        auto pause = std::chrono::milliseconds(2);
        if (timeoutMs != INFINITE) {
            // The added millisecond makes up for the cast's rounding down: with 0.4 ms left the
            // pause is 1 ms, not 0.
            pause = std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - now + std::chrono::milliseconds(1)));
        }
        std::this_thread::sleep_for(pause);
    }
}

bool NamedSemaphore::release(LONG count, LONG& previous) {
    CountLock lock(countFd_);
    LONG current = 0;
    LONG maximum = 0;
    if (!readState(countFd_, current, maximum)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Since current is within 0..maximum, the subtraction cannot overflow as a sum could. With
    // maximum 5 and current 3, releasing 3 fails and changes nothing, while releasing 2 stores 5
    // and gives 3 as previous.
    if (count > maximum - current) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return false;
    }
    previous = current;
    return writeState(countFd_, current + count, maximum);
}

}  // namespace kelvor
