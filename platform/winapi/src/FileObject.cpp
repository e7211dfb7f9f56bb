/*
 * Carries out Win32 file operations with POSIX calls on one descriptor. An open checks the folder,
 * opens the file, takes a lock without waiting and only then empties the file if asked; each
 * refused step closes what was opened and sets the last error. The object then owns the descriptor
 * and its lock until it is destroyed. Reads, writes, seeks and truncation share the descriptor's
 * one file position, so their order matters.
 */
#include "platform/winapi/src/FileObject.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvor {

// ENOENT can mean a missing file or a missing folder; open rules out the missing folder
// beforehand, so here it stands for the file. Values without a case become ERROR_GEN_FAILURE.
DWORD fileErrorOf(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENAMETOOLONG:
            return ERROR_INVALID_NAME;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case EWOULDBLOCK:
            return ERROR_SHARING_VIOLATION;
        default:
            return ERROR_GEN_FAILURE;
    }
}

std::shared_ptr<FileObject> FileObject::open(const std::string& path, DWORD access, DWORD shareMode,
                                             DWORD disposition) {
    const bool reads = (access & GENERIC_READ) != 0;
    const bool writes = (access & GENERIC_WRITE) != 0;
    // With neither right asked for, the descriptor is still opened read-only; read and write then
    // refuse by access_.
    int flags = O_CLOEXEC | (writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY);
    switch (disposition) {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        // O_TRUNC is not used, because it would empty the file inside ::open, before the lock is
        // held.
        case CREATE_ALWAYS:
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case OPEN_EXISTING:
            break;
        case TRUNCATE_EXISTING:
            if (!writes) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
    struct stat before {};
    // Asked before ::open, since O_CREAT hides whether the file was already there; the answer also
    // picks the last error on success.
    const bool existed = ::stat(path.c_str(), &before) == 0;
    if (existed && S_ISDIR(before.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!existed && errno == ENOENT) {
        // The folder must be there: a missing one is not the file's absence.
        const size_t slash = path.rfind('/');
        struct stat folder {};
        // "/d/a.txt" checks "/d"; "/a.txt" has its slash at 0 and checks "/", not an empty path. A
        // path without a slash has no folder to check.
        if (slash != std::string::npos &&
            (::stat(path.substr(0, slash == 0 ? 1 : slash).c_str(), &folder) != 0 ||
             !S_ISDIR(folder.st_mode))) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return nullptr;
        }
    }
    const int descriptor = ::open(path.c_str(), flags, 0644);
    if (descriptor < 0) {
        SetLastError(fileErrorOf(errno));
        return nullptr;
    }
    // The lock belongs to this opening of the file, so a second open in the same process conflicts
    // too. LOCK_NB makes a conflict fail at once instead of blocking the caller.
    if (::flock(descriptor, (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(descriptor);
        SetLastError(ERROR_SHARING_VIOLATION);
        return nullptr;
    }
    // Emptied only once the file is ours, so that a refused open changes nothing.
    if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) &&
        ::ftruncate(descriptor, 0) != 0) {
        // errno is read before ::close, which may overwrite it.
        SetLastError(fileErrorOf(errno));
        ::close(descriptor);
        return nullptr;
    }
    // Success sets the last error as well: OPEN_ALWAYS on an existing file returns an object and
    // leaves ERROR_ALREADY_EXISTS.
    SetLastError((existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS))
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return std::shared_ptr<FileObject>(new FileObject(descriptor, access));
}

FileObject::~FileObject() { ::close(descriptor_); }

BOOL FileObject::read(void* buffer, DWORD size, DWORD& got) {
    got = 0;
    if ((access_ & GENERIC_READ) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ssize_t count = 0;
    // A signal that interrupts the call before any byte is moved only repeats it. At the end of
    // the file count is 0, which returns TRUE with got 0.
    do {
        count = ::read(descriptor_, buffer, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        SetLastError(fileErrorOf(errno));
        return FALSE;
    }
    got = static_cast<DWORD>(count);
    return TRUE;
}

BOOL FileObject::write(const void* bytes, DWORD size, DWORD& written) {
    written = 0;
    if ((access_ & GENERIC_WRITE) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ssize_t count = 0;
    do {
        count = ::write(descriptor_, bytes, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        SetLastError(fileErrorOf(errno));
        return FALSE;
    }
    // This may be less than size, so callers must check it.
    written = static_cast<DWORD>(count);
    return TRUE;
}

bool FileObject::seek(int64_t distance, DWORD method, int64_t& position) {
    int whence = SEEK_SET;
    if (method == FILE_CURRENT) {
        whence = SEEK_CUR;
    } else if (method == FILE_END) {
        whence = SEEK_END;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const off_t at = ::lseek(descriptor_, static_cast<off_t>(distance), whence);
    if (at < 0) {
        // whence is known to be good here, so EINVAL means a position before the start: -20 from
        // the end of a 10-byte file would be -10. position is left as it was.
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : fileErrorOf(errno));
        return false;
    }
    position = at;
    return true;
}

bool FileObject::truncateHere() {
    if ((access_ & GENERIC_WRITE) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Moving by 0 reads the position without changing it. A position past the end makes the file
    // grow, filled with zeros.
    const off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(descriptor_, at) != 0) {
        SetLastError(fileErrorOf(errno));
        return false;
    }
    return true;
}

bool FileObject::size(int64_t& bytes) const {
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0) {
        SetLastError(fileErrorOf(errno));
        return false;
    }
    bytes = info.st_size;
    return true;
}

}  // namespace kelvor
