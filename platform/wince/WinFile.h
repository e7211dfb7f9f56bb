// A file below the program's folder through the Windows file calls (SysServices::CreateFile).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/File.h"

namespace kelvor {

class WinFile final : public File {
public:
    WinFile() = default;
    ~WinFile() override;

    WinFile(const WinFile&) = delete;
    WinFile& operator=(const WinFile&) = delete;

    [[nodiscard]] bool open(const String& path, int32_t mode) override;
    bool close() override;
    [[nodiscard]] int32_t read(void* target, int32_t length) override;
    [[nodiscard]] bool write(const void* bytes, int32_t length) override;
    [[nodiscard]] int32_t getSize() override;

    // Makes every missing folder of path (relative to the program's folder, "\" between
    // folders) up to its last "\"; false when one cannot be made.
    [[nodiscard]] static bool makeDirectories(const std::u16string& path);

    // One write call: true with the count written, false when it failed.
    using WriteCall = std::function<bool(const uint8_t* bytes, DWORD length, DWORD& written)>;
    // Calls writeOnce until all length bytes are written. A call that fails, or that reports
    // success without writing anything, ends it with false: the second would repeat for ever.
    [[nodiscard]] static bool writeAll(const uint8_t* bytes, int32_t length,
                                       const WriteCall& writeOnce);

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool writable_ = false;
};

}  // namespace kelvor
