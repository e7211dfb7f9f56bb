/*
 * Turns text messages into line-based text and back. An outbox record is built by format and read
 * by parseOutbox, with the type names and hex digits converted by the helpers below; an inbox file
 * is built by formatInbox and taken apart by parseInbox. Both readers match a line's leading word
 * through valueOf, and outbox texts and inbox subjects pass through escape and unescape so that
 * each fits on one line. The code opens no file and keeps no state: callers pass in whole contents
 * and get strings or records back.
 */
#include "platform/winapi/src/SmsRecord.h"

#include <cstdlib>
#include <sstream>

namespace kelvor {
namespace {

std::string hexOf(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

int digitOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads pairs of digits and stops at the first pair that is not hex, keeping the bytes before it:
// "05zz04" gives the single byte 5. An odd last digit is dropped.
std::vector<uint8_t> bytesOf(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = digitOf(hex[i]);
        const int low = digitOf(hex[i + 1]);
        if (high < 0 || low < 0) {
            break;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::string typeName(uint32_t type) {
    return type == 0 ? "unknown" : type == 1 ? "international" : std::to_string(type);
}

uint32_t typeOf(const std::string& name) {
    if (name == "unknown") return 0;
    if (name == "international") return 1;
    // A name that does not start with a number reads as 0, the same as "unknown".
    return static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
}

// The line's value after "kind "; false when the line is of another kind.
bool valueOf(const std::string& line, const std::string& kind, std::string& value) {
    // The space is part of the match, so "to" does not match a line "topic x"; the bare word
    // counts too, with an empty value.
    if (line.compare(0, kind.size() + 1, kind + " ") != 0 && line != kind) {
        return false;
    }
    value = line.size() > kind.size() ? line.substr(kind.size() + 1) : std::string();
    return true;
}

}  // namespace

std::string SmsRecord::format() const {
    std::string out = "to " + to + "\ntype " + typeName(addressType) + "\nclass " +
                      std::to_string(messageClass) + "\n";
    if (!header.empty()) {
        out += "header " + hexOf(header) + "\n";
    }
    return out + "text " + escape(text) + "\n";
}

std::vector<SmsRecord> SmsRecord::parseOutbox(const std::string& content) {
    std::vector<SmsRecord> records;
    std::istringstream lines(content);
    std::string line;
    SmsRecord record;
    bool open = false;
    auto close = [&] {
        if (open) {
            // Fields read before a "to" line gather in record but are thrown away by the reset
            // below, as open is still false.
            records.push_back(record);
        }
        record = SmsRecord();
        open = false;
    };
    while (std::getline(lines, line)) {
        std::string value;
        if (line.empty()) {
            close();
        } else if (valueOf(line, "to", value)) {
            close();
            record.to = value;
            open = true;
        } else if (valueOf(line, "type", value)) {
            record.addressType = typeOf(value);
        } else if (valueOf(line, "class", value)) {
            record.messageClass = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (valueOf(line, "header", value)) {
            record.header = bytesOf(value);
        } else if (valueOf(line, "text", value)) {
            record.text = unescape(value);
        }
    }
    // The last record may lack its empty line.
    close();
    return records;
}

std::string SmsRecord::formatInbox(const std::string& from, const std::string& subject,
                                   const std::string& body) {
    // The body goes in unescaped, since it runs to the end of the file.
    return "from " + from + "\nsubject " + escape(subject) + "\n" + body;
}

bool SmsRecord::parseInbox(const std::string& content, std::string& from, std::string& subject,
                           std::string& body) {
    const size_t firstEnd = content.find('\n');
    if (firstEnd == std::string::npos) {
        return false;
    }
    const size_t secondEnd = content.find('\n', firstEnd + 1);
    const std::string second = content.substr(
        firstEnd + 1, secondEnd == std::string::npos ? std::string::npos : secondEnd - firstEnd - 1);
    std::string escaped;
    // from may already be overwritten when the subject line then fails.
    if (!valueOf(content.substr(0, firstEnd), "from", from) ||
        !valueOf(second, "subject", escaped)) {
        return false;
    }
    subject = unescape(escaped);
    body = secondEnd == std::string::npos ? std::string() : content.substr(secondEnd + 1);
    return true;
}

std::string SmsRecord::escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string SmsRecord::unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            // Only "n" stands for a line break; another character after the backslash is kept as
            // itself. Stepping over both characters makes "\\n" come back as a backslash and an
            // "n", not a line break.
            out += text[i + 1] == 'n' ? '\n' : text[i + 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace kelvor
