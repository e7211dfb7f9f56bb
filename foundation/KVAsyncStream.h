#pragma once
// A byte stream into which bytes arrive over time (a server answer being received), with a
// reader that waits for a given number of bytes. The reader's listener hears once, from the
// stream's own task, that the bytes are there, that the stream closed short of them, or that
// its wait timer ran out.

#include "foundation/ByteStream.h"
#include "foundation/Task.h"
#include "foundation/Timer.h"
#include "foundation/TimerListener.h"

#include <cstdint>

namespace kelvor {

class Log;
class Scheduler;

class KVAsyncStream : public ByteStream, public Task, public TimerListener {
public:
    // What the reader implements.
    class Listener {
    public:
        virtual ~Listener() = default;
        // At least `expected` bytes are unread.
        virtual void onDataReady(KVAsyncStream& stream, int32_t expected) = 0;
        // kErrClosedShort or kErrTimedOut; the bytes that did arrive stay readable.
        virtual void onStreamFailed(int32_t code, int32_t expected) = 0;
    };

    static constexpr int32_t kErrClosedShort = -1;
    static constexpr int32_t kErrTimedOut = -8;
    static constexpr int32_t kNothingExpected = -1;
    static constexpr int32_t kWaitTimerId = 12345;
    static constexpr int32_t kTaskPriority = 5;

    // Registered with the scheduler as an idle task; the logger is kept for the owner.
    KVAsyncStream(Scheduler& scheduler, Log* logger, int32_t initialSize);
    ~KVAsyncStream() override;

    void setListener(Listener* listener) { listener_ = listener; }
    // The reader wants n bytes: it hears as soon as they are there (perhaps already), or
    // when the stream closes short of them. Answers the bytes available now.
    int32_t expect(int32_t n);
    // Starts the wait timer unless it runs already (answers 1 when started, 0 otherwise).
    // Every write stops it, so it measures silence between writes.
    int32_t startWaitTimer(int32_t periodMs);

    // Answers the bytes available.
    int32_t close() override;
    [[nodiscard]] int32_t writeBytes(const void* bytes, int32_t n) override;
    [[nodiscard]] int32_t readBytes(void* target, int32_t n) override;

    int32_t onTimer(int32_t timerId) override;
    int32_t run() override;

    int32_t expected() const { return expected_; }
    Log* logger() const { return logger_; }

private:
    enum class Outcome : int32_t { None = 0, DataReady = 1, ClosedShort = 2, TimedOut = 3 };

    void report(Outcome outcome);

    Scheduler& scheduler_;
    Log* logger_;
    int32_t expected_ = kNothingExpected;
    Listener* listener_ = nullptr;
    Outcome outcome_ = Outcome::None;
    bool inCallback_ = false;
    int32_t runResult_ = Task::kWaitForWake;
    Timer waitTimer_;
    // Set while run() is calling the listener, which may delete this stream: the destructor
    // marks the flag so that run() touches nothing of it afterwards.
    bool* destroyedDuringRun_ = nullptr;
};

}  // namespace kelvor
