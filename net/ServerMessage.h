// A request to the navigation server: its type id, the reply type it asks for and its body.
// Callers hold it through a SharedRef and hand it to the request queue.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class ByteStream;

class ServerMessage {
public:
    // Priorities of submission: what a user waits for, and background work.
    static constexpr int32_t kUserPriority = 50;
    static constexpr int32_t kBackgroundPriority = 10;

    virtual ~ServerMessage() = default;

    // Writes the body that follows the request header; stops at the first failed
    // write and answers its status.
    [[nodiscard]] virtual int32_t write(ByteStream& stream) const = 0;
    // The type byte of the request header.
    virtual int32_t typeId() const = 0;
    // The reply-type byte of the request header; 0 when the kind asks for none.
    virtual int32_t replyType() const = 0;
    // A canned answer written into stream, for a message that answers itself; answers its
    // answer type. None by default: nothing written, type 0.
    virtual int32_t writeSampleReply(ByteStream& stream) const {
        (void)stream;
        return 0;
    }
    // A URL of the message's own, which it is posted to instead of the server's; null when
    // it goes to the server.
    virtual String text() const { return String(); }

    // When set, the request answers from the message itself instead of asking the server.
    bool localAnswer() const { return localAnswer_; }
    void setLocalAnswer(bool localAnswer) { localAnswer_ = localAnswer; }
    // Set once the message went again after a renewed session (the server had forgotten the
    // old one): a second such failure ends the request instead of renewing for ever. A caller
    // that sends the same message again later clears it after a success.
    bool resentAfterSession() const { return resentAfterSession_; }
    void setResentAfterSession(bool resent) { resentAfterSession_ = resent; }

private:
    bool localAnswer_ = false;
    bool resentAfterSession_ = false;
};

}  // namespace kelvor
