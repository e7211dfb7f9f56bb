// Told how a text message handed to SysServices::SendSms went; called on the window thread
// under the global lock once the sending thread has finished.
#pragma once

#include <cstdint>

namespace kelvor {

class SmsListener {
public:
    // Codes of onSmsFailed.
    static constexpr int32_t kSendFailed = 1;
    static constexpr int32_t kBusy = 2;  // another message was still being sent

    virtual ~SmsListener() = default;

    virtual void onSmsSent() = 0;
    virtual void onSmsFailed(int32_t code) = 0;
};

}  // namespace kelvor
