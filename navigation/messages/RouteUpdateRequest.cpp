/*
 * Writes the request's body and, for a local answer, a complete reply with fixed contents. Both
 * chain their writes through one status: after the first failure the remaining writes are skipped
 * and that status is returned.
 */
#include "navigation/messages/RouteUpdateRequest.h"

#include <string>

#include "foundation/ByteStream.h"
#include "foundation/String.h"

namespace kelvor {

// The flags are rebuilt from nothing on each call. Trigger 0 with preference 0 gives 1 | 2 = 3;
// trigger 1 with a preference other than 0 gives 0.
void RouteUpdateRequest::setTrigger(int32_t trigger, int32_t updatePreference) {
    trigger_ = trigger;
    flags_ = (trigger == kTriggerUser ? kFlagUserAsked : 0) |
             (updatePreference == 0 ? kFlagNoUpdatePreference : 0);
}

int32_t RouteUpdateRequest::write(ByteStream& stream) const {
    int32_t s = stream.writeShort(positionA_);
    if (s == ByteStream::kOk) s = stream.writeShort(positionB_);
    if (s == ByteStream::kOk) s = stream.writeByte(flags_);
    // The cap in setSpeed keeps large values within a signed byte.
    if (s == ByteStream::kOk) s = stream.writeByte(speed_);
    return s;
}

int32_t RouteUpdateRequest::writeSampleReply(ByteStream& stream) const {
    struct Alternative {
        int32_t flags;
        const char* summary;
        int32_t choice;
        int32_t events;
    };
    static constexpr Alternative kAlternatives[] = {
        {0, "Route A: 50 Km, 20 Min, no traffic events on route", 1, 0},
        {1, "Route B: 40 Km, 30 Min, 3 traffic events on route", 0, 3},
    };
    constexpr int32_t kEventKind = 3;
    // Validity 30 s, set 0, delay 30, reply time 300 s of the day.
    int32_t s = stream.writeInt(30);
    if (s == ByteStream::kOk) s = stream.writeShort(0);
    if (s == ByteStream::kOk) s = stream.writeInt(30);
    if (s == ByteStream::kOk) s = stream.writeInt(300);
    // The number of alternatives that follow; it has to change together with the table above.
    if (s == ByteStream::kOk) s = stream.writeByte(2);
    int32_t index = 0;
    for (const Alternative& alternative : kAlternatives) {
        if (s == ByteStream::kOk) s = stream.writeByte(index);
        if (s == ByteStream::kOk) s = stream.writeByte(index);
        if (s == ByteStream::kOk) s = stream.writeInt(alternative.flags);
        if (s == ByteStream::kOk) s = stream.writeString(String(alternative.summary));
        if (s == ByteStream::kOk) s = stream.writeByte(alternative.choice);
        if (s == ByteStream::kOk) s = stream.writeShort(alternative.events);
        // The events must match the count just written. The first alternative has 0 and writes
        // none; the second writes texts numbered 1 to 3.
        for (int32_t e = 1; e <= alternative.events; ++e) {
            const std::string text = "Traffic event # " + std::to_string(e);
            if (s == ByteStream::kOk) s = stream.writeByte(kEventKind);
            if (s == ByteStream::kOk) s = stream.writeString(String(text.c_str()));
        }
        ++index;
    }
    // Success is answered with the reply's type instead of kOk, so callers must not compare the
    // result with kOk.
    return s == ByteStream::kOk ? kSampleReplyType : s;
}

}  // namespace kelvor
