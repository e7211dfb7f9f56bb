#include "core/ResourceSync.h"

#include "foundation/ByteStream.h"
#include "foundation/SpanReader.h"
#include "foundation/Utf8.h"
#include "platform/FileServices.h"

#include <vector>

namespace kelvor {

namespace {

// A version file holds one string: its 16-bit length and at most 65535 bytes. A larger file is
// no version file, and is not read into memory.
constexpr int32_t kMaxVersionFileBytes = 2 + 65535;
constexpr int32_t kVersionStreamBytes = 2048;

}  // namespace

ResourceSync::ResourceSync(FileServices& files) : files_(files) {}

String ResourceSync::versionPath(const String& pack) {
    return String(String(String(u"res/"), pack), ".ver");
}

String ResourceSync::readVersion(const String& pack) {
    const String none(u"");
    std::vector<uint8_t> bytes;
    if (files_.readWholeFile(versionPath(pack), kMaxVersionFileBytes, bytes) !=
            FileServices::ReadStatus::kOk ||
        bytes.empty()) {
        return none;
    }
    SpanReader in(bytes);
    String version;
    if (!readLengthPrefixedText(in, version) || version.isNull()) {
        return none;
    }
    return version;
}

void ResourceSync::writeVersion(const String& pack, const String& version) {
    ByteStream stream(kVersionStreamBytes);
    if (stream.writeString(version) != ByteStream::kOk) {
        return;
    }
    // A failed write leaves the version that was there, so the pack counts as the one received
    // before, which is what is on disk.
    (void)files_.replaceWholeFile(versionPath(pack), stream.readPointer(), stream.available());
}

void ResourceSync::deleteVersion(const String& pack) {
    // A file that is missing already is what was asked for.
    (void)files_.DeleteFile(versionPath(pack));
}

bool ResourceSync::writeResourceFile(const String& path, const ByteStream& stream, int32_t length) {
    if (length < 0 || length > stream.available()) {
        return false;
    }
    // The pack that worked stays in place until the new one is complete.
    return files_.replaceWholeFile(path, stream.readPointer(), length);
}

}  // namespace kelvor
