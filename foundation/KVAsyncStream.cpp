#include "foundation/KVAsyncStream.h"

#include "foundation/Scheduler.h"

namespace kelvor {

KVAsyncStream::KVAsyncStream(Scheduler& scheduler, Log* logger, int32_t initialSize)
    : ByteStream(initialSize),
      Task("KVAsyncStream"),
      scheduler_(scheduler),
      logger_(logger),
      waitTimer_(kWaitTimerId, this, 0) {
    scheduler_.addTask(*this, kTaskPriority);
}

KVAsyncStream::~KVAsyncStream() {
    if (destroyedDuringRun_ != nullptr) {
        *destroyedDuringRun_ = true;
    }
    scheduler_.removeTask(*this);
    scheduler_.cancelTimer(&waitTimer_);
}

int32_t KVAsyncStream::expect(int32_t n) {
    if (n < 0) {
        // A negative count asks for nothing; it must not read as "0 bytes are there".
        expected_ = kNothingExpected;
        return available();
    }
    expected_ = n;
    if (n <= available()) {
        report(Outcome::DataReady);
    } else if (isClosed()) {
        report(Outcome::ClosedShort);
    }
    return available();
}

int32_t KVAsyncStream::startWaitTimer(int32_t periodMs) {
    if (waitTimer_.isArmed()) {
        return 0;
    }
    scheduler_.startTimer(waitTimer_, *this, periodMs);
    return 1;
}

int32_t KVAsyncStream::close() {
    ByteStream::close();
    if (expected_ > available()) {
        report(Outcome::ClosedShort);
    }
    return available();
}

int32_t KVAsyncStream::writeBytes(const void* bytes, int32_t n) {
    const int32_t status = ByteStream::writeBytes(bytes, n);
    scheduler_.cancelTimer(&waitTimer_);
    if (expected_ >= 0 && available() >= expected_) {
        report(Outcome::DataReady);
    }
    return status;
}

int32_t KVAsyncStream::readBytes(void* target, int32_t n) {
    return ByteStream::readBytes(target, n);
}

int32_t KVAsyncStream::onTimer(int32_t /*timerId*/) {
    report(Outcome::TimedOut);
    return 0;
}

void KVAsyncStream::report(Outcome outcome) {
    outcome_ = outcome;
    wake();
    // A wake has no effect on a task that is running: a report made from inside the
    // listener's callback has the run ask to run again at once instead.
    runResult_ = inCallback_ ? Task::kRunAgain : Task::kWaitForWake;
}

int32_t KVAsyncStream::run() {
    runResult_ = Task::kWaitForWake;
    if (listener_ == nullptr) {
        return runResult_;
    }
    const Outcome outcome = outcome_;
    const int32_t expected = expected_;
    outcome_ = Outcome::None;
    if (outcome != Outcome::None) {
        // Reported once: later writes must not report the same bytes again.
        expected_ = kNothingExpected;
    }

    bool destroyed = false;
    destroyedDuringRun_ = &destroyed;
    inCallback_ = true;
    switch (outcome) {
        case Outcome::DataReady:
            listener_->onDataReady(*this, expected);
            break;
        case Outcome::ClosedShort:
            listener_->onStreamFailed(kErrClosedShort, expected);
            break;
        case Outcome::TimedOut:
            listener_->onStreamFailed(kErrTimedOut, expected);
            break;
        case Outcome::None:
            break;
    }
    if (destroyed) {
        return Task::kWaitForWake;
    }
    destroyedDuringRun_ = nullptr;
    inCallback_ = false;
    return runResult_;
}

}  // namespace kelvor
