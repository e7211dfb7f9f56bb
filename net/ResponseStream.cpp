#include "net/ResponseStream.h"

namespace kelvor {

ResponseStream::ResponseStream(Scheduler& scheduler, int32_t initialSize)
    : KVAsyncStream(scheduler, nullptr, initialSize) {}

int32_t ResponseStream::waitFor(int32_t n) {
    const int32_t available = expect(n);
    armWhileShort();
    return available;
}

int32_t ResponseStream::writeBytes(const void* bytes, int32_t n) {
    // The base stops the timer on every write; a reader still short of its bytes needs it
    // running again, measured from this write.
    const int32_t status = KVAsyncStream::writeBytes(bytes, n);
    armWhileShort();
    return status;
}

void ResponseStream::armWhileShort() {
    if (waitPeriodMs_ > 0 && !isClosed() && expected() >= 0 && available() < expected()) {
        (void)startWaitTimer(waitPeriodMs_);  // 0 when it runs already, which is as good
    }
}

}  // namespace kelvor
