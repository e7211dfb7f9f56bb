// The session request: who the client is (identity, project, languages, version, device) and
// what the session handler asks of the server. The handler fills it; this writes it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/String.h"
#include "net/ServerMessage.h"
#include "platform/DeviceEntry.h"

namespace kelvor {

class ServerRequest final : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 8;
    static constexpr int32_t kReplyType = 15;
    static constexpr const char* kClientVersion = "4.57042";
    // Sent as it stands; the server knows what it means.
    static constexpr int32_t kConstant = 0x800000;
    // The most identity and sound format entries a request carries.
    static constexpr int32_t kMaxDeviceEntries = 10;
    // Request kinds.
    static constexpr int32_t kKindStart = 1;

    using Parameter = std::pair<int32_t, String>;

    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t replyType() const override { return kReplyType; }

    // The registration identity; both halves -1 when the client has none.
    void setIdentity(int32_t high, int32_t low) {
        identityHigh_ = high;
        identityLow_ = low;
    }
    void setProjectName(const String& name) { projectName_ = name; }
    // The interface and voice language codes. With languageChoice (the configuration lets the
    // user choose the language at start-up), an interface in "ar" or "u2" asks for the "he"
    // voice instead.
    void setLanguageCodes(const String& interfaceCode, const String& voiceCode,
                          bool languageChoice);
    void setPlatformName(const String& name) { platformName_ = name; }
    // A null text is sent as an empty one.
    void setDeviceText(const String& text) { deviceText_ = text; }
    void setSystemParameter(const String& text) { systemParameter_ = text; }
    // The first kMaxDeviceEntries entries are kept.
    void setIdentityEntries(std::vector<DeviceEntry> entries);
    void setSoundFormat(std::vector<DeviceEntry> entries);
    void setRequestKind(int32_t kind) { requestKind_ = kind; }
    void setKindText(const String& text) { kindText_ = text; }
    void setStartByte(int32_t value) { startByte_ = value; }
    void setIdList(std::vector<int32_t> ids) { ids_ = std::move(ids); }
    // Ids are 16-bit on the wire.
    void addParameter(int32_t id, const String& value) { parameters_.emplace_back(id, value); }

private:
    int32_t identityHigh_ = -1;
    int32_t identityLow_ = -1;
    String projectName_;
    String interfaceLanguage_;
    String voiceLanguage_;
    String platformName_;
    String deviceText_;
    String systemParameter_;
    std::vector<DeviceEntry> identityEntries_;
    int32_t requestKind_ = kKindStart;
    String kindText_;
    int32_t startByte_ = 0;
    std::vector<int32_t> ids_;
    std::vector<DeviceEntry> soundFormat_;
    std::vector<Parameter> parameters_;
};

}  // namespace kelvor
