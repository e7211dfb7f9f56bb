#pragma once
// Builds a text pack (the TextTable's format) from a table of (id, UTF-8 text) lines, so that
// the program's packs are made from readable sources at build time.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvor {

// Source lines: "<id><TAB><text>". Blank lines and lines that begin with '#' are skipped; a
// trailing CR is dropped. In the text "\n" stands for a line break, "\t" for a tab and "\\"
// for a backslash; any other backslash is an error, so a typing slip cannot pass unseen.
// Ids without a line get the empty text; equal texts share one entry of the pack.
class TextPackBuilder {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrSyntax = -1;     // no tab, a bad id or a bad escape
    static constexpr int32_t kErrDuplicate = -2;  // an id given twice
    static constexpr int32_t kErrText = -3;       // not 1- to 3-byte UTF-8, or too long
    // Ids run from 0 to this; the pack's index holds one word per id up to the highest.
    static constexpr int32_t kMaxId = 65535;

    // Adds every line of a source; on the first failure stops, keeps what was added before
    // and describes the failure in error() with its line number.
    [[nodiscard]] int32_t addSource(std::string_view source);
    // Adds one text (UTF-8 bytes as they go into the pack).
    [[nodiscard]] int32_t addText(int32_t id, std::string_view utf8);

    // The pack: header word, N = highest id + 1, the index of N offsets, then the texts.
    std::vector<uint8_t> build(uint32_t headerWord = 0) const;

    const std::string& error() const { return error_; }
    // The texts added, by id.
    const std::map<int32_t, std::string>& texts() const { return texts_; }
    int32_t textCount() const { return texts_.empty() ? 0 : texts_.rbegin()->first + 1; }

private:
    int32_t fail(int32_t code, int32_t line, const std::string& message);

    std::map<int32_t, std::string> texts_;
    std::string error_;
};

}  // namespace kelvor
