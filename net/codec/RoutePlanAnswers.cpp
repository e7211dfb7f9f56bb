/*
 * Serialises a route plan into a caller's stream, nesting alternatives within the plan and steps
 * within alternatives. Each list is preceded by its count, and strings pass through the local
 * writeText, which keeps their bytes unchanged. The first failure ends the loops and becomes the
 * result; bytes written before it remain.
 */
#include "net/codec/RoutePlanAnswers.h"

#include "foundation/ByteStream.h"

namespace kelvor {

namespace {

// The bytes as they are (a test may send malformed UTF-8), behind their 16-bit length.
int32_t writeText(ByteStream& out, const std::string& text) {
    // Tested before the length goes out, so a refused text leaves no part of itself in the stream;
    // 65535 bytes is the longest accepted.
    if (text.size() > 0xffff) {
        return ByteStream::kErrNotUtf8;  // too long for its length field
    }
    const auto length = static_cast<int32_t>(text.size());
    const int32_t s = out.writeShort(length);
    return s == ByteStream::kOk ? out.writeBytes(text.data(), length) : s;
}

}  // namespace

int32_t RoutePlanAnswers::writeStep(ByteStream& out, const Step& step) {
    int32_t s = out.writeShort(step.id);
    if (s == ByteStream::kOk) s = writeText(out, step.name);
    if (s == ByteStream::kOk) s = out.writeByte(step.flag ? 1 : 0);
    if (s == ByteStream::kOk) s = out.writeInt(step.value);
    // Longitude goes first here, whereas RequestPlace reads latitude first.
    if (s == ByteStream::kOk) s = out.writeCount(step.longitude);
    if (s == ByteStream::kOk) s = out.writeCount(step.latitude);
    return s;
}

int32_t RoutePlanAnswers::write(ByteStream& out, const Plan& plan) {
    int32_t s = out.writeInt(plan.noteValue);
    if (s == ByteStream::kOk) s = out.writeByte(static_cast<int32_t>(plan.noteLines.size()));
    // The status is part of the loop condition, so the body can assign it without testing it
    // first.
    for (size_t i = 0; s == ByteStream::kOk && i < plan.noteLines.size(); ++i) {
        s = writeText(out, plan.noteLines[i]);
    }
    if (s == ByteStream::kOk) s = out.writeByte(static_cast<int32_t>(plan.alternatives.size()));
    for (size_t i = 0; s == ByteStream::kOk && i < plan.alternatives.size(); ++i) {
        const Alternative& a = plan.alternatives[i];
        s = out.writeByte(a.id);
        if (s == ByteStream::kOk) s = out.writeByte(a.secondByte);
        if (s == ByteStream::kOk) s = writeText(out, a.name);
        if (s == ByteStream::kOk) s = writeText(out, a.description);
        if (s == ByteStream::kOk) s = out.writeByte(static_cast<int32_t>(a.sessionBytes.size()));
        for (size_t b = 0; s == ByteStream::kOk && b < a.sessionBytes.size(); ++b) {
            s = out.writeByte(a.sessionBytes[b]);
        }
        if (s == ByteStream::kOk) s = out.writeInt(a.distance);
        if (s == ByteStream::kOk) s = out.writeInt(a.time);
        // The step count takes 32 bits, unlike the one-byte counts of the other lists.
        if (s == ByteStream::kOk) s = out.writeInt(static_cast<int32_t>(a.steps.size()));
        for (size_t k = 0; s == ByteStream::kOk && k < a.steps.size(); ++k) {
            s = writeStep(out, a.steps[k]);
        }
    }
    return s;
}

}  // namespace kelvor
