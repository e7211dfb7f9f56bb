#pragma once
// The names of a pack in another language than its source's, so that a language's country
// table and category tree are built from the one source with only their names changed.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kelvor {

// Source lines: "<key><TAB><name>", comments, blank lines and escapes as in SourceRows. The key
// is what the pack's source calls the name by (a category's id, a country's or group's English
// name); each key once, each name not empty.
class TranslatedNames {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrSyntax = -1;     // a bad line, field count or escape
    static constexpr int32_t kErrDuplicate = -2;  // a key given twice
    static constexpr int32_t kErrEmpty = -3;      // a key or a name that is empty

    // Reads every line of source; on the first failure stops and describes it in error().
    [[nodiscard]] int32_t addSource(std::string_view source);

    // The name for key; false when the table has none, so that a builder can refuse a pack
    // that would show the source's language in the middle of another.
    [[nodiscard]] bool find(const std::string& key, std::string& name);

    // A key the builder never asked for (a row for a name the source no longer has); empty
    // when every key was asked for.
    std::string unusedKey() const;

    const std::string& error() const { return error_; }

private:
    struct Entry {
        std::string name;
        bool used = false;
    };

    std::map<std::string, Entry> names_;
    std::string error_;
};

}  // namespace kelvor
