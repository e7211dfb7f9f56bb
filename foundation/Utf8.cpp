/*
 * Converts text between UTF-8 and UTF-16. One sequence decoder, decodeOne, serves both the
 * repairing loop decodeAll, which turns malformed input into replacement characters, and the
 * strict loop decodeStrict, which refuses it. Each length function runs the same loop as its
 * converter but without a target, so a length measured first is exactly what the second pass
 * writes. utf8Of, wideOf and readLengthPrefixedText make both passes themselves. The decoders of
 * length-prefixed texts first have their bytes bounded by prefixedBytes and then make a single
 * strict pass. No state is kept between calls.
 */
#include "foundation/Utf8.h"

#include "foundation/SpanReader.h"
#include "foundation/String.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <span>

namespace kelvor {

namespace {

// Lies above U+10FFFF, so no decoded sequence can be mistaken for it.
constexpr uint32_t kInvalid = 0xFFFFFFFFu;
constexpr char16_t kReplacement = 0xFFFD;

// Decodes the sequence at p (n > 0 bytes remain). Answers the bytes consumed and the code
// point, or kInvalid with the length of the maximal ill-formed subpart (at least 1).
size_t decodeOne(const uint8_t* p, size_t n, uint32_t& cp) {
    const uint8_t lead = p[0];
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    size_t need;
    // These bounds apply to the second byte only; the lead narrows them where the general range
    // would admit overlong forms, surrogates or values beyond U+10FFFF.
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    // C0 and C1 could only spell values below 0x80, so they fall through to the last branch with
    // stray continuation bytes and F5..FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0Fu;
        if (lead == 0xE0) {
            low = 0xA0;  // below: overlong
        } else if (lead == 0xED) {
            high = 0x9F;  // above: surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07u;
        if (lead == 0xF0) {
            low = 0x90;  // below: overlong
        } else if (lead == 0xF4) {
            high = 0x8F;  // above: beyond U+10FFFF
        }
    } else {
        cp = kInvalid;
        return 1;
    }
    for (size_t i = 1; i <= need; ++i) {
        // The input ends inside the sequence: E2 82 with n = 2 answers 2, so the whole cut
        // sequence becomes one replacement.
        if (i >= n) {
            cp = kInvalid;
            return i;
        }
        const uint8_t b = p[i];
        const uint8_t lo = (i == 1) ? low : 0x80;
        const uint8_t hi = (i == 1) ? high : 0xBF;
        // The offending byte is not counted as consumed, so the caller decodes it afresh as a
        // lead: E2 41 gives U+FFFD and then "A", not a swallowed letter.
        if (b < lo || b > hi) {
            cp = kInvalid;
            return i;
        }
        // For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3Fu);
    }
    return need + 1;
}

// Runs the decoder over the bytes; writes to target when it is given. Answers the units.
int64_t decodeAll(const uint8_t* bytes, size_t count, char16_t* target, int64_t capacity) {
    int64_t out = 0;
    size_t i = 0;
    auto put = [&](char16_t unit) {
        // Units that do not fit are dropped but still counted, so the caller detects overflow by
        // comparing the answer with the capacity.
        if (target != nullptr && out < capacity) {
            target[out] = unit;
        }
        ++out;
    };
    while (i < count) {
        uint32_t cp;
        i += decodeOne(bytes + i, count - i, cp);
        if (cp == kInvalid) {
            put(kReplacement);
        } else if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten bits DE00.
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// The reverse of decodeAll, with the same counting past capacity. The answer is 64-bit because a
// single unit can take three bytes, so a 32-bit count of units may need more bytes than int32_t
// holds.
int64_t encodeAll(const char16_t* units, size_t count, char* target, int64_t capacity) {
    int64_t out = 0;
    auto put = [&](uint32_t byte) {
        if (target != nullptr && out < capacity) {
            target[out] = static_cast<char>(static_cast<uint8_t>(byte));
        }
        ++out;
    };
    for (size_t i = 0; i < count; ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            // The bound on i + 1 is tested before the look-ahead, so a high surrogate in last
            // place is replaced without reading past the end. When the next unit is no low
            // surrogate, only this one is replaced and the next is encoded on its own.
            if (cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
                // The low half is used up here; otherwise the loop would encode it again as a lone
                // surrogate.
                ++i;
            } else {
                cp = kReplacement;
            }
        }
        if (cp < 0x80) {
            put(cp);
        } else if (cp < 0x800) {
            put(0xC0 | (cp >> 6));
            put(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            put(0xE0 | (cp >> 12));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        } else {
            // U+1F600 comes out as F0 9F 98 80.
            put(0xF0 | (cp >> 18));
            put(0x80 | ((cp >> 12) & 0x3F));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace

bool utf8ToWideLength(const char* bytes, int32_t count, int32_t& length) {
    length = 0;
    if (count < 1) {
        return true;
    }
    if (bytes == nullptr) {
        return false;
    }
    // Each byte gives at most one unit, so the result fits in int32_t.
    length = static_cast<int32_t>(
        decodeAll(reinterpret_cast<const uint8_t*>(bytes), static_cast<size_t>(count), nullptr, 0));
    return length > 0;
}

bool utf8ToWide(const char* bytes, int32_t count, char16_t* target, int32_t capacity) {
    if (count < 1) {
        return true;
    }
    if (bytes == nullptr || target == nullptr || capacity < 1) {
        return false;
    }
    const int64_t produced = decodeAll(reinterpret_cast<const uint8_t*>(bytes),
                                       static_cast<size_t>(count), target, capacity);
    return produced > 0 && produced <= capacity;
}

bool wideToUtf8Length(const char16_t* units, int32_t count, int32_t& length) {
    length = 0;
    if (count < 1) {
        return true;
    }
    if (units == nullptr) {
        return false;
    }
    const int64_t produced = encodeAll(units, static_cast<size_t>(count), nullptr, 0);
    // Three-byte text passes the limit from 715827883 units on; length then stays 0.
    if (produced > INT32_MAX) {
        return false;
    }
    length = static_cast<int32_t>(produced);
    return length > 0;
}

bool wideToUtf8(const char16_t* units, int32_t count, char* target, int32_t capacity) {
    if (count < 1) {
        return true;
    }
    if (units == nullptr || target == nullptr || capacity < 1) {
        return false;
    }
    const int64_t produced = encodeAll(units, static_cast<size_t>(count), target, capacity);
    return produced > 0 && produced <= capacity;
}

std::string utf8Of(std::u16string_view text) {
    int32_t length = 0;
    // The size is checked before it is narrowed to int32_t, where a larger one could turn into a
    // wrong count.
    if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX) ||
        !wideToUtf8Length(text.data(), static_cast<int32_t>(text.size()), length)) {
        return std::string();
    }
    std::string out(static_cast<size_t>(length), '\0');
    if (!wideToUtf8(text.data(), static_cast<int32_t>(text.size()), out.data(), length)) {
        return std::string();
    }
    return out;
}

std::u16string wideOf(std::string_view text) {
    int32_t length = 0;
    if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX) ||
        !utf8ToWideLength(text.data(), static_cast<int32_t>(text.size()), length)) {
        return std::u16string();
    }
    std::u16string out(static_cast<size_t>(length), u'\0');
    if (!utf8ToWide(text.data(), static_cast<int32_t>(text.size()), out.data(), length)) {
        return std::u16string();
    }
    return out;
}

namespace {

// The bytes of the length-prefixed text at offset (see decodeUtf8String); false when the prefix
// or the bytes run past size.
bool prefixedBytes(const uint8_t* bytes, int32_t size, int32_t offset, bool withCount,
                   uint16_t& charCount, std::span<const uint8_t>& text) {
    // A negative size or offset would become a huge unsigned value in the casts below.
    if (bytes == nullptr || size < 0 || offset < 0) {
        return false;
    }
    SpanReader in(std::span<const uint8_t>(bytes, static_cast<size_t>(size)));
    uint16_t byteLength = 0;
    // The order of the operands is the order of the fields. Without withCount, charCount is left
    // as the caller set it.
    if (!in.skip(static_cast<size_t>(offset)) || (withCount && !in.readU16Be(charCount)) ||
        !in.readU16Be(byteLength)) {
        return false;
    }
    const std::optional<std::span<const uint8_t>> bytesOfText = in.read(byteLength);
    if (!bytesOfText) {
        return false;
    }
    // A view into the caller's bytes, not a copy: it is valid only as long as they are.
    text = *bytesOfText;
    return true;
}

// Decodes strict one- to three-byte UTF-8 to out, which has room for a unit per byte: the
// units written, or -1 at the first byte that is not part of such a sequence.
int32_t decodeStrict(std::span<const uint8_t> text, char16_t* out) {
    int32_t units = 0;
    size_t i = 0;
    while (i < text.size()) {
        uint32_t cp;
        i += decodeOne(text.data() + i, text.size() - i, cp);
        // Refusing values from 0x10000 keeps the output at one unit per sequence, so it can never
        // outgrow the byte count and the cast below loses nothing.
        if (cp == kInvalid || cp >= 0x10000) {
            return -1;
        }
        out[units++] = static_cast<char16_t>(cp);
    }
    return units;
}

}  // namespace

SharedString decodeUtf8String(const uint8_t* bytes, int32_t size, int32_t offset, int32_t extra,
                              bool withCount) {
    uint16_t charCount = 0;
    std::span<const uint8_t> text;
    if (!prefixedBytes(bytes, size, offset, withCount, charCount, text)) {
        return SharedString();
    }
    if (extra < 0) {
        extra = 0;
    }
    // Both prefix fields are 16-bit, so this bound keeps the sum below within int32_t.
    if (extra > INT32_MAX - 0xFFFF) {
        return SharedString();  // no text could have that much room
    }
    const auto byteLength = static_cast<int32_t>(text.size());
    // The character count can only enlarge the room. The byte length is the floor because
    // decodeStrict may write a unit per byte, whatever the count claims. With count 2, six bytes
    // holding two three-byte characters and extra 3, the room is 9 and the final length 5.
    SharedString result((charCount > byteLength ? charCount : byteLength) + extra);
    char16_t* out = result.pointerAt(0);
    const int32_t units = decodeStrict(text, out);
    if (units < 0) {
        return SharedString();
    }
    for (int32_t k = 0; k < extra; ++k) {
        out[units + k] = u' ';
    }
    // Units past the new length are already zero, so the text stays NUL-terminated.
    result.truncate(units + extra);
    return result;
}

int32_t decodeUtf8StringTo(const uint8_t* bytes, int32_t size, int32_t offset, char16_t* out,
                           int32_t capacity) {
    uint16_t charCount = 0;
    std::span<const uint8_t> text;
    // A negative capacity counts as 0, since cast directly it would let any length through. The
    // test is on bytes, before decoding: two characters of three bytes each need a capacity of 6,
    // though they fill only 2 units.
    if (out == nullptr || !prefixedBytes(bytes, size, offset, false, charCount, text) ||
        text.size() > static_cast<size_t>(std::max(capacity, 0))) {
        return -1;
    }
    // An empty text answers 0, not -1. After a -1 from here, out may already hold the units before
    // the bad byte.
    return decodeStrict(text, out);
}

bool readLengthPrefixedText(SpanReader& in, String& target) {
    // Reading goes through a copy, which is assigned back only on success, so each failure return
    // leaves the caller's reader in place.
    SpanReader look = in;
    uint16_t length = 0;
    if (!look.readU16Be(length)) {
        return false;
    }
    const std::optional<std::span<const uint8_t>> bytes = look.read(length);
    if (!bytes) {
        return false;
    }
    String text;
    if (length > 0) {
        const auto* utf8 = reinterpret_cast<const char*>(bytes->data());
        int32_t units = 0;
        // Malformed bytes are repaired here rather than refused, unlike in decodeUtf8String.
        if (!utf8ToWideLength(utf8, length, units) || units < 1) {
            return false;
        }
        // The non-throwing new turns a failed allocation into a false answer.
        const std::unique_ptr<char16_t[]> wide(new (std::nothrow) char16_t[units]);
        if (!wide || !utf8ToWide(utf8, length, wide.get(), units)) {
            return false;
        }
        text = String(wide.get(), 0, units);
    }
    target = text;
    in = look;
    return true;
}

}  // namespace kelvor
