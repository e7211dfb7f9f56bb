#pragma once
// Turns the byte stream of a GPS receiver into position fixes: GPGGA, GPGSA and GPRMC sentences
// fill one GpsFix, and each GPRMC completes it. A void GPRMC completes a record without a
// position and with the status "no fix". A reader thread feeds; the core's thread reads the
// last complete fix.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/GpsFix.h"

namespace kelvor {

class Clock;

class NmeaParser {
public:
    // The clock stamps each completed fix; it must outlive the parser.
    explicit NmeaParser(const Clock& clock);

    NmeaParser(const NmeaParser&) = delete;
    NmeaParser& operator=(const NmeaParser&) = delete;

    // Passes each byte in order to feedByte; a count of 0 or less does nothing. Sentences may be
    // split anywhere across calls.
    void feed(const uint8_t* bytes, int32_t count);
    void feedByte(uint8_t byte);

    // Copies the last complete fix into out and answers the fix count that goes with it.
    uint32_t lastFix(GpsFix& out) const;
    // The number of completed fixes; it wraps. A change means a new fix.
    uint32_t fixCount() const { return fixCount_.load(std::memory_order_acquire); }

    static constexpr int32_t kNameCapacity = 8;
    static constexpr int32_t kDataCapacity = 256;

private:
    enum class State : uint8_t {
        WaitForStart,  // skipping bytes until "$"
        Name,          // the sentence name, up to "," or "*"
        Data,          // the fields, up to "*" or the line end
        Checksum,      // the two hex digits after "*"
    };

    void startSentence();
    void dispatchSentence();
    void parseRmc();
    void parseGga();
    void parseGsa();
    void completeFix();

    // Data index of field n (0 = the first after the name), or -1 when the field is empty or
    // lies beyond the data.
    int32_t findField(int32_t n) const;
    // The decimal field at start as an integer scaled by 10^decimals: extra fraction digits are
    // truncated, missing ones count as 0. False (value untouched) unless the field is an
    // optional "-", digits, and optionally "." and digits, with at least one digit.
    bool parseFixedPoint(int32_t start, int32_t decimals, int64_t& value) const;
    // ddmm.mmmm or dddmm.mmmm into millionths of a degree (minutes to four places, truncated).
    bool parseCoordinate(int32_t start, int64_t& microdegrees) const;

    const Clock& clock_;
    State state_ = State::WaitForStart;
    uint8_t checksum_ = 0;      // XOR of the bytes between "$" and "*"
    uint8_t checksumHigh_ = 0;  // the first hex digit once read
    int32_t checksumDigits_ = 0;
    int32_t nameLength_ = 0;
    int32_t dataLength_ = 0;
    char name_[kNameCapacity] = {};
    char data_[kDataCapacity] = {};

    // Only the feeding thread touches current_; last_ and the count are published under the lock.
    GpsFix current_;
    GpsFix last_;
    mutable std::mutex lastMutex_;
    std::atomic<uint32_t> fixCount_{0};
};

}  // namespace kelvor
