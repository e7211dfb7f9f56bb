// Hears how a language-pack synchronisation ended.
#pragma once

#include <cstdint>

namespace kelvor {

class MessageListener {
public:
    // The pack was already current.
    static constexpr int32_t kPackCurrent = 3;
    // The pack was brought up to date.
    static constexpr int32_t kPackUpdated = 4;

    virtual ~MessageListener() = default;
    virtual void onSyncResult(int32_t status) = 0;
};

}  // namespace kelvor
