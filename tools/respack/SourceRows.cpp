/*
 * Cuts a source into lines and the lines into fields, and turns the text of a field into its final
 * form. split() drives the work: it passes each field through unescape() and then isCleanUtf8(),
 * and stops at the first that fails. parseNumber() stands apart, for callers that need a field as
 * a number. The methods keep no state between calls.
 */
#include "tools/respack/SourceRows.h"

#include "foundation/String.h"

#include <cstring>

namespace kelvor {

bool SourceRows::unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the text has none
        // and is refused.
        if (++i == text.size()) {
            return false;
        }
        switch (text[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                return false;
        }
    }
    return true;
}

bool SourceRows::isCleanUtf8(std::string_view utf8) {
    // The comparison below works on C strings and would stop at a NUL, leaving the bytes after it
    // unchecked.
    if (utf8.find('\0') != std::string_view::npos) {
        return false;
    }
    const std::string copy(utf8);
    const String text(copy.c_str());
    const std::unique_ptr<char[]> back = text.toMultiByte();
    return back != nullptr && std::strcmp(back.get(), copy.c_str()) == 0;
}

// The sign and the "0x" prefix exclude each other: "-12" gives -12 and "0x1F" gives 31, but
// "-0x1F" fails at the 'x'. On failure value keeps what it had.
bool SourceRows::parseNumber(std::string_view text, int64_t low, int64_t high, int64_t& value) {
    bool negative = false;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // Ten hex or eleven decimal digits already exceed every range a pack uses.
    if (text.empty() || text.size() > 11) {
        return false;
    }
    int64_t result = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return false;
        }
        result = result * base + digit;
    }
    if (negative) {
        result = -result;
    }
    if (result < low || result > high) {
        return false;
    }
    value = result;
    return true;
}

bool SourceRows::split(std::string_view source, std::vector<Row>& rows, std::string& error) {
    int32_t lineNumber = 0;
    while (!source.empty()) {
        // Skipped lines count too, so that the number matches what an editor shows.
        ++lineNumber;
        const size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        // The last line may lack its line break; the source then becomes empty and the loop ends
        // after this line.
        source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        Row row;
        row.line = lineNumber;
        while (true) {
            // Tabs are found before escapes are replaced, so an escaped tab stays inside its
            // field. A line that ends in a tab yields an empty last field: "a<TAB>" gives "a" and
            // "".
            const size_t tab = line.find('\t');
            std::string field;
            if (!unescape(line.substr(0, tab), field)) {
                error = "line " + std::to_string(lineNumber) +
                        ": a backslash other than \\n, \\t or \\\\";
                return false;
            }
            if (!isCleanUtf8(field)) {
                error = "line " + std::to_string(lineNumber) + ": a field is not clean UTF-8";
                return false;
            }
            row.fields.push_back(std::move(field));
            if (tab == std::string_view::npos) {
                break;
            }
            line.remove_prefix(tab + 1);
        }
        // Rows are appended, so those read before a bad line remain in rows when split() returns
        // false.
        rows.push_back(std::move(row));
    }
    return true;
}

}  // namespace kelvor
