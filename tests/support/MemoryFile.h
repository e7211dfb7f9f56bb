// A File of a MemoryFileSystem, with the open modes, positions and end-of-file answers of the
// platform's files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/File.h"

namespace kelvor {

class MemoryFileSystem;

class MemoryFile final : public File {
public:
    explicit MemoryFile(MemoryFileSystem& files);

    [[nodiscard]] bool open(const String& path, int32_t mode) override;
    bool close() override;
    [[nodiscard]] int32_t read(void* target, int32_t length) override;
    [[nodiscard]] bool write(const void* bytes, int32_t length) override;
    [[nodiscard]] int32_t getSize() override;

private:
    MemoryFileSystem& files_;
    std::string name_;  // empty while closed
    bool writable_ = false;
    size_t position_ = 0;
};

}  // namespace kelvor
