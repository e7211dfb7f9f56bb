/*
 * Keeps a private copy of a text pack and decodes one entry per lookup. load checks that the index
 * fits before it stores anything; after that, lookups by id pass through decode, which asks
 * decodeOwn for this pack's text and turns to the fallback table when that is null or empty. The
 * extra count handed down reserves units behind the text, which readTextWithSuffix fills. The tag
 * variants look the text up first and then build a new one around the replaced tag.
 */
#include "foundation/TextTable.h"

#include "foundation/SpanReader.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace kelvor {

namespace {

// Index of the first occurrence of the narrow tag in the units; -1 when absent. An empty tag
// is never found.
int32_t findTag(const char16_t* units, int32_t length, const char* tag, int32_t tagLength) {
    // A length below 1 covers both the empty tag and the -1 that tagLengthOf gives for an
    // oversized one.
    if (units == nullptr || tagLength < 1) {
        return -1;
    }
    for (int32_t i = 0; i + tagLength <= length; ++i) {
        int32_t k = 0;
        // One tag byte is compared with one UTF-16 unit, which suits ASCII tags. The cast keeps a
        // byte above 127 from turning negative where char is signed.
        while (k < tagLength && units[i + k] == static_cast<unsigned char>(tag[k])) {
            ++k;
        }
        if (k == tagLength) {
            return i;
        }
    }
    return -1;
}

// A SharedString with the units of any string; null stays null and empty stays empty.
SharedString sharedCopy(const StringRep& source) {
    if (source.isNull()) {
        return SharedString();
    }
    return source.length() == 0 ? SharedString(0) : SharedString(source.chars(), source.length());
}

int32_t tagLengthOf(const char* tag) {
    const size_t n = std::strlen(tag);
    return n > INT32_MAX ? -1 : static_cast<int32_t>(n);
}

}  // namespace

TextTable::TextTable(Log* logger) : logger_(logger) {}

TextTable::~TextTable() = default;

int32_t TextTable::load(const uint8_t* bytes, int32_t length) {
    // The old texts go before the new bytes are checked, so after a failed load the count is 0 and
    // each id is left to the fallback, if there is one.
    bytes_.reset();
    size_ = 0;
    headerWord_ = 0;
    textCount_ = 0;
    indexOffset_ = 8;
    dataOffset_ = 8;
    if (bytes == nullptr || length < 0) {
        return kErrMalformed;
    }
    SpanReader in(std::span<const uint8_t>(bytes, static_cast<size_t>(length)));
    uint32_t header = 0;
    uint32_t count = 0;
    // The index must lie inside the pack before the count is believed.
    if (!in.readU32Be(header) || !in.readU32Be(count) || !in.skip(4 * size_t{count})) {
        return kErrMalformed;
    }
    bytes_ = std::make_unique<uint8_t[]>(static_cast<size_t>(length));
    std::memcpy(bytes_.get(), bytes, static_cast<size_t>(length));
    size_ = length;
    headerWord_ = static_cast<int32_t>(header);
    textCount_ = static_cast<int32_t>(count);
    // Two header words plus N offsets of 4 bytes: N = 3 gives (3 + 2) x 4 = 20. As the index was
    // found to fit in the pack, this is at most length and cannot overflow.
    dataOffset_ = (textCount_ + 2) * 4;
    return kOk;
}

SharedString TextTable::decode(int32_t id, int32_t extra) const {
    SharedString own = decodeOwn(id, extra);
    // An empty text is one the pack lacks too: its builder fills the ids it was not given so.
    if (fallback_ == nullptr || (!own.isNull() && own.length() > extra)) {
        return own;
    }
    SharedString standIn = fallback_->decode(id, extra);
    // When the fallback has nothing better, this pack's own result is returned, which keeps an
    // empty text distinct from a null one.
    return standIn.isNull() || standIn.length() == extra ? own : standIn;
}

