#pragma once
// Builds "res/customization.bin", the items that the client's configuration applies over its
// built-in defaults, from a readable table of (item number, value) lines.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ByteStream.h"

namespace kelvor {

// Source lines: "<item><TAB><value>...", comments, blank lines and escapes as in SourceRows.
// The item number decides how the value is written:
//   flag    0 or 1                         one byte
//   byte    0..255                         one byte
//   count   0..2147483647                  32-bit
//   int     decimal or 0x hex, 32 bits     32-bit (colours as 0xRRGGBB)
//   string  one field, may be empty        16-bit byte length and UTF-8
//   list    any number of fields; the      32-bit count, then each as a string
//           number alone is an empty list
//   record  (item 75) text A, text B, flag, text C, count, text D, text E; or a lone empty
//           text A, after which the client reads nothing more of the item
// Items come out in source order; an item given twice is an error, so a slip cannot hide.
class CustomizationBuilder {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrSyntax = -1;  // a bad line, item number or escape
    static constexpr int32_t kErrItem = -2;    // an item outside 1..94, or given twice
    static constexpr int32_t kErrValue = -3;   // a value that does not fit the item's type

    static constexpr int32_t kFirstItem = 1;
    static constexpr int32_t kLastItem = 94;

    enum class Kind { Flag, Byte, Count, Int, Text, List, Record };
    // The type of an item's value in the file; items outside 1..94 answer Flag (check first).
    static Kind kindOf(int32_t item);

    [[nodiscard]] int32_t addSource(std::string_view source);
    // Adds one item from its value fields (as they stand after the item number).
    [[nodiscard]] int32_t addItem(int32_t item, const std::vector<std::string>& fields);

    std::vector<uint8_t> build() const;

    const std::string& error() const { return error_; }

private:
    static constexpr int32_t kMaxTextBytes = 65535;

    int32_t fail(int32_t code, const std::string& message);
    // These write to out and answer true, or describe the failure in error_ and answer false.
    [[nodiscard]] bool writeValue(Kind kind, const std::vector<std::string>& fields,
                                  ByteStream& out);
    [[nodiscard]] bool writeText(const std::string& text, ByteStream& out);
    [[nodiscard]] bool written(int32_t status);
    bool refuse(const std::string& message);

    std::vector<uint8_t> bytes_;
    std::set<int32_t> items_;
    std::string error_;
};

}  // namespace kelvor
