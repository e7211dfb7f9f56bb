// The server's session reply (answer 11), read field by field in stream order: the action, the
// session id, the registration identity, the settings flags, texts for the reply screen, the
// navigation session's byte, texts and item groups, and the server parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/String.h"
#include "guidance/SessionItemGroup.h"

namespace kelvor {

class ByteStream;

class SessionReply {
public:
    static constexpr int32_t kAnswerType = 11;
    // Actions.
    static constexpr int32_t kActionProceed = 1;
    static constexpr int32_t kActionReplyScreen = 2;
    static constexpr int32_t kActionOpenUrl = 6;
    static constexpr int32_t kActionProceedAndShow = 12;
    static constexpr int32_t kActionSettings = 13;
    // Status: dispatch the action at once.
    static constexpr int32_t kStatusDispatch = -1;

    // Reads the whole reply; the first failed read's status (the reply then holds what came
    // before it).
    [[nodiscard]] int32_t read(ByteStream& stream);

    int8_t action = 0;
    String sessionId;
    int32_t identityHigh = -1;
    int32_t identityLow = -1;
    int32_t flags = 0;
    String transactionId;
    int8_t status = 0;
    String texts[8];
    int8_t secondAction = 0;
    String url;
    uint8_t keptByte = 0;
    std::vector<std::pair<String, uint8_t>> pairs;
    uint8_t sessionByte = 0;
    String sessionTexts[2];
    std::vector<std::unique_ptr<SessionItemGroup>> itemGroups;
    std::vector<std::pair<int16_t, String>> serverParams;
};

}  // namespace kelvor
