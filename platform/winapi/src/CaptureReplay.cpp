/*
 * Replays a capture file at the pace of one cycle a second. Bytes move through three stages:
 * partial_ holds an unfinished line, lines_ whole lines, and ready_ the released cycle that read
 * hands out. Each pass of read first drains the file, then releases a cycle if one is due, and
 * otherwise waits inside the file's own read, so that waking the file also ends the pause. There
 * is no lock, so calls must not overlap.
 */
#include "platform/winapi/src/CaptureReplay.h"

#include <algorithm>
#include <cstring>

namespace kelvor {

std::string CaptureReplay::sentenceName(const std::string& line) {
    if (line.empty() || line[0] != '$') {
        return std::string();
    }
    // Without a delimiter, end is npos and the whole line is the name.
    const size_t end = line.find_first_of(",*\r\n");
    return line.substr(0, end);
}

bool CaptureReplay::isFixSentence(const std::string& name) {
    // "$" and a two-letter talker, then the kind.
    if (name.size() != 6) {
        return false;
    }
    const std::string kind = name.substr(3);
    return kind == "GGA" || kind == "RMC" || kind == "GLL" || kind == "ZDA";
}

PosixDescriptor::Status CaptureReplay::takeFileBytes(int32_t waitMs) {
    uint8_t buffer[4096];
    // Only the first read waits; the later ones collect what is already there. The loop ends on a
    // status other than Ok, so Ok is never returned.
    for (int32_t wait = waitMs;; wait = 0) {
        size_t got = 0;
        const PosixDescriptor::Status status = file_.read(buffer, sizeof buffer, wait, got);
        if (status != PosixDescriptor::Status::Ok) {
            return status;
        }
        partial_.append(reinterpret_cast<const char*>(buffer), got);
        size_t start = 0;
        for (size_t end = partial_.find('\n'); end != std::string::npos;
             end = partial_.find('\n', start)) {
            std::string line = partial_.substr(start, end + 1 - start);
            start = end + 1;
            // The line holds at least its '\n', so line[0] exists.
            if (line[0] != '#') {
                lines_.push_back(std::move(line));
            }
        }
        partial_.erase(0, start);
    }
}

bool CaptureReplay::releaseDueCycle(Clock::time_point now) {
    if (lines_.empty() || (released_ && now < due_)) {
        return false;
    }
    bool opened = false;
    while (!lines_.empty()) {
        const std::string name = sentenceName(lines_.front());
        // The opening name is chosen once and kept for the whole replay.
        if (opening_.empty() && isFixSentence(name)) {
            opening_ = name;
        }
        // For GGA, RMC, GGA, RMC the first call releases two lines and stops at the second GGA,
        // which stays queued to open the next cycle.
        if (!name.empty() && name == opening_) {
            if (opened) {
                break;  // the next cycle begins
            }
            opened = true;
        }
        ready_ += lines_.front();
        lines_.pop_front();
    }
    // Counted from the actual release, so a slow reader does not get a burst of overdue cycles.
    due_ = now + kCyclePeriod;
    released_ = true;
    return true;
}

PosixDescriptor::Status CaptureReplay::read(uint8_t* buffer, size_t size, int32_t timeoutMs,
                                            size_t& got) {
    got = 0;
    const bool limited = timeoutMs >= 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    int32_t waitMs = 0;
    for (;;) {
        const PosixDescriptor::Status status = takeFileBytes(waitMs);
        if (status != PosixDescriptor::Status::TimedOut) {
            return status;
        }
        const Clock::time_point now = Clock::now();
        // A new cycle is released only once the last one is fully read; a small buffer gets it in
        // pieces over several calls.
        if (ready_.empty()) {
            (void)releaseDueCycle(now);
        }
        if (!ready_.empty()) {
            got = std::min(size, ready_.size());
            std::memcpy(buffer, ready_.data(), got);
            ready_.erase(0, got);
            return PosixDescriptor::Status::Ok;
        }
        if (limited && now >= deadline) {
            return PosixDescriptor::Status::TimedOut;
        }
        // Until the next cycle is due, or (the file sent whole) until lines are appended.
        if (lines_.empty() && !limited) {
            waitMs = -1;
            continue;
        }
        Clock::time_point until = lines_.empty() ? deadline : due_;
        if (limited) {
            until = std::min(until, deadline);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        // The cast drops fractions: 0.4 ms left becomes 0, which would make the loop spin, so at
        // least 1 ms is waited.
        waitMs = static_cast<int32_t>(std::max<int64_t>(left.count(), 1));
    }
}

}  // namespace kelvor
