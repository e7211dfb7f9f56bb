/*
 * Implements an open file as a name, a position and a write flag over bytes that the file system
 * owns. Reads, writes and size queries look the name up again instead of keeping a pointer, so a
 * file removed or replaced while open is noticed and no pointer dangles. An empty name means
 * closed, and then these calls fail.
 */
#include "tests/support/MemoryFile.h"

#include "platform/posix/RelativePath.h"
#include "tests/support/MemoryFileSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kelvor {

MemoryFile::MemoryFile(MemoryFileSystem& files) : files_(files) {}

bool MemoryFile::open(const String& path, int32_t mode) {
    (void)close();
    std::string name;
    if (!RelativePath::normalize(path, name)) {
        return false;
    }
    const bool write = (mode & kWrite) != 0;
    const bool create = write && (mode & kCreate) != 0;
    const bool append = write && (mode & kAppend) != 0;
    MemoryFileSystem::Bytes* content = files_.find(name);
    if (content == nullptr) {
        if (!create) {
            return false;
        }
        content = &files_.create(name);
    }
    // Opening for writing without append empties an existing file at once, even if nothing is
    // written later.
    if (write && !append) {
        content->clear();
    }
    // The state is set only after all checks, and the old file was closed first, so a failed open
    // leaves this object closed.
    name_ = name;
    writable_ = write;
    position_ = append ? content->size() : 0;
    return true;
}

bool MemoryFile::close() {
    if (name_.empty()) {
        return false;
    }
    name_.clear();
    writable_ = false;
    position_ = 0;
    return true;
}

int32_t MemoryFile::read(void* target, int32_t length) {
    const MemoryFileSystem::Bytes* content = name_.empty() ? nullptr : files_.find(name_);
    if (content == nullptr || length < 0 || (length > 0 && target == nullptr) ||
        position_ >= content->size()) {
        return -1;
    }
    const size_t count = std::min(content->size() - position_, static_cast<size_t>(length));
    // Only a length of 0 gets here with no bytes to give; it answers -1, just like the end of the
    // file.
    if (count == 0) {
        return -1;
    }
    std::memcpy(target, content->data() + position_, count);
    position_ += count;
    return static_cast<int32_t>(count);
}

bool MemoryFile::write(const void* bytes, int32_t length) {
    if (name_.empty() || !writable_ || length < 0 || (length > 0 && bytes == nullptr) ||
        files_.writesFail()) {
        return false;
    }
    // A file deleted while open comes back on the next write, as on a disk.
    MemoryFileSystem::Bytes& content = files_.create(name_);
    const auto* data = static_cast<const uint8_t*>(bytes);
    // Growing fills with zeros: if a file is deleted while the position is 4, writing 2 bytes
    // brings it back with 4 zeros and those 2 bytes, and the position becomes 6.
    content.resize(position_, 0);  // the file ends where the bytes written end
    content.insert(content.end(), data, data + length);
    position_ = content.size();
    return true;
}

int32_t MemoryFile::getSize() {
    const MemoryFileSystem::Bytes* content = name_.empty() ? nullptr : files_.find(name_);
    if (content == nullptr) {
        // An open file that was deleted has size 0; only a closed one answers -1 here.
        return name_.empty() ? -1 : 0;
    }
    return content->size() > INT32_MAX ? -1 : static_cast<int32_t>(content->size());
}

}  // namespace kelvor
