#pragma once
// A receiver's capture file read through a serial port as the receiver sent it: one fix cycle
// a second. A cycle begins with the capture's first sentence that reports a fix's time (the
// receiver's first such sentence of every cycle; what comes before it, such as a start-up
// banner, joins the first cycle) and holds the lines up to its next appearance; the first cycle
// comes at once, each later one a second after the one before. Comment lines of the capture ('#'
// first) are not sent. After the last cycle the port is a quiet line: lines appended to the
// file later are sent as further cycles. A line is sent once its line end is in the file.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/winapi/src/PosixDescriptor.h"

namespace kelvor {

class CaptureReplay {
public:
    static constexpr std::chrono::milliseconds kCyclePeriod{1000};

    explicit CaptureReplay(PosixDescriptor& file) : file_(file) {}
    CaptureReplay(const CaptureReplay&) = delete;
    CaptureReplay& operator=(const CaptureReplay&) = delete;

    // Waits up to timeoutMs (negative: without limit) until bytes of a due cycle are there,
    // then reads up to size of them into buffer: Ok, TimedOut, or the file's own failure
    // (Woken once the file was woken: closing the port ends the wait at once). One thread
    // reads at a time, as with the file itself.
    [[nodiscard]] PosixDescriptor::Status read(uint8_t* buffer, size_t size, int32_t timeoutMs,
                                               size_t& got);

private:
    using Clock = std::chrono::steady_clock;

    // Takes the file's bytes, waiting up to waitMs for the first (negative: without limit):
    // TimedOut once it has no more for now, else the file's failure (Woken, Failed).
    PosixDescriptor::Status takeFileBytes(int32_t waitMs);
    // Makes the next cycle's lines ready when it is due; false when there is none yet.
    bool releaseDueCycle(Clock::time_point now);
    // The sentence's name ("$GPGGA") of a line; empty for a line that is no sentence.
    static std::string sentenceName(const std::string& line);
    // Whether the sentence reports a fix's time (GGA, RMC, GLL, ZDA of any talker).
    static bool isFixSentence(const std::string& name);

    PosixDescriptor& file_;
    std::string partial_;            // the bytes after the last line end
    std::deque<std::string> lines_;  // whole lines not yet sent
    std::string ready_;              // the released cycle's bytes not yet read
    std::string opening_;            // the name of the sentence that begins each cycle
    bool released_ = false;          // whether a cycle was released (next one is paced)
    Clock::time_point due_{};        // when the next cycle may go
};

}  // namespace kelvor
