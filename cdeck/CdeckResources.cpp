/*
 * Turns a content name into bytes, a stream or a picture by lower-casing and checking the name and
 * reading the file whole, with a picture cache that load empties.
 */
#include "cdeck/CdeckResources.h"

#include <span>

#include "cdeck/ResourceName.h"
#include "foundation/ByteStream.h"
#include "platform/DrawingServices.h"
#include "platform/FileServices.h"

namespace kelvor {

CdeckResources::CdeckResources(FileServices& files, DrawingServices& drawing)
    : files_(files), drawing_(drawing), name_("") {}

CdeckResources::~CdeckResources() = default;

bool CdeckResources::readFile(const String& name, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const String lowered = name.toLowerCase();
    if (!isPlainResourceName(lowered)) {
        return false;
    }
    const FileServices::ReadStatus status =
        files_.readWholeFile(String(String(kFolder), lowered), kMaxFileBytes, bytes);
    if (status != FileServices::ReadStatus::kOk) {
        bytes.clear();
        return false;
    }
    return true;
}

std::unique_ptr<ByteStream> CdeckResources::openStream(const String& name) {
    std::vector<uint8_t> bytes;
    if (!readFile(name, bytes)) {
        return nullptr;
    }
    // The cast cannot overflow, because readFile passes kMaxFileBytes, 1048576, as the limit on
    // the size.
    const auto length = static_cast<int32_t>(bytes.size());
    auto stream = std::make_unique<ByteStream>(length);
    if (stream->write(bytes.data(), length) != ByteStream::kOk) {
        return nullptr;
    }
    stream->close();
    return stream;
}

void CdeckResources::getImage(SharedRef<Image>& out, const String& name, bool keep) {
    out.reset();
    if (name.length() == 0) {
        return;
    }
    // The key is lower-cased as in readFile, so "Logo.png" and "logo.png" share one cache entry.
    const String key = name.toLowerCase();
    if (const SharedRef<Image>* cached = images_.find(key); cached != nullptr && *cached) {
        out = *cached;
        return;
    }
    std::vector<uint8_t> bytes;
    if (!readFile(key, bytes)) {
        return;
    }
    out = SharedRef<Image>(drawing_.CreateImageFromBytes(std::span<const uint8_t>(bytes)));
    // A picture that did not decode is not stored, so the next call for it reads the file again
    // instead of finding an empty entry.
    if (keep && out) {
        images_.put(key, out);
    }
}

bool CdeckResources::load() {
    images_.clear();
    return true;
}

}  // namespace kelvor
