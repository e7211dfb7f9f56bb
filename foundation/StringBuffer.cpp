/*
 * Builds UTF-16 text in one owned block that grows by doubling. The typed appends turn their
 * argument into units and a count and end in appendUnits, which makes room through ensureCapacity
 * and then copies. Between calls the block has capacity + 1 units and those from the length on are
 * zero, so an append need not write the closing NUL. A buffer without storage has length and
 * capacity 0; an append or setLength allocates for it.
 */
#include "foundation/StringBuffer.h"

#include <algorithm>

namespace kelvor {

namespace {

constexpr int32_t kDefaultCapacity = 15;
constexpr char16_t kNullMarker[] = u"***NULL***";

}  // namespace

StringBuffer::StringBuffer(int32_t capacity) { init(capacity); }

StringBuffer::StringBuffer(const String& text) {
    // Twice the length, computed wide so that a huge text cannot wrap the capacity.
    const int64_t wanted = int64_t{text.length()} * 2;
    init(wanted > INT32_MAX ? INT32_MAX : static_cast<int32_t>(wanted));
    if (!text.isNull()) {
        appendUnits(text.chars(), text.length());
    }
}

StringBuffer::StringBuffer(const StringBuffer& other)
    : length_(other.length_), capacity_(other.capacity_) {
    if (other.buffer_) {
        buffer_ = std::make_unique<char16_t[]>(static_cast<size_t>(capacity_) + 1);
        std::copy(other.buffer_.get(), other.buffer_.get() + capacity_ + 1, buffer_.get());
    }
}

StringBuffer::StringBuffer(StringBuffer&& other) noexcept
    : length_(other.length_), capacity_(other.capacity_), buffer_(std::move(other.buffer_)) {
    // Moving the pointer leaves the counts behind. Without this reset, a later append to the
    // emptied buffer would start at the old length, after a run of zero units.
    other.length_ = 0;
    other.capacity_ = 0;
}

StringBuffer& StringBuffer::operator=(const StringBuffer& other) {
    if (this != &other) {
        // Copying first means that a failed allocation leaves this buffer with its old text.
        StringBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

StringBuffer& StringBuffer::operator=(StringBuffer&& other) noexcept {
    if (this != &other) {
        length_ = other.length_;
        capacity_ = other.capacity_;
        buffer_ = std::move(other.buffer_);
        other.length_ = 0;
        other.capacity_ = 0;
    }
    return *this;
}

StringBuffer::~StringBuffer() = default;

void StringBuffer::init(int32_t capacity) {
    capacity_ = capacity < 1 ? kDefaultCapacity : capacity;
    length_ = 0;
    buffer_ = std::make_unique<char16_t[]>(static_cast<size_t>(capacity_) + 1);
}

void StringBuffer::ensureCapacity(int32_t n) {
    // The storage test matters when capacity and n are both 0: a buffer without storage must still
    // get a block.
    if (n <= capacity_ && buffer_) {
        return;
    }
    // Doubling keeps reallocations rare over many small appends, while one large append gets just
    // what it asks for: from 15, n = 20 gives 30 and n = 50 gives 50. The sum is 64-bit because
    // doubling a capacity of 2^30 or more overflows int32_t.
    const int64_t doubled = int64_t{capacity_} * 2;
    const int64_t wanted = std::max<int64_t>(doubled, n);
    const int32_t capacity = wanted > INT32_MAX ? INT32_MAX : static_cast<int32_t>(wanted);
    auto fresh = std::make_unique<char16_t[]>(static_cast<size_t>(capacity) + 1);
    if (buffer_) {
        // Copying the text alone is enough, since the new block is already zero behind it.
        std::copy(buffer_.get(), buffer_.get() + length_, fresh.get());
    }
    buffer_ = std::move(fresh);
    capacity_ = capacity;
}

void StringBuffer::appendUnits(const char16_t* units, int32_t count) {
    if (count <= 0) {
        // Even an empty append leaves storage behind, so chars() then answers an empty text and
        // not nullptr.
        if (!buffer_) {
            init(0);
        }
        return;
    }
    if (count > INT32_MAX - length_) {
        return;  // the length would not fit its 32 bits; memory would run out long before
    }
    ensureCapacity(length_ + count);
    std::copy(units, units + count, buffer_.get() + length_);
    length_ += count;
}

StringBuffer& StringBuffer::appendChar(char16_t unit) {
    appendUnits(&unit, 1);
    return *this;
}

StringBuffer& StringBuffer::appendChars(const char16_t* text) {
    if (text == nullptr) {
        return appendNullMarker();
    }
    int32_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    appendUnits(text, n);
    return *this;
}

StringBuffer& StringBuffer::appendInt(int32_t value) {
    const String digits = String::valueOf(value);
    appendUnits(digits.chars(), digits.length());
    return *this;
}

StringBuffer& StringBuffer::appendCString(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return appendNullMarker();
    }
    // Read as UTF-8, like every other narrow text here.
    return append(String(text));
}

StringBuffer& StringBuffer::append(const String& text) {
    if (text.isNull() || text.length() < 0) {
        return appendNullMarker();
    }
    appendUnits(text.chars(), text.length());
    return *this;
}

StringBuffer& StringBuffer::appendString(const StringRep& text) {
    if (text.isNull()) {
        return appendNullMarker();
    }
    appendUnits(text.chars(), text.length());
    return *this;
}

StringBuffer& StringBuffer::appendNullMarker() {
    // 10 is the marker's length without its NUL (3 + 4 + 3) and must change together with
    // kNullMarker.
    appendUnits(kNullMarker, 10);
    return *this;
}

void StringBuffer::setLength(int32_t n) {
    if (!buffer_) {
        init(n);
        return;
    }
    if (n < 0 || n == length_) {
        return;
    }
    if (n > length_) {
        // Units past the length are always zero, so growing only needs the room.
        ensureCapacity(n);
    } else {
        // The cut units must not survive. With "hello" cut to 2, units 2 to 4 become 0, so chars()
        // reads "he" and a later setLength(5) uncovers zeros, not "llo".
        std::fill(buffer_.get() + n, buffer_.get() + length_, u'\0');
    }
    length_ = n;
}

char16_t StringBuffer::charAt(int32_t i) const {
    return (!buffer_ || i < 0 || i >= length_) ? 0 : buffer_[static_cast<size_t>(i)];
}

// The length is not passed on: "he" grown by setLength(5) has length() 5 but still gives the two
// units "he".
String StringBuffer::toString() const { return String(buffer_.get()); }

SharedString StringBuffer::substring(int32_t begin, int32_t end) const {
    if (!buffer_ || begin < 0 || begin >= end || end > length_) {
        return SharedString();
    }
    return SharedString(buffer_.get() + begin, end - begin);
}

void StringBuffer::release() {
    buffer_.reset();
    length_ = 0;
    capacity_ = 0;
}

}  // namespace kelvor
