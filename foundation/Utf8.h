#pragma once
// Conversion between UTF-8 (files, packs, server messages) and the system's UTF-16 text, and
// the decoders of the length-prefixed UTF-8 texts of the resource packs and files.
//
// utf8ToWide decodes well-formed UTF-8 of every plane: a 4-byte sequence (U+10000..U+10FFFF)
// becomes a surrogate pair. Malformed input never fails the conversion: each maximal subpart
// of an ill-formed sequence (a stray continuation byte, a lead byte without its continuations,
// an overlong form such as C0 AF or E0 80 AF, an encoded surrogate ED A0..BF, anything above
// U+10FFFF, bytes F5..FF) becomes one U+FFFD. wideToUtf8 writes a valid surrogate pair as one
// 4-byte sequence and a lone surrogate as U+FFFD (EF BF BD). Neither writes a NUL terminator.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/SharedString.h"

namespace kelvor {

class SpanReader;
class String;

// Decodes count bytes into target (capacity in units). True when count is below 1 or at least
// one unit was produced; false for a null source or target, or when the units do not fit (then
// the target's contents are unspecified).
[[nodiscard]] bool utf8ToWide(const char* bytes, int32_t count, char16_t* target, int32_t capacity);
// The number of UTF-16 units utf8ToWide would produce: 0 with success for a count below 1,
// otherwise success when that number is above 0.
[[nodiscard]] bool utf8ToWideLength(const char* bytes, int32_t count, int32_t& length);

// Encodes count units into target (capacity in bytes), with the rules of utf8ToWide.
[[nodiscard]] bool wideToUtf8(const char16_t* units, int32_t count, char* target, int32_t capacity);
// The number of UTF-8 bytes wideToUtf8 would produce, with the rules of utf8ToWideLength.
[[nodiscard]] bool wideToUtf8Length(const char16_t* units, int32_t count, int32_t& length);

// The same conversions between standard strings, for the platform layer and its stand-in, which
// hand texts to files, logs, sockets and libraries: empty for an empty text or one too long
// for the converters above.
std::string utf8Of(std::u16string_view text);
std::u16string wideOf(std::string_view text);

// Decodes one length-prefixed text of a resource pack found at offset in the size bytes.
// withCount: a 16-bit big-endian character count, then a 16-bit big-endian byte length, then
// the bytes; otherwise the byte length and the bytes. The result holds the decoded units
// followed by extra spaces (room for a suffix; a negative extra counts as 0). It is a null
// string when the prefix or the bytes run past size, or when the bytes are not strict
// one-to-three-byte UTF-8: 4-byte sequences, overlong forms (C0, C1, E0 80..9F), encoded
// surrogates (ED A0..BF), stray continuation bytes and cut sequences are all rejected.
SharedString decodeUtf8String(const uint8_t* bytes, int32_t size, int32_t offset, int32_t extra,
                              bool withCount);
// The units of decodeUtf8String(bytes, size, offset, 0, false), written to out without a text
// being made: their count, or -1 where that gives a null string or the text has more bytes
// than capacity (a unit per byte is always room enough).
int32_t decodeUtf8StringTo(const uint8_t* bytes, int32_t size, int32_t offset, char16_t* out,
                           int32_t capacity);

// Reads a text as ByteStream::writeString writes it: a 16-bit big-endian byte length, then that
// many bytes of UTF-8, converted by utf8ToWide (length 0 gives a null string). False, with the
// target untouched and the reader where it was, when the bytes run past the reader's or no
// unit comes of them.
[[nodiscard]] bool readLengthPrefixedText(SpanReader& in, String& target);

}  // namespace kelvor
