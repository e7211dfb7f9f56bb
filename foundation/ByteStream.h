#pragma once
// The serialisation primitive of the system: a growable big-endian byte buffer that owns its
// bytes, or a read-only view over bytes somebody else owns. No operation throws; each answers a
// status code (0 or one of the negative codes below).

#include <cstdint>
#include <memory>

namespace kelvor {

class String;

class ByteStream {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrClosed = -1;      // too few unread bytes, and none will come
    static constexpr int32_t kErrNoMemory = -2;    // the buffer could not grow
    static constexpr int32_t kErrNotYet = -3;      // too few unread bytes yet; more may come
    static constexpr int32_t kErrBadUtf8 = -4;     // a text's UTF-8 bytes do not convert
    static constexpr int32_t kErrNotUtf8 = -5;     // a text does not convert to UTF-8
    static constexpr int32_t kErrReadOnly = -6;    // write to a read-only stream
    static constexpr int32_t kErrCountWidth = -7;  // the count width is neither 4 nor 2

    // Writable, growable and open, with a zero-filled buffer of `size` bytes (none below 1).
    explicit ByteStream(int32_t size);
    // Read-only and closed, over `length` bytes that stay the caller's.
    ByteStream(const void* bytes, int32_t length);
    virtual ~ByteStream();

    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // No more bytes will be written: short reads answer kErrClosed from now on. Answers the
    // number of unread bytes.
    virtual int32_t close();
    // Appends n bytes. Subclasses hook these two slots; every typed write and read uses them.
    [[nodiscard]] virtual int32_t writeBytes(const void* bytes, int32_t n);
    // Copies out n bytes and consumes them, or consumes nothing and answers kErrClosed or
    // kErrNotYet when fewer than n are unread.
    [[nodiscard]] virtual int32_t readBytes(void* target, int32_t n);

    [[nodiscard]] int32_t write(const void* bytes, int32_t n) { return writeBytes(bytes, n); }
    [[nodiscard]] int32_t read(void* target, int32_t n) { return readBytes(target, n); }

    // Pointer to the unread bytes; consumes up to n of them and stores back how many it did.
    const uint8_t* takeBytes(int32_t& n);
    const uint8_t* readPointer() const { return data() + readPos_; }
    int32_t available() const { return writePos_ - readPos_; }

    [[nodiscard]] int32_t writeInt(int32_t value);
    [[nodiscard]] int32_t writeShort(int32_t value);
    [[nodiscard]] int32_t writeByte(int32_t value);
    [[nodiscard]] int32_t writeBool(bool value);
    [[nodiscard]] int32_t writeCount(int32_t count);

    // Each read writes its target only on success.
    [[nodiscard]] int32_t readInt(int32_t& value);
    [[nodiscard]] int32_t readInt(uint32_t& value);
    [[nodiscard]] int32_t readShort(int16_t& value);
    [[nodiscard]] int32_t readShort(uint16_t& value);
    [[nodiscard]] int32_t readByte(int8_t& value);
    [[nodiscard]] int32_t readByte(uint8_t& value);
    [[nodiscard]] int32_t readBool(bool& value);
    // A 2-byte count is unsigned, so it reads as 0..65535.
    [[nodiscard]] int32_t readCount(int32_t& count);

    // A text as a 16-bit big-endian byte length and its UTF-8 bytes, converted straight into
    // the buffer. A null or empty text is written as length 0; a text of more than 65535
    // UTF-8 bytes does not fit the length field and is refused with kErrNotUtf8.
    [[nodiscard]] int32_t writeString(const String& text);
    // Clears the target (a null string), then reads a text written by writeString. Length 0
    // gives a null string. When the text's bytes are not all there yet, nothing is consumed.
    [[nodiscard]] int32_t readString(String& target);
    // The most UTF-8 bytes a text written by writeString may take.
    static constexpr int32_t kMaxTextBytes = 0xFFFF;
    // text itself when writeString can write it; otherwise its longest leading part that
    // writeString can write, cut between two characters (never inside a surrogate pair).
    // Places that keep a text from outside pass it through this first, so that what they keep
    // can always be written to their file and read back.
    static String fitText(const String& text);

    // Counts are written and read with 4 bytes unless set to 2.
    void setCountWidth(int32_t width) { countWidth_ = width; }
    int32_t countWidth() const { return countWidth_; }

    // Makes room to append n bytes (one byte of the buffer is kept free where it can be):
    // first by moving the unread bytes to the front, else by doubling the capacity.
    [[nodiscard]] int32_t ensureRoom(int32_t n);
    // Moves the unread bytes to the front of a new zero-filled buffer of `capacity` bytes
    // (never fewer than the unread bytes). The stream is unchanged when memory runs out.
    [[nodiscard]] int32_t resize(int32_t capacity);
    // Reads again from the start. A writable stream is also emptied, reopened and shrunk back
    // to the capacity it was made with.
    [[nodiscard]] int32_t rewind();

    bool isReadOnly() const { return readOnly_; }
    bool isClosed() const { return closed_; }
    int32_t capacity() const { return capacity_; }
    int32_t readPosition() const { return readPos_; }
    int32_t writePosition() const { return writePos_; }

protected:
    const uint8_t* data() const { return readOnly_ ? view_ : owned_.get(); }
    // Room for n more bytes at the write position, whose caller then fills them.
    uint8_t* writePointer() { return owned_.get() + writePos_; }
    void advanceWrite(int32_t n) { writePos_ += n; }
    void advanceRead(int32_t n) { readPos_ += n; }
    // The status of a read that found too few bytes.
    int32_t shortReadStatus() const { return closed_ ? kErrClosed : kErrNotYet; }

private:
    std::unique_ptr<uint8_t[]> owned_;
    const uint8_t* view_ = nullptr;
    bool readOnly_ = false;
    int32_t capacity_ = 0;
    int32_t initialCapacity_ = 0;
    int32_t readPos_ = 0;
    int32_t writePos_ = 0;
    bool closed_ = false;
    int32_t countWidth_ = 4;
};

}  // namespace kelvor
