#pragma once
// Splits a readable resource source into rows of tab-separated fields, so that the pack
// builders share one reading of comments, line ends and escapes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvor {

// Blank lines and lines that begin with '#' are skipped; a trailing CR is dropped. In a field
// "\n" stands for a line break, "\t" for a tab and "\\" for a backslash; any other backslash is
// an error, so that a typing slip cannot pass unseen. Every field must be UTF-8 that converts
// to the system's text and back unchanged.
class SourceRows {
public:
    struct Row {
        int32_t line = 0;  // 1-based line number in the source
        std::vector<std::string> fields;
    };

    // The rows of source; false on the first bad line, described in error with its number.
    [[nodiscard]] static bool split(std::string_view source, std::vector<Row>& rows,
                                    std::string& error);
    // The field's text with its escapes replaced; false on a backslash other than \n, \t, \\.
    [[nodiscard]] static bool unescape(std::string_view text, std::string& out);
    // True when utf8 becomes the system's text and back without a change.
    [[nodiscard]] static bool isCleanUtf8(std::string_view utf8);
    // A whole decimal number, or hexadecimal after "0x"; false when it is not one or lies
    // outside [low, high].
    [[nodiscard]] static bool parseNumber(std::string_view text, int64_t low, int64_t high,
                                          int64_t& value);
};

}  // namespace kelvor
