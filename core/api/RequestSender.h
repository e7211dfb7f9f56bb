// The core's sender of the requests a user starts, and its reporter of their failures. The
// core implements it over its server session; tests fake it.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "net/ServerMessage.h"

namespace kelvor {

class RequestListener;

class RequestSender {
public:
    // The user's cancel, which is never shown.
    static constexpr int32_t kUserCancelled = -4;
    // The server no longer knows the session the request carried.
    static constexpr int32_t kSessionUnknown = -61;

    virtual ~RequestSender() = default;

    // Renews the server session first, then sends message for listener at priority 50.
    virtual void send(SharedRef<ServerMessage> message, RequestListener* listener) = 0;
    // Tells the core that a request failed and, unless the user cancelled (-4), shows the
    // error's text for durationMs.
    virtual void reportError(int32_t code, const String& text, int32_t durationMs) = 0;

    // What every listener does with a failure of code kSessionUnknown: the message goes again
    // through send (a renewed session first), once. False, with nothing sent, when it went
    // again already: the listener then reports the failure like any other, so that a server
    // that keeps forgetting the session (or a session request that itself fails with the
    // code) ends the request instead of renewing it for ever.
    bool retryAfterSession(const SharedRef<ServerMessage>& message, RequestListener* listener) {
        if (message.get() == nullptr || message->resentAfterSession()) {
            return false;
        }
        message->setResentAfterSession(true);
        send(message, listener);
        return true;
    }
};

}  // namespace kelvor
