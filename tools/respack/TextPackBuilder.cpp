/*
 * Collects texts by id, then lays them out as one binary pack. addSource() cuts the lines and
 * hands each id and unescaped text to addText(), which holds the checks on range, duplicates and
 * encoding. build() relies on those checks and only reads the collected map, so it can be called
 * again after more texts are added.
 */
#include "tools/respack/TextPackBuilder.h"

#include "foundation/ByteStream.h"
#include "foundation/Utf8.h"
#include "tools/respack/SourceRows.h"

#include <cstring>

namespace kelvor {

namespace {

// An entry stores its byte length in 16 bits, so this is the longest text it can describe.
constexpr int32_t kMaxBytes = 0xffff;

// The UTF-16 unit count of utf8, or -1 when the pack's decoder would refuse the bytes.
int32_t unitCount(std::string_view utf8) {
    if (utf8.size() > static_cast<size_t>(kMaxBytes)) {
        return -1;
    }
    // Forms an entry as build() lays it out: two bytes for the unit count, left zero here, two for
    // the byte length, high byte first, then the text. A length of 300 is stored as 1 and 44.
    std::vector<uint8_t> entry(4 + utf8.size());
    entry[2] = static_cast<uint8_t>(utf8.size() >> 8);
    entry[3] = static_cast<uint8_t>(utf8.size());
    std::memcpy(entry.data() + 4, utf8.data(), utf8.size());
    const SharedString decoded =
        decodeUtf8String(entry.data(), static_cast<int32_t>(entry.size()), 0, 0, true);
    return decoded.isNull() ? -1 : decoded.length();
}

// Five digits at most keep value at or below 99999, so it cannot overflow before the range test.
// Leading zeros count as digits: "00007" is id 7, "000007" is refused. id is set only on success.
bool parseId(std::string_view digits, int32_t& id) {
    if (digits.empty() || digits.size() > 5) {
        return false;
    }
    int32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    if (value > TextPackBuilder::kMaxId) {
        return false;
    }
    id = value;
    return true;
}

}  // namespace

int32_t TextPackBuilder::fail(int32_t code, int32_t line, const std::string& message) {
    error_ = (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + message;
    return code;
}

int32_t TextPackBuilder::addText(int32_t id, std::string_view utf8) {
    if (id < 0 || id > kMaxId) {
        return fail(kErrSyntax, 0, "id " + std::to_string(id) + " out of range");
    }
    if (texts_.count(id) != 0) {
        return fail(kErrDuplicate, 0, "id " + std::to_string(id) + " given twice");
    }
    if (unitCount(utf8) < 0) {
        return fail(kErrText, 0,
                    "text of id " + std::to_string(id) + " is not 1- to 3-byte UTF-8 of at most " +
                        std::to_string(kMaxBytes) + " bytes");
    }
    texts_.emplace(id, std::string(utf8));
    return kOk;
}

int32_t TextPackBuilder::addSource(std::string_view source) {
    int32_t lineNumber = 0;
    std::string text;
    while (!source.empty()) {
        ++lineNumber;
        const size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Only the first tab separates; later ones belong to the text. This is why the line is not
        // cut by SourceRows::split().
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return fail(kErrSyntax, lineNumber, "no tab between id and text");
        }
        int32_t id = 0;
        if (!parseId(line.substr(0, tab), id)) {
            return fail(kErrSyntax, lineNumber,
                        "the id is not a number from 0 to " + std::to_string(kMaxId));
        }
        if (!SourceRows::unescape(line.substr(tab + 1), text)) {
            return fail(kErrSyntax, lineNumber, "a backslash other than \\n, \\t or \\\\");
        }
        const int32_t status = addText(id, text);
        if (status != kOk) {
            return fail(status, lineNumber, error_);
        }
    }
    return kOk;
}

// Offsets count from the start of the text block, not of the pack. With "A" for ids 0 and 2, count
// is 3: "A" takes 5 bytes at offset 0, the empty text for id 1 takes 4 at offset 5, and id 2
// reuses offset 0. The index holds 0, 5, 0, and the pack has 20 + 9 = 29 bytes.
std::vector<uint8_t> TextPackBuilder::build(uint32_t headerWord) const {
    const int32_t count = textCount();
    ByteStream index(8 + 4 * count);
    ByteStream data(256);
    std::map<std::string, int32_t> offsets;
    auto offsetOf = [&](const std::string& utf8) {
        const auto found = offsets.find(utf8);
        if (found != offsets.end()) {
            return found->second;
        }
        const int32_t offset = data.writePosition();
        // The texts were checked when added, so these writes only need memory.
        (void)data.writeShort(unitCount(utf8));
        (void)data.writeShort(static_cast<int32_t>(utf8.size()));
        (void)data.write(utf8.data(), static_cast<int32_t>(utf8.size()));
        offsets.emplace(utf8, offset);
        return offset;
    };
    (void)index.writeInt(static_cast<int32_t>(headerWord));
    (void)index.writeInt(count);
    const std::string empty;
    // Walks the ids without gaps, because a reader finds an id's offset by its position in the
    // index.
    for (int32_t id = 0; id < count; ++id) {
        const auto text = texts_.find(id);
        (void)index.writeInt(offsetOf(text == texts_.end() ? empty : text->second));
    }
    std::vector<uint8_t> pack(index.readPointer(), index.readPointer() + index.available());
    pack.insert(pack.end(), data.readPointer(), data.readPointer() + data.available());
    return pack;
}

}  // namespace kelvor
