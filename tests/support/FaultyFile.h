// A file of a MemoryFileSystem that fails in one chosen way, for the error paths of readers
// and writers.
#pragma once

#include <cstdint>

#include "platform/File.h"
#include "tests/support/MemoryFile.h"

namespace kelvor {

class MemoryFileSystem;

class FaultyFile final : public File {
public:
    enum class Fault {
        // getSize answers -1, as for a file too large to tell.
        kSizeUnknown,
        // The first read gives half of what was asked, every later one fails.
        kShortRead,
        // The first write stores the first half of its bytes and fails, as when the disk
        // fills or the program stops in the middle; every later write fails.
        kHalfWrite,
    };

    FaultyFile(MemoryFileSystem& files, Fault fault) : file_(files), fault_(fault) {}

    bool open(const String& path, int32_t mode) override { return file_.open(path, mode); }
    bool close() override { return file_.close(); }
    int32_t read(void* target, int32_t length) override {
        if (fault_ == Fault::kShortRead) {
            if (readOnce_) return -1;
            readOnce_ = true;
            return file_.read(target, length / 2);
        }
        return file_.read(target, length);
    }
    bool write(const void* bytes, int32_t length) override {
        if (fault_ == Fault::kHalfWrite) {
            if (!writtenOnce_ && length > 0) {
                writtenOnce_ = true;
                (void)file_.write(bytes, length / 2);
            }
            return false;
        }
        return file_.write(bytes, length);
    }
    int32_t getSize() override { return fault_ == Fault::kSizeUnknown ? -1 : file_.getSize(); }

private:
    MemoryFile file_;
    Fault fault_;
    bool readOnce_ = false;
    bool writtenOnce_ = false;
};

}  // namespace kelvor
