// What everything that submits server requests implements: it hears each answer of its
// request, then either the end of the response or one failure. All calls come from the
// request's run step on the scheduler's thread.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "net/ServerMessage.h"

namespace kelvor {

class ByteStream;

class RequestListener {
public:
    virtual ~RequestListener() = default;

    // The request failed for good: a network code (-1 .. -5, -60) or the server's own code,
    // and a text that says why.
    virtual void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                                 const String& text) = 0;
    // One answer of the given type; stream holds its length payload bytes and no more. A plain
    // fetch's answer (type -1) is one string: the stream starts at its 2-byte length field and
    // holds length + 2 bytes.
    virtual void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType,
                          ByteStream& stream, int32_t length) = 0;
    // The response ended after its last answer.
    virtual void onRequestDone(const SharedRef<ServerMessage>& message) = 0;
};

}  // namespace kelvor
