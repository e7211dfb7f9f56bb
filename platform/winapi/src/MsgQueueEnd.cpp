#include "platform/winapi/src/MsgQueueEnd.h"

#include "platform/winapi/src/DeviceFolder.h"
#include "foundation/Utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <mqueue.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

// How many messages a queue without a limit holds here. The host charges a queue its whole
// depth times its message size up front against the user's budget (RLIMIT_MSGQUEUE, some
// 800 KB), shared by every process of the user: at the system's depth of ten, a queue of
// 8192-byte messages took a tenth of it, and the programs and tests run at once ran out. Four
// unread messages leave a writer room enough, as the reader takes each at once.
constexpr long kMsgQueueUnlimitedDepth = 4;

uint64_t msgQueueHash(const std::string& text) {
    uint64_t hash = 1469598103934665603ull;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

std::string msgQueueHex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The depth of a queue without a limit: ours, or the system's most messages per queue when that
// is fewer.
long msgQueueUnlimitedDepth() {
    std::ifstream file("/proc/sys/fs/mqueue/msg_max");
    long most = 0;
    return file >> most && most > 0 && most < kMsgQueueUnlimitedDepth ? most
                                                                      : kMsgQueueUnlimitedDepth;
}

int msgQueueLockFile(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

// True when no one holds a lock on the file: no end of that kind is open.
bool msgQueueNoneHolds(const std::string& path) {
    const int fd = msgQueueLockFile(path);
    if (fd < 0) {
        return false;
    }
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Serialises the opening and closing of the queue's ends across the device's processes.
class MsgQueueGuard {
public:
    explicit MsgQueueGuard(const std::string& path) : fd_(msgQueueLockFile(path)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~MsgQueueGuard() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    MsgQueueGuard(const MsgQueueGuard&) = delete;
    MsgQueueGuard& operator=(const MsgQueueGuard&) = delete;

private:
    int fd_;
};

// A shared lock held for as long as the end is open; -1 when it cannot be taken.
int msgQueueHoldShared(const std::string& path) {
    const int fd = msgQueueLockFile(path);
    if (fd < 0) {
        return -1;
    }
    while (::flock(fd, LOCK_SH) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// The host bounds the bytes of all of a user's queues (RLIMIT_MSGQUEUE), a bound the phone does
// not have: while the queues of other processes (of this device or of other devices run at
// once) fill it, a new queue waits a bounded time for one of them to go.
int openQueueWaitingForRoom(const std::string& name, int flags, mq_attr& attributes) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const int fd = ::mq_open(name.c_str(), flags, 0600, &attributes);
        if (fd >= 0 || errno != EMFILE || std::chrono::steady_clock::now() >= limit) {
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

DWORD msgQueueErrorOf(int error) {
    switch (error) {
    case EINVAL:
    case ENAMETOOLONG:
        return ERROR_INVALID_PARAMETER;
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
    case ENOSPC:
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

using MsgQueueClock = std::chrono::steady_clock;

// What is left of a time-out that began at start (INFINITE stays so).
DWORD msgQueueRemaining(DWORD timeoutMs, MsgQueueClock::time_point start) {
    if (timeoutMs == INFINITE) {
        return INFINITE;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                           MsgQueueClock::now() - start)
                           .count();
    return spent >= static_cast<long long>(timeoutMs) ? 0
                                                      : timeoutMs - static_cast<DWORD>(spent);
}

// Every queue made is listed in the user's one folder of queues: a file per queue, named after
// it, on which each end of the queue holds a shared lock. A queue whose ends all died without
// closing (a killed process) is removed by the next open of any queue of the user, whatever the
// TMPDIR of either run and whether or not its device folder still exists: until it is removed
// it counts against the user's few bytes of queues. The folder lies in the host's shared memory
// folder, which, like the queues themselves, lasts until the machine restarts.
std::string msgQueueListFolder() {
    struct stat info {};
    const std::string base =
        ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : "/tmp";
    const std::string folder = base + "/kelvor-msgqueues-" + std::to_string(::getuid());
    (void)::mkdir(folder.c_str(), 0700);
    // A folder another user made (or a link planted there) is not used: no list, then.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid()) {
        return std::string();
    }
    return folder;
}

// True when the descriptor is still the file at path (not one removed meanwhile).
bool msgQueueSameFile(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Lists the queue and holds its entry's shared lock for as long as the end is open: the
// descriptor, or -1 when the user's folder of queues cannot be used.
int msgQueueListHold(const std::string& queueName) {
    const std::string folder = msgQueueListFolder();
    if (folder.empty()) {
        return -1;
    }
    const std::string entry = folder + queueName;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(entry.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            return -1;
        }
        int locked = 0;
        while ((locked = ::flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
        }
        // A sweep may have removed the entry while this lock waited for its own: list anew.
        if (locked == 0 && msgQueueSameFile(fd, entry)) {
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// Drops the queue's entry; called by the end that removes the queue, which still holds its lock.
void msgQueueUnlist(const std::string& queueName, int entryFd) {
    const std::string folder = msgQueueListFolder();
    if (!folder.empty() && entryFd >= 0 && msgQueueSameFile(entryFd, folder + queueName)) {
        ::unlink((folder + queueName).c_str());
    }
}

// Removes the listed queues that no end holds any more.
void msgQueueSweep() {
    const std::string folder = msgQueueListFolder();
    if (folder.empty()) {
        return;
    }
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strncmp(entry->d_name, "kelvor-q-", 9) == 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(directory);
    for (const std::string& name : names) {
        const std::string entry = folder + "/" + name;
        const int fd = ::open(entry.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        // An exclusive lock only while no end holds its shared one: every end has ended.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && msgQueueSameFile(fd, entry)) {
            (void)::mq_unlink(("/" + name).c_str());
            ::unlink(entry.c_str());
        }
        ::close(fd);
    }
}

}  // namespace

std::shared_ptr<MsgQueueEnd> MsgQueueEnd::open(const std::u16string& name,
                                               const MSGQUEUEOPTIONS& options, DWORD& error) {
    const std::string utf8 = utf8Of(name);
    if (utf8.empty() || options.dwSize != sizeof(MSGQUEUEOPTIONS) || options.cbMaxMessage == 0 ||
        options.cbMaxMessage > static_cast<DWORD>(INT_MAX)) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    std::string device = DeviceFolder::path();
    char resolved[PATH_MAX];
    if (::realpath(device.c_str(), resolved) != nullptr) {
        device = resolved;
    }
    const std::string folder = device + "/msgqueues";
    ::mkdir(folder.c_str(), 0755);

    std::shared_ptr<MsgQueueEnd> end(new MsgQueueEnd());
    end->queueName_ = posixName(device, name);
    end->lockBase_ = folder + "/" + msgQueueHex(msgQueueHash(utf8));
    end->readEnd_ = options.bReadAccess != FALSE;
    end->maxMessageBytes_ = options.cbMaxMessage;
    end->closeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (end->closeFd_ < 0) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }

    // Before this queue's guard is taken: the sweep takes each listed queue's guard in turn.
    msgQueueSweep();
    MsgQueueGuard guard(end->lockBase_ + ".guard");
    // With no end open, a queue of that name was left by a process that died: its messages
    // belong to no one now.
    if (msgQueueNoneHolds(end->lockBase_ + ".holders")) {
        (void)::mq_unlink(end->queueName_.c_str());
    }
    end->holderLock_ = msgQueueHoldShared(end->lockBase_ + ".holders");
    if (end->readEnd_) {
        end->readerLock_ = msgQueueHoldShared(end->lockBase_ + ".readers");
    }
    if (end->holderLock_ < 0 || (end->readEnd_ && end->readerLock_ < 0)) {
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    // Listed before the queue is made, so that no sweep takes the queue for one left behind.
    end->listLock_ = msgQueueListHold(end->queueName_);
    mq_attr attributes{};
    attributes.mq_maxmsg =
        options.dwMaxMessages == 0 ? msgQueueUnlimitedDepth() : static_cast<long>(options.dwMaxMessages);
    attributes.mq_msgsize = static_cast<long>(options.cbMaxMessage);
    const int access = end->readEnd_ ? O_RDONLY : O_WRONLY;
    end->queueFd_ = openQueueWaitingForRoom(end->queueName_,
                                            access | O_CREAT | O_NONBLOCK | O_CLOEXEC, attributes);
    if (end->queueFd_ < 0) {
        const int cause = errno;
        std::fprintf(stderr,
                     "CreateMsgQueue \"%s\": the queue of %ld messages of %ld bytes cannot be "
                     "made: %s (the user's RLIMIT_MSGQUEUE bounds the bytes of all queues)\n",
                     utf8.c_str(), static_cast<long>(attributes.mq_maxmsg),
                     static_cast<long>(attributes.mq_msgsize), std::strerror(cause));
        error = msgQueueErrorOf(cause);
        return nullptr;
    }
    mq_attr actual{};
    if (::mq_getattr(end->queueFd_, &actual) != 0 || actual.mq_msgsize <= 0) {
        error = ERROR_GEN_FAILURE;
        return nullptr;
    }
    end->queueMessageBytes_ = actual.mq_msgsize;
    error = ERROR_SUCCESS;
    return end;
}

std::string MsgQueueEnd::posixName(const std::string& deviceFolder, const std::u16string& name) {
    return "/kelvor-q-" + msgQueueHex(msgQueueHash(deviceFolder)) + "-" +
           msgQueueHex(msgQueueHash(utf8Of(name)));
}

MsgQueueEnd::~MsgQueueEnd() {
    if (!lockBase_.empty()) {
        MsgQueueGuard guard(lockBase_ + ".guard");
        if (queueFd_ >= 0) {
            ::mq_close(queueFd_);
        }
        if (readerLock_ >= 0) {
            ::close(readerLock_);
        }
        // This end's own lock turns exclusive only when no other end holds one. Asked through
        // the lock it holds, so that the answer stands even when the device folder has gone.
        if (holderLock_ >= 0) {
            if (::flock(holderLock_, LOCK_EX | LOCK_NB) == 0) {
                (void)::mq_unlink(queueName_.c_str());
                msgQueueUnlist(queueName_, listLock_);
            }
            ::close(holderLock_);
        }
    }
    if (listLock_ >= 0) {
        ::close(listLock_);
    }
    if (closeFd_ >= 0) {
        ::close(closeFd_);
    }
}

void MsgQueueEnd::handleClosed() {
    const uint64_t one = 1;
    (void)!::write(closeFd_, &one, sizeof(one));
}

int MsgQueueEnd::pollQueue(short events, DWORD timeoutMs) const {
    const MsgQueueClock::time_point start = MsgQueueClock::now();
    for (;;) {
        pollfd fds[2] = {{queueFd_, events, 0}, {closeFd_, POLLIN, 0}};
        const DWORD left = msgQueueRemaining(timeoutMs, start);
        const int wait = left == INFINITE ? -1 : static_cast<int>(left > INT_MAX ? INT_MAX : left);
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || (fds[1].revents & POLLIN) != 0) {
            return -1;
        }
        if ((fds[0].revents & events) != 0) {
            return 1;
        }
        if (ready == 0 && msgQueueRemaining(timeoutMs, start) == 0) {
            return 0;
        }
    }
}

bool MsgQueueEnd::wait(DWORD timeoutMs) {
    return pollQueue(readEnd_ ? POLLIN : POLLOUT, timeoutMs) == 1;
}

bool MsgQueueEnd::readerPresent() const { return !msgQueueNoneHolds(lockBase_ + ".readers"); }

DWORD MsgQueueEnd::receive(void* buffer, DWORD size, DWORD& got, DWORD timeoutMs, DWORD& flags) {
    if (!readEnd_) {
        return ERROR_ACCESS_DENIED;
    }
    std::vector<char> message(static_cast<size_t>(queueMessageBytes_));
    const MsgQueueClock::time_point start = MsgQueueClock::now();
    for (;;) {
        unsigned int priority = 0;
        const ssize_t length =
            ::mq_receive(queueFd_, message.data(), message.size(), &priority);
        if (length >= 0) {
            if (static_cast<size_t>(length) > size) {
                return ERROR_INSUFFICIENT_BUFFER;
            }
            if (length > 0) {
                std::memcpy(buffer, message.data(), static_cast<size_t>(length));
            }
            got = static_cast<DWORD>(length);
            flags = priority > 0 ? MSGQUEUE_MSGALERT : 0;
            return ERROR_SUCCESS;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return ERROR_GEN_FAILURE;
        }
        const DWORD left = msgQueueRemaining(timeoutMs, start);
        if (left == 0) {
            return ERROR_TIMEOUT;
        }
        const int ready = pollQueue(POLLIN, left);
        if (ready < 0) {
            return ERROR_INVALID_HANDLE;
        }
        if (ready == 0) {
            return ERROR_TIMEOUT;
        }
    }
}

DWORD MsgQueueEnd::send(const void* bytes, DWORD size, DWORD timeoutMs, DWORD flags) {
    if (readEnd_) {
        return ERROR_ACCESS_DENIED;
    }
    if (size > maxMessageBytes_ || static_cast<long>(size) > queueMessageBytes_) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (!readerPresent()) {
        return ERROR_PIPE_NOT_CONNECTED;
    }
    const unsigned int priority = (flags & MSGQUEUE_MSGALERT) != 0 ? 1 : 0;
    // An empty message may come without a buffer; the system wants one all the same.
    const char* const data = size == 0 ? "" : static_cast<const char*>(bytes);
    const MsgQueueClock::time_point start = MsgQueueClock::now();
    for (;;) {
        if (::mq_send(queueFd_, data, size, priority) == 0) {
            return ERROR_SUCCESS;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EMSGSIZE) {
            return ERROR_INSUFFICIENT_BUFFER;
        }
        if (errno != EAGAIN) {
            return ERROR_GEN_FAILURE;
        }
        const DWORD left = msgQueueRemaining(timeoutMs, start);
        if (left == 0) {
            return ERROR_TIMEOUT;
        }
        const int ready = pollQueue(POLLOUT, left);
        if (ready < 0) {
            return ERROR_INVALID_HANDLE;
        }
        if (ready == 0) {
            return ERROR_TIMEOUT;
        }
    }
}

}  // namespace kelvor
