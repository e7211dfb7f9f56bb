#include "position/NmeaParser.h"

#include "foundation/Clock.h"

#include <algorithm>
#include <cstring>

namespace kelvor {

namespace {

// Magnitude at which parsed numbers stop growing: far beyond any real field, yet small enough
// that the unit conversions below (x 185, x 10^4) stay inside 64 bits.
constexpr int64_t kSaturation = 1'000'000'000'000'000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int32_t hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

int64_t appendDigit(int64_t value, int32_t digit) {
    if (value >= kSaturation / 10) {
        return kSaturation;
    }
    return std::min(value * 10 + digit, kSaturation);
}

// A word of the record. INT32_MIN means "no value" for coordinates, so a saturated value
// stops one short of it.
int32_t toWord(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, -INT32_MAX, INT32_MAX));
}

}  // namespace

NmeaParser::NmeaParser(const Clock& clock) : clock_(clock) {}

void NmeaParser::feed(const uint8_t* bytes, int32_t count) {
    if (bytes == nullptr) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        feedByte(bytes[i]);
    }
}

void NmeaParser::startSentence() {
    state_ = State::Name;
    nameLength_ = 0;
    dataLength_ = 0;
    checksum_ = 0;
    checksumDigits_ = 0;
}

void NmeaParser::feedByte(uint8_t byte) {
    // "$" always begins a sentence: one that lost its line end is dropped rather than read on
    // into the next with shifted fields.
    if (byte == '$') {
        startSentence();
        return;
    }
    const bool lineEnd = byte == '\r' || byte == '\n';
    switch (state_) {
        case State::WaitForStart:
            return;
        case State::Name:
            if (byte == ',') {
                checksum_ ^= byte;
                state_ = State::Data;
            } else if (byte == '*') {
                state_ = State::Checksum;
            } else if (lineEnd) {
                state_ = State::WaitForStart;
            } else {
                checksum_ ^= byte;
                name_[nameLength_++] = static_cast<char>(byte);
                if (nameLength_ == kNameCapacity) {
                    state_ = State::WaitForStart;
                }
            }
            return;
        case State::Data:
            if (byte == '*') {
                state_ = State::Checksum;
            } else if (lineEnd) {
                // No checksum to verify.
                state_ = State::WaitForStart;
                dispatchSentence();
            } else {
                checksum_ ^= byte;
                data_[dataLength_++] = static_cast<char>(byte);
                if (dataLength_ == kDataCapacity) {
                    state_ = State::WaitForStart;
                }
            }
            return;
        case State::Checksum: {
            const int32_t digit = hexValue(byte);
            if (digit < 0) {
                state_ = State::WaitForStart;
                return;
            }
            if (checksumDigits_ == 0) {
                checksumHigh_ = static_cast<uint8_t>(digit);
                checksumDigits_ = 1;
                return;
            }
            state_ = State::WaitForStart;
            if (((checksumHigh_ << 4) | digit) == checksum_) {
                dispatchSentence();
            }
            return;
        }
    }
}

void NmeaParser::dispatchSentence() {
    // A name shorter than five characters never matches.
    if (nameLength_ < 5) {
        return;
    }
    if (std::memcmp(name_, "GPGGA", 5) == 0) {
        parseGga();
    } else if (std::memcmp(name_, "GPGSA", 5) == 0) {
        parseGsa();
    } else if (std::memcmp(name_, "GPRMC", 5) == 0) {
        parseRmc();
    }
}

int32_t NmeaParser::findField(int32_t n) const {
    int32_t start = 0;
    for (int32_t commas = 0; commas < n; ++start) {
        if (start >= dataLength_) {
            return -1;
        }
        if (data_[start] == ',') {
            ++commas;
        }
    }
    if (start >= dataLength_ || data_[start] == ',') {
        return -1;
    }
    return start;
}

