// Files family of the stand-in Windows API: writing, positioning, cutting and measuring open
// files, folders, attributes, deleting and renaming, and the program's module file name. Paths
// lead where ProgramPaths says; CreateFileW and ReadFile (serial.cpp) open and read files.

#include <windows.h>

#include "platform/winapi/src/FileObject.h"
#include "platform/winapi/src/HandleTable.h"
#include "platform/winapi/src/ProgramPaths.h"
#include "platform/winapi/src/SharedLibraries.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace kelvor {
namespace {

// Null means ERROR_INVALID_HANDLE is already set, so a caller just returns its own failure value.
// The shared pointer keeps the object alive for the whole call, even if the handle is closed
// meanwhile.
std::shared_ptr<FileObject> findFile(HANDLE handle) {
    std::shared_ptr<FileObject> file = HandleTable::instance().findAs<FileObject>(handle);
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return file;
}

// Null is refused here, before ProgramPaths sees the name; path is meaningful only after true.
bool mapPath(LPCWSTR name, std::string& path) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return ProgramPaths::map(name, path);
}

// A regular file at path; sets the last error when there is none.
bool isFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        SetLastError(fileErrorOf(errno));
        return false;
    }
    // A folder that exists is refused with ERROR_ACCESS_DENIED, so DeleteFileW and
    // DeleteAndRenameFile never go on to touch it.
    if (!S_ISREG(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

}  // namespace
}  // namespace kelvor

using kelvor::ProgramPaths;

// Takes the object behind the handle whatever its kind, through find rather than findFile, and
// leaves the writing to it; a handle need not stand for a disk file.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    const auto object = kelvor::HandleTable::instance().find(hFile);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Overlapped writing is refused, and the count pointer is required. A null buffer passes only
    // with zero bytes to write.
    if (lpOverlapped != nullptr || lpNumberOfBytesWritten == nullptr ||
        (lpBuffer == nullptr && nNumberOfBytesToWrite > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Starts at zero and is stored even when the write fails, so the caller always gets a defined
    // count past the argument checks.
    DWORD written = 0;
    const BOOL done = object->write(lpBuffer, nNumberOfBytesToWrite, written);
    *lpNumberOfBytesWritten = written;
    return done;
}

// With a high half, both halves go through uint32_t before they are joined, so a low half with its
// top bit set cannot spill its sign into the high one. High 1 and low 16 give 0x100000010; high -1
// and low -16 give -16.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                     DWORD dwMoveMethod) {
    const auto file = kelvor::findFile(hFile);
    if (file == nullptr) {
        return INVALID_SET_FILE_POINTER;
    }
    // Without the high half the distance is a signed 32-bit value.
    const int64_t distance =
        lpDistanceToMoveHigh == nullptr
            ? static_cast<int64_t>(lDistanceToMove)
            : static_cast<int64_t>(
                  (static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                  static_cast<uint32_t>(lDistanceToMove));
    int64_t position = 0;
    if (!file->seek(distance, dwMoveMethod, position)) {
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh != nullptr) {
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    }
    // The low half of a good position can be 0xFFFFFFFF, the same value as
    // INVALID_SET_FILE_POINTER. Clearing the last error lets the caller tell the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

// Takes no length: the cut falls at the file's current position, so a caller sets that with
// SetFilePointer first.
BOOL SetEndOfFile(HANDLE hFile) {
    const auto file = kelvor::findFile(hFile);
    return file != nullptr && file->truncateHere() ? TRUE : FALSE;
}

// The size comes back in two halves: 5368709120 bytes is 0x140000000, so the high half is 1 and
// the return value 0x40000000. Without lpFileSizeHigh the caller sees the low half alone.
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    const auto file = kelvor::findFile(hFile);
    int64_t bytes = 0;
    if (file == nullptr || !file->size(bytes)) {
        return INVALID_FILE_SIZE;
    }
    if (lpFileSizeHigh != nullptr) {
        *lpFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(bytes) >> 32);
    }
    // As in SetFilePointer, a low half of 0xFFFFFFFF is a valid answer, and only the last error
    // marks it as one.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(bytes);
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
    (void)lpSecurityAttributes;
    std::string path;
    if (!kelvor::mapPath(lpPathName, path)) {
        return FALSE;
    }
    // Makes the last folder of the path only. ENOENT therefore means that a parent is missing,
    // which is reported as a missing path rather than a missing file.
    if (::mkdir(path.c_str(), 0755) != 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : kelvor::fileErrorOf(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
    std::string path;
    if (!kelvor::mapPath(lpFileName, path)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        SetLastError(kelvor::fileErrorOf(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    // Folders return before the write check, so one that cannot be written still reports just the
    // directory attribute.
    if (S_ISDIR(info.st_mode)) {
        return FILE_ATTRIBUTE_DIRECTORY;
    }
    return ::access(path.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
    std::string path;
    if (!kelvor::mapPath(lpFileName, path) || !kelvor::isFile(path)) {
        return FALSE;
    }
    if (::unlink(path.c_str()) != 0) {
        SetLastError(kelvor::fileErrorOf(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    std::string from;
    std::string to;
    if (!kelvor::mapPath(lpExistingFileName, from) || !kelvor::mapPath(lpNewFileName, to)) {
        return FALSE;
    }
    struct stat info {};
    // Checking the source first gives a later ENOENT one likely meaning: the source was there, so
    // the folder of the new name is missing. Folders pass too, as isFile is not asked.
    if (::stat(from.c_str(), &info) != 0) {
        SetLastError(kelvor::fileErrorOf(errno));
        return FALSE;
    }
    // Never over an existing name: that is what DeleteAndRenameFile is for.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : kelvor::fileErrorOf(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteAndRenameFile(LPCWSTR lpszDestFile, LPCWSTR lpszSourceFile) {
    std::string target;
    std::string source;
    // Both files must already exist. The target is checked first, so when both are missing the
    // error describes the target.
    if (!kelvor::mapPath(lpszDestFile, target) || !kelvor::mapPath(lpszSourceFile, source) ||
        !kelvor::isFile(target) || !kelvor::isFile(source)) {
        return FALSE;
    }
    // One rename: the target is the old file or the new one at every moment.
    if (::rename(source.c_str(), target.c_str()) != 0) {
        SetLastError(kelvor::fileErrorOf(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    // The program's own name, or a loaded shared library's path.
    std::u16string name = ProgramPaths::moduleFileName();
    // A null module keeps the program's own name set above; any other handle must replace it or
    // the call fails.
    if (hModule != nullptr && !kelvor::SharedLibraries::fileName(hModule, name)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (lpFilename == nullptr || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A buffer too small takes what fits, terminated, and says so.
    const size_t copied = name.size() < nSize ? name.size() : nSize - 1;
    // copy adds no terminator, so the next line does; copied is at most nSize - 1, which leaves
    // room for it. A name of 20 units returns 20 both for nSize 21, whole, and for nSize 20, cut
    // to 19 units. Only the last error tells these apart.
    name.copy(lpFilename, copied);
    lpFilename[copied] = 0;
    SetLastError(copied < name.size() ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS);
    return copied < name.size() ? nSize : static_cast<DWORD>(copied);
}
