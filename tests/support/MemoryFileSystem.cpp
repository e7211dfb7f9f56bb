/*
 * Stores file contents in a map from normalized name to bytes. The calls that take a String
 * normalize it first, so different spellings of one path reach the same entry; find and create,
 * used by the open files, expect a name that is already normalized.
 */
#include "tests/support/MemoryFileSystem.h"

#include "foundation/String.h"
#include "platform/posix/RelativePath.h"
#include "tests/support/MemoryFile.h"

namespace kelvor {
namespace {

// An empty result stands for a name that was refused; put, remove and rename check for it before
// they change the map.
std::string normalized(const String& name) {
    std::string path;
    return RelativePath::normalize(name, path) ? path : std::string();
}

}  // namespace

std::unique_ptr<File> MemoryFileSystem::createFile() { return std::make_unique<MemoryFile>(*this); }

void MemoryFileSystem::put(const String& name, const std::string& bytes) {
    put(name, Bytes(bytes.begin(), bytes.end()));
}

void MemoryFileSystem::put(const String& name, const Bytes& bytes) {
    const std::string path = normalized(name);
    if (!path.empty()) {
        files_[path] = bytes;
    }
}

bool MemoryFileSystem::contains(const String& name) const {
    return files_.count(normalized(name)) != 0;
}

MemoryFileSystem::Bytes MemoryFileSystem::bytes(const String& name) const {
    const auto found = files_.find(normalized(name));
    return found == files_.end() ? Bytes() : found->second;
}

std::string MemoryFileSystem::text(const String& name) const {
    const Bytes content = bytes(name);
    return std::string(content.begin(), content.end());
}

std::vector<std::string> MemoryFileSystem::names() const {
    std::vector<std::string> result;
    for (const auto& entry : files_) {
        // The map iterates in key order, which gives the sorted list.
        result.push_back(entry.first);
    }
    return result;
}

bool MemoryFileSystem::remove(const String& name) {
    const std::string path = normalized(name);
    if (path.empty()) {
        return false;
    }
    // Removing a file that does not exist also succeeds; only a refused name fails.
    files_.erase(path);
    return true;
}

bool MemoryFileSystem::rename(const String& from, const String& to) {
    const std::string source = normalized(from);
    const std::string target = normalized(to);
    const auto found = files_.find(source);
    if (source.empty() || target.empty() || found == files_.end()) {
        return false;
    }
    if (source != target) {
        // The bytes are moved out before the erase, which destroys the entry that found points to.
        // An existing target is then overwritten.
        Bytes content = std::move(found->second);
        files_.erase(found);
        files_[target] = std::move(content);
    }
    return true;
}

MemoryFileSystem::Bytes* MemoryFileSystem::find(const std::string& normalizedName) {
    const auto found = files_.find(normalizedName);
    // A map entry stays in place when others are added or removed, so the pointer holds until this
    // very file is erased.
    return found == files_.end() ? nullptr : &found->second;
}

}  // namespace kelvor
