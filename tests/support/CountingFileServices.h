// Files in memory that count what reaches them: how many file objects were made and which
// paths were opened. A test may also have every file report a size of its choosing, to show
// that a reader trusts no size before checking it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "platform/FileServices.h"
#include "tests/support/MemoryFile.h"
#include "tests/support/MemoryFileSystem.h"

namespace kelvor {

class CountingFileServices final : public FileServices {
public:
    // What getSize answers when reportedSize is kRealSize.
    static constexpr int32_t kRealSize = -2;

    MemoryFileSystem& files() { return files_; }

    int32_t filesMade = 0;
    std::vector<std::string> opened;
    int32_t reportedSize = kRealSize;

    std::unique_ptr<File> CreateFile() override {
        ++filesMade;
        return std::make_unique<CountedFile>(*this);
    }
    bool DeleteFile(const String& path) override { return files_.remove(path); }
    bool RenameFile(const String& from, const String& to) override {
        return files_.rename(from, to);
    }

private:
    class CountedFile final : public File {
    public:
        explicit CountedFile(CountingFileServices& owner) : owner_(owner), file_(owner.files_) {}
        bool open(const String& path, int32_t mode) override {
            const std::unique_ptr<char[]> text = path.toMultiByte();
            owner_.opened.push_back(text ? text.get() : "(null)");
            return file_.open(path, mode);
        }
        bool close() override { return file_.close(); }
        int32_t read(void* target, int32_t length) override { return file_.read(target, length); }
        bool write(const void* bytes, int32_t length) override {
            return file_.write(bytes, length);
        }
        int32_t getSize() override {
            return owner_.reportedSize == kRealSize ? file_.getSize() : owner_.reportedSize;
        }

    private:
        CountingFileServices& owner_;
        MemoryFile file_;
    };

    MemoryFileSystem files_;
};

}  // namespace kelvor
