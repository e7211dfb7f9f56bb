/*
 * Decodes one alternative in wire order, then sets up the per-step lists that its details are
 * filed in. read fills steps but does not touch stepIndex, marks or details, so indexSteps has to
 * run after it before those are indexed by step. clearDetails keeps their lengths, so the same
 * steps can be requested again without a new indexing.
 */
#include "navigation/messages/RouteAlternative.h"

#include "foundation/ByteStream.h"
#include "guidance/NavSession.h"

namespace kelvor {

int32_t RouteAlternative::read(ByteStream& stream) {
    int32_t s = stream.readByte(id);
    if (s == ByteStream::kOk) s = stream.readByte(secondByte);
    if (s == ByteStream::kOk) s = stream.readString(name);
    if (s == ByteStream::kOk) s = stream.readString(secondText);
    int8_t byteCount = 0;
    if (s == ByteStream::kOk) s = stream.readByte(byteCount);
    if (s != ByteStream::kOk) {
        return s;
    }
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < byteCount && s == ByteStream::kOk; ++i) {
        uint8_t b = 0;
        s = stream.readByte(b);
        bytes.push_back(b);
    }
    if (s != ByteStream::kOk) {
        return s;
    }
    // Reached only with the whole list read, so a failure inside it leaves the session's earlier
    // list in place. A later failure in this alternative does not undo the replacement.
    if (session_ != nullptr) {
        session_->routeIds = std::move(bytes);
    }
    int32_t count = 0;
    s = stream.readInt(totalDistance);
    if (s == ByteStream::kOk) s = stream.readInt(totalTime);
    if (s == ByteStream::kOk) s = stream.readInt(count);
    if (s != ByteStream::kOk) {
        return s;
    }
    if (count < 0) {
        count = 0;
    }
    // The count comes from the server: refused before a step is made when the bytes left
    // cannot hold that many.
    const int32_t minBytes = RouteStep::kFixedBytes + 2 * stream.countWidth();
    // With counts of 4 bytes a step takes at least 9 + 2 * 4 = 17, so 100 bytes left admit 5 steps
    // and a count of 6 is refused. Dividing, rather than multiplying count, cannot overflow.
    if (count > stream.available() / minBytes) {
        return kErrBadCount;
    }
    steps.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto step = std::make_unique<RouteStep>();
        uint8_t flag = 0;
        s = stream.readShort(step->id);
        if (s == ByteStream::kOk) s = stream.readString(step->name);
        if (s == ByteStream::kOk) s = stream.readByte(flag);
        if (s == ByteStream::kOk) s = stream.readInt(step->value);
        if (s == ByteStream::kOk) s = stream.readCount(step->longitude);
        if (s == ByteStream::kOk) s = stream.readCount(step->latitude);
        if (s != ByteStream::kOk) {
            steps.clear();
            return s;
        }
        step->flag = flag == 1;
        steps.push_back(std::move(step));
    }
    return ByteStream::kOk;
}

void RouteAlternative::indexSteps() {
    const size_t count = steps.size();
    stepIndex.assign(count, -1);
    marks.assign(count, kNotRequested);
    details.clear();
    details.resize(count);
    int16_t next = 0;
    for (size_t i = 0; i < count; ++i) {
        // Numbers only the steps with details: values 5, -1, 8 give stepIndex 0, -1, 1 and a
        // detailedStepCount of 2.
        if (steps[i]->value != RouteStep::kNoDetails) {
            stepIndex[i] = next++;
        }
    }
    detailedStepCount = next;
    currentStep = 0;
}

void RouteAlternative::clearDetails() {
    for (auto& detail : details) {
        if (detail) {
            detail->clear();
            detail.reset();
        }
    }
    marks.assign(marks.size(), kNotRequested);
}

}  // namespace kelvor
