/*
 * Turns the image catalogue's id-to-name table round once, so that a lookup by name is a single
 * hash search; ids without a name are left out.
 */
#include "screens/ImageNameIndex.h"

#include "foundation/String.h"
#include "ui/images/ImageCatalog.h"

namespace kelvor {

ImageNameIndex::ImageNameIndex() {
    const ImageCatalog catalog{String(""), String("")};
    for (int32_t id = 0; id < ImageCatalog::kImageCount; ++id) {
        const String name = catalog.nameOf(id);
        if (name.isNull()) {
            continue;
        }
        // The catalogue's names are plain ASCII paths.
        std::string key;
        key.reserve(static_cast<size_t>(name.length()));
        for (int32_t i = 0; i < name.length(); ++i) {
            key.push_back(static_cast<char>(name.charAt(i)));
        }
        // emplace leaves an existing entry alone, and ids rise, so the lowest id wins.
        ids_.emplace(std::move(key), id);
    }
}

int32_t ImageNameIndex::idOf(std::string_view name) const {
    // The map's find takes a std::string, hence the copy.
    const auto found = ids_.find(std::string(name));
    return found != ids_.end() ? found->second : kNone;
}

}  // namespace kelvor
