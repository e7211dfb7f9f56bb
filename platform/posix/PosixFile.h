// A File on the local file system below a program root folder, for tests and tools that run
// without the phone layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/File.h"

namespace kelvor {

class PosixFile final : public File {
public:
    // root: the program's folder; every name opened is taken relative to it.
    explicit PosixFile(std::string root);
    ~PosixFile() override;

    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    [[nodiscard]] bool open(const String& path, int32_t mode) override;
    bool close() override;
    [[nodiscard]] int32_t read(void* target, int32_t length) override;
    [[nodiscard]] bool write(const void* bytes, int32_t length) override;
    [[nodiscard]] int32_t getSize() override;

    // Makes every missing folder of relativePath (a normalized path, see RelativePath) below
    // root, up to its last "/"; false when one cannot be made or a file stands in the way.
    [[nodiscard]] static bool makeDirectories(const std::string& root,
                                              const std::string& relativePath);

private:
    std::string root_;
    int fd_ = -1;
    bool writable_ = false;
};

}  // namespace kelvor
