/*
 * Builds, compares, searches and converts UTF-16 texts held in the buffers of StringRep.
 * Operations that produce changed text fill a new buffer and leave the old one alone, since other
 * strings may share it. Null and empty are kept apart throughout, and a range that does not fit
 * mostly ends in a null string or -1 instead of an error. Comparisons stop at the first NUL unit,
 * while searches, copies and case mapping go by length, so the two views differ for a text with a
 * NUL inside it.
 */
#include "foundation/String.h"

#include "foundation/SharedString.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kelvor {

namespace {

int32_t unitCount(const char16_t* text) {
    int32_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

// C-string order of two NUL-terminated UTF-16 texts, units compared unsigned.
int32_t compareUnits(const char16_t* a, const char16_t* b) {
    // One test for NUL is enough: if only b ends here, the units differ and the loop stops too.
    // Lengths play no part, so two texts that agree up to an embedded NUL compare equal whatever
    // follows it.
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int32_t>(*a) - static_cast<int32_t>(*b);
}

// Decimal text of a magnitude, written backwards from end; answers the first unit.
char16_t* decimalDigits(uint64_t magnitude, char16_t* end) {
    // The body runs at least once, so a magnitude of 0 still gives one digit. The space before end
    // must hold up to 20 digits, the length of the largest uint64_t.
    do {
        *--end = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    return end;
}

char16_t lowerUnit(char16_t u) {
    // 0xD7 is the multiplication sign, which sits among the Latin-1 capitals but is no letter.
    if ((u >= u'A' && u <= u'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
        return static_cast<char16_t>(u + 32);
    }
    if (u < 0x100) {
        return u;
    }
    // Must come before the pair rule below, which would turn 0x130 into 0x131, the dotless i.
    if (u == 0x130) {
        return u'i';
    }
    if (u == 0x178) {
        return 0xFF;
    }
    // Latin Extended-A pairs: upper case at even code points, except in the two odd runs.
    if ((u >= 0x100 && u <= 0x137 && u != 0x131) || (u >= 0x14A && u <= 0x177)) {
        return static_cast<char16_t>(u | 1);
    }
    // In these runs the capitals are odd: 0x139 becomes 0x13A, and 0x13A stays as it is.
    if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) {
        return static_cast<char16_t>((u & 1) ? u + 1 : u);
    }
    if ((u >= 0x391 && u <= 0x3A9 && u != 0x3A2) || (u >= 0x410 && u <= 0x42F)) {
        return static_cast<char16_t>(u + 32);
    }
    if (u >= 0x400 && u <= 0x40F) {
        return static_cast<char16_t>(u + 80);
    }
    return u;
}

char16_t upperUnit(char16_t u) {
    if ((u >= u'a' && u <= u'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) {
        return static_cast<char16_t>(u - 32);
    }
    if (u == 0xFF) {
        return 0x178;
    }
    if (u < 0x100) {
        return u;
    }
    if (u == 0x131) {
        return u'I';
    }
    if ((u >= 0x100 && u <= 0x137 && u != 0x130) || (u >= 0x14A && u <= 0x177)) {
        return static_cast<char16_t>(u & ~1);
    }
    if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) {
        return static_cast<char16_t>((u & 1) ? u : u - 1);
    }
    // Final sigma shares its capital with 0x3C3. The subtraction below would give 0x3A2, an
    // unassigned code point. Lowering 0x3A3 gives 0x3C3, so a round trip does not bring the final
    // form back.
    if (u == 0x3C2) {
        return 0x3A3;
    }
    if ((u >= 0x3B1 && u <= 0x3C9) || (u >= 0x430 && u <= 0x44F)) {
        return static_cast<char16_t>(u - 32);
    }
    if (u >= 0x450 && u <= 0x45F) {
        return static_cast<char16_t>(u - 80);
    }
    return u;
}

}  // namespace

void String::assignUtf8(String& target, const char* text) {
    if (text == nullptr) {
        target.clear();
        return;
    }
    const size_t bytes = std::strlen(text);
    const int32_t count = bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
    int32_t units = 0;
    String fresh;
    // A text without units, or one whose length cannot be worked out, becomes empty and not null;
    // null is kept for a null pointer.
    if (utf8ToWideLength(text, count, units) && units > 0) {
        char16_t* out = allocate(fresh, units);
        (void)utf8ToWide(text, count, out, units);
    } else {
        allocate(fresh, 0);
    }
    target = std::move(fresh);
}

String::String(const char* text) { assignUtf8(*this, text); }

String::String(const char16_t* text) {
    if (text != nullptr) {
        copyUnits(*this, text, unitCount(text));
    }
}

String::String(const char16_t* buffer, int32_t offset, int32_t count) {
    // Only the start can be checked here. The caller must know that offset + count units lie
    // inside the raw buffer.
    if (buffer != nullptr && count >= 1 && offset >= 0) {
        copyUnits(*this, buffer + offset, count);
    }
}

String::String(const StringRep& source, int32_t offset, int32_t count) {
    // Written as length minus count because offset + count could overflow. With 5 units, offset 3
    // and count 2 pass, while offset 4 and count 2 do not.
    if (!source.isNull() && count >= 1 && offset >= 0 && offset <= source.length() - count) {
        copyUnits(*this, source.chars() + offset, count);
    }
}

String String::unfilled(int32_t length, char16_t*& units) {
    String text;
    units = length >= 1 ? allocateUnfilled(text, length) : nullptr;
    return text;
}

String::String(int32_t value) {
    if (value != 0) {
        *this = valueOf(value);
    }
}

String::String(const StringRep& source) { copyUnits(*this, source.chars(), source.length()); }

String::String(const String& first, const String& second) {
    // No buffer holds more than INT32_MAX units: a pair that together would is answered as an
    // allocation that failed, with a null string. Checked before adding, which would overflow.
    if ((first.isNull() && second.isNull()) || first.length() > INT32_MAX - second.length()) {
        return;
    }
    char16_t* out = allocate(*this, first.length() + second.length());
    std::copy(first.chars(), first.chars() + first.length(), out);
    std::copy(second.chars(), second.chars() + second.length(), out + first.length());
}

String::String(const String& first, const char* second) : String(first, String(second)) {}

String::String(const String& first, int32_t value) : String(first, valueOf(value)) {}

String::~String() = default;

String String::valueOf(int32_t value) { return valueOf(static_cast<int64_t>(value)); }

String String::valueOf(int64_t value) {
    char16_t digits[24];
    char16_t* end = digits + 24;
    // Negating as unsigned also works for INT64_MIN, whose magnitude an int64_t cannot hold. Its
    // 19 digits and the sign take 20 units, within the 24 of the array.
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char16_t* first = decimalDigits(magnitude, end);
    if (value < 0) {
        *--first = u'-';
    }
    String result;
    copyUnits(result, first, static_cast<int32_t>(end - first));
    return result;
}

char16_t String::charAt(int32_t i) const {
    return (isNull() || i < 0 || i >= length()) ? 0 : chars()[i];
}

bool String::equals(const StringRep& other) const {
    if (isNull() || other.isNull()) {
        return isNull() && other.isNull();
    }
    return compareUnits(chars(), other.chars()) == 0;
}

bool String::equals(const char16_t* other) const {
    if (isNull() || other == nullptr) {
        return isNull() && other == nullptr;
    }
    return compareUnits(chars(), other) == 0;
}

bool String::equals(const char* other) const { return equals(String(other)); }

bool String::equalsIgnoreCase(const StringRep& other) const {
    return toLowerCase().equals(String(other).toLowerCase());
}

int32_t String::compare(const StringRep& other) const {
    if (isNull() || other.isNull()) {
        // Null counts as 0 and non-null as 1, so null against a text gives -1, a text against null
        // gives 1, and two nulls give 0.
        return (isNull() ? 0 : 1) - (other.isNull() ? 0 : 1);
    }
    return compareUnits(chars(), other.chars());
}

int32_t String::indexOf(char16_t ch, int32_t from) const {
    if (isNull() || from < 0 || from >= length()) {
        return -1;
    }
    for (int32_t i = from; i < length(); ++i) {
        if (chars()[i] == ch) {
            return i;
        }
    }
    return -1;
}

int32_t String::indexOfString(const StringRep& text, int32_t from) const {
    if (isNull() || text.isNull() || from < 0 || from >= length()) {
        return -1;
    }
    const char16_t* begin = chars() + from;
    const char16_t* end = chars() + length();
    const char16_t* found = std::search(begin, end, text.chars(), text.chars() + text.length());
    // std::search answers end when nothing matches. An empty text matches at begin, which lies
    // before end because from is below length().
    if (found == end && text.length() > 0) {
        return -1;
    }
    return static_cast<int32_t>(found - chars());
}

int32_t String::lastIndexOf(char16_t ch, int32_t from) const {
    if (isNull() || from < 0 || from >= length()) {
        return -1;
    }
    for (int32_t i = from; i >= 0; --i) {
        if (chars()[i] == ch) {
            return i;
        }
    }
    return -1;
}

bool String::startsWith(const StringRep& prefix) const {
    if (isNull() || prefix.isNull() || prefix.length() > length()) {
        return false;
    }
    // An empty prefix compares no units, so it matches any non-null string.
    return std::equal(prefix.chars(), prefix.chars() + prefix.length(), chars());
}

String String::substring(int32_t begin, int32_t end) const {
    String result;
    if (!isNull() && begin >= 0 && begin < end && end <= length()) {
        copyUnits(result, chars() + begin, end - begin);
    }
    return result;
}

String String::replace(char16_t oldUnit, char16_t newUnit) const {
    String result;
    char16_t* out = allocate(result, length());
    for (int32_t i = 0; i < length(); ++i) {
        out[i] = chars()[i] == oldUnit ? newUnit : chars()[i];
    }
    return result;
}

String String::toLowerCase() const {
    // The cast picks the constructor that copies the characters. A plain String copy would share
    // the buffer, and the writes through out would then change the text of every string sharing
    // it.
    String result(static_cast<const StringRep&>(*this));
    char16_t* out = buffer(result);
    for (int32_t i = 0; i < result.length(); ++i) {
        out[i] = lowerUnit(out[i]);
    }
    return result;
}

String String::toUpperCase() const {
    // Needs its own characters for the same reason as toLowerCase. The mapping is unit for unit,
    // so the length never changes.
    String result(static_cast<const StringRep&>(*this));
    char16_t* out = buffer(result);
    for (int32_t i = 0; i < result.length(); ++i) {
        out[i] = upperUnit(out[i]);
    }
    return result;
}

String String::trim() const {
    if (isNull() || length() == 0) {
        return *this;
    }
    int32_t begin = 0;
    int32_t end = length();
    while (begin < end && chars()[begin] <= 32) {
        ++begin;
    }
    while (end > begin && chars()[end - 1] <= 32) {
        --end;
    }
    // For a text of blanks only, the first loop carries begin to the end and the second does not
    // run. This test then fails, and substring gets an empty range, which it answers with null.
    if (begin == 0 && end == length()) {
        return *this;
    }
    return substring(begin, end);
}

bool String::parseInt(int32_t& value, int32_t radix) const {
    if (isNull() || length() < 1) {
        return false;
    }
    const char16_t* p = chars();
    const int32_t n = length();
    // Unsigned, so that too large a number wraps instead of overflowing a signed type:
    // "4294967297" in radix 10 gives 1, and "FFFFFFFF" in radix 16 ends up as -1.
    uint32_t result = 0;
    if (radix == 10) {
        int32_t i = 0;
        const bool negative = p[0] == u'-';
        if (negative) {
            i = 1;
            if (n == 1) {
                return false;
            }
        }
        for (; i < n; ++i) {
            if (p[i] < u'0' || p[i] > u'9') {
                return false;
            }
            result = result * 10u + static_cast<uint32_t>(p[i] - u'0');
        }
        // Negated while still unsigned, so "-2147483648" comes out exactly.
        if (negative) {
            result = 0u - result;
        }
    } else if (radix == 16) {
        int32_t i = 0;
        if (n >= 2 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
            i = 2;
        }
        for (; i < n && p[i] != 0; ++i) {
            const char16_t c = p[i];
            uint32_t digit;
            if (c >= u'0' && c <= u'9') {
                digit = c - u'0';
            } else if (c >= u'a' && c <= u'f') {
                digit = c - u'a' + 10u;
            } else if (c >= u'A' && c <= u'F') {
                digit = c - u'A' + 10u;
            } else {
                return false;
            }
            // Past eight digits the leading ones are shifted out: "123456789" leaves 0x23456789.
            result = (result << 4) | digit;
        }
    } else {
        return false;
    }
    value = static_cast<int32_t>(result);
    return true;
}

std::unique_ptr<char[]> String::toMultiByte() const {
    if (isNull()) {
        return nullptr;
    }
    int32_t bytes = 0;
    // A text whose UTF-8 length cannot be worked out gives an empty C string, not nullptr, which
    // callers can therefore take to mean a null string.
    if (!wideToUtf8Length(chars(), length(), bytes)) {
        bytes = 0;
    }
    auto out = std::make_unique<char[]>(static_cast<size_t>(bytes) + 1);
    if (bytes > 0) {
        (void)wideToUtf8(chars(), length(), out.get(), bytes);
    }
    out[static_cast<size_t>(bytes)] = '\0';
    return out;
}

SharedString String::toSharedString() const {
    if (isNull()) {
        return SharedString();
    }
    // The explicit-length constructor turns a length of 0 into null; an empty text stays empty.
    return length() == 0 ? SharedString(0) : SharedString(chars(), length());
}

String String::assign(const String& other) {
    StringRep::assign(other);
    return *this;
}

// The new text is built before the old buffer is let go, so text may point into this string's own
// characters.
String String::assign(const char16_t* text) {
    *this = String(text);
    return *this;
}

String String::assign(const char* text) {
    assignUtf8(*this, text);
    return *this;
}

// Each call copies the whole existing text into a new buffer, so the cost of a loop of appends
// grows with the text. Strings that shared the old buffer keep their text, and appending a string
// to itself works.
String String::append(const String& other) {
    *this = String(*this, other);
    return *this;
}

String String::append(const char16_t* text) { return append(String(text)); }

String String::append(const char* text) { return append(String(text)); }

void String::getChars(int32_t begin, int32_t end, SharedString& target, int32_t position) const {
    if (begin < 0 || position < 0 || begin >= end || end > length() ||
        position > INT32_MAX - (end - begin)) {
        return;
    }
    const int32_t count = end - begin;
    const int32_t oldLength = target.length();
    // Writing 2 units at position 3 of a 6-unit target keeps 6 units, the last one being old;
    // writing 4 units at position 5 makes it 9. The check above keeps this sum from overflowing.
    const int32_t newLength = std::max(oldLength, position + count);
    String fresh;
    char16_t* out = allocate(fresh, newLength);
    const char16_t* old = target.chars();
    if (old != nullptr) {
        std::copy(old, old + std::min(oldLength, position), out);
        if (position + count < oldLength) {
            std::copy(old + position + count, old + oldLength, out + position + count);
        }
    }
    std::copy(chars() + begin, chars() + end, out + position);
    // Handed over only once complete, because the copies above still read the target's old
    // characters.
    target.assign(fresh);
}

}  // namespace kelvor
