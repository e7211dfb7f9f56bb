// The local resource files that the core needs together: the country table
// ("res/countries.bin"), the point-of-interest categories ("res/poi.bin") and the server-driven
// screen resources ("res/cdeck/"). Each loader is made with the core on first use and loaded
// through one load operation; a loader whose class the program lacks counts as failed.
#pragma once

#include <functional>
#include <memory>

#include "core/api/ResourceLoader.h"

namespace kelvor {

class CountryTable;
class NavigatorCore;

class ResourceBundle {
public:
    using LoaderMaker = std::function<std::unique_ptr<ResourceLoader>(NavigatorCore& core)>;

    // How each of the three loaders is made.
    struct Makers {
        LoaderMaker countries;
        LoaderMaker poiCategories;
        LoaderMaker cdeckResources;

        // The program's loaders.
        static Makers program();
    };

    explicit ResourceBundle(NavigatorCore& core, Makers makers = Makers::program());
    // Deletes the loaders in the order country table, POI categories, screen resources.
    ~ResourceBundle();

    ResourceBundle(const ResourceBundle&) = delete;
    ResourceBundle& operator=(const ResourceBundle&) = delete;

    // Each makes its loader on first use and answers the loader's result.
    [[nodiscard]] bool loadCountries();
    [[nodiscard]] bool loadPoiCategories();
    [[nodiscard]] bool loadCdeckResources();
    // Runs all three loads, in that order, whatever each answers; true only when all loaded.
    [[nodiscard]] bool loadAll();

    // The loaders made so far (null before their first load); the country table is null too
    // when its maker gave another loader.
    CountryTable* countries() const;
    ResourceLoader* poiCategories() const { return poiCategories_.get(); }
    ResourceLoader* cdeckResources() const { return cdeckResources_.get(); }

private:
    [[nodiscard]] bool load(std::unique_ptr<ResourceLoader>& loader, const LoaderMaker& make);

    std::unique_ptr<ResourceLoader> poiCategories_;
    std::unique_ptr<ResourceLoader> countries_;
    std::unique_ptr<ResourceLoader> cdeckResources_;
    NavigatorCore& core_;
    Makers makers_;
};

}  // namespace kelvor
