#pragma once
// The files of the resource synchronisation: the version file beside each pack that the server
// keeps current ("res/<pack>.ver", one string: the version of the pack as last received) and
// the resource files that the server sends.

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class ByteStream;
class FileServices;

class ResourceSync {
public:
    // The files go through the platform's files, which must outlive this.
    explicit ResourceSync(FileServices& files);

    ResourceSync(const ResourceSync&) = delete;
    ResourceSync& operator=(const ResourceSync&) = delete;

    // The version stored for pack; an empty text when the file is missing, cannot be read
    // whole or does not hold a string.
    String readVersion(const String& pack);
    // Writes the version file of pack (created or emptied). A failed write is not reported:
    // the pack then simply counts as not received and is asked for again.
    void writeVersion(const String& pack, const String& version);
    // Deletes the version file of pack, so that the next synchronisation fetches it again.
    void deleteVersion(const String& pack);
    // Writes length bytes that stand at stream's read position (which does not move) to path,
    // created or emptied. True only when the open, the write and the close succeed; false
    // without touching the file when length is negative or fewer bytes are there.
    [[nodiscard]] bool writeResourceFile(const String& path, const ByteStream& stream,
                                         int32_t length);

    // "res/" + pack + ".ver".
    static String versionPath(const String& pack);

private:
    FileServices& files_;
};

}  // namespace kelvor
