/*
 * Reads and writes a small subset of XML as a tree of elements. Parsing is recursive descent: one
 * cursor moves forward through the text, and each nested element is a nested call that fills its
 * own node. Attribute values are decoded on the way in and escaped again on the way out, while
 * names are copied as they stand. A failure anywhere ends the whole parse, and the caller's tree
 * is replaced only after success.
 */
#include "platform/winapi/src/ProvisioningElement.h"

#include <cstdint>

namespace kelvor {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up count as name characters, so a name in multi-byte UTF-8 is taken whole
// without being decoded.
bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// Expects a code point already checked by the caller. For example 0x20ac falls in the three-byte
// range and becomes e2 82 ac.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// The character that the reference (the text between "&" and ";") stands for.
bool decodeReference(const std::string& reference, std::string& out) {
    static const std::pair<const char*, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [name, c] : kNamed) {
        if (reference == name) {
            out += c;
            return true;
        }
    }
    if (reference.size() < 2 || reference[0] != '#') {
        return false;
    }
    const bool hex = reference[1] == 'x';
    const size_t first = hex ? 2 : 1;
    // At least one digit and at most six: the largest result is 0xffffff, so code cannot overflow
    // before the range check below.
    if (first >= reference.size() || reference.size() - first > 6) {
        return false;
    }
    uint32_t code = 0;
    for (size_t i = first; i < reference.size(); ++i) {
        const char c = reference[i];
        // 16 marks a character that is no digit, since it fails the test below in either base.
        uint32_t digit = 16;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        if (hex && c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        if (hex && c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        if (digit >= (hex ? 16u : 10u)) {
            return false;
        }
        code = code * (hex ? 16 : 10) + digit;
    }
    // NUL, surrogates and values past the last code point stand for no character that could be
    // stored.
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return false;
    }
    appendUtf8(out, code);
    return true;
}

void appendEscaped(std::string& out, const std::string& value) {
    for (const char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // XML parsers turn raw tabs and line breaks in attribute values into spaces, so these
            // are written as references to keep them.
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
}

// Serves one parse: the cursor and the element count start at zero and are never reset. It keeps
// only a reference to the text, which must outlive it.
class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    bool document(ProvisioningElement& root) {
        if (!skipMisc()) {
            return false;
        }
        if (!element(root, 1)) {
            return false;
        }
        // Anything but space, declarations and comments after the root, such as a second root,
        // makes the document fail.
        return skipMisc() && at_ == text_.size();
    }

private:
    bool startsWith(const char* prefix) const {
        // The cursor never passes the end of the text, so compare does not throw; a remainder
        // shorter than the prefix simply compares unequal.
        return text_.compare(at_, std::char_traits<char>::length(prefix), prefix) == 0;
    }

    void skipSpace() {
        while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
    }

    // Skips what may stand outside the root: space, a declaration, comments.
    bool skipMisc() {
        // Stops with success at the first thing it does not know, leaving the cursor there for the
        // caller to judge.
        for (;;) {
            skipSpace();
            if (startsWith("<?")) {
                const size_t end = text_.find("?>", at_ + 2);
                if (end == std::string::npos) return false;
                at_ = end + 2;
            } else if (startsWith("<!--")) {
                if (!skipComment()) return false;
            } else {
                return true;
            }
        }
    }

    bool skipComment() {
        // The search starts behind the opening "<!--", so its own dashes cannot serve as the end
        // of the comment.
        const size_t end = text_.find("-->", at_ + 4);
        if (end == std::string::npos) return false;
        at_ = end + 3;
        return true;
    }

    bool name(std::string& out) {
        const size_t start = at_;
        while (at_ < text_.size() && isNameChar(text_[at_])) ++at_;
        out = text_.substr(start, at_ - start);
        return !out.empty();
    }

    bool attributeValue(std::string& out) {
        if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) return false;
        // The value ends only at the same kind of quote that opened it; the other kind is ordinary
        // text inside.
        const char quote = text_[at_++];
        out.clear();
        while (at_ < text_.size() && text_[at_] != quote) {
            const char c = text_[at_];
            if (c == '<') return false;
            if (c == '&') {
                const size_t end = text_.find(';', at_);
                // Bounds the reference to nine characters between "&" and ";". The longest useful
                // form, "#x10ffff", has eight.
                if (end == std::string::npos || end - at_ > 10 ||
                    !decodeReference(text_.substr(at_ + 1, end - at_ - 1), out)) {
                    return false;
                }
                at_ = end + 1;
            } else {
                out += c;
                ++at_;
            }
        }
        if (at_ >= text_.size()) return false;
        ++at_;
        return true;
    }

