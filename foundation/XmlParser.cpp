#include "foundation/XmlParser.h"

#include "foundation/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kelvor {

namespace {

constexpr int32_t kInitialStackSize = 8;
constexpr int32_t kAttributeBuckets = 11;
// The stream failed for another reason than having no byte yet or having ended.
constexpr const char* kInputFailed = "Input could not be read";

bool isSpace(uint8_t byte) { return byte == 9 || byte == 10 || byte == 13 || byte == 32; }

int32_t saturatingIncrement(int32_t value) { return value < INT32_MAX ? value + 1 : value; }

int32_t hexDigit(uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
        return byte - '0';
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    return -1;
}

// The code point of a character reference ("#65", or "#x41" with a lower-cased x and
// digits), or -1 when the name is not one or names no character that text may hold (NUL,
// a surrogate, anything above U+10FFFF).
int32_t characterReference(const uint8_t* name, int32_t count) {
    if (count < 2 || name[0] != '#') {
        return -1;
    }
    const bool hex = name[1] == 'x';
    const int32_t radix = hex ? 16 : 10;
    int32_t i = hex ? 2 : 1;
    if (i >= count) {
        return -1;
    }
    int32_t value = 0;
    for (; i < count; ++i) {
        const int32_t digit =
            hex ? hexDigit(name[i]) : (name[i] >= '0' && name[i] <= '9' ? name[i] - '0' : -1);
        if (digit < 0) {
            return -1;
        }
        value = value * radix + digit;
        if (value > 0x10FFFF) {
            return -1;
        }
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) {
        return -1;
    }
    return value;
}

// UTF-8 bytes of a code point in 1..0x10FFFF outside the surrogates; answers their count.
int32_t encodeUtf8(int32_t code, uint8_t* out) {
    const auto c = static_cast<uint32_t>(code);
    if (c < 0x80) {
        out[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

bool XmlParser::Bytes::grow(int32_t limit) {
    if (size >= limit) {
        return false;
    }
    const int32_t grown = size < 1 ? kInitialBufferSize : (size > limit / 2 ? limit : size * 2);
    auto fresh = std::make_unique<uint8_t[]>(static_cast<size_t>(grown));
    if (count > 0) {
        std::memcpy(fresh.get(), data.get(), static_cast<size_t>(count));
    }
    data = std::move(fresh);
    size = grown;
    return true;
}

bool XmlParser::Bytes::append(const uint8_t* bytes, int32_t n, int32_t limit) {
    if (n > limit - count) {
        // Beyond the limit: what fits goes in, as byte by byte.
        for (int32_t i = 0; i < n; ++i) {
            if (!append(bytes[i], limit)) {
                return false;
            }
        }
        return true;
    }
    while (count + n > size) {
        if (!grow(limit)) {
            return false;
        }
    }
    uint8_t* to = data.get() + count;
    if (n <= 16) {
        for (int32_t i = 0; i < n; ++i) {
            to[i] = bytes[i];
        }
    } else {
        std::memcpy(to, bytes, static_cast<size_t>(n));
    }
    count += n;
    return true;
}

bool XmlParser::Bytes::endsWith(const char* tail, int32_t n) const {
    return count >= n && std::memcmp(data.get() + count - n, tail, static_cast<size_t>(n)) == 0;
}

bool XmlParser::Bytes::equals(const char* other, int32_t n) const {
    return count == n && std::memcmp(data.get(), other, static_cast<size_t>(n)) == 0;
}

XmlParser::XmlParser(XmlParserOwner& owner, Scheduler& scheduler)
    : Task("XmlParser"),
      owner_(owner),
      handlers_(kInitialStackSize),
      states_(kInitialStackSize),
      attributes_(kAttributeBuckets, String()) {
    text_.data = std::make_unique<uint8_t[]>(kInitialBufferSize);
    text_.size = kInitialBufferSize;
    entity_.data = std::make_unique<uint8_t[]>(kInitialBufferSize);
    entity_.size = kInitialBufferSize;
    names_ = std::make_unique<CachedText[]>(2 * kCachePairs);
    texts_ = std::make_unique<CachedText[]>(2 * kCachePairs);
    scheduler.addTask(*this, kPriority);
}

XmlParser::~XmlParser() = default;

bool XmlParser::setInput(XmlHandler& handler, std::unique_ptr<ByteStream> stream) {
    // Handlers of an earlier document may be gone by now: a new document starts with only
    // the handler it is given.
    handlers_.clear();
    pushHandler(handler);
    ++generation_;
    input_ = std::move(stream);
    states_.clear();
    attributes_.clear();
    elementName_ = String();
    attributeName_ = String();
    depth_ = 0;
    state_ = kBeforeRoot;
    quote_ = '"';
    text_.count = 0;
    entity_.count = 0;
    line_ = 1;
    column_ = 0;
    afterCr_ = false;
    inElement_ = false;
    escape_ = false;
    ok_ = true;
    moreInput_ = true;
    result(handler.begin(1, '"'));
    wake();
    return ok_;
}

void XmlParser::pushHandler(XmlHandler& handler) { handlers_.append(&handler); }

void XmlParser::popHandler() {
    if (handlers_.size() > 1) {
        handlers_.removeAt(handlers_.size() - 1);
    }
}

void XmlParser::reportError(const String& message, int32_t line, int32_t column) {
    const String full(String(String(String(message, " near m_line "), line), ", column "), column);
    // Stop first, so that an owner that starts another document from here keeps it.
    stop();
    owner_.showCdeckText(full);
}

int32_t XmlParser::parseStep() {
    uint8_t chunk[kBytesPerStep];
    int32_t budget = kBytesPerStep;
    int32_t delay = 0;
    while (budget > 0 && input_) {
        const int32_t n = input_->available() < budget ? input_->available() : budget;
        if (n < 1) {
            if (readEndOfBytes(budget) == kWaitForBytesMs) {
                delay = kWaitForBytesMs;
                break;
            }
            // Ended or not: a handler told of the end may already have started the next
            // document, which the rest of the step goes on with.
            continue;
        }
        // Bytes are taken a step's worth at a time; they stay this document's even when a
        // handler starts another one part-way through them.
        if (input_->read(chunk, n) != ByteStream::kOk) {
            fail(kInputFailed);
            break;
        }
        budget -= n;
        processBytes(chunk, n);
    }
    if (!ok_) {
        // A handler refused something: the owner hears of it, and reading goes on.
        ok_ = true;
        owner_.showCdeckText(String(""));
    }
    return input_ ? delay : -1;
}

int32_t XmlParser::readEndOfBytes(int32_t& budget) {
    uint8_t byte = 0;
    const int32_t status = input_->readByte(byte);
    if (status == ByteStream::kOk) {
        --budget;
        processByte(byte);
        return 0;
    }
    if (status == ByteStream::kErrNotYet) {
        return kWaitForBytesMs;
    }
    moreInput_ = false;
    if (status != ByteStream::kErrClosed) {
        fail(kInputFailed);
    } else if (state_ == kComplete) {
        finishDocument();
    } else {
        fail("missing end tag");
    }
    return -1;
}

void XmlParser::processBytes(const uint8_t* bytes, int32_t n) {
    // Line ends go through processByte, every other byte through takeBytes.
    const uint32_t document = generation_;
    int32_t i = 0;
    while (i < n && generation_ == document) {
        i += takeBytes(bytes + i, n - i);
        if (i < n && generation_ == document) {
            processByte(bytes[i++]);
        }
    }
}

int32_t XmlParser::takeBytes(const uint8_t* bytes, int32_t n) {
    // Runs of ordinary bytes are taken whole, and each byte between them as processByte takes
    // it: without a line end, the byte only moves the column on.
    const uint32_t document = generation_;
    int32_t at = 0;
    while (at < n && generation_ == document) {
        at += takeOrdinaryRun(bytes + at, n - at);
        if (at >= n || generation_ != document || bytes[at] == 10 || bytes[at] == 13) {
            break;
        }
        advanceColumn(1);
        dispatch(bytes[at++]);
    }
    return at;
}

namespace {

// Bytes that end a run of an entity name: a table of 256 flags, for names too short to scan
// sixteen bytes at a time.
struct EntityEnds {
    bool flags[256] = {};

    constexpr EntityEnds() {
        for (const char c : {';', '\n', '\r'}) {
            flags[static_cast<uint8_t>(c)] = true;
        }
    }
};

constexpr EntityEnds kEntityEnds;

// Copies bytes to `to` up to the first that ends an entity name (or all n); answers how many.
int32_t copyEntityName(const uint8_t* bytes, int32_t n, uint8_t* to) {
    int32_t run = 0;
    while (run < n && !kEntityEnds.flags[bytes[run]]) {
        to[run] = bytes[run];
        ++run;
    }
    return run;
}

template <typename Word>
Word loadWord(const uint8_t* bytes) {
    Word word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Whether n bytes at a and b are the same, compared a word at a time: the texts compared are
// short, and a call of memcmp costs more than the comparison. The bytes past the last whole
// word are compared as the last word, which overlaps the one before it.
bool sameBytes(const uint8_t* a, const uint8_t* b, int32_t n) {
    if (n >= 8) {
        for (int32_t i = 0; i + 8 < n; i += 8) {
            if (loadWord<uint64_t>(a + i) != loadWord<uint64_t>(b + i)) {
                return false;
            }
        }
        return loadWord<uint64_t>(a + n - 8) == loadWord<uint64_t>(b + n - 8);
    }
    if (n >= 4) {
        return loadWord<uint32_t>(a) == loadWord<uint32_t>(b) &&
               loadWord<uint32_t>(a + n - 4) == loadWord<uint32_t>(b + n - 4);
    }
    // One to three bytes: the first, the middle and the last cover them all.
    return n < 1 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// Copies n bytes: most runs are short, and a call of memcpy costs more than the copy. Up to
// sixteen go as two words (or two halves of one) that overlap as much as needed.
void copyBytes(uint8_t* to, const uint8_t* from, int32_t n) {
    if (n > 16) {
        std::memcpy(to, from, static_cast<size_t>(n));
    } else if (n >= 8) {
        const auto first = loadWord<uint64_t>(from);
        const auto last = loadWord<uint64_t>(from + n - 8);
        std::memcpy(to, &first, sizeof first);
        std::memcpy(to + n - 8, &last, sizeof last);
    } else if (n >= 4) {
        const auto first = loadWord<uint32_t>(from);
        const auto last = loadWord<uint32_t>(from + n - 4);
        std::memcpy(to, &first, sizeof first);
        std::memcpy(to + n - 4, &last, sizeof last);
    } else {
        for (int32_t i = 0; i < n; ++i) {
            to[i] = from[i];
        }
    }
}

// Sixteen bytes compared at once (the compiler's vector types: one instruction per comparison
// where the processor has them, plain code where it has not).
using XmlByteBlock = uint8_t __attribute__((vector_size(16)));

// The index of the first set byte of a comparison's result (as two words), given that one is.
int32_t firstHitInBlock(const uint64_t (&half)[2]) {
    if constexpr (std::endian::native == std::endian::little) {
        return half[0] != 0 ? std::countr_zero(half[0]) / 8 : 8 + std::countr_zero(half[1]) / 8;
    } else {
        return half[0] != 0 ? std::countl_zero(half[0]) / 8 : 8 + std::countl_zero(half[1]) / 8;
    }
}

// The index of the first of n bytes that is one of Stops; n when none is. Runs of text are
// scanned sixteen bytes at a time: most of a document's bytes are in them.
template <uint8_t... Stops>
int32_t findFirstOf(const uint8_t* bytes, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        XmlByteBlock block;
        std::memcpy(&block, bytes + i, sizeof block);
        const auto hits = ((block == Stops) | ...);
        uint64_t half[2];
        static_assert(sizeof hits == sizeof half);
        std::memcpy(half, &hits, sizeof half);
        if ((half[0] | half[1]) != 0) {
            return i + firstHitInBlock(half);
        }
    }
    for (; i < n; ++i) {
        if (((bytes[i] == Stops) || ...)) {
            return i;
        }
    }
    return n;
}

constexpr uint64_t kHighBits = 0x8080808080808080u;

// Whether the sixteen bytes at `bytes` are all ASCII.
bool asciiBlock(const uint8_t* bytes) {
    uint64_t words[2];
    std::memcpy(words, bytes, sizeof words);
    return ((words[0] | words[1]) & kHighBits) == 0;
}

// How many of the eight bytes of a word, in memory order, come before the first whose high bit
// is set (high holds only those bits, at least one).
int32_t bytesBeforeHigh(uint64_t high) {
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(high) / 8;
    } else {
        return std::countl_zero(high) / 8;
    }
}

// How many bytes from the start are ASCII. The bytes past the last whole word are looked at as
// the last eight, which overlap bytes already known to be ASCII.
int32_t asciiPrefix(const uint8_t* bytes, int32_t n) {
    if (n < 8) {
        int32_t i = 0;
        while (i < n && bytes[i] < 0x80) {
            ++i;
        }
        return i;
    }
    int32_t i = 0;
    while (i + 16 <= n && asciiBlock(bytes + i)) {
        i += 16;
    }
    for (; i + 8 < n; i += 8) {
        if (const uint64_t high = loadWord<uint64_t>(bytes + i) & kHighBits; high != 0) {
            return i + bytesBeforeHigh(high);
        }
    }
    const uint64_t high = loadWord<uint64_t>(bytes + n - 8) & kHighBits;
    return high == 0 ? n : n - 8 + bytesBeforeHigh(high);
}

// Sixteen ASCII bytes as sixteen units.
void widenBlock(const uint8_t* bytes, char16_t* out) {
    using UnitBlock = uint16_t __attribute__((vector_size(32)));
    XmlByteBlock block;
    std::memcpy(&block, bytes, sizeof block);
    const UnitBlock units = __builtin_convertvector(block, UnitBlock);
    std::memcpy(out, &units, sizeof units);
}

// Eight bytes as eight units.
void widenWord(uint64_t word, char16_t* out) {
    using ByteWord = uint8_t __attribute__((vector_size(8)));
    using UnitWord = uint16_t __attribute__((vector_size(16)));
    ByteWord bytes;
    std::memcpy(&bytes, &word, sizeof bytes);
    const UnitWord units = __builtin_convertvector(bytes, UnitWord);
    std::memcpy(out, &units, sizeof units);
}

// n ASCII bytes as n units. The bytes past the last whole block or word are widened as the
// last sixteen or eight, which writes some units a second time, with the same values.
void widenAscii(const uint8_t* bytes, int32_t n, char16_t* out) {
    if (n >= 16) {
        int32_t i = 0;
        for (; i + 16 <= n; i += 16) {
            widenBlock(bytes + i, out + i);
        }
        if (i < n) {
            widenBlock(bytes + n - 16, out + n - 16);
        }
    } else if (n >= 8) {
        widenWord(loadWord<uint64_t>(bytes), out);
        widenWord(loadWord<uint64_t>(bytes + n - 8), out + n - 8);
    } else {
        for (int32_t i = 0; i < n; ++i) {
            out[i] = bytes[i];
        }
    }
}

bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The eight bytes from i on as a word, for a text of n >= 8 bytes: near its end, the last
// eight shifted down to start at i, with zero bytes (ASCII) after the end.
uint64_t wordAt(const uint8_t* bytes, int32_t i, int32_t n) {
    if (i + 8 <= n) {
        return loadWord<uint64_t>(bytes + i);
    }
    const auto shift = static_cast<uint32_t>(8 * (i + 8 - n));
    const uint64_t last = loadWord<uint64_t>(bytes + n - 8);
    if constexpr (std::endian::native == std::endian::little) {
        return last >> shift;
    } else {
        return last << shift;
    }
}

// Decodes n bytes of well-formed UTF-8 to out, which has room for n + 8 units: a one- to
// three-byte sequence to one unit, a four-byte one to a surrogate pair. Answers the units
// written, or -1 at the first byte that is not part of a well-formed sequence (a stray
// continuation, a cut sequence, an overlong form, an encoded surrogate, anything above
// U+10FFFF), which is left to the full decoder.
int32_t decodeSequences(const uint8_t* bytes, int32_t n, char16_t* out) {
    const char16_t* const start = out;
    int32_t i = 0;
    while (i < n) {
        const uint32_t b = bytes[i];
        if (b < 0x80) {
            if (n < 8) {
                *out++ = static_cast<char16_t>(b);
                i += 1;
                continue;
            }
            // The ASCII letters up to the next other one, up to eight at once: all eight are
            // widened (out has room), and the units past them are written again by what
            // follows. Between other letters a long ASCII stretch goes on sixteen at a time.
            const uint64_t word = wordAt(bytes, i, n);
            if (const uint64_t high = word & kHighBits; high != 0) {
                const int32_t ascii = bytesBeforeHigh(high);
                widenWord(word, out);
                out += ascii;
                i += ascii;
                continue;
            }
            widenWord(word, out);
            const int32_t ascii = std::min(8, n - i);
            out += ascii;
            i += ascii;
            while (i + 16 <= n && asciiBlock(bytes + i)) {
                widenBlock(bytes + i, out);
                out += 16;
                i += 16;
            }
        } else if (b < 0xE0) {
            if (b < 0xC2 || i + 1 >= n || !isContinuation(bytes[i + 1])) {
                return -1;
            }
            *out++ = static_cast<char16_t>(((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
            i += 2;
        } else if (b < 0xF0) {
            // E0 must not be overlong (second byte from A0), ED must not encode a surrogate
            // (second byte below A0).
            if (i + 2 >= n || !isContinuation(bytes[i + 1]) || !isContinuation(bytes[i + 2]) ||
                (b == 0xE0 && bytes[i + 1] < 0xA0) || (b == 0xED && bytes[i + 1] >= 0xA0)) {
                return -1;
            }
            *out++ = static_cast<char16_t>(((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) |
                                           (bytes[i + 2] & 0x3F));
            i += 3;
        } else {
            // F0 must not be overlong (second byte from 90), F4 must stay within U+10FFFF
            // (second byte below 90), and no lead above F4 starts a sequence.
            if (b > 0xF4 || i + 3 >= n || !isContinuation(bytes[i + 1]) ||
                !isContinuation(bytes[i + 2]) || !isContinuation(bytes[i + 3]) ||
                (b == 0xF0 && bytes[i + 1] < 0x90) || (b == 0xF4 && bytes[i + 1] >= 0x90)) {
                return -1;
            }
            const uint32_t code = ((b & 0x07) << 18) | ((bytes[i + 1] & 0x3Fu) << 12) |
                                  ((bytes[i + 2] & 0x3Fu) << 6) | (bytes[i + 3] & 0x3Fu);
            out[0] = static_cast<char16_t>(0xD7C0 + (code >> 10));
            out[1] = static_cast<char16_t>(0xDC00 | (code & 0x3FF));
            out += 2;
            i += 4;
        }
    }
    return static_cast<int32_t>(out - start);
}

// n ASCII bytes (n >= 1) as a text.
String asciiText(const uint8_t* bytes, int32_t n) {
    char16_t* out = nullptr;
    String text = String::unfilled(n, out);
    widenAscii(bytes, n, out);
    return text;
}

// n units (n >= 1) as a text.
String copiedText(const char16_t* units, int32_t n) {
    char16_t* out = nullptr;
    String text = String::unfilled(n, out);
    std::memcpy(out, units, static_cast<size_t>(n) * sizeof(char16_t));
    return text;
}

// n bytes (n >= 1) as a text, through the full decoder: each maximal ill-formed part becomes
// U+FFFD. Empty when they give no text.
String repairedText(const uint8_t* bytes, int32_t n) {
    const auto* chars = reinterpret_cast<const char*>(bytes);
    int32_t units = 0;
    char16_t* out = nullptr;
    if (!utf8ToWideLength(chars, n, units) || units < 1) {
        return String("");
    }
    String text = String::unfilled(units, out);
    if (!utf8ToWide(chars, n, out, units)) {
        return String("");
    }
    return text;
}

}  // namespace

int32_t XmlParser::takeContentRun(const uint8_t* bytes, int32_t n) {
    // A line feed does not end the run: as processByte would, each one starts a new line, and
    // the bytes after the last one count from column 0. (A line feed just after a carriage
    // return never gets here.)
    int32_t run = 0;
    int32_t lines = 0;
    int32_t lineStart = -1;
    for (;;) {
        run += findFirstOf<'<', '&', '\\', '\r', '\n'>(bytes + run, n - run);
        if (run >= n || bytes[run] != '\n') {
            break;
        }
        ++lines;
        lineStart = ++run;
    }
    if (run >= 1 && run < n && bytes[run] == '<' && text_.count == 0) {
        // The whole text lies in these bytes and a tag follows: the text is reported from
        // here, not copied, and the "<" taken as processByte takes it.
        countLines(run, lines, lineStart);
        advanceColumn(1);
        push(kContent);
        state_ = kAfterLess;
        reportText(bytes, run);
        return run + 1;
    }
    if (lines == 0) {
        return takeTextRun(bytes, run);
    }
    if (takeTextRun(bytes, run) == 0) {
        return 0;
    }
    countLines(run, lines, lineStart);
    return run;
}

void XmlParser::countLines(int32_t run, int32_t lines, int32_t lineStart) {
    if (lines == 0) {
        advanceColumn(run);
        return;
    }
    afterCr_ = false;
    line_ = line_ > INT32_MAX - lines ? INT32_MAX : line_ + lines;
    column_ = run - lineStart;
}

int32_t XmlParser::takeOrdinaryRun(const uint8_t* bytes, int32_t n) {
    // Runs of text, names, attribute values, character data and comments are taken whole:
    // the bytes that would change the state, end a line or start an entity or escape end the
    // run.
    switch (state_) {
        case kContent:
            if (escape_ || (afterCr_ && bytes[0] == 10)) {
                return 0;
            }
            return takeContentRun(bytes, n);
        case kCharacterData:
            return takeTextRun(bytes, findFirstOf<'>', '\r', '\n'>(bytes, n));
        case kTagName:
            // A name that may still turn into a comment, character data or a doctype is read
            // byte by byte.
            if (text_.count == 0 || text_.data[0] == '!') {
                return 0;
            }
            return takeTextRun(bytes, findFirstOf<'>', '/', '\t', '\n', '\r', ' '>(bytes, n));
        case kEndTagName:
            return takeTextRun(bytes, findFirstOf<'>', '\t', '\n', '\r', ' '>(bytes, n));
        case kInsideTag:
        case kAttributeName:
        case kAfterEquals:
        case kAttributeValue:
            return takeAttributes(bytes, n);
        case kComment: {
            const int32_t run = findFirstOf<'>', '\r', '\n'>(bytes, n);
            if (run > 0) {
                // Only the last two bytes matter to the comment's end.
                commentTail_[0] = run >= 2 ? bytes[run - 2] : commentTail_[1];
                commentTail_[1] = bytes[run - 1];
            }
            return advanceColumn(run);
        }
        case kEntity: {
            // Up to the entity name's limit: the byte past it goes to processByte, which says
            // the name is too long.
            const int32_t room = std::max(kMaxEntityBytes - entity_.count, 0);
            const int32_t run = copyEntityName(bytes, std::min(n, room),
                                               entity_.data.get() + entity_.count);
            entity_.count += run;
            return advanceColumn(run);
        }
        default:
            return 0;
    }
}

int32_t XmlParser::takeTextRun(const uint8_t* bytes, int32_t run) {
    // A run that would pass the limit goes byte by byte, so that the error names the byte.
    if (run < 1 || text_.count > kMaxTextBytes - run) {
        return 0;
    }
    while (text_.size - text_.count < run) {
        if (!text_.grow(kMaxTextBytes)) {
            return 0;
        }
    }
    copyBytes(text_.data.get() + text_.count, bytes, run);
    text_.count += run;
    return advanceColumn(run);
}

int32_t XmlParser::takeAttributes(const uint8_t* bytes, int32_t n) {
    // A start tag's attributes, name="value" after name="value", in one pass. The bytes that
    // move the tag on from one part to the next are taken here as processByte takes them
    // (none of them ends a line); any other byte that ends a part is left to processByte.
    const uint32_t document = generation_;
    int32_t at = 0;
    // Where the name of the present attribute starts, when it starts in these bytes.
    int32_t nameStart = -1;
    for (;;) {
        switch (state_) {
            case kInsideTag: {
                int32_t run = 0;
                while (at + run < n && (bytes[at + run] == ' ' || bytes[at + run] == 9)) {
                    ++run;
                }
                at += advanceColumn(run);
                if (at >= n || bytes[at] == '>' || bytes[at] == '/' || isSpace(bytes[at])) {
                    return at;
                }
                advanceColumn(1);
                nameStart = at;
                onInsideTag(bytes[at++]);
                break;
            }
            case kAttributeName: {
                const int32_t run =
                    findFirstOf<'>', '/', '<', '"', '\'', '=', '\t', '\n', '\r', ' '>(bytes + at,
                                                                                  n - at);
                if (nameStart >= 0 && at + run < n && bytes[at + run] == '=') {
                    // The whole name lies in this piece, its first byte just taken: it is read
                    // from there, not copied.
                    advanceColumn(run + 1);
                    at += run + 1;
                    nameAttribute(bytes + nameStart, at - 1 - nameStart);
                    nameStart = -1;
                    break;
                }
                nameStart = -1;
                at += takeTextRun(bytes + at, run);
                if (at >= n || bytes[at] != '=') {
                    return at;
                }
                advanceColumn(1);
                onAttributeName(bytes[at++]);
                break;
            }
            case kAfterEquals:
                if (at >= n || (bytes[at] != '"' && bytes[at] != '\'')) {
                    return at;
                }
                advanceColumn(1);
                quote_ = bytes[at++];
                state_ = kAttributeValue;
                break;
            case kAttributeValue: {
                // The other quote is an ordinary byte here: it ends the run, and processByte
                // takes it.
                const int32_t run =
                    findFirstOf<'&', '\r', '\n', '"', '\''>(bytes + at, n - at);
                if (text_.count == 0 && at + run < n && bytes[at + run] == quote_) {
                    // The whole value lies in this piece: it is read from there, not copied.
                    advanceColumn(run + 1);
                    at += run + 1;
                    finishAttribute(bytes + at - run - 1, run);
                } else {
                    at += takeTextRun(bytes + at, run);
                    if (at >= n || bytes[at] != quote_) {
                        return at;
                    }
                    advanceColumn(1);
                    onAttributeValue(bytes[at++]);
                }
                if (generation_ != document) {
                    return at;
                }
                break;
            }
            default:
                return at;
        }
    }
}

int32_t XmlParser::advanceColumn(int32_t run) {
    if (run > 0) {
        afterCr_ = false;
        column_ += run;
    }
    return run;
}

void XmlParser::processByte(uint8_t byte) {
    // A CR ends a line as an LF does, and the LF of a CR LF pair is dropped, so text and tags
    // read the same whatever line ends the document was written with.
    if (byte == 13) {
        line_ = saturatingIncrement(line_);
        column_ = 0;
        afterCr_ = true;
        byte = 10;
    } else if (byte == 10) {
        if (afterCr_) {
            afterCr_ = false;
            return;
        }
        line_ = saturatingIncrement(line_);
        column_ = 0;
    } else {
        afterCr_ = false;
        ++column_;
    }
    dispatch(byte);
}

void XmlParser::dispatch(uint8_t byte) {
    switch (state_) {
        case kBeforeRoot:
            if (byte == '<') {
                push(kContent);
                state_ = kAfterLess;
            }
            break;
        case kAfterLess:
            onAfterLess(byte);
            break;
        case kTagName:
            onTagName(byte);
            break;
        case kInsideTag:
            onInsideTag(byte);
            break;
        case kAttributeName:
            onAttributeName(byte);
            break;
        case kAfterAttributeName:
            if (byte == '=') {
                state_ = kAfterEquals;
            } else if (!isSpace(byte)) {
                fail("Error in attribute processing.");
            }
            break;
        case kAfterEquals:
            if (byte == '"' || byte == '\'') {
                quote_ = byte;
                state_ = kAttributeValue;
            } else if (!isSpace(byte)) {
                fail("Error in attribute processing");
            }
            break;
        case kAttributeValue:
            onAttributeValue(byte);
            break;
        case kEntity:
            onEntity(byte);
            break;
        case kContent:
            onContent(byte);
            break;
        case kEndTagName:
            onEndTagName(byte);
            break;
        case kAfterSlash:
            onAfterSlash(byte);
            break;
        case kComment:
            onComment(byte);
            break;
        case kCharacterData:
            onCharacterData(byte);
            break;
        case kDeclaration:
            onDeclaration(byte);
            break;
        case kComplete:
            finishDocument();
            break;
        default:
            fail("Parser state lost");
            break;
    }
}

void XmlParser::onAfterLess(uint8_t byte) {
    state_ = pop();
    if (byte == '/') {
        push(state_);
        state_ = kEndTagName;
        return;
    }
    if (byte == '?') {
        state_ = kDeclaration;
        return;
    }
    // A "<" that opens no tag is a stray one in text: say so here rather than read it as a
    // tag with an odd name.
    if (isSpace(byte) || byte == '<' || byte == '>' || byte == '=' || byte == '"' || byte == '\'' ||
        byte == '&') {
        fail("Unexpected < in text");
        return;
    }
    push(state_);
    state_ = kTagName;
    clearAttributes();
    attributeCount_ = 0;
    attributeBytes_ = 0;
    // Until the name shows that this is a comment, a character data section or a doctype,
    // which belong to the open element, keep that element's name aside.
    openName_ = std::move(elementName_);
    elementName_.clear();
    text_.count = 0;
    appendText(byte);
}

void XmlParser::onTagName(uint8_t byte) {
    if (byte == '>') {
        elementName_ = convertName(text_.data.get(), text_.count);
        text_.count = 0;
        const uint32_t document = generation_;
        openElement();
        if (generation_ != document) {
            return;
        }
        clearAttributes();
        state_ = pop();
        return;
    }
    if (byte == '/') {
        state_ = kAfterSlash;
        return;
    }
    if (byte == '-' && text_.equals("!-", 2)) {
        elementName_ = openName_;
        commentTail_[0] = '!';
        commentTail_[1] = '-';
        text_.count = 0;
        state_ = kComment;
        return;
    }
    if (isSpace(byte)) {
        elementName_ = convertName(text_.data.get(), text_.count);
        text_.count = 0;
        state_ = kInsideTag;
        return;
    }
    appendText(byte);
    if (text_.equals("![CDATA[", 8)) {
        elementName_ = openName_;
        text_.count = 0;
        state_ = kCharacterData;
    } else if (text_.equals("!DOCTYPE", 8)) {
        elementName_ = openName_;
        text_.count = 0;
        state_ = kDeclaration;
    }
}

void XmlParser::onInsideTag(uint8_t byte) {
    if (byte == '>') {
        state_ = pop();
        const uint32_t document = generation_;
        openElement();
        if (generation_ == document) {
            clearAttributes();
        }
        return;
    }
    if (byte == '/') {
        state_ = kAfterSlash;
        return;
    }
    if (isSpace(byte)) {
        return;
    }
    text_.count = 0;
    appendText(byte);
    state_ = kAttributeName;
}

void XmlParser::onAttributeName(uint8_t byte) {
    // An attribute without "=" and a value ("<a b>", "<a b/>") is malformed.
    if (byte == '>' || byte == '/' || byte == '<' || byte == '"' || byte == '\'') {
        fail("Error in attribute processing.");
        return;
    }
    if (isSpace(byte) || byte == '=') {
        nameAttribute(text_.data.get(), text_.count);
        state_ = byte == '=' ? kAfterEquals : kAfterAttributeName;
        return;
    }
    appendText(byte);
}

void XmlParser::nameAttribute(const uint8_t* name, int32_t count) {
    attributeName_ = convertName(name, count);
    attributeNameBytes_ = count;
    text_.count = 0;
    state_ = kAfterEquals;
}

void XmlParser::finishAttribute(const uint8_t* value, int32_t count) {
    // Names replace one another in the map, but a tag that goes on and on is refused
    // whatever its names, before it holds more memory than any screen needs.
    if (attributeCount_ >= kMaxAttributes) {
        fail("Too many attributes");
        return;
    }
    // Each part is at most kMaxTextBytes, so the sum stays far from overflowing.
    attributeBytes_ += attributeNameBytes_ + count;
    if (attributeBytes_ > kMaxAttributeBytes) {
        fail("Attributes too long");
        return;
    }
    ++attributeCount_;
    attributes_.put(attributeName_, convertText(value, count));
    state_ = kInsideTag;
}

void XmlParser::onAttributeValue(uint8_t byte) {
    if (byte == quote_) {
        finishAttribute(text_.data.get(), text_.count);
        text_.count = 0;
        return;
    }
    if (byte == '&') {
        push(kAttributeValue);
        state_ = kEntity;
        entity_.count = 0;
        return;
    }
    appendText(byte);
}

void XmlParser::onEntity(uint8_t byte) {
    if (byte != ';') {
        if (!entity_.append(byte, kMaxEntityBytes)) {
            fail(String(
                String(String("Unknown entity: &"), convert(entity_.data.get(), entity_.count)),
                "..."));
        }
        return;
    }
    state_ = pop();
    for (int32_t i = 0; i < entity_.count; ++i) {
        if (entity_.data[i] >= 'A' && entity_.data[i] <= 'Z') {
            entity_.data[i] = static_cast<uint8_t>(entity_.data[i] + ('a' - 'A'));
        }
    }
    uint8_t bytes[4];
    int32_t n = 1;
    if (entity_.equals("lt", 2)) {
        bytes[0] = '<';
    } else if (entity_.equals("gt", 2)) {
        bytes[0] = '>';
    } else if (entity_.equals("amp", 3)) {
        bytes[0] = '&';
    } else if (entity_.equals("quot", 4)) {
        bytes[0] = '"';
    } else if (entity_.equals("apos", 4)) {
        bytes[0] = '\'';
    } else {
        // A character reference names a code point, which text holds as its UTF-8 bytes.
        const int32_t code = characterReference(entity_.data.get(), entity_.count);
        if (code < 0) {
            fail(String(
                String(String("Unknown entity: &"), convert(entity_.data.get(), entity_.count)),
                ";"));
            return;
        }
        n = encodeUtf8(code, bytes);
    }
    if (!text_.append(bytes, n, kMaxTextBytes)) {
        fail("Text too long");
    }
}

void XmlParser::onContent(uint8_t byte) {
    if (escape_) {
        escape_ = false;
        if (byte == 'n' || byte == 'r') {
            appendText(10);
            return;
        }
        if (byte == '\\') {
            appendText('\\');
            return;
        }
        appendText('\\');
        // A backslash before markup is a plain backslash: the markup keeps its meaning.
        if (byte != '<' && byte != '&') {
            appendText(byte);
            return;
        }
        if (!input_) {
            return;
        }
    }
    if (byte == '<') {
        push(kContent);
        state_ = kAfterLess;
        flushText();
        return;
    }
    if (byte == '&') {
        push(kContent);
        state_ = kEntity;
        entity_.count = 0;
        return;
    }
    if (byte == '\\') {
        escape_ = true;
        return;
    }
    appendText(byte);
}

void XmlParser::onEndTagName(uint8_t byte) {
    if (byte != '>') {
        // White space may follow the name ("</a >").
        if (!isSpace(byte)) {
            appendText(byte);
        }
        return;
    }
    state_ = pop();
    elementName_ = convertName(text_.data.get(), text_.count);
    text_.count = 0;
    if (depth_ < 1) {
        fail(String(String(String("Unexpected end tag: </"), elementName_), ">"));
        return;
    }
    --depth_;
    if (depth_ == 0) {
        state_ = kComplete;
    }
    inElement_ = false;
    if (XmlHandler* handler = current()) {
        result(handler->endTag(elementName_));
    }
}

void XmlParser::onAfterSlash(uint8_t byte) {
    if (elementName_.isNull() || elementName_.length() == 0) {
        elementName_ = convertName(text_.data.get(), text_.count);
    }
    if (byte != '>') {
        fail(String(String(String("Expected > for tag: <"), elementName_), "/>"));
        return;
    }
    inElement_ = false;
    // A handler may stop this document or start another from any of its calls.
    const uint32_t document = generation_;
    if (XmlHandler* handler = current()) {
        result(handler->startTag(elementName_, attributes_));
    }
    // The start tag may have handed the subtree to another handler, which sees its end.
    if (XmlHandler* handler = current(); handler != nullptr && generation_ == document) {
        result(handler->endTag(elementName_));
    }
    if (generation_ != document) {
        return;
    }
    if (depth_ == 0) {
        finishDocument();
        return;
    }
    clearAttributes();
    elementName_.clear();
    text_.count = 0;
    state_ = pop();
}

void XmlParser::onComment(uint8_t byte) {
    if (byte == '>' && commentTail_[0] == '-' && commentTail_[1] == '-') {
        leaveMarkup();
        return;
    }
    commentTail_[0] = commentTail_[1];
    commentTail_[1] = byte;
}

void XmlParser::onCharacterData(uint8_t byte) {
    if (byte == '>' && text_.endsWith("]]", 2)) {
        text_.count -= 2;
        const uint32_t document = generation_;
        flushText();
        if (generation_ == document) {
            leaveMarkup();
        }
        return;
    }
    appendText(byte);
}

void XmlParser::onDeclaration(uint8_t byte) {
    if (byte == '>') {
        leaveMarkup();
    }
}

void XmlParser::leaveMarkup() {
    (void)pop();
    // Back to where the comment, section or declaration stood: inside an element its text
    // goes on; outside the root element only a tag counts.
    state_ = depth_ > 0 ? kContent : kBeforeRoot;
}

void XmlParser::openElement() {
    if (depth_ >= kMaxDepth) {
        fail("Elements nested too deeply");
        return;
    }
    ++depth_;
    inElement_ = true;
    if (XmlHandler* handler = current()) {
        result(handler->startTag(elementName_, attributes_));
    }
}

void XmlParser::finishDocument() {
    XmlHandler* handler = current();
    stop();
    if (handler) {
        result(handler->endDocument());
    }
}

void XmlParser::flushText() { reportText(text_.data.get(), text_.count); }

void XmlParser::reportText(const uint8_t* bytes, int32_t count) {
    if (count == 0) {
        return;
    }
    if (inElement_ && !elementName_.isNull()) {
        const String text = convertText(bytes, count);
        if (XmlHandler* handler = current()) {
            result(handler->text(elementName_, text));
        }
    }
    text_.count = 0;
}

void XmlParser::clearAttributes() {
    // Most tags have no attributes: an empty map is not walked bucket by bucket.
    if (attributes_.size() > 0) {
        attributes_.clearKeepingNodes();
    }
}

void XmlParser::appendText(uint8_t byte) {
    if (!text_.append(byte, kMaxTextBytes)) {
        fail("Text too long");
    }
}

void XmlParser::fail(const char* message) { fail(String(message)); }

void XmlParser::fail(const String& message) {
    // One error per document: whatever else the same byte runs into is not reported again.
    if (input_) {
        reportError(message, line_, column());
    }
}

void XmlParser::stop() {
    ++generation_;
    input_.reset();
    handlers_.clear();
    states_.clear();
    attributes_.clear();
    moreInput_ = false;
}

void XmlParser::push(int32_t state) { states_.append(state); }

int32_t XmlParser::pop() {
    if (states_.isEmpty()) {
        return kBeforeRoot;
    }
    const int32_t state = states_[states_.size() - 1];
    states_.removeAt(states_.size() - 1);
    return state;
}

String XmlParser::convert(const uint8_t* bytes, int32_t count) {
    if (count < 1) {
        return String("");
    }
    const int32_t ascii = asciiPrefix(bytes, count);
    if (ascii == count) {
        return asciiText(bytes, count);
    }
    // Other letters are decoded in one pass into the kept buffer, which has room for a unit
    // per byte and more, and copied from there into a text of their exact length.
    if (wideSize_ < count + 8) {
        wideSize_ = std::max(count + 8, std::min(2 * wideSize_, kMaxTextBytes + 8));
        wide_ = std::make_unique<char16_t[]>(static_cast<size_t>(wideSize_));
    }
    widenAscii(bytes, ascii, wide_.get());
    const int32_t others = decodeSequences(bytes + ascii, count - ascii, wide_.get() + ascii);
    if (others >= 0) {
        return copiedText(wide_.get(), ascii + others);
    }
    // Malformed bytes go to the full decoder, which replaces each maximal ill-formed part.
    return repairedText(bytes, count);
}

String XmlParser::convertName(const uint8_t* bytes, int32_t count) {
    if (count < 1) {
        return String("");
    }
    // Only ASCII names are kept, so a name found needs no look at its bytes.
    CachedText* slot = cacheSlot(names_.get(), bytes, count);
    if (slot != nullptr && slot->length == count) {
        return slot->text;
    }
    // Names are nearly always ASCII: lower-case those bytes directly and leave the rest of
    // the case mapping to String.
    uint8_t high = 0;
    for (int32_t i = 0; i < count; ++i) {
        high |= bytes[i];
    }
    if (high >= 0x80) {
        return convert(bytes, count).toLowerCase();
    }
    char16_t* wide = nullptr;
    String name = String::unfilled(count, wide);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        wide[i] = static_cast<char16_t>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
    }
    remember(slot, bytes, count, name);
    return name;
}

XmlParser::CachedText* XmlParser::cacheSlot(CachedText* cache, const uint8_t* bytes,
                                            int32_t count) {
    if (count < 1 || count > static_cast<int32_t>(sizeof CachedText::bytes)) {
        return nullptr;
    }
    // A pair of slots by the length and three of the bytes: cheap, and the bytes are compared
    // anyway. Two names or values of one document that fall on the same pair both stay.
    const auto n = static_cast<uint32_t>(count);
    const uint32_t key = n | static_cast<uint32_t>(bytes[0]) << 8 |
                         static_cast<uint32_t>(bytes[n / 2]) << 16 |
                         static_cast<uint32_t>(bytes[n - 1]) << 24;
    CachedText* pair = cache + 2 * ((key * 0x9E3779B1u) >> (32 - kCachePairBits));
    for (int32_t way = 0; way < 2; ++way) {
        CachedText& slot = pair[way];
        if (slot.length == count && sameBytes(slot.bytes, bytes, count)) {
            slot.recent = true;
            pair[1 - way].recent = false;
            return &slot;
        }
    }
    // Neither holds the bytes: the one used less lately gives way.
    CachedText& victim = pair[0].recent ? pair[1] : pair[0];
    pair[0].recent = &victim == &pair[0];
    pair[1].recent = &victim == &pair[1];
    victim.length = -1;
    return &victim;
}

void XmlParser::remember(CachedText* slot, const uint8_t* bytes, int32_t count,
                         const String& text) {
    if (slot != nullptr) {
        slot->length = count;
        std::memcpy(slot->bytes, bytes, static_cast<size_t>(count));
        slot->text = text;
    }
}

String XmlParser::convertText(const uint8_t* bytes, int32_t count) {
    CachedText* slot = cacheSlot(texts_.get(), bytes, count);
    if (slot != nullptr && slot->length == count) {
        return slot->text;
    }
    String text = convert(bytes, count);
    remember(slot, bytes, count, text);
    return text;
}

}  // namespace kelvor
