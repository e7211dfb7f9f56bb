/*
 * Serialises the session request as a flat run of fields without names or tags, so the order of
 * the writes alone tells the reader which field is which. The setters fill the fields, and nothing
 * reaches a stream until write sends what they hold at that moment. Both device entry lists are
 * cut to kMaxDeviceEntries as they are stored, which lets writeEntries put their size in one byte.
 * The first failed write leaves its status in result, which blocks the writes after it and is the
 * answer.
 */
#include "net/ServerRequest.h"

#include "foundation/ByteStream.h"

namespace kelvor {

namespace {

// The size test keeps resize from growing a short list: 12 entries become 10, while 3 stay 3.
void keepFirst(std::vector<DeviceEntry>& entries) {
    if (entries.size() > static_cast<size_t>(ServerRequest::kMaxDeviceEntries)) {
        entries.resize(ServerRequest::kMaxDeviceEntries);
    }
}

// An empty list still sends its count byte of 0, so the fields after it keep their place.
int32_t writeEntries(ByteStream& stream, const std::vector<DeviceEntry>& entries) {
    int32_t result = stream.writeByte(static_cast<int32_t>(entries.size()));
    for (const DeviceEntry& entry : entries) {
        if (result == ByteStream::kOk) result = stream.writeByte(entry.kind);
        if (result == ByteStream::kOk) result = stream.writeString(entry.text);
    }
    return result;
}

}  // namespace

void ServerRequest::setLanguageCodes(const String& interfaceCode, const String& voiceCode,
                                     bool languageChoice) {
    interfaceLanguage_ = interfaceCode;
    voiceLanguage_ = voiceCode;
    // The interface code itself goes out unchanged: "ar" with the voice "en" is sent as "ar" and
    // "he" when languageChoice is set, and as "ar" and "en" when it is not.
    if (languageChoice && (interfaceCode.equals("ar") || interfaceCode.equals("u2"))) {
        voiceLanguage_ = String("he");
    }
}

void ServerRequest::setIdentityEntries(std::vector<DeviceEntry> entries) {
    identityEntries_ = std::move(entries);
    keepFirst(identityEntries_);
}

void ServerRequest::setSoundFormat(std::vector<DeviceEntry> entries) {
    soundFormat_ = std::move(entries);
    keepFirst(soundFormat_);
}

int32_t ServerRequest::write(ByteStream& stream) const {
    int32_t result = stream.writeInt(identityHigh_);
    if (result == ByteStream::kOk) result = stream.writeInt(identityLow_);
    if (result == ByteStream::kOk) result = stream.writeString(projectName_);
    if (result == ByteStream::kOk) result = stream.writeString(interfaceLanguage_);
    if (result == ByteStream::kOk) result = stream.writeString(voiceLanguage_);
    if (result == ByteStream::kOk) result = stream.writeString(String(kClientVersion));
    if (result == ByteStream::kOk) result = stream.writeString(platformName_);
    if (result == ByteStream::kOk)
        result = stream.writeString(deviceText_);  // a null text goes as length 0
    if (result == ByteStream::kOk) result = stream.writeString(systemParameter_);
    if (result == ByteStream::kOk) result = stream.writeString(String(""));
    if (result == ByteStream::kOk) result = stream.writeInt(kConstant);
    if (result == ByteStream::kOk) result = writeEntries(stream, identityEntries_);
    if (result == ByteStream::kOk) result = stream.writeByte(requestKind_);
    if (result == ByteStream::kOk) result = stream.writeString(kindText_);
    if (result == ByteStream::kOk) result = stream.writeByte(startByte_);
    // Count widths differ within this body: 32 bits for the ids, one byte for the entry lists, 16
    // bits for the parameters.
    if (result == ByteStream::kOk) result = stream.writeInt(static_cast<int32_t>(ids_.size()));
    for (const int32_t id : ids_) {
        if (result == ByteStream::kOk) result = stream.writeInt(id);
    }
    if (result == ByteStream::kOk) result = writeEntries(stream, soundFormat_);
    if (result == ByteStream::kOk)
        result = stream.writeShort(static_cast<int32_t>(parameters_.size()));
    for (const Parameter& parameter : parameters_) {
        if (result == ByteStream::kOk) result = stream.writeShort(parameter.first);
        if (result == ByteStream::kOk) result = stream.writeString(parameter.second);
    }
    return result;
}

}  // namespace kelvor
