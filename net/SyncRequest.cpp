/*
 * Writes the mode, four client texts, the capability word and a counted list of packs, each name
 * paired by index with its version.
 */
#include "net/SyncRequest.h"

#include <utility>

#include "foundation/ByteStream.h"

namespace kelvor {

SyncRequest::SyncRequest(int32_t mode, std::vector<String> names, std::vector<String> versions)
    : mode_(mode), names_(std::move(names)), versions_(std::move(versions)) {}

int32_t SyncRequest::write(ByteStream& stream) const {
    int32_t result = stream.writeByte(mode_);
    for (const String* text : {&project_, &language_, &appVersion_, &device_}) {
        if (result == ByteStream::kOk) result = stream.writeString(*text);
    }
    if (result == ByteStream::kOk) result = stream.writeInt(kCapabilities);
    if (result == ByteStream::kOk) result = stream.writeShort(static_cast<int32_t>(names_.size()));
    const String none(u"");
    // The names alone set the number of entries: with 3 names and 1 version, the entries at 1 and
    // 2 get the fallback text, while versions beyond the last name are not sent.
    for (size_t i = 0; i < names_.size() && result == ByteStream::kOk; ++i) {
        result = stream.writeString(names_[i]);
        if (result == ByteStream::kOk) {
            result = stream.writeString(i < versions_.size() ? versions_[i] : none);
        }
        if (result == ByteStream::kOk && mode_ == kMode) result = stream.writeShort(0);
    }
    return result;
}

}  // namespace kelvor
