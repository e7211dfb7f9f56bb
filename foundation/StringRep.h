#pragma once
// The reference-counted UTF-16 text that String and SharedString share: copies share one
// buffer and one count cell, so the few in-place operations reach every copy.

#include <cstdint>

namespace kelvor {

class StringRep {
public:
    virtual ~StringRep();

    // The UTF-16 units followed by a NUL unit; nullptr for a null string.
    virtual const char16_t* chars() const;
    // A null string has no buffer; an empty string has a buffer holding only the NUL unit.
    virtual bool isNull() const;
    // Drops this object's reference and becomes a null string.
    virtual void clear();
    // Shares the other's buffer (a null other makes this null). Assigning a string that already
    // shares this buffer changes nothing.
    virtual void assign(const StringRep& other);
    // Assigns this string into the target.
    virtual void copyTo(StringRep& target) const;

    int32_t length() const { return length_; }

protected:
    StringRep() = default;
    // Shares the other's buffer.
    StringRep(const StringRep& other);
    // Takes over the other's buffer and leaves it null.
    StringRep(StringRep&& other) noexcept;
    StringRep& operator=(const StringRep& other);
    StringRep& operator=(StringRep&& other) noexcept;

    // Clears the target and gives it a new zero-filled buffer of length units (count 1);
    // answers the buffer for filling. A negative length gives a null string and nullptr.
    static char16_t* allocate(StringRep& target, int32_t length);
    // The same without the zero fill (only the NUL after the units is written), for a caller
    // that writes every unit before the text is read.
    static char16_t* allocateUnfilled(StringRep& target, int32_t length);
    // Replaces the target's text by a copy of count units (count < 0 or no source: null).
    static void copyUnits(StringRep& target, const char16_t* units, int32_t count);
    // Writable access to a string's buffer, for the operations that change text in place.
    static char16_t* buffer(StringRep& rep) { return rep.buffer_; }
    static void setLength(StringRep& rep, int32_t length) { rep.length_ = length; }

private:
    void release();

    int32_t* refCount_ = nullptr;
    int32_t length_ = 0;
    char16_t* buffer_ = nullptr;
};

}  // namespace kelvor
