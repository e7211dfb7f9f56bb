#pragma once
// The general text value: UTF-16, immutable apart from assign/append, cheap to copy (copies
// share one counted buffer). A null string (no buffer) is distinct from an empty one.

#include <cstdint>
#include <memory>

#include "foundation/StringRep.h"

namespace kelvor {

class SharedString;

class String : public StringRep {
public:
    // A null string.
    String() = default;
    // Narrow C strings are taken as UTF-8, the one multibyte form this system uses (files,
    // packs and messages are UTF-8); malformed bytes become U+FFFD (see Utf8.h). nullptr gives
    // a null string, "" an empty one.
    String(const char* text);  // NOLINT(google-explicit-constructor)
    // A copy of a NUL-terminated UTF-16 text; nullptr gives a null string, u"" an empty one.
    String(const char16_t* text);  // NOLINT(google-explicit-constructor)
    // A copy of count units from buffer + offset; a null buffer, a count below 1 or a negative
    // offset gives a null string.
    String(const char16_t* buffer, int32_t offset, int32_t count);
    // A copy of count units of source from offset; a null string when the range does not lie
    // inside source or count is below 1.
    String(const StringRep& source, int32_t offset, int32_t count);
    // 0 gives a null string, any other value its decimal text.
    explicit String(int32_t value);
    // A String with its own copy of any string's characters (a null source gives null).
    explicit String(const StringRep& source);
    // Concatenations into one new buffer. The result is null when both parts are null, and
    // when together they hold more than INT32_MAX units (a buffer that cannot be had).
    String(const String& first, const String& second);
    String(const String& first, const char* second);
    // The string followed by the decimal text of value ("0" for 0).
    String(const String& first, int32_t value);

    String(const String& other) = default;  // shares
    String(String&& other) noexcept = default;
    String& operator=(const String& other) = default;  // shares
    String& operator=(String&& other) noexcept = default;
    ~String() override;

    // A new text of length units (at least 1) that the caller fills through `units` before
    // the text is copied or read; the NUL after them is in place. Spares a text built elsewhere
    // its copy. A length below 1 gives a null string and a null `units`.
    static String unfilled(int32_t length, char16_t*& units);

    static String valueOf(int32_t value);
    static String valueOf(int64_t value);

    // The unit at i; 0 when null or i is outside [0, length).
    char16_t charAt(int32_t i) const;
    // Both null: true; exactly one null: false; otherwise the C-string comparison.
    bool equals(const StringRep& other) const;
    bool equals(const char16_t* other) const;
    bool equals(const char* other) const;
    bool notEquals(const StringRep& other) const { return !equals(other); }
    bool notEquals(const char* other) const { return !equals(other); }
    bool equalsIgnoreCase(const StringRep& other) const;
    // C-string order (<0, 0, >0) of the units as unsigned values; a null string orders before
    // every non-null one and equal to another null one.
    int32_t compare(const StringRep& other) const;
    bool operator==(const String& other) const { return equals(other); }

    // First index of ch at or after from; -1 when absent, null, or from outside [0, length).
    int32_t indexOf(char16_t ch, int32_t from) const;
    int32_t indexOfChar(char16_t ch) const { return indexOf(ch, 0); }
    // First occurrence of text at or after from, with the -1 cases of indexOf; a null text is
    // never found, an empty one is found at from.
    int32_t indexOfString(const StringRep& text, int32_t from) const;
    int32_t indexOfStringFrom0(const StringRep& text) const { return indexOfString(text, 0); }
    // Last index of ch at or before from; -1 when absent or from outside [0, length).
    int32_t lastIndexOf(char16_t ch, int32_t from) const;
    int32_t lastIndexOfChar(char16_t ch) const { return lastIndexOf(ch, length() - 1); }
    // False when either string is null or the prefix is longer than this string.
    bool startsWith(const StringRep& prefix) const;

    // Units [begin, end) when 0 <= begin < end <= length, otherwise a null string.
    String substring(int32_t begin, int32_t end) const;
    String substringFrom(int32_t begin) const { return substring(begin, length()); }
    // Every unit equal to oldUnit becomes newUnit; a null or empty string gives an empty one.
    String replace(char16_t oldUnit, char16_t newUnit) const;
    // Case-mapped copies (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters);
    // a null string stays null.
    String toLowerCase() const;
    String toUpperCase() const;
    // Without leading and trailing units <= 32. Nothing cut: shares this buffer; all cut: null.
    String trim() const;
    // Parses radix 10 (optional '-', digits only; the value wraps) or radix 16 (optional
    // "0x"/"0X", hex digits, a NUL unit ends the number). Stores value only on success.
    [[nodiscard]] bool parseInt(int32_t& value, int32_t radix) const;

    // A NUL-terminated UTF-8 copy sized from the conversion; nullptr for a null string.
    std::unique_ptr<char[]> toMultiByte() const;
    // A SharedString with its own copy of the characters (null stays null).
    SharedString toSharedString() const;

    // These change this object and answer a copy of the result.
    using StringRep::assign;
    String assign(const String& other);
    String assign(const char16_t* text);
    String assign(const char* text);
    String append(const String& other);
    String append(const char16_t* text);
    String append(const char* text);

    // Copies units [begin, end) into target at position, rebuilding the target with
    // max(target length, position + (end - begin)) units. Nothing happens unless begin >= 0,
    // position >= 0, begin < end and end <= length.
    void getChars(int32_t begin, int32_t end, SharedString& target, int32_t position) const;

private:
    static void assignUtf8(String& target, const char* text);
};

}  // namespace kelvor
