/*
 * Takes an exclusive flock on "registry.lock" in the constructor, waiting until the present holder
 * lets go, and gives it up in the destructor.
 */
#include "platform/winapi/src/RegistryLock.h"

#include "platform/winapi/src/DeviceFolder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace kelvor {

RegistryLock::RegistryLock() {
    const std::string path = DeviceFolder::path() + "/registry.lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    int locked = ::flock(fd, LOCK_EX);
    // A signal can end the wait with EINTR; the lock is then asked for again.
    while (locked != 0 && errno == EINTR) {
        locked = ::flock(fd, LOCK_EX);
    }
    if (locked != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

RegistryLock::~RegistryLock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

}  // namespace kelvor