SharedString TextTable::decodeOwn(int32_t id, int32_t extra) const {
    // In an empty table the count is 0, so this test also keeps the code below from reading
    // without bytes.
    if (id < 0 || id >= textCount_) {
        return SharedString();
    }
    SpanReader index(std::span<const uint8_t>(bytes_.get(), static_cast<size_t>(size_)));
    uint32_t offset = 0;
    if (!index.seek(static_cast<size_t>(indexOffset_) + 4 * static_cast<size_t>(id)) ||
        !index.readU32Be(offset)) {
        return SharedString();
    }
    // The sum is 64-bit because an offset may be any 32-bit value; once it is known to be below
    // size_, the cast to int32_t loses nothing.
    const uint64_t start = uint64_t{offset} + static_cast<uint64_t>(dataOffset_);
    if (start >= static_cast<uint64_t>(size_)) {
        return SharedString();
    }
    // The decoder checks the entry's prefix and bytes against the pack's end.
    return decodeUtf8String(bytes_.get(), size_, static_cast<int32_t>(start), extra, true);
}

SharedString TextTable::readText(int32_t id) const { return decode(id, 0); }

String TextTable::getText(int32_t id) const { return String(readText(id)); }

SharedString TextTable::readTextWithSuffix(int32_t id, const String& suffix) const {
    const int32_t extra = suffix.isNull() ? 0 : suffix.length();
    SharedString text = decode(id, extra);
    if (text.isNull() || extra == 0) {
        return text;
    }
    // The suffix goes into the units reserved at the end. An empty text gives start = 0 and so
    // becomes the suffix alone, while a null text has already been returned without it.
    const int32_t start = text.length() - extra;
    std::copy(suffix.chars(), suffix.chars() + extra, text.pointerAt(start));
    return text;
}

SharedString TextTable::readTextWithTag(int32_t id, const char* tag,
                                        const SharedString& value) const {
    return replaceTag(readText(id), tag, value);
}

SharedString TextTable::readTextWithTagString(int32_t id, const char* tag,
                                              const String& value) const {
    SharedString text = readText(id);
    if (tag == nullptr || value.isNull()) {
        return text;
    }
    return replaceTag(text, tag, sharedCopy(value));
}

String TextTable::getTextWithTag(int32_t id, const char* tag, const String& value) const {
    return replaceTagInString(getText(id), tag, value);
}

SharedString TextTable::replaceTag(const SharedString& text, const char* tag,
                                   const SharedString& value) {
    if (tag == nullptr || value.isNull()) {
        return text;
    }
    const int32_t tagLength = tagLengthOf(tag);
    const int32_t at = findTag(text.chars(), text.length(), tag, tagLength);
    if (at < 0) {
        return text;
    }
    // For "in <m> min" with tag "<m>" and value "15", at is 3 and after is 10 - 3 - 3 = 4, so the
    // result has 3 + 2 + 4 = 9 units: "in 15 min". An empty value simply removes the tag.
    const int32_t after = text.length() - at - tagLength;
    if (int64_t{at} + value.length() + after > INT32_MAX) {
        return text;
    }
    SharedString result(at + value.length() + after);
    char16_t* out = result.pointerAt(0);
    const char16_t* in = text.chars();
    out = std::copy(in, in + at, out);
    out = std::copy(value.chars(), value.chars() + value.length(), out);
    std::copy(in + at + tagLength, in + text.length(), out);
    return result;
}

String TextTable::replaceTagInString(const String& text, const char* tag, const String& value) {
    if (tag == nullptr || value.isNull()) {
        return text;
    }
    const int32_t tagLength = tagLengthOf(tag);
    // Searching here first returns a text without the tag as it is, before any copies are made;
    // replaceTag then repeats the search on the copy.
    if (findTag(text.chars(), text.length(), tag, tagLength) < 0) {
        return text;
    }
    return String(replaceTag(sharedCopy(text), tag, sharedCopy(value)));
}

}  // namespace kelvor
