// Files held in memory by name, for tests: what FakeSysServices' files read and write. Names
// are normalized as the platform does ("\" or "/", no escape from the root).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {

class File;
class String;

class MemoryFileSystem {
public:
    using Bytes = std::vector<uint8_t>;

    // A new closed file of this file system.
    std::unique_ptr<File> createFile();

    // Test set-up and checks; names as the core writes them ("data/settings", "res\\x.bin").
    void put(const String& name, const std::string& bytes);
    void put(const String& name, const Bytes& bytes);
    [[nodiscard]] bool contains(const String& name) const;
    // The bytes of a file; empty when it does not exist.
    Bytes bytes(const String& name) const;
    std::string text(const String& name) const;
    // Normalized names of all files, in order.
    std::vector<std::string> names() const;

    bool remove(const String& name);
    bool rename(const String& from, const String& to);

    // While set, every write fails and changes nothing: for the error paths of savers.
    void setWritesFail(bool fail) { writesFail_ = fail; }
    bool writesFail() const { return writesFail_; }

    // Used by the files: the stored bytes of a normalized name, or null.
    Bytes* find(const std::string& normalized);
    Bytes& create(const std::string& normalized) { return files_[normalized]; }

private:
    std::map<std::string, Bytes> files_;
    bool writesFail_ = false;
};

}  // namespace kelvor
