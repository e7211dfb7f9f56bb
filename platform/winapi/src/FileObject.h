#pragma once
// An open file of the device behind a kernel handle: a POSIX descriptor with the access it was
// opened for. Share mode 0 holds an exclusive lock on the file, any other share mode a shared
// one, so that a file opened without sharing is opened once at a time on the device, also
// across the processes that use the same device folder.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/winapi/src/KernelObject.h"

namespace kelvor {

class FileObject final : public KernelObject {
public:
    // Opens path (a POSIX path) as CreateFileW does; null with the last error set on failure.
    static std::shared_ptr<FileObject> open(const std::string& path, DWORD access, DWORD shareMode,
                                            DWORD disposition);
    ~FileObject() override;

    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    BOOL read(void* buffer, DWORD size, DWORD& got) override;
    BOOL write(const void* bytes, DWORD size, DWORD& written) override;
    // The new position, or false for a position before the start or a bad method.
    bool seek(int64_t distance, DWORD method, int64_t& position);
    bool truncateHere();
    bool size(int64_t& bytes) const;

private:
    FileObject(int descriptor, DWORD access) : descriptor_(descriptor), access_(access) {}

    const int descriptor_;
    const DWORD access_;
};

// The last error that an errno of a file call stands for.
DWORD fileErrorOf(int error);

}  // namespace kelvor
