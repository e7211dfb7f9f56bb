// The platform's files: new file objects, deleting and renaming, and reading a whole file.
// Every data file, pack and version file of the program is reached through it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "platform/File.h"

namespace kelvor {

class FileServices {
public:
    // How readWholeFile ended.
    enum class ReadStatus {
        kOk,
        // Not there, or it cannot be opened (also when no file object can be made).
        kMissing,
        // Larger than the caller's limit, or its size cannot be told.
        kTooLarge,
        // Fewer bytes arrived than the file's size.
        kShortRead,
    };

    virtual ~FileServices() = default;

    // A new, closed file; null when none can be made.
    virtual std::unique_ptr<File> CreateFile() = 0;
    // True when the file is gone afterwards (a missing file included); false when it stays
    // or the name is refused.
    virtual bool DeleteFile(const String& path) = 0;
    // The file from takes the place of the file to, which may exist; at no moment is to
    // missing or half written, so a file saved under a temporary name and then renamed over
    // the old one is either the old or the new one whatever happens. False (and nothing
    // changed) when it fails or a name is refused.
    virtual bool RenameFile(const String& from, const String& to) = 0;

    // Reads the file at path into bytes, which it replaces. A file of more than maxBytes is
    // not read at all, so a damaged or foreign file never sizes an allocation. After a short
    // read bytes hold what did arrive; after any other failure they are empty.
    [[nodiscard]] ReadStatus readWholeFile(const String& path, int32_t maxBytes,
                                           std::vector<uint8_t>& bytes);

    // Makes length bytes the whole content of path without ever leaving it half written: they
    // go to a temporary file in the same folder (path + kTempSuffix), which then takes path's
    // place through RenameFile. False when a step fails; path is then as it was before and the
    // temporary file is gone.
    [[nodiscard]] bool replaceWholeFile(const String& path, const void* bytes, int32_t length);

    // Puts the file at path aside as path + kBadSuffix, in place of an earlier one, before a
    // file that did not read is deleted or replaced: the user's data stays recoverable. True
    // when it was put aside; false (and nothing changed) when it is missing or cannot be.
    bool keepAside(const String& path) { return RenameFile(path, String(path, kBadSuffix)); }

    static constexpr const char* kTempSuffix = ".new";
    static constexpr const char* kBadSuffix = ".bad";
};

inline FileServices::ReadStatus FileServices::readWholeFile(const String& path, int32_t maxBytes,
                                                            std::vector<uint8_t>& bytes) {
    bytes.clear();
    const std::unique_ptr<File> file = CreateFile();
    if (!file || !file->open(path, File::kRead)) {
        return ReadStatus::kMissing;
    }
    const int32_t size = file->getSize();
    if (size < 0 || size > maxBytes) {
        (void)file->close();  // nothing was read, so how the close goes changes nothing
        return ReadStatus::kTooLarge;
    }
    bytes.resize(static_cast<size_t>(size));
    int32_t got = 0;
    while (got < size) {
        const int32_t n = file->read(bytes.data() + got, size - got);
        if (n <= 0) {
            break;
        }
        got += n;
    }
    (void)file->close();  // a file opened for reading loses nothing when its close fails
    if (got != size) {
        bytes.resize(static_cast<size_t>(got));
        return ReadStatus::kShortRead;
    }
    return ReadStatus::kOk;
}

inline bool FileServices::replaceWholeFile(const String& path, const void* bytes, int32_t length) {
    const String temp(path, kTempSuffix);
    const std::unique_ptr<File> file = CreateFile();
    if (!file) {
        return false;
    }
    bool ok = file->open(temp, File::kCreateOrEmpty);
    if (ok) {
        ok = file->write(bytes, length);
        ok = file->close() && ok;
    }
    ok = ok && RenameFile(temp, path);
    if (!ok) {
        (void)DeleteFile(temp);  // best effort: path itself is untouched either way
    }
    return ok;
}

}  // namespace kelvor
