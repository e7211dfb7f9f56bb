/*
 * Queues bytes in one buffer between a read position and a write position. The buffer is either
 * the stream's own, which grows on demand, or a read-only view of the caller's bytes. Writers get
 * room through ensureRoom before they move the write position; typed readers move the read
 * position only once the whole value is there. Numbers travel high byte first, and texts as a
 * two-byte length followed by UTF-8. Nothing in the bytes marks their type, so the reader must
 * follow the writer's order and count width.
 */
#include "foundation/ByteStream.h"

#include "foundation/String.h"
#include "foundation/Utf8.h"

#include <cstring>
#include <limits>
#include <new>

namespace kelvor {

namespace {

constexpr int32_t kMaxCapacity = std::numeric_limits<int32_t>::max();

// Fills from the last byte backwards, taking the low eight bits each time: 0x0102 in width 2
// stores 02 at index 1, then 01 at index 0. Higher bits that do not fit the width are dropped.
void putBigEndian(uint8_t* out, uint32_t value, int32_t width) {
    for (int32_t i = width - 1; i >= 0; --i) {
        out[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

uint32_t getBigEndian(const uint8_t* in, int32_t width) {
    uint32_t value = 0;
    for (int32_t i = 0; i < width; ++i) {
        value = (value << 8) | in[i];
    }
    return value;
}

// The UTF-8 bytes of one UTF-16 unit as writeString encodes it; a valid surrogate pair takes
// four bytes, counted on its high unit, and a lone surrogate three (its replacement).
int32_t utf8Bytes(const char16_t* units, int32_t count, int32_t i) {
    // For example, the pair D83D DE00 answers 4 at its first unit, so the caller must then step
    // over two units.
    const char16_t c = units[i];
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
        return 4;
    }
    return 3;
}

}  // namespace

ByteStream::ByteStream(int32_t size) {
    if (size >= 1) {
        owned_.reset(new (std::nothrow) uint8_t[size]());
        // A stream that could not get its buffer starts empty and grows on its first write.
        capacity_ = owned_ ? size : 0;
    }
    // Taken from the capacity really obtained, because rewind shrinks the buffer back to this
    // size.
    initialCapacity_ = capacity_;
}

// The bytes are not copied, so the caller must keep them alive as long as the stream. The write
// position starts at the end, which makes the whole content readable at once; null or a length
// below 1 gives an empty stream.
ByteStream::ByteStream(const void* bytes, int32_t length)
    : view_(static_cast<const uint8_t*>(bytes)), readOnly_(true), closed_(true) {
    const int32_t size = (bytes != nullptr && length > 0) ? length : 0;
    capacity_ = size;
    initialCapacity_ = size;
    writePos_ = size;
}

ByteStream::~ByteStream() = default;

int32_t ByteStream::close() {
    closed_ = true;
    return available();
}

int32_t ByteStream::writeBytes(const void* bytes, int32_t n) {
    if (readOnly_) {
        return kErrReadOnly;
    }
    if (n < 1) {
        return kOk;
    }
    const int32_t status = ensureRoom(n);
    if (status != kOk) {
        return status;
    }
    // The write pointer is fetched only after ensureRoom, which may have moved the content or
    // replaced the buffer.
    std::memcpy(writePointer(), bytes, static_cast<size_t>(n));
    writePos_ += n;
    return kOk;
}

int32_t ByteStream::readBytes(void* target, int32_t n) {
    if (n < 1) {
        return kOk;
    }
    // All or nothing: with fewer than n bytes left, neither the target nor the read position
    // changes.
    if (available() < n) {
        return shortReadStatus();
    }
    std::memcpy(target, data() + readPos_, static_cast<size_t>(n));
    readPos_ += n;
    return kOk;
}

// Hands out a pointer into the buffer instead of a copy, and lowers n to what is available: asking
// for 10 with 6 left returns n as 6. The pointer holds only until a write or rewind moves or
// replaces the buffer.
const uint8_t* ByteStream::takeBytes(int32_t& n) {
    const uint8_t* start = readPointer();
    if (n < 0) {
        n = 0;
    }
    if (n > available()) {
        n = available();
    }
    readPos_ += n;
    return start;
}

int32_t ByteStream::writeInt(int32_t value) {
    uint8_t bytes[4];
    putBigEndian(bytes, static_cast<uint32_t>(value), 4);
    return write(bytes, 4);
}

int32_t ByteStream::writeShort(int32_t value) {
    uint8_t bytes[2];
    putBigEndian(bytes, static_cast<uint32_t>(value), 2);
    return write(bytes, 2);
}

int32_t ByteStream::writeByte(int32_t value) {
    const uint8_t byte = static_cast<uint8_t>(value);
    return write(&byte, 1);
}

int32_t ByteStream::writeBool(bool value) { return writeByte(value ? 1 : 0); }

// The width must be the same on both sides. With width 2 only the low 16 bits are written, so a
// count has to lie within 0 to 65535 to read back unchanged.
int32_t ByteStream::writeCount(int32_t count) {
    switch (countWidth_) {
        case 4:
            return writeInt(count);
        case 2:
            return writeShort(count);
        default:
            return kErrCountWidth;
    }
}

int32_t ByteStream::readInt(uint32_t& value) {
    uint8_t bytes[4];
    const int32_t status = read(bytes, 4);
    if (status == kOk) {
        value = getBigEndian(bytes, 4);
    }
    return status;
}

int32_t ByteStream::readInt(int32_t& value) {
    uint32_t raw = 0;
    const int32_t status = readInt(raw);
    if (status == kOk) {
        value = static_cast<int32_t>(raw);
    }
    return status;
}

int32_t ByteStream::readShort(uint16_t& value) {
    uint8_t bytes[2];
    const int32_t status = read(bytes, 2);
    if (status == kOk) {
        value = static_cast<uint16_t>(getBigEndian(bytes, 2));
    }
    return status;
}

int32_t ByteStream::readShort(int16_t& value) {
    uint16_t raw = 0;
    const int32_t status = readShort(raw);
    if (status == kOk) {
        // Restores the sign: the bytes FF FE arrive as 65534 and become -2.
        value = static_cast<int16_t>(raw);
    }
    return status;
}

int32_t ByteStream::readByte(uint8_t& value) { return read(&value, 1); }

int32_t ByteStream::readByte(int8_t& value) {
    uint8_t raw = 0;
    const int32_t status = readByte(raw);
    if (status == kOk) {
        value = static_cast<int8_t>(raw);
    }
    return status;
}

int32_t ByteStream::readBool(bool& value) {
    uint8_t raw = 0;
    const int32_t status = readByte(raw);
    if (status == kOk) {
        value = raw != 0;
    }
    return status;
}

int32_t ByteStream::readCount(int32_t& count) {
    switch (countWidth_) {
        case 4:
            return readInt(count);
        case 2: {
            uint16_t raw = 0;
            const int32_t status = readShort(raw);
            if (status == kOk) {
                // Widened from an unsigned value, so counts above 32767 stay positive.
                count = raw;
            }
            return status;
        }
        default:
            return kErrCountWidth;
    }
}

int32_t ByteStream::writeString(const String& text) {
    if (readOnly_) {
        return kErrReadOnly;
    }
    const char16_t* units = text.chars();
    const int32_t count = units != nullptr ? text.length() : 0;
    int32_t bytes = 0;
    // The encoded length is measured first because it decides the room needed and has to fit the
    // two-byte prefix.
    if (!wideToUtf8Length(units, count, bytes) || bytes < 0 || bytes > kMaxTextBytes) {
        return kErrNotUtf8;
    }
    const int32_t status = ensureRoom(bytes + 2);
    if (status != kOk) {
        return status;
    }
    uint8_t* out = writePointer();
    // The text is encoded behind the space left for its length. Until writePos_ moves, nothing
    // counts as written, so a failed conversion leaves the stream's content as it was. A single
    // U+00E9 ends up as 00 02 C3 A9.
    if (bytes > 0 && !wideToUtf8(units, count, reinterpret_cast<char*>(out + 2), bytes)) {
        return kErrNotUtf8;
    }
    putBigEndian(out, static_cast<uint32_t>(bytes), 2);
    writePos_ += bytes + 2;
    return kOk;
}

// Shortens a text to the longest beginning that writeString's length limit allows; a text that
// already fits comes back unchanged.
String ByteStream::fitText(const String& text) {
    const char16_t* units = text.chars();
    const int32_t count = units != nullptr ? text.length() : 0;
    int32_t bytes = 0;
    if (count == 0 || (wideToUtf8Length(units, count, bytes) && bytes <= kMaxTextBytes)) {
        return text;
    }
    int32_t end = 0;
    int32_t used = 0;
    while (end < count) {
        const int32_t need = utf8Bytes(units, count, end);
        if (used + need > kMaxTextBytes) break;
        used += need;
        // A surrogate pair advances by both units at once, so the cut never falls between its
        // halves.
        end += need == 4 ? 2 : 1;
    }
    return text.substring(0, end);
}

int32_t ByteStream::readString(String& target) {
    target.clear();
    // The length is only looked at until the whole text is there, so that a short read
    // consumes nothing and can be retried once more bytes arrive.
    if (available() < 2) {
        return shortReadStatus();
    }
    const int32_t bytes = static_cast<int32_t>(getBigEndian(readPointer(), 2));
    if (available() - 2 < bytes) {
        return shortReadStatus();
    }
    const char* utf8 = reinterpret_cast<const char*>(readPointer() + 2);
    int32_t units = 0;
    if (bytes > 0) {
        if (!utf8ToWideLength(utf8, bytes, units) || units < 1) {
            return kErrBadUtf8;
        }
        // The units are decoded into a temporary buffer, so target stays empty if the conversion
        // fails.
        std::unique_ptr<char16_t[]> text(new (std::nothrow) char16_t[units]);
        if (!text) {
            return kErrNoMemory;
        }
        if (!utf8ToWide(utf8, bytes, text.get(), units)) {
            return kErrBadUtf8;
        }
        target = String(text.get(), 0, units);
    }
    // Reached only on success; after an error the length and the text are still unread.
    readPos_ += bytes + 2;
    return kOk;
}

int32_t ByteStream::ensureRoom(int32_t n) {
    if (readOnly_) {
        return kErrReadOnly;
    }
    // One byte behind the content is held back here. With capacity 16 and write position 12, up to
    // 3 more bytes go in without moving anything.
    const int32_t freeBehind = capacity_ - writePos_ - 1;
    if (n <= freeBehind) {
        return kOk;
    }
    // Continuing that example with 8 bytes already read, 10 more fit since 8 + 3 is 11: the 4
    // unread bytes move to the front and the write position becomes 4.
    if (n <= readPos_ + freeBehind) {
        // The consumed bytes in front make enough room: slide the unread ones down.
        uint8_t* buffer = owned_.get();
        const int32_t unread = available();
        // The two ranges may overlap, which memmove allows and memcpy does not.
        std::memmove(buffer, buffer + readPos_, static_cast<size_t>(unread));
        std::memset(buffer + unread, 0, static_cast<size_t>(writePos_ - unread));
        writePos_ = unread;
        readPos_ = 0;
        return kOk;
    }
    // Computed in 64 bits: a stream near 2 GB must fail cleanly, not overflow.
    const int64_t needed = static_cast<int64_t>(writePos_) + n;
    if (needed > kMaxCapacity) {
        return kErrNoMemory;
    }
    // A stream made without a buffer starts doubling from what it needs.
    int64_t newCapacity = capacity_ > 0 ? capacity_ : needed;
    // Doubling keeps the number of reallocations low over many small writes: capacity 16 with 42
    // bytes needed goes to 32, then 64.
    while (newCapacity < needed) {
        newCapacity *= 2;
    }
    if (newCapacity > kMaxCapacity) {
        newCapacity = kMaxCapacity;
    }
    return resize(static_cast<int32_t>(newCapacity));
}

// Moves the unread bytes to the front of a new zeroed buffer and drops the consumed ones. The
// capacity never falls below the unread count, and if memory runs out the old buffer and positions
// remain intact.
int32_t ByteStream::resize(int32_t capacity) {
    if (readOnly_) {
        return kErrReadOnly;
    }
    const int32_t unread = available();
    if (capacity < unread) {
        capacity = unread;
    }
    std::unique_ptr<uint8_t[]> buffer;
    if (capacity > 0) {
        buffer.reset(new (std::nothrow) uint8_t[capacity]());
        if (!buffer) {
            return kErrNoMemory;
        }
        if (unread > 0) {
            std::memcpy(buffer.get(), owned_.get() + readPos_, static_cast<size_t>(unread));
        }
    }
    owned_ = std::move(buffer);
    capacity_ = capacity;
    writePos_ = unread;
    readPos_ = 0;
    return kOk;
}

int32_t ByteStream::rewind() {
    // A read-only stream becomes readable again from its start, while an owned one loses its
    // content and reopens for writing.
    readPos_ = 0;
    if (readOnly_) {
        return kOk;
    }
    writePos_ = 0;
    closed_ = false;
    // Both positions are already 0 here, so resize has nothing to copy and can go all the way down
    // to the initial size, giving back what a large message made the buffer grow to.
    if (capacity_ > initialCapacity_) {
        return resize(initialCapacity_);
    }
    return kOk;
}

}  // namespace kelvor
