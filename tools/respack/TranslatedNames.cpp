/*
 * Keeps a table of names by key and notes which keys have been looked up. Rows are loaded first,
 * find() then marks each key it meets, and unusedKey() tells something useful only after the
 * lookups are done.
 */
#include "tools/respack/TranslatedNames.h"

#include "tools/respack/SourceRows.h"

#include <vector>

namespace kelvor {

int32_t TranslatedNames::addSource(std::string_view source) {
    std::vector<SourceRows::Row> rows;
    // The whole source is split before a row is stored, so a bad escape on the last line adds no
    // names at all.
    if (!SourceRows::split(source, rows, error_)) {
        return kErrSyntax;
    }
    for (const SourceRows::Row& row : rows) {
        const std::string at = "line " + std::to_string(row.line) + ": ";
        if (row.fields.size() != 2) {
            error_ = at + "a row has two fields: the key and the name";
            return kErrSyntax;
        }
        if (row.fields[0].empty() || row.fields[1].empty()) {
            error_ = at + "an empty key or name";
            return kErrEmpty;
        }
        // emplace leaves an existing entry alone, so the first name stays; keys from an earlier
        // addSource() call count as duplicates too.
        if (!names_.emplace(row.fields[0], Entry{row.fields[1]}).second) {
            error_ = at + "\"" + row.fields[0] + "\" given twice";
            return kErrDuplicate;
        }
    }
    return kOk;
}

bool TranslatedNames::find(const std::string& key, std::string& name) {
    const auto found = names_.find(key);
    if (found == names_.end()) {
        return false;
    }
    found->second.used = true;
    name = found->second.name;
    return true;
}

std::string TranslatedNames::unusedKey() const {
    // Gives the first unused key in key order. Empty keys are refused on loading, so an empty
    // result can only mean that none is left.
    for (const auto& [key, entry] : names_) {
        if (!entry.used) {
            return key;
        }
    }
    return {};
}

}  // namespace kelvor
