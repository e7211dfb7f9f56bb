// The resource synchronisation request: the client's packs with the versions it holds, so that
// the server answers with the packs that changed and then their files.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "net/ServerMessage.h"

namespace kelvor {

class SyncRequest final : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 11;
    static constexpr int32_t kReplyType = 3;
    // The mode the client sends; in it every pack entry ends with a 16-bit 0.
    static constexpr int32_t kMode = 2;
    static constexpr const char* kApplicationVersion = "4.57042";
    // The capability word that follows the device name.
    static constexpr int32_t kCapabilities = 0x00800000;

    // versions[i] is the version held of names[i] (empty when none); a shorter versions list
    // sends empty versions for the rest. The callers name a few packs: the count travels in
    // 16 bits.
    SyncRequest(int32_t mode, std::vector<String> names, std::vector<String> versions);

    void setProject(const String& project) { project_ = project; }
    void setLanguage(const String& language) { language_ = language; }
    void setApplicationVersion(const String& version) { appVersion_ = version; }
    void setDevice(const String& device) { device_ = device; }

    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t replyType() const override { return kReplyType; }

    int32_t mode() const { return mode_; }
    const std::vector<String>& names() const { return names_; }
    const std::vector<String>& versions() const { return versions_; }

private:
    int32_t mode_;
    std::vector<String> names_;
    std::vector<String> versions_;
    String project_;
    String language_;
    String appVersion_;
    String device_;
};

}  // namespace kelvor
