// What the services and the text message sender's thread share: the message, its listener, the
// busy flag and the result the thread left for the window thread. The thread takes the global
// lock only to leave its result and wake the loop; the window thread hands the result to the
// listener (a report may open a screen, which only the window thread may do). Stopping never
// waits for the thread, and a stopped sender reports to no one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kelvor {

class SmsListener;
class WinApplication;

class SmsSendState {
public:
    explicit SmsSendState(WinApplication& owner) : owner_(owner) {}
    ~SmsSendState();
    SmsSendState(const SmsSendState&) = delete;
    SmsSendState& operator=(const SmsSendState&) = delete;

    // Starts the sender thread on a copy of the message (port -1: plain text only); false,
    // with nothing started, while an earlier message is still being sent or its result has
    // not been handed over.
    [[nodiscard]] static bool start(const std::shared_ptr<SmsSendState>& state,
                                    const std::u16string& recipient, int32_t port,
                                    const std::u16string& text, SmsListener& listener);
    // On the window thread under the global lock: the finished message's result to its
    // listener; the sender is free again before the listener is called.
    void deliver();
    // No result is reported from now on; a running thread ends on its own.
    void stop();
    bool busy();

private:
    enum class Result { kNone, kSent, kFailed };

    static DWORD WINAPI run(LPVOID parameter);
    // On the sender thread: leaves the result for the window thread and wakes the loop, while
    // the sender has not stopped and the application and a live core are there.
    void finish(bool sent);

    WinApplication& owner_;
    std::mutex mutex_;
    bool busy_ = false;
    bool stopped_ = false;
    Result result_ = Result::kNone;
    SmsListener* listener_ = nullptr;
    std::u16string recipient_;
    int32_t port_ = -1;
    std::u16string text_;
    HANDLE thread_ = nullptr;
};

}  // namespace kelvor
