/*
 * Keeps a registry tree as one text file of bracketed key sections and quoted value names. Loading
 * reads the whole file, then goes through it line by line: a section line selects or makes a key,
 * and each value line after it is stored in that key. Storing formats the whole tree, writes it to
 * a second file and renames that over the old one. Inside the tree, texts are UTF-16 and value
 * data is raw little-endian bytes; the file itself is UTF-8. Name comparison folds ASCII letters
 * only, and the index used while parsing must agree with the later look-ups on this.
 */
#include "platform/winapi/src/RegistryFile.h"

#include "foundation/Utf8.h"
#include "platform/winapi/src/DeviceFolder.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <unordered_map>

namespace kelvor {
namespace {

// The position of a name here is also the position of its key in the roots vector, for reading and
// for writing.
const char* const kRootNames[RegistryFile::kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                          "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// A registry is mostly ASCII: its bytes widen one to one, without the decoder's per-character
// work, which a large file read again for every change would pay many times over.
bool isAscii(std::string_view text) {
    const char* const end = text.data() + text.size();
    for (const char* c = text.data(); c != end; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool toUtf16(std::string_view text, std::u16string& out) {
    out.clear();
    if (text.empty()) {
        return true;
    }
    // The casts to int32_t below rely on this bound.
    if (text.size() > RegistryFile::kMaxFileBytes) {
        return false;
    }
    if (isAscii(text)) {
        out.resize(text.size());
        char16_t* unit = out.data();
        for (const char c : text) {
            *unit++ = static_cast<char16_t>(c);
        }
        return true;
    }
    int32_t length = 0;
    // Decodes in two passes: the first checks the text and gives the unit count, the second fills
    // storage of just that size.
    if (!utf8ToWideLength(text.data(), static_cast<int32_t>(text.size()), length)) {
        return false;
    }
    out.resize(static_cast<size_t>(length));
    return utf8ToWide(text.data(), static_cast<int32_t>(text.size()), out.data(), length);
}

// Reads a quoted text at pos (which is at the opening quote) and moves pos past the closing one.
// The runs between escapes are copied whole.
bool readQuoted(std::string_view line, size_t& pos, std::string& out) {
    // On failure pos stays where it was, and out may hold the part read so far.
    out.clear();
    if (pos >= line.size() || line[pos] != '"') {
        return false;
    }
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* run = begin + pos + 1;
    for (const char* c = run; c != end; ++c) {
        if (*c == '"') {
            out.append(run, c);
            pos = static_cast<size_t>(c + 1 - begin);
            return true;
        }
        // Only a backslash or a quote may follow a backslash. For a\"b the run "a" is copied, then
        // the next run starts at the quote; stepping c onto it keeps the loop from taking it for
        // the closing one.
        if (*c == '\\') {
            out.append(run, c);
            if (c + 1 == end || (c[1] != '\\' && c[1] != '"')) {
                return false;
            }
            run = ++c;  // the escaped character starts the next run
        }
    }
    return false;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The value's bytes are written through a pointer into storage sized once: a value may fill
// most of the file.
bool parseText(std::string_view text, RegistryValue& value) {
    size_t pos = 0;
    std::string raw;
    std::u16string units;
    // The closing quote must be the last character, so text trailing after it makes the line
    // invalid.
    if (!readQuoted(text, pos, raw) || pos != text.size() || !toUtf16(raw, units)) {
        return false;
    }
    value.type = 1;  // REG_SZ, stored with its NUL unit
    // The buffer starts zeroed and has room for one unit more than the text, which leaves the NUL
    // in place: "AB" becomes 41 00 42 00 00 00.
    value.data.assign((units.size() + 1) * 2, 0);
    uint8_t* byte = value.data.data();
    const char16_t* const end = units.data() + units.size();
    for (const char16_t* unit = units.data(); unit != end; ++unit) {
        *byte++ = static_cast<uint8_t>(*unit & 0xff);
        *byte++ = static_cast<uint8_t>(*unit >> 8);
    }
    return true;
}

bool parseNumber(std::string_view digits, RegistryValue& value) {
    // One to eight digits, so the shifts below cannot push a digit out of the 32 bits.
    if (digits.empty() || digits.size() > 8) {
        return false;
    }
    uint32_t number = 0;
    for (const char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            return false;
        }
        number = (number << 4) | static_cast<uint32_t>(digit);
    }
    value.type = 4;  // REG_DWORD, little-endian
    value.data.assign(4, 0);
    // The lowest byte goes first: "dword:1f" is stored as 1f 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        value.data[static_cast<size_t>(shift / 8)] = static_cast<uint8_t>(number >> shift);
    }
    return true;
}

// Pairs of hex digits, each but the last followed by a comma.
bool parseBytes(std::string_view bytes, RegistryValue& value) {
    value.type = 3;  // REG_BINARY
    if (bytes.empty()) {
        return true;
    }
    // n bytes take 3n - 1 characters: "0a,ff" has 5, and (5 + 1) / 3 gives 2 bytes. A trailing
    // comma or half a pair fails here, which also keeps the read of the second digit in range.
    if (bytes.size() % 3 != 2) {
        return false;
    }
    value.data.assign((bytes.size() + 1) / 3, 0);
    uint8_t* out = value.data.data();
    for (size_t pos = 0; pos < bytes.size(); pos += 3) {
        const int high = hexDigit(bytes[pos]);
        const int low = hexDigit(bytes[pos + 1]);
        if (high < 0 || low < 0 || (pos + 2 < bytes.size() && bytes[pos + 2] != ',')) {
            return false;
        }
        *out++ = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

bool parseData(std::string_view text, RegistryValue& value) {
    // The start of the text decides the type. The prefixes must match exactly, in lower case and
    // with no space before them. Clearing first matters for an empty "hex:", which adds no bytes.
    value.data.clear();
    if (!text.empty() && text[0] == '"') {
        return parseText(text, value);
    }
    constexpr std::string_view kNumber = "dword:";
    constexpr std::string_view kBytes = "hex:";
    if (text.substr(0, kNumber.size()) == kNumber) {
        return parseNumber(text.substr(kNumber.size()), value);
    }
    if (text.substr(0, kBytes.size()) == kBytes) {
        return parseBytes(text.substr(kBytes.size()), value);
    }
    return false;
}

// The names compare without regard to ASCII case: the index of a name is its upper-case form.
std::u16string foldedName(const std::u16string& name) {
    // Has to fold just as sameName does; otherwise names that a look-up treats as equal could end
    // up as two entries.
    std::u16string folded = name;
    for (char16_t& unit : folded) {
        if (unit >= u'a' && unit <= u'z') {
            unit = static_cast<char16_t>(unit - 32);
        }
    }
    return folded;
}

// The subkeys and values of the keys read so far, by name: a section or value names an existing
// one in one look-up, so that a key of many subkeys or values reads in time linear in the file.
class ParsedNames {
public:
    RegistryKey* subkey(RegistryKey& parent, const std::u16string& name) {
        // A reference into the index: a new name yields a null slot, which the assignment below
        // fills. The spelling seen first is the one the key keeps.
        RegistryKey*& found = subkeys_[&parent][foldedName(name)];
        if (found == nullptr) {
            // Each subkey has its own allocation, so its address stays valid as an index key while
            // the parent's list grows.
            parent.subkeys.push_back(std::make_unique<RegistryKey>());
            parent.subkeys.back()->name = name;
            found = parent.subkeys.back().get();
        }
        return found;
    }
    // A later value of the same name replaces the earlier one in its place.
    void setValue(RegistryKey& key, RegistryValue&& value) {
        // The index holds a position rather than a pointer, because growing key.values may move
        // the values. The size before the push is the position a new value will get.
        const auto [slot, added] =
            values_[&key].try_emplace(foldedName(value.name), key.values.size());
        if (added) {
            key.values.push_back(std::move(value));
        } else {
            key.values[slot->second] = std::move(value);
        }
    }

private:
    std::unordered_map<const RegistryKey*, std::unordered_map<std::u16string, RegistryKey*>>
        subkeys_;
    std::unordered_map<const RegistryKey*, std::unordered_map<std::u16string, size_t>> values_;
};

// "ROOT\a\b" to its key, made with its parents.
RegistryKey* openSection(std::string_view path, std::vector<RegistryKey>& roots,
                         ParsedNames& names) {
    const size_t firstSeparator = path.find('\\');
    const std::string_view rootName = path.substr(0, firstSeparator);
    RegistryKey* key = nullptr;
    for (int32_t i = 0; i < RegistryFile::kRootCount; ++i) {
        if (rootName == kRootNames[i]) {
            key = &roots[static_cast<size_t>(i)];
        }
    }
    // A path that is only a root name gives the root itself; an unknown root gives null. Root
    // names, unlike the names below them, must match in case.
    if (key == nullptr || firstSeparator == std::string_view::npos) {
        return key;
    }
    size_t depth = 0;
    size_t begin = firstSeparator + 1;
    for (;;) {
        const size_t end = path.find('\\', begin);
        std::u16string name;
        // An empty name covers both a doubled and a trailing separator. The length limit counts
        // UTF-16 units, not bytes of the file.
        if (!toUtf16(path.substr(begin, end == std::string_view::npos ? end : end - begin),
                     name) ||
            name.empty() || name.size() > RegistryFile::kMaxKeyName ||
            ++depth > RegistryFile::kMaxDepth) {
            return nullptr;
        }
        key = names.subkey(*key, name);
        if (end == std::string_view::npos) {
            return key;
        }
        begin = end + 1;
    }
}

std::string toUtf8(std::u16string_view text) {
    // One unit outside ASCII hands the whole text to the full encoder; otherwise each unit narrows
    // to one byte.
    for (const char16_t unit : text) {
        if (unit >= 0x80) {
            return utf8Of(text);
        }
    }
    std::string narrow(text.size(), '\0');
    char* out = narrow.data();
    for (const char16_t unit : text) {
        *out++ = static_cast<char>(unit);
    }
    return narrow;
}

std::string quoted(std::u16string_view text) {
    const std::string utf8 = toUtf8(text);
    std::string out;
    out.reserve(utf8.size() + 2);
    out.push_back('"');
    const char* run = utf8.data();
    const char* const end = run + utf8.size();
    for (const char* c = run; c != end; ++c) {
        // The inverse of readQuoted: a\b is written as "a\\b", quotes included.
        if (*c == '\\' || *c == '"') {
            out.append(run, c);
            out.push_back('\\');
            run = c;  // the character itself starts the next run
        }
    }
    out.append(run, end);
    out.push_back('"');
    return out;
}

std::string formatData(const RegistryValue& value) {
    static const char kDigits[] = "0123456789abcdef";
    if (value.type == 1 || value.type == 2) {  // texts, without their NUL unit
        // Takes units up to the first NUL or the end of the data; an odd last byte is left out by
        // the division.
        std::u16string units(value.data.size() / 2, u'\0');
        size_t length = 0;
        const uint8_t* byte = value.data.data();
        while (length < units.size()) {
            const auto unit = static_cast<char16_t>(byte[0] | byte[1] << 8);
            if (unit == u'\0') {
                break;
            }
            units[length++] = unit;
            byte += 2;
        }
        units.resize(length);
        return quoted(units);
    }
    // A number whose data is not four bytes long cannot be shown as a dword and takes the hex form
    // below.
    if (value.type == 4 && value.data.size() == 4) {
        std::string out = "dword:";
        // The highest byte is stored last but printed first, so 1f 00 00 00 gives
        // "dword:0000001f".
        for (int i = 3; i >= 0; --i) {
            out.push_back(kDigits[value.data[static_cast<size_t>(i)] >> 4]);
            out.push_back(kDigits[value.data[static_cast<size_t>(i)] & 0xf]);
        }
        return out;
    }
    std::string out = "hex:";
    if (value.data.empty()) {
        return out;
    }
    // Filled with commas, of which only the digit places are then overwritten: two bytes give 4 +
    // 6 - 1 = 9 characters, as in "hex:0a,ff". Without the early return above, empty data would
    // cut off the colon.
    out.resize(4 + value.data.size() * 3 - 1, ',');
    char* digit = out.data() + 4;
    for (const uint8_t byte : value.data) {
        digit[0] = kDigits[byte >> 4];
        digit[1] = kDigits[byte & 0xf];
        digit += 3;
    }
    return out;
}

// The key's section (a root only when it holds values), then its subkeys', in tree order, so
// that the text reads back as the same tree.
void formatKey(const RegistryKey& key, const std::string& path, bool root, std::string& text) {
    // A subkey gets its section line even without values, as nothing else in the text would record
    // an empty key.
    if (!root || !key.values.empty()) {
        text += "[" + path + "]\n";
        for (const RegistryValue& value : key.values) {
            text += quoted(value.name) + "=" + formatData(value) + "\n";
        }
    }
    for (const auto& subkey : key.subkeys) {
        formatKey(*subkey, path + "\\" + utf8Of(subkey->name), false, text);
    }
}

}  // namespace

const RegistryKey* RegistryKey::findSubkey(const std::u16string& wanted) const {
    // Searches in order, comparing without regard to ASCII case. The result belongs to this key
    // and must not be used after the subkey is removed.
    for (const auto& subkey : subkeys) {
        if (RegistryFile::sameName(subkey->name, wanted)) {
            return subkey.get();
        }
    }
    return nullptr;
}

const RegistryValue* RegistryKey::findValue(const std::u16string& wanted) const {
    for (const RegistryValue& value : values) {
        if (RegistryFile::sameName(value.name, wanted)) {
            // Points into the vector, so adding or removing values can invalidate it.
            return &value;
        }
    }
    return nullptr;
}

bool RegistryFile::sameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        x = (x >= u'a' && x <= u'z') ? static_cast<char16_t>(x - 32) : x;
        y = (y >= u'a' && y <= u'z') ? static_cast<char16_t>(y - 32) : y;
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool RegistryFile::parse(const std::string& text, std::vector<RegistryKey>& roots) {
    roots.clear();
    // All roots exist from the start, even for an empty text. When parsing fails, roots may hold
    // part of the tree, so it is usable only on success.
    roots.resize(kRootCount);
    ParsedNames names;
    RegistryKey* current = nullptr;
    const std::string_view all(text);
    for (size_t next = 0; next < all.size();) {
        const size_t newline = all.find('\n', next);
        std::string_view line =
            all.substr(next, newline == std::string_view::npos ? newline : newline - next);
        // A last line without a newline is read like the others and ends the loop.
        next = newline == std::string_view::npos ? all.size() : newline + 1;
        // Removing the carriage return here lets files with CR LF line ends read the same as those
        // with LF.
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos || line[start] == ';' || line[start] == '#') {
            continue;
        }
        line.remove_prefix(start);
        if (line[0] == '[') {
            // The size test refuses "[]", which names no key.
            if (line.back() != ']' || line.size() < 3) {
                return false;
            }
            current = openSection(line.substr(1, line.size() - 2), roots, names);
            if (current == nullptr) {
                return false;
            }
            continue;
        }
        size_t pos = 0;
        std::string rawName;
        RegistryValue value;
        // The tests run in an order they depend on: pos is meaningful only once the name has been
        // read. A value before the first section is refused, and so is any space around "=". An
        // empty name, written "", is allowed.
        if (current == nullptr || !readQuoted(line, pos, rawName) || pos >= line.size() ||
            line[pos] != '=' || !toUtf16(rawName, value.name) ||
            value.name.size() > kMaxValueName || !parseData(line.substr(pos + 1), value)) {
            return false;
        }
        names.setValue(*current, std::move(value));
    }
    return true;
}

bool RegistryFile::load(std::shared_ptr<const std::vector<RegistryKey>>& roots) {
    // Builds a fresh tree and hands it over only when complete: on failure the caller keeps its
    // old pointer, and holders of the earlier tree are not disturbed.
    auto tree = std::make_shared<std::vector<RegistryKey>>();
    if (!load(*tree)) {
        return false;
    }
    roots = tree;
    return true;
}

bool RegistryFile::load(std::vector<RegistryKey>& roots) {
    std::string text;
    return readText(text) && parse(text, roots);
}

bool RegistryFile::readText(std::string& text) {
    text.clear();
    std::ifstream file(DeviceFolder::path() + "/registry.txt", std::ios::binary);
    // A file that cannot be opened counts as an empty registry, as on a first start.
    if (!file) {
        return true;
    }
    // The file is replaced whole by a rename, never written in place: the size read here is
    // the size of the text that follows.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || static_cast<uint64_t>(size) > kMaxFileBytes || !file) {
        return false;
    }
    std::string read(static_cast<size_t>(size), '\0');
    file.read(read.data(), size);
    // Fewer bytes than measured, or more left after them, mean the size does not fit the content,
    // and the text is refused rather than parsed in part.
    if (file.gcount() != size || file.peek() != std::ifstream::traits_type::eof()) {
        return false;
    }
    text = std::move(read);
    return true;
}

std::string RegistryFile::format(const std::vector<RegistryKey>& roots) {
    std::string text;
    // Roots past the known names have no section name and are not written.
    for (size_t i = 0; i < roots.size() && i < static_cast<size_t>(kRootCount); ++i) {
        formatKey(roots[i], kRootNames[i], true, text);
    }
    return text;
}

bool RegistryFile::store(const std::vector<RegistryKey>& roots) {
    const std::string text = format(roots);
    // The same limit as when reading, so a file that is stored is not refused for its size at the
    // next load.
    if (text.size() > kMaxFileBytes) {
        return false;
    }
    const std::string path = DeviceFolder::path() + "/registry.txt";
    // Lies in the same folder as the real file, so the rename stays within one file system and
    // replaces the old text in one step. The name is fixed, so two stores must not overlap.
    const std::string fresh = path + ".new";
    {
        std::ofstream file(fresh, std::ios::binary | std::ios::trunc);
        file << text;
        // Flushing brings a write error, such as a full disk, to light while the old file is still
        // in place. The end of this block closes the stream before the rename.
        file.flush();
        if (!file) {
            std::remove(fresh.c_str());
            return false;
        }
    }
    if (std::rename(fresh.c_str(), path.c_str()) != 0) {
        std::remove(fresh.c_str());
        return false;
    }
    return true;
}

}  // namespace kelvor
