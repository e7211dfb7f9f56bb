// The stream a server response arrives in. Its wait timer runs whenever the reader waits for
// bytes that are not all there, restarting with every write, so a response that falls
// silent anywhere, also part way through a piece, times out.
#pragma once

#include <cstdint>

#include "foundation/KVAsyncStream.h"

namespace kelvor {

class Scheduler;

class ResponseStream final : public KVAsyncStream {
public:
    ResponseStream(Scheduler& scheduler, int32_t initialSize);

    // The silence borne while waiting; no timer runs before one is set.
    void setWaitPeriod(int32_t periodMs) { waitPeriodMs_ = periodMs; }
    int32_t waitPeriod() const { return waitPeriodMs_; }
    // Expects n bytes and, while they are not all there, keeps the wait timer running.
    // Answers the bytes available.
    int32_t waitFor(int32_t n);
    // Expects nothing more. A wait timer that still runs may fire later; a stopped reader
    // ignores it.
    void stopWaiting() { (void)expect(kNothingExpected); }

    [[nodiscard]] int32_t writeBytes(const void* bytes, int32_t n) override;

private:
    void armWhileShort();

    int32_t waitPeriodMs_ = 0;
};

}  // namespace kelvor
