// The core's request sender: it keeps the caller's message and listener, runs the session step
// through the session handler, and sends the message at priority 50 once the session reply lets
// the client go on. A second send before the reply replaces the first, whose caller is told -4
// on a later scheduler pass (it may be the very caller that is sending).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/RequestContinuation.h"
#include "core/api/RequestSender.h"
#include "foundation/SharedRef.h"
#include "foundation/Task.h"
#include "net/RequestListener.h"

namespace kelvor {

class NavigatorCoreImpl;

class CoreRequestSender final : public RequestSender, public Task {
public:
    static constexpr int32_t kTaskPriority = 5;
    static constexpr int32_t kMessageNote = 3;

    CoreRequestSender();
    ~CoreRequestSender() override;

    // Sets the core of the sender and its continuation; registers the sender's task.
    void setCore(NavigatorCoreImpl& core);

    void send(SharedRef<ServerMessage> message, RequestListener* listener) override;
    void reportError(int32_t code, const String& text, int32_t durationMs) override;
    // Tells the callers whose requests a later send replaced.
    int32_t run() override;

    RequestContinuation& continuation() { return adapter_; }

private:
    class Adapter final : public RequestContinuation {
    public:
        explicit Adapter(CoreRequestSender& sender) : sender_(sender) {}
        void proceed() override;
        void fail(const SharedRef<ServerMessage>& message, int32_t code,
                  const String& text) override;

        SharedRef<ServerMessage> message;
        RequestListener* listener = nullptr;

    private:
        CoreRequestSender& sender_;
    };

    NavigatorCoreImpl* core_ = nullptr;
    Adapter adapter_{*this};
    // Callers whose request a later send replaced, waiting to hear -4.
    std::vector<std::pair<SharedRef<ServerMessage>, RequestListener*>> replaced_;
};

}  // namespace kelvor
