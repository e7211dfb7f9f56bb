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
    // Makes version the whole version file of pack. A failed write is not reported and leaves
    // the file as it was.
    void writeVersion(const String& pack, const String& version);
    // Deletes the version file of pack, so that the next synchronisation fetches it again.
    void deleteVersion(const String& pack);
    // Makes the length bytes that stand at stream's read position (which does not move) the
    // whole of path, replacing it only once they are all written. True when that succeeded;
    // otherwise path is as it was (also when length is negative or fewer bytes are there).
    [[nodiscard]] bool writeResourceFile(const String& path, const ByteStream& stream,
                                         int32_t length);

    // "res/" + pack + ".ver".
    static String versionPath(const String& pack);

private:
    FileServices& files_;
};

}  // namespace kelvor
