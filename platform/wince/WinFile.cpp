/*
 * Opens, reads, writes and measures one file at a time through a Win32 handle. open() normalises
 * the path, turns it into a name with backslashes, makes folders when asked and leaves the handle
 * positioned; read(), write() and getSize() then work on that handle and fail while there is none.
 * Writes go through writeAll(), which repeats partial ones. Both open() and the destructor call
 * close(), so an object holds at most one open file.
 */
#include "platform/wince/WinFile.h"

#include "foundation/String.h"
#include "platform/posix/RelativePath.h"
#include "platform/wince/WinSysServices.h"

#include <climits>
#include <string>

namespace kelvor {

WinFile::~WinFile() { (void)close(); }

bool WinFile::makeDirectories(const std::u16string& path) {
    // Each backslash ends one folder, parents first: "a\b\c.txt" makes "a", then "a\b". The part
    // after the last backslash is the file's own name and is not made.
    for (size_t slash = path.find(u'\\'); slash != std::u16string::npos;
         slash = path.find(u'\\', slash + 1)) {
        const std::u16string folder = WinSysServices::resolvePath(path.substr(0, slash));
        if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !CreateDirectoryW(folder.c_str(), nullptr)) {
            return false;
        }
    }
    return true;
}

bool WinFile::open(const String& path, int32_t mode) {
    (void)close();
    // Names come from data files and server replies: one that leaves the program's folder
    // is refused before it reaches the file system.
    std::string relative;
    if (!RelativePath::normalize(path, relative)) {
        return false;
    }
    const String normalized(relative.c_str());
    std::u16string name(normalized.chars(), static_cast<size_t>(normalized.length()));
    for (char16_t& unit : name) {
        if (unit == u'/') {
            unit = u'\\';
        }
    }
    // kCreate and kAppend count only together with kWrite, so opening for reading makes neither
    // folders nor a file.
    const bool writes = (mode & kWrite) != 0;
    const bool creates = writes && (mode & kCreate) != 0;
    if (creates && !makeDirectories(name)) {
        return false;
    }
    const std::u16string full = WinSysServices::resolvePath(name);
    const HANDLE handle =
        CreateFileW(full.c_str(), writes ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                    creates ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool appends = writes && (mode & kAppend) != 0;
    bool positioned = SetFilePointer(handle, 0, nullptr, appends ? FILE_END : FILE_BEGIN) !=
                      INVALID_SET_FILE_POINTER;
    // A write without kAppend starts from an empty file: the pointer stands at 0, so setting the
    // end there drops the old contents.
    if (positioned && writes && !appends) {
        positioned = SetEndOfFile(handle) != FALSE;
    }
    if (!positioned) {
        // The handle is not in handle_ yet, so close() would not release it.
        CloseHandle(handle);
        return false;
    }
    handle_ = handle;
    writable_ = writes;
    return true;
}

bool WinFile::close() {
    if (handle_ == INVALID_HANDLE_VALUE) {
        return false;
    }
    const BOOL closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    writable_ = false;
    return closed != FALSE;
}

int32_t WinFile::read(void* target, int32_t length) {
    if (handle_ == INVALID_HANDLE_VALUE || length < 0 || (target == nullptr && length > 0)) {
        return -1;
    }
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with zero bytes; that gives -1 just as a failure
    // does, and so does a length of 0.
    if (!ReadFile(handle_, target, static_cast<DWORD>(length), &got, nullptr) || got == 0) {
        return -1;
    }
    return static_cast<int32_t>(got);
}

bool WinFile::writeAll(const uint8_t* bytes, int32_t length, const WriteCall& writeOnce) {
    int32_t done = 0;
    while (done < length) {
        DWORD written = 0;
        const DWORD wanted = static_cast<DWORD>(length - done);
        // A count above the request is refused too, since it would carry done past length.
        if (!writeOnce(bytes + done, wanted, written) || written == 0 || written > wanted) {
            return false;
        }
        done += static_cast<int32_t>(written);
    }
    return true;
}

bool WinFile::write(const void* bytes, int32_t length) {
    if (handle_ == INVALID_HANDLE_VALUE || !writable_ || length < 0 ||
        (bytes == nullptr && length > 0)) {
        return false;
    }
    const HANDLE handle = handle_;
    const bool written =
        writeAll(static_cast<const uint8_t*>(bytes), length,
                 [handle](const uint8_t* part, DWORD count, DWORD& done) {
                     return WriteFile(handle, part, count, &done, nullptr) != FALSE;
                 });
    return written && SetEndOfFile(handle_) != FALSE;
}

int32_t WinFile::getSize() {
    if (handle_ == INVALID_HANDLE_VALUE) {
        return -1;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(handle_, &high);
    // 0xFFFFFFFF can be a real low half as well as the error mark, so GetLastError decides. Sizes
    // that do not fit the int32_t result also give -1.
    if ((low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) || high != 0 ||
        low > static_cast<DWORD>(INT32_MAX)) {
        return -1;
    }
    return static_cast<int32_t>(low);
}

}  // namespace kelvor
