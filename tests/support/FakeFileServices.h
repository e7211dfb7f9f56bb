// The platform's files for tests: a file system in memory, and file objects that the test
// makes fail (none at all, or one it supplies, such as a FaultyFile).
#pragma once

#include <functional>
#include <memory>

#include "platform/FileServices.h"
#include "tests/support/MemoryFileSystem.h"

namespace kelvor {

class FakeFileServices final : public FileServices {
public:
    MemoryFileSystem& files() { return files_; }

    bool createFileFails = false;
    // When set, CreateFile answers what it makes (a file that fails in a chosen way).
    std::function<std::unique_ptr<File>()> fileFactory;

    std::unique_ptr<File> CreateFile() override;
    bool DeleteFile(const String& path) override { return files_.remove(path); }
    bool RenameFile(const String& from, const String& to) override {
        return files_.rename(from, to);
    }

private:
    MemoryFileSystem files_;
};

}  // namespace kelvor
