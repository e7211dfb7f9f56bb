/*
 * Sends one text message at a time on a thread of its own and carries the outcome back to the
 * listener. Starting marks the state busy and hands the thread a shared reference; the thread
 * sends, stores a result and wakes the application, and deliver passes that result on. The state
 * stays busy until then, so a second message cannot overwrite the first.
 */
#include "platform/wince/SmsSendState.h"

#include "core/api/NavigatorCore.h"
#include "platform/SmsListener.h"
#include "platform/wince/WinApplication.h"
#include "platform/wince/WinSysServices.h"

namespace kelvor {

SmsSendState::~SmsSendState() {
    // Closing the handle does not end the thread.
    if (thread_ != nullptr) {
        CloseHandle(thread_);
    }
}

bool SmsSendState::start(const std::shared_ptr<SmsSendState>& state,
                         const std::u16string& recipient, int32_t port,
                         const std::u16string& text, SmsListener& listener) {
    {
        std::lock_guard<std::mutex> lock(state->mutex_);
        if (state->busy_ || state->stopped_) {
            return false;
        }
        state->busy_ = true;
        state->result_ = Result::kNone;
        state->listener_ = &listener;
        state->recipient_ = recipient;
        state->port_ = port;
        state->text_ = text;
        if (state->thread_ != nullptr) {
            CloseHandle(state->thread_);
            state->thread_ = nullptr;
        }
    }
    // The thread owns this heap copy, which keeps the state alive even if the starter lets go of
    // its own reference.
    auto* held = new std::shared_ptr<SmsSendState>(state);
    const HANDLE thread = CreateThread(nullptr, 0, &SmsSendState::run, held, 0, nullptr);
    std::lock_guard<std::mutex> lock(state->mutex_);
    if (thread == nullptr) {
        delete held;
        // Nothing runs: the message failed, reported as any failure is.
        state->result_ = Result::kFailed;
        state->owner_.wake();
        return true;
    }
    state->thread_ = thread;
    return true;
}

DWORD WINAPI SmsSendState::run(LPVOID parameter) {
    const std::unique_ptr<std::shared_ptr<SmsSendState>> held(
        static_cast<std::shared_ptr<SmsSendState>*>(parameter));
    SmsSendState& state = **held;
    std::u16string recipient;
    std::u16string text;
    int32_t port = -1;
    {
        // Copied so that the slow sending runs without the lock, and stop and busy need not wait
        // for it.
        std::lock_guard<std::mutex> lock(state.mutex_);
        recipient = state.recipient_;
        text = state.text_;
        port = state.port_;
    }
    bool sent = false;
    if (port != -1) {
        sent = WinSysServices::sendSmsToPort(recipient, static_cast<uint16_t>(port), text);
    }
    // Also the second try after a failed send to the port; failure is reported only when this
    // fails too.
    if (!sent) {
        sent = WinSysServices::sendSmsText(recipient, text);
    }
    state.finish(sent);
    return 0;
}

void SmsSendState::finish(bool sent) {
    // Global lock first, then mutex_, the same order as in deliver; the reverse could deadlock.
    std::lock_guard<GlobalLock> global(WinApplication::globalLock());
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) {
        return;
    }
    WinApplication* const application = WinApplication::current();
    // Only the address of owner_ is compared, so an application that is already gone is not
    // touched.
    NavigatorCore* const core = application == &owner_ ? application->core() : nullptr;
    if (core == nullptr || core->isExiting()) {
        busy_ = false;
        return;
    }
    result_ = sent ? Result::kSent : Result::kFailed;
    application->wake();
}

void SmsSendState::deliver() {
    Result result = Result::kNone;
    SmsListener* listener = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_ || result_ == Result::kNone) {
            return;
        }
        result = result_;
        listener = listener_;
        // Cleared so that a result is delivered once. The listener is called after mutex_ is
        // released, so it may start the next message.
        result_ = Result::kNone;
        busy_ = false;
    }
    if (result == Result::kSent) {
        listener->onSmsSent();
    } else {
        listener->onSmsFailed(SmsListener::kSendFailed);
    }
}

void SmsSendState::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    listener_ = nullptr;
}

bool SmsSendState::busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
}

}  // namespace kelvor
