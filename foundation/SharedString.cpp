/*
 * Builds, reads, cuts and compares UTF-16 texts held in a counted buffer. Construction from
 * unusable input leaves the string null, a state the accessors test before touching a unit. Since
 * pointerAt and truncate work on the shared buffer itself, call clone first when other holders
 * must not see the change.
 */
#include "foundation/SharedString.h"

#include <algorithm>

namespace kelvor {

namespace {

// Needs a non-null, zero-terminated text; a surrogate pair counts as two units.
int32_t unitCount(const char16_t* text) {
    int32_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

}  // namespace

SharedString::SharedString(int32_t n) { allocate(*this, n); }

SharedString::SharedString(const char16_t* text) {
    if (text != nullptr) {
        copyUnits(*this, text, unitCount(text));
    }
}

SharedString::SharedString(const char16_t* buffer, int32_t length) {
    if (buffer != nullptr && length >= 1) {
        copyUnits(*this, buffer, length);
    }
}

SharedString::~SharedString() = default;

char16_t SharedString::charAt(int32_t i) const {
    const char16_t* units = chars();
    if (units == nullptr) {
        return 0;
    }
    return (i >= 0 && i < length()) ? units[i] : units[0];
}

char16_t* SharedString::pointerAt(int32_t i) {
    char16_t* units = buffer(*this);
    if (units == nullptr) {
        return nullptr;
    }
    return (i >= 0 && i < length()) ? units + i : units;
}

const char16_t* SharedString::pointerAt(int32_t i) const {
    return const_cast<SharedString*>(this)->pointerAt(i);
}

int32_t SharedString::truncate(int32_t i) {
    if (i < 0 || i > length()) {
        return -1;
    }
    // Taken before setLength, as is the fill's end: with length 5 and i 2, units 2 to 4 become
    // zero and 3 is returned.
    const int32_t cut = length() - i;
    char16_t* units = buffer(*this);
    if (units != nullptr) {
        std::fill(units + i, units + length(), u'\0');
    }
    setLength(*this, i);
    return cut;
}

SharedString SharedString::clone() const {
    SharedString copy;
    copyUnits(copy, chars(), length());
    return copy;
}

bool SharedString::operator==(const SharedString& other) const {
    // A null string equals only another null one, never an empty one.
    if (isNull() || other.isNull()) {
        return isNull() && other.isNull();
    }
    // Comparing lengths first keeps std::equal from reading past a shorter other.
    return length() == other.length() && std::equal(chars(), chars() + length(), other.chars());
}

}  // namespace kelvor
