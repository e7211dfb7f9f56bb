// The catalogue's image ids by name ("maneuver/D28" -> its id), built once from the catalogue's
// own name table, so that lookups by name never keep a second copy of its number order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvor {

class ImageNameIndex {
public:
    static constexpr int32_t kNone = -1;

    // Reads every name of the catalogue; a name that occurs twice keeps its first id.
    ImageNameIndex();

    // The id of the catalogue image with that name; kNone when there is none.
    int32_t idOf(std::string_view name) const;

private:
    std::unordered_map<std::string, int32_t> ids_;
};

}  // namespace kelvor
