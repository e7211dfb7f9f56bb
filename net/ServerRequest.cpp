#include "net/ServerRequest.h"

#include "foundation/ByteStream.h"

namespace kelvor {

namespace {

void keepFirst(std::vector<DeviceEntry>& entries) {
    if (entries.size() > static_cast<size_t>(ServerRequest::kMaxDeviceEntries)) {
        entries.resize(ServerRequest::kMaxDeviceEntries);
    }
}

int32_t writeEntries(ByteStream& stream, const std::vector<DeviceEntry>& entries) {
    int32_t result = stream.writeByte(static_cast<int32_t>(entries.size()));
    for (const DeviceEntry& entry : entries) {
        result |= stream.writeByte(entry.kind);
        result |= stream.writeString(entry.text);
    }
    return result;
}

}  // namespace

void ServerRequest::setLanguageCodes(const String& interfaceCode, const String& voiceCode,
                                     bool languageChoice) {
    interfaceLanguage_ = interfaceCode;
    voiceLanguage_ = voiceCode;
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
    result |= stream.writeInt(identityLow_);
    result |= stream.writeString(projectName_);
    result |= stream.writeString(interfaceLanguage_);
    result |= stream.writeString(voiceLanguage_);
    result |= stream.writeString(String(kClientVersion));
    result |= stream.writeString(platformName_);
    result |= stream.writeString(deviceText_);  // a null text goes as length 0
    result |= stream.writeString(systemParameter_);
    result |= stream.writeString(String(""));
    result |= stream.writeInt(kConstant);
    result |= writeEntries(stream, identityEntries_);
    result |= stream.writeByte(requestKind_);
    result |= stream.writeString(kindText_);
    result |= stream.writeByte(startByte_);
    result |= stream.writeInt(static_cast<int32_t>(ids_.size()));
    for (const int32_t id : ids_) {
        result |= stream.writeInt(id);
    }
    result |= writeEntries(stream, soundFormat_);
    result |= stream.writeShort(static_cast<int32_t>(parameters_.size()));
    for (const Parameter& parameter : parameters_) {
        result |= stream.writeShort(parameter.first);
        result |= stream.writeString(parameter.second);
    }
    return result;
}

}  // namespace kelvor
