/*
 * Gives access to one regular file at a time below a fixed root folder, through POSIX descriptors.
 * Opening turns the name into a path relative to the root, makes missing folders if creation is
 * asked for, and keeps the descriptor only when it proves to be a regular file. Reads and writes
 * then share that descriptor's single position, and a successful write also cuts the file off
 * there. A negative descriptor means nothing is open, and reading, writing and sizing fail in that
 * state.
 */
#include "platform/posix/PosixFile.h"

#include "foundation/String.h"
#include "platform/posix/RelativePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace kelvor {

PosixFile::PosixFile(std::string root) : root_(std::move(root)) {}

PosixFile::~PosixFile() {
    (void)close();  // nothing to report to anybody at destruction
}

// For "a/b/c.txt" this makes root/a, then root/a/b, and leaves c.txt alone, since only text before
// a slash is a folder. A name without a slash needs none and succeeds.
bool PosixFile::makeDirectories(const std::string& root, const std::string& relativePath) {
    size_t slash = relativePath.find('/');
    while (slash != std::string::npos) {
        const std::string folder = root + "/" + relativePath.substr(0, slash);
        struct stat info {};
        // Another process may make the folder between the stat and the mkdir, so EEXIST counts as
        // success.
        if (::stat(folder.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return false;
            }
        } else if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        slash = relativePath.find('/', slash + 1);
    }
    return true;
}

bool PosixFile::open(const String& path, int32_t mode) {
    (void)close();  // an open object starts over; its old handle is not leaked
    std::string relative;
    if (!RelativePath::normalize(path, relative)) {
        return false;
    }
    const bool write = (mode & kWrite) != 0;
    // Create and append count only together with write: a read-only open ignores both, and writing
    // without create fails on a missing file.
    const bool create = write && (mode & kCreate) != 0;
    const bool append = write && (mode & kAppend) != 0;
    if (create && !makeDirectories(root_, relative)) {
        return false;
    }
    // Non-blocking, so that a pipe standing where a file should be cannot hang the open; it is
    // refused below like every other name that is not a regular file.
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (write) {
        flags |= O_RDWR;
        if (create) {
            flags |= O_CREAT;
        }
        if (!append) {
            flags |= O_TRUNC;
        }
    } else {
        flags |= O_RDONLY;
    }
    const std::string full = root_ + "/" + relative;
    const int fd = ::open(full.c_str(), flags, 0666);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        (append && ::lseek(fd, 0, SEEK_END) < 0)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    writable_ = write;
    return true;
}

bool PosixFile::close() {
    if (fd_ < 0) {
        return false;
    }
    const int result = ::close(fd_);
    // The handle is given up even when closing fails, so it is never closed twice.
    fd_ = -1;
    writable_ = false;
    return result == 0;
}

int32_t PosixFile::read(void* target, int32_t length) {
    if (fd_ < 0 || length < 0 || (length > 0 && target == nullptr)) {
        return -1;
    }
    auto* bytes = static_cast<uint8_t*>(target);
    int32_t total = 0;
    while (total < length) {
        const ssize_t got = ::read(fd_, bytes + total, static_cast<size_t>(length - total));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<int32_t>(got);
    }
    // At the end of the file, and for a length of zero, the answer is -1 rather than 0; a positive
    // count below length means the file ended early.
    return total == 0 ? -1 : total;
}

bool PosixFile::write(const void* bytes, int32_t length) {
    if (fd_ < 0 || !writable_ || length < 0 || (length > 0 && bytes == nullptr)) {
        return false;
    }
    const auto* data = static_cast<const uint8_t*>(bytes);
    int32_t done = 0;
    while (done < length) {
        const ssize_t put = ::write(fd_, data + done, static_cast<size_t>(length - done));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<int32_t>(put);
    }
    // What was written is the file's end: a rewrite leaves no tail of older, longer content.
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    return position >= 0 && ::ftruncate(fd_, position) == 0;
}

int32_t PosixFile::getSize() {
    if (fd_ < 0) {
        return -1;
    }
    struct stat info {};
    // A size above INT32_MAX would not fit the return type, so it is reported as a failure.
    if (::fstat(fd_, &info) != 0 || info.st_size > INT32_MAX) {
        return -1;
    }
    return static_cast<int32_t>(info.st_size);
}

}  // namespace kelvor
