#include "platform/winapi/src/RegistryFile.h"

#include "foundation/Utf8.h"
#include "platform/winapi/src/DeviceFolder.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kelvor {
namespace {

const char* const kRootNames[RegistryFile::kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                          "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

bool toUtf16(const std::string& text, std::u16string& out) {
    out.clear();
    if (text.empty()) {
        return true;
    }
    int32_t length = 0;
    if (text.size() > RegistryFile::kMaxFileBytes ||
        !utf8ToWideLength(text.data(), static_cast<int32_t>(text.size()), length)) {
        return false;
    }
    out.resize(static_cast<size_t>(length));
    return utf8ToWide(text.data(), static_cast<int32_t>(text.size()), out.data(), length);
}

// Reads a quoted text at pos (which is at the opening quote) and moves pos past the closing one.
bool readQuoted(const std::string& line, size_t& pos, std::string& out) {
    out.clear();
    if (pos >= line.size() || line[pos] != '"') {
        return false;
    }
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (pos + 1 >= line.size() || (line[pos + 1] != '\\' && line[pos + 1] != '"')) {
                return false;
            }
            ++pos;
        }
        out.push_back(line[pos]);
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

bool parseData(const std::string& text, RegistryValue& value) {
    value.data.clear();
    if (!text.empty() && text[0] == '"') {
        size_t pos = 0;
        std::string raw;
        std::u16string units;
        if (!readQuoted(text, pos, raw) || pos != text.size() || !toUtf16(raw, units)) {
            return false;
        }
        value.type = 1;  // REG_SZ, stored with its NUL unit
        units.push_back(u'\0');
        for (const char16_t unit : units) {
            value.data.push_back(static_cast<uint8_t>(unit & 0xff));
            value.data.push_back(static_cast<uint8_t>(unit >> 8));
        }
        return true;
    }
    if (text.rfind("dword:", 0) == 0) {
        const std::string digits = text.substr(6);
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
        for (int shift = 0; shift < 32; shift += 8) {
            value.data.push_back(static_cast<uint8_t>(number >> shift));
        }
        return true;
    }
    if (text.rfind("hex:", 0) == 0) {
        value.type = 3;  // REG_BINARY
        const std::string bytes = text.substr(4);
        size_t pos = 0;
        while (pos < bytes.size()) {
            if (pos + 2 > bytes.size() || hexDigit(bytes[pos]) < 0 ||
                hexDigit(bytes[pos + 1]) < 0) {
                return false;
            }
            value.data.push_back(
                static_cast<uint8_t>(hexDigit(bytes[pos]) * 16 + hexDigit(bytes[pos + 1])));
            pos += 2;
            if (pos < bytes.size() && bytes[pos++] != ',') {
                return false;
            }
            if (pos == bytes.size() && bytes.back() == ',') {
                return false;
            }
        }
        return true;
    }
    return false;
}

RegistryKey* findOrAddSubkey(RegistryKey& parent, const std::u16string& name) {
    for (auto& subkey : parent.subkeys) {
        if (RegistryFile::sameName(subkey->name, name)) {
            return subkey.get();
        }
    }
    parent.subkeys.push_back(std::make_unique<RegistryKey>());
    parent.subkeys.back()->name = name;
    return parent.subkeys.back().get();
}

// "ROOT\a\b" to its key, made with its parents.
RegistryKey* openSection(const std::string& path, std::vector<RegistryKey>& roots) {
    const size_t firstSeparator = path.find('\\');
    const std::string rootName = path.substr(0, firstSeparator);
    RegistryKey* key = nullptr;
    for (int32_t i = 0; i < RegistryFile::kRootCount; ++i) {
        if (rootName == kRootNames[i]) {
            key = &roots[static_cast<size_t>(i)];
        }
    }
    if (key == nullptr || firstSeparator == std::string::npos) {
        return key;
    }
    size_t depth = 0;
    size_t begin = firstSeparator + 1;
    for (;;) {
        const size_t end = path.find('\\', begin);
        std::u16string name;
        if (!toUtf16(path.substr(begin, end == std::string::npos ? end : end - begin), name) ||
            name.empty() || name.size() > RegistryFile::kMaxKeyName ||
            ++depth > RegistryFile::kMaxDepth) {
            return nullptr;
        }
        key = findOrAddSubkey(*key, name);
        if (end == std::string::npos) {
            return key;
        }
        begin = end + 1;
    }
}

std::string quoted(const std::u16string& text) {
    std::string out = "\"";
    for (const char c : utf8Of(text)) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out + "\"";
}

std::string formatData(const RegistryValue& value) {
    static const char kDigits[] = "0123456789abcdef";
    if (value.type == 1 || value.type == 2) {  // texts, without their NUL unit
        std::u16string units;
        for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
            const auto unit = static_cast<char16_t>(value.data[i] | value.data[i + 1] << 8);
            if (unit == u'\0') {
                break;
            }
            units.push_back(unit);
        }
        return quoted(units);
    }
    if (value.type == 4 && value.data.size() == 4) {
        std::string out = "dword:";
        for (int i = 3; i >= 0; --i) {
            out.push_back(kDigits[value.data[static_cast<size_t>(i)] >> 4]);
            out.push_back(kDigits[value.data[static_cast<size_t>(i)] & 0xf]);
        }
        return out;
    }
    std::string out = "hex:";
    for (size_t i = 0; i < value.data.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        out.push_back(kDigits[value.data[i] >> 4]);
        out.push_back(kDigits[value.data[i] & 0xf]);
    }
    return out;
}

// The key's section (a root only when it holds values), then its subkeys', in tree order, so
// that the text reads back as the same tree.
void formatKey(const RegistryKey& key, const std::string& path, bool root, std::string& text) {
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
    roots.resize(kRootCount);
    RegistryKey* current = nullptr;
    std::istringstream input(text);
    std::string line;
    while (std::getline(input, line)) {
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == ';' || line[start] == '#') {
            continue;
        }
        line.erase(0, start);
        if (line[0] == '[') {
            if (line.back() != ']' || line.size() < 3) {
                return false;
            }
            current = openSection(line.substr(1, line.size() - 2), roots);
            if (current == nullptr) {
                return false;
            }
            continue;
        }
        size_t pos = 0;
        std::string rawName;
        RegistryValue value;
        if (current == nullptr || !readQuoted(line, pos, rawName) || pos >= line.size() ||
            line[pos] != '=' || !toUtf16(rawName, value.name) ||
            value.name.size() > kMaxValueName || !parseData(line.substr(pos + 1), value)) {
            return false;
        }
        bool replaced = false;
        for (RegistryValue& existing : current->values) {
            if (sameName(existing.name, value.name)) {
                existing = value;
                replaced = true;
            }
        }
        if (!replaced) {
            current->values.push_back(std::move(value));
        }
    }
    return true;
}

bool RegistryFile::load(std::shared_ptr<const std::vector<RegistryKey>>& roots) {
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
    if (file.gcount() != size || file.peek() != std::ifstream::traits_type::eof()) {
        return false;
    }
    text = std::move(read);
    return true;
}

std::string RegistryFile::format(const std::vector<RegistryKey>& roots) {
    std::string text;
    for (size_t i = 0; i < roots.size() && i < static_cast<size_t>(kRootCount); ++i) {
        formatKey(roots[i], kRootNames[i], true, text);
    }
    return text;
}

bool RegistryFile::store(const std::vector<RegistryKey>& roots) {
    const std::string text = format(roots);
    if (text.size() > kMaxFileBytes) {
        return false;
    }
    const std::string path = DeviceFolder::path() + "/registry.txt";
    const std::string fresh = path + ".new";
    {
        std::ofstream file(fresh, std::ios::binary | std::ios::trunc);
        file << text;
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
