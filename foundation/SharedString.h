#pragma once
// The display-text string that the text table and the screens pass around. It shares its
// counted buffer with its copies, and a few operations change that buffer in place.

#include <cstdint>

#include "foundation/StringRep.h"

namespace kelvor {

class SharedString : public StringRep {
public:
    // A null string.
    SharedString() = default;
    // n zero units (length n, count 1): a text of fixed length to fill in place through
    // pointerAt. 0 gives an empty string, a negative n a null one.
    explicit SharedString(int32_t n);
    // A copy of a NUL-terminated UTF-16 text; nullptr gives a null string.
    SharedString(const char16_t* text);  // NOLINT(google-explicit-constructor)
    // A copy of length units; a null buffer or a length below 1 gives a null string.
    SharedString(const char16_t* buffer, int32_t length);

    SharedString(const SharedString& other) = default;  // shares
    SharedString(SharedString&& other) noexcept = default;
    SharedString& operator=(const SharedString& other) = default;  // shares
    SharedString& operator=(SharedString&& other) noexcept = default;
    ~SharedString() override;

    // True when both use the same buffer (two null strings do).
    bool sameBuffer(const StringRep& other) const { return chars() == other.chars(); }

    // The unit at i; the first unit when i is out of range, and 0 for a null string.
    char16_t charAt(int32_t i) const;
    // A pointer to the unit at i; the start of the buffer when i is out of range, and nullptr
    // for a null string. Writing through it changes every copy that shares the buffer.
    char16_t* pointerAt(int32_t i);
    const char16_t* pointerAt(int32_t i) const;
    // -1 when i < 0 or i > length; otherwise zero-fills the units from i on in the shared
    // buffer, sets this length to i and answers the number of units cut.
    int32_t truncate(int32_t i);
    // A new string with its own copy of the characters.
    SharedString clone() const;

    bool operator==(const SharedString& other) const;
};

}  // namespace kelvor