bool NmeaParser::parseFixedPoint(int32_t start, int32_t decimals, int64_t& value) const {
    if (start < 0) {
        return false;
    }
    int32_t i = start;
    const bool negative = i < dataLength_ && data_[i] == '-';
    if (negative) {
        ++i;
    }
    int32_t digits = 0;
    int64_t integer = 0;
    for (; i < dataLength_ && data_[i] != '.' && data_[i] != ','; ++i) {
        if (!isDigit(data_[i])) {
            return false;
        }
        integer = appendDigit(integer, data_[i] - '0');
        ++digits;
    }
    int64_t fraction = 0;
    int32_t places = 0;
    if (i < dataLength_ && data_[i] == '.') {
        for (++i; i < dataLength_ && data_[i] != ','; ++i) {
            if (!isDigit(data_[i])) {
                return false;
            }
            if (places < decimals) {
                fraction = fraction * 10 + (data_[i] - '0');
                ++places;
            }
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    for (; places < decimals; ++places) {
        fraction *= 10;
    }
    int64_t scaled = integer;
    for (int32_t k = 0; k < decimals; ++k) {
        scaled = std::min(scaled * 10, kSaturation);
    }
    scaled = std::min(scaled + fraction, kSaturation);
    value = negative ? -scaled : scaled;
    return true;
}

bool NmeaParser::parseCoordinate(int32_t start, int64_t& microdegrees) const {
    int64_t v = 0;
    if (!parseFixedPoint(start, 4, v)) {
        return false;
    }
    const int64_t degrees = v / 1000000;
    const int64_t minutes = v - degrees * 1000000;  // minutes x 10000
    microdegrees = degrees * 1000000 + minutes * 100 / 60;
    return true;
}

void NmeaParser::parseRmc() {
    int64_t v = 0;
    if (parseFixedPoint(findField(0), 3, v)) {
        const int64_t hours = v / 10000000;
        const int64_t rest = v - hours * 10000000;
        const int64_t minutes = rest / 100000;
        current_.timeOfDay = toWord((hours * 60 + minutes) * 60000 + (rest - minutes * 100000));
    }
    // A void report completes a record that says the receiver has no fix, so that a reader
    // learns the fix was lost; the position, speed and course some receivers send with it are
    // not taken, and the last valid fix stays the reader's last valid one.
    const int32_t validity = findField(1);
    if (validity >= 0 && data_[validity] == 'V') {
        current_.status = GpsFix::kStatusInvalid;
        completeFix();
        return;
    }
    // A hemisphere applies only to a coordinate read here, never to a "no value" word.
    if (parseCoordinate(findField(2), v)) {
        const int32_t hemisphere = findField(3);
        current_.latitude = toWord(hemisphere >= 0 && data_[hemisphere] == 'S' ? -v : v);
    }
    if (parseCoordinate(findField(4), v)) {
        const int32_t hemisphere = findField(5);
        current_.longitude = toWord(hemisphere >= 0 && data_[hemisphere] == 'W' ? -v : v);
    }
    if (parseFixedPoint(findField(6), 4, v)) {
        current_.speed = toWord(v * 185 / 36 / 10000);  // knots to decimetres per second
    }
    if (parseFixedPoint(findField(7), 0, v)) {
        current_.course = toWord(v);
    }
    completeFix();
}

void NmeaParser::parseGga() {
    int64_t v = 0;
    if (parseFixedPoint(findField(6), 0, v)) {
        current_.satellites = toWord(v);
    }
    if (parseFixedPoint(findField(8), 0, v)) {
        current_.altitude = toWord(v);
    }
    if (parseFixedPoint(findField(5), 0, v)) {
        current_.status = v > 0 ? GpsFix::kStatusValid : GpsFix::kStatusInvalid;
    }
}

void NmeaParser::parseGsa() {
    int64_t v = 0;
    if (parseFixedPoint(findField(15), 1, v)) {
        current_.dilution = toWord(v);
    }
}

void NmeaParser::completeFix() {
    {
        std::lock_guard<std::mutex> lock(lastMutex_);
        last_ = current_;
        last_.stamp = static_cast<int32_t>(clock_.uptimeMs());
        fixCount_.store(fixCount_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    // GGA and GSA data from now on belong to the next fix.
    current_.init();
}

uint32_t NmeaParser::lastFix(GpsFix& out) const {
    std::lock_guard<std::mutex> lock(lastMutex_);
    out = last_;
    return fixCount_.load(std::memory_order_relaxed);
}

}  // namespace kelvor
