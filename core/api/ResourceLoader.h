// A loader of one local resource file that the resource bundle makes on first use and loads
// (the country table, the point-of-interest categories, the server-driven screen resources).
#pragma once

namespace kelvor {

class ResourceLoader {
public:
    virtual ~ResourceLoader() = default;

    // Reads the resource; true when it loaded.
    [[nodiscard]] virtual bool load() = 0;
};

}  // namespace kelvor