    // The element that starts at "<", with everything inside it up to its end tag.
    bool element(ProvisioningElement& element, size_t depth) {
        // Depth is 1 at the root, while the element count is shared by the whole recursion, so it
        // bounds the document and not just one branch.
        if (depth > ProvisioningElement::kMaxDepth ||
            ++elements_ > ProvisioningElement::kMaxElements || at_ >= text_.size() ||
            text_[at_] != '<') {
            return false;
        }
        ++at_;
        if (!name(element.name)) return false;
        for (;;) {
            // Remembers where the space began: if nothing was skipped, an attribute may not start
            // here, so a="1"b="2" is refused.
            const size_t before = at_;
            skipSpace();
            if (startsWith("/>")) {
                at_ += 2;
                return true;
            }
            if (startsWith(">")) {
                ++at_;
                break;
            }
            std::string key;
            std::string value;
            if (at_ == before || !name(key)) return false;
            skipSpace();
            if (!startsWith("=")) return false;
            ++at_;
            skipSpace();
            if (!attributeValue(value)) return false;
            // Repeated names are all kept in order; a look-up by name then finds the first.
            element.attributes.emplace_back(std::move(key), std::move(value));
        }
        for (;;) {
            while (at_ < text_.size() && text_[at_] != '<') ++at_;  // text carries nothing here
            if (at_ >= text_.size()) return false;
            if (startsWith("<!--")) {
                if (!skipComment()) return false;
            } else if (startsWith("</")) {
                at_ += 2;
                std::string end;
                // The end tag must repeat the start tag's name exactly, case included.
                if (!name(end) || end != element.name) return false;
                skipSpace();
                if (!startsWith(">")) return false;
                ++at_;
                return true;
            } else {
                // The child is added first and filled in place. Its reference stays valid, because
                // the nested call grows only the child's own list. Other markup, such as "<?" or
                // "<![CDATA[", fails there for want of a name.
                element.children.emplace_back();
                if (!this->element(element.children.back(), depth + 1)) return false;
            }
        }
    }

    const std::string& text_;
    size_t at_ = 0;
    size_t elements_ = 0;
};

}  // namespace

bool ProvisioningElement::parse(const std::string& text, ProvisioningElement& root) {
    // Parsed into a local tree, so root keeps its old content when the text is refused.
    ProvisioningElement parsed;
    if (!Reader(text).document(parsed)) {
        return false;
    }
    root = std::move(parsed);
    return true;
}

std::string ProvisioningElement::attribute(const std::string& key) const {
    for (const auto& [name, value] : attributes) {
        // Returns a copy; an attribute with an empty value looks the same to the caller as a
        // missing one.
        if (name == key) return value;
    }
    return std::string();
}

ProvisioningElement* ProvisioningElement::findChild(const std::string& childName,
                                                    const std::string& type) {
    for (ProvisioningElement& child : children) {
        // A child without a "type" attribute matches an empty type.
        if (child.name == childName && child.attribute("type") == type) return &child;
    }
    return nullptr;
}

const ProvisioningElement* ProvisioningElement::findChild(const std::string& childName,
                                                          const std::string& type) const {
    // Casting const away is sound here because the other overload only searches and changes
    // nothing.
    return const_cast<ProvisioningElement*>(this)->findChild(childName, type);
}

std::string ProvisioningElement::toXml() const {
    std::string out = "<" + name;
    for (const auto& [key, value] : attributes) {
        out += " " + key + "=\"";
        appendEscaped(out, value);
        out += "\"";
    }
    // An element without children is written in the short form, which reads back the same as a
    // start tag followed directly by its end tag.
    if (children.empty()) {
        return out + "/>";
    }
    out += ">";
    for (const ProvisioningElement& child : children) {
        out += child.toXml();
    }
    return out + "</" + name + ">";
}

}  // namespace kelvor
