#include "platform/wince/ProvisioningDocument.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "platform/wince/AccessPointConfig.h"

namespace kelvor {
namespace {

constexpr char16_t kProxyTemplate[] =
    u"<characteristic type=\"CM_ProxyEntries\"><characteristic type=\"HTTP\">"
    u"<parm name=\"SrcId\" value=\"%s\" />"
    u"<parm name=\"DestId\" value=\"{436EF144-B4FB-4863-A041-8F905A62C572}\" />"
    u"<parm name=\"Proxy\" value=\"%s:%d\" /><parm name=\"Type\" value=\"1\" />"
    u"<parm name=\"Enable\" value=\"1\" /><parm name=\"UserName\" value=\"%s\" />"
    u"<parm name=\"Password\" value=\"%s\" /></characteristic></characteristic>";

constexpr char16_t kNetworkTemplate[] =
    u"<wap-provisioningdoc><characteristic type=\"CM_Networks\"><characteristic type=\"%s\">"
    u"<parm name=\"DestId\" value=\"%s\" /></characteristic></characteristic>%s"
    u"<characteristic type=\"CM_GPRSEntries\"><characteristic type=\"%s\">"
    u"<parm name=\"DestId\" value=\"%s\" /><parm name=\"Enabled\" value=\"1\" />"
    u"<characteristic type=\"DevSpecificCellular\">"
    u"<parm name=\"GPRSInfoAccessPointName\" value=\"%s\" /></characteristic>"
    u"</characteristic></characteristic></wap-provisioningdoc>";

// The template with each "%s" or "%d" replaced by the next value, in order.
std::u16string fill(const char16_t* pattern, std::initializer_list<const std::u16string*> values) {
    std::u16string out;
    auto next = values.begin();
    for (const char16_t* at = pattern; *at != 0; ++at) {
        if (at[0] == u'%' && (at[1] == u's' || at[1] == u'd') && next != values.end()) {
            out += **next++;
            ++at;
        } else {
            out += *at;
        }
    }
    return out;
}

std::u16string decimal(int32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// One tag of a document: a start, end or empty-element tag with its attributes.
struct Tag {
    bool end = false;
    bool empty = false;
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;

    std::u16string attribute(const std::u16string& key) const {
        for (const auto& [name, value] : attributes) {
            if (name == key) return value;
        }
        return std::u16string();
    }
};

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

bool isNameChar(char16_t c) {
    return !isSpace(c) && c != u'=' && c != u'>' && c != u'/' && c != u'<' && c != u'"' &&
           c != u'\'';
}

// The character that a reference names ("amp", "#38", "#x26"); false for any other.
bool decodeReference(const std::u16string& reference, std::u16string& out) {
    static const std::pair<const char16_t*, char16_t> kNamed[] = {
        {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}};
    for (const auto& [name, c] : kNamed) {
        if (reference == name) {
            out += c;
            return true;
        }
    }
    if (reference.size() < 2 || reference[0] != u'#') {
        return false;
    }
    const bool hex = reference[1] == u'x';
    const uint32_t base = hex ? 16 : 10;
    uint32_t code = 0;
    for (size_t i = hex ? 2 : 1; i < reference.size(); ++i) {
        const char16_t c = reference[i];
        uint32_t digit = 16;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        if (digit >= base || code > 0x10ffff) return false;
        code = code * base + digit;
    }
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return false;
    }
    if (code >= 0x10000) {
        code -= 0x10000;
        out += static_cast<char16_t>(0xd800 + (code >> 10));
        out += static_cast<char16_t>(0xdc00 + (code & 0x3ff));
    } else {
        out += static_cast<char16_t>(code);
    }
    return true;
}

// Reads the next tag from at on, skipping text, the declaration and comments; false at the end
// of the text or at a damaged tag.
bool nextTag(const std::u16string& text, size_t& at, Tag& tag) {
    for (;;) {
        at = text.find(u'<', at);
        if (at == std::u16string::npos) return false;
        if (text.compare(at, 4, u"<!--") == 0) {
            const size_t end = text.find(u"-->", at + 4);
            if (end == std::u16string::npos) return false;
            at = end + 3;
        } else if (text.compare(at, 2, u"<?") == 0) {
            const size_t end = text.find(u"?>", at + 2);
            if (end == std::u16string::npos) return false;
            at = end + 2;
        } else {
            break;
        }
    }
    tag = Tag();
    ++at;
    if (at < text.size() && text[at] == u'/') {
        tag.end = true;
        ++at;
    }
    const size_t nameStart = at;
    while (at < text.size() && isNameChar(text[at])) ++at;
    tag.name = text.substr(nameStart, at - nameStart);
    if (tag.name.empty()) return false;
    for (;;) {
        while (at < text.size() && isSpace(text[at])) ++at;
        if (at >= text.size()) return false;
        if (text[at] == u'>') {
            ++at;
            return true;
        }
        if (text.compare(at, 2, u"/>") == 0 && !tag.end) {
            tag.empty = true;
            at += 2;
            return true;
        }
        if (tag.end) return false;
        const size_t keyStart = at;
        while (at < text.size() && isNameChar(text[at])) ++at;
        std::u16string key = text.substr(keyStart, at - keyStart);
        while (at < text.size() && isSpace(text[at])) ++at;
        if (key.empty() || at >= text.size() || text[at] != u'=') return false;
        ++at;
        while (at < text.size() && isSpace(text[at])) ++at;
        if (at >= text.size() || (text[at] != u'"' && text[at] != u'\'')) return false;
        const char16_t quote = text[at++];
        std::u16string value;
        while (at < text.size() && text[at] != quote) {
            if (text[at] == u'&') {
                const size_t end = text.find(u';', at);
                if (end == std::u16string::npos || end - at > 10 ||
                    !decodeReference(text.substr(at + 1, end - at - 1), value)) {
                    return false;
                }
                at = end + 1;
            } else if (text[at] == u'<') {
                return false;
            } else {
                value += text[at++];
            }
        }
        if (at >= text.size()) return false;
        ++at;
        tag.attributes.emplace_back(std::move(key), std::move(value));
    }
}

}  // namespace

const std::u16string& ProvisioningDocument::gprsQuery() {
    static const std::u16string kQuery =
        u"<wap-provisioningdoc>\t\t\t\t\t\t\t   <characteristic-query type=\"CM_GPRSEntries\"/>"
        u"\t\t\t\t\t\t\t   </wap-provisioningdoc>";
    return kQuery;
}

std::vector<ProvisioningDocument::GprsEntry> ProvisioningDocument::gprsEntries(
    const std::u16string& answer) {
    std::vector<GprsEntry> entries;
    // Depths of the open elements: the list's and the entry's (0: none open).
    size_t depth = 0;
    size_t listDepth = 0;
    size_t entryDepth = 0;
    bool listSeen = false;
    GprsEntry entry;
    bool hasDestId = false;
    bool cellular = false;
    size_t at = 0;
    Tag tag;
    while (nextTag(answer, at, tag)) {
        if (tag.end) {
            if (depth == 0) break;
            if (entryDepth != 0 && depth == entryDepth) {
                if (hasDestId && cellular && entry.destId.size() <= kMaxDestIdChars) {
                    if (entry.name.size() > kMaxEntryNameChars) {
                        entry.name.resize(kMaxEntryNameChars);
                    }
                    entries.push_back(entry);
                }
                entryDepth = 0;
            }
            if (depth == listDepth) {
                break;  // only the first list counts
            }
            --depth;
            continue;
        }
        const size_t level = depth + 1;  // this element's depth
        const bool characteristic = tag.name == u"characteristic";
        if (!listSeen && characteristic && tag.attribute(u"type") == u"CM_GPRSEntries") {
            listSeen = true;
            listDepth = level;
            if (tag.empty) break;
        } else if (listDepth != 0 && level == listDepth + 1 && characteristic && !tag.empty) {
            entryDepth = level;
            entry = GprsEntry{std::u16string(), tag.attribute(u"type")};
            hasDestId = false;
            cellular = false;
        } else if (entryDepth != 0) {
            if (characteristic && tag.attribute(u"type") == u"DevSpecificCellular") {
                cellular = true;
            } else if (tag.name == u"parm" && tag.attribute(u"name") == u"DestId" && !hasDestId) {
                hasDestId = true;
                entry.destId = tag.attribute(u"value");
            }
        }
        if (!tag.empty) {
            depth = level;
        }
    }
    return entries;
}

bool ProvisioningDocument::escape(const std::u16string& value, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        switch (c) {
            case u'&':
                out += u"&amp;";
                continue;
            case u'<':
                out += u"&lt;";
                continue;
            case u'>':
                out += u"&gt;";
                continue;
            case u'"':
                out += u"&quot;";
                continue;
            case u'\'':
                out += u"&apos;";
                continue;
            case u'\t':
                out += u"&#9;";
                continue;
            case u'\n':
                out += u"&#10;";
                continue;
            case u'\r':
                out += u"&#13;";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0xfffe || c == 0xffff || (c >= 0xdc00 && c <= 0xdfff)) {
            return false;
        }
        if (c >= 0xd800 && c <= 0xdbff) {
            if (i + 1 >= value.size() || value[i + 1] < 0xdc00 || value[i + 1] > 0xdfff) {
                return false;
            }
            out += c;
            out += value[++i];
            continue;
        }
        out += c;
    }
    return true;
}

bool ProvisioningDocument::networkDocument(const AccessPointConfig& config,
                                           const std::u16string& idText, std::u16string& document) {
    std::u16string name;
    std::u16string accessPoint;
    std::u16string host;
    std::u16string user;
    std::u16string password;
    if (!escape(config.networkName, name) || !escape(config.accessPointName, accessPoint) ||
        !escape(config.proxyHost, host) || !escape(config.userName, user) ||
        !escape(config.password, password)) {
        return false;
    }
    std::u16string proxy;
    if (config.proxyEnabled) {
        const std::u16string port = decimal(config.proxyPort);
        proxy = fill(kProxyTemplate, {&idText, &host, &port, &user, &password});
    }
    std::u16string text =
        fill(kNetworkTemplate, {&name, &idText, &proxy, &name, &idText, &accessPoint});
    if ((text.size() + 1) * sizeof(char16_t) > kBufferBytes) {
        return false;
    }
    document = std::move(text);
    return true;
}

}  // namespace kelvor
