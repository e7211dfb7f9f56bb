#pragma once
// A writable stream whose n-th write fails with kErrNoMemory; it counts every write it is
// asked for, so a test sees whether the writer went on after the failure.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ByteStream.h"

namespace kelvor::testing {

class FailingStream : public ByteStream {
public:
    // failAt 0 never fails.
    explicit FailingStream(int32_t failAt) : ByteStream(64), failAt_(failAt) {}

    int32_t writeBytes(const void* bytes, int32_t n) override {
        ++writes_;
        if (writes_ == failAt_) {
            positionAtFailure_ = writePosition();
            return kErrNoMemory;
        }
        return ByteStream::writeBytes(bytes, n);
    }

    int32_t writes() const { return writes_; }
    // Any write was asked for, or any byte stored, after the failing one.
    bool wroteAfterFailure() const {
        return writes_ > failAt_ || writePosition() != positionAtFailure_;
    }

private:
    int32_t failAt_;
    int32_t writes_ = 0;
    int32_t positionAtFailure_ = 0;
};

// Runs `write` once whole, then once for each of its writes failing in turn. Answers one line
// for each run that did not stop at the failing write and answer kErrNoMemory; empty when all
// did. A writer that writes nothing through writeBytes answers "no writes".
inline std::string firstFailureFaults(const std::function<int32_t(ByteStream&)>& write) {
    FailingStream whole(0);
    if (write(whole) != ByteStream::kOk) {
        return "the whole write failed\n";
    }
    if (whole.writes() == 0) {
        return "no writes\n";
    }
    std::string faults;
    for (int32_t failAt = 1; failAt <= whole.writes(); ++failAt) {
        FailingStream stream(failAt);
        const int32_t status = write(stream);
        if (status != ByteStream::kErrNoMemory || stream.wroteAfterFailure()) {
            faults += "failing write " + std::to_string(failAt) + ": status " +
                      std::to_string(status) + ", " + std::to_string(stream.writes()) + " writes\n";
        }
    }
    return faults;
}

}  // namespace kelvor::testing
