/*
 * Creates the three resource loaders lazily through replaceable maker functions and funnels their
 * loading through one private load(). Makers::program() supplies the real loaders, each built on
 * the core's platform services, and another set of makers can be passed to the constructor
 * instead.
 */
#include "core/ResourceBundle.h"

#include <utility>

#include "cdeck/CdeckResources.h"
#include "core/CountryTable.h"
#include "core/api/NavigatorCore.h"
#include "places/PoiCategories.h"
#include "platform/SysServices.h"

namespace kelvor {

ResourceBundle::Makers ResourceBundle::Makers::program() {
    Makers makers;
    makers.countries = [](NavigatorCore& core) -> std::unique_ptr<ResourceLoader> {
        return std::make_unique<CountryTable>(core.sysServices(), core.sysServices());
    };
    makers.cdeckResources = [](NavigatorCore& core) -> std::unique_ptr<ResourceLoader> {
        return std::make_unique<CdeckResources>(core.sysServices(), core.sysServices());
    };
    makers.poiCategories = [](NavigatorCore& core) -> std::unique_ptr<ResourceLoader> {
        return std::make_unique<PoiCategories>(core.sysServices(), core.sysServices());
    };
    return makers;
}

ResourceBundle::ResourceBundle(NavigatorCore& core, Makers makers)
    : core_(core), makers_(std::move(makers)) {}

// Reset by hand because the members' own destruction, in reverse order of declaration, would
// delete the screen resources first.
ResourceBundle::~ResourceBundle() {
    countries_.reset();
    poiCategories_.reset();
    cdeckResources_.reset();
}

// A loader stays in its slot even when its load fails, so a later call runs load() again on the
// same object. An empty maker leaves the slot null and gives false.
bool ResourceBundle::load(std::unique_ptr<ResourceLoader>& loader, const LoaderMaker& make) {
    if (!loader && make) {
        loader = make(core_);
    }
    return loader && loader->load();
}

bool ResourceBundle::loadCountries() { return load(countries_, makers_.countries); }

bool ResourceBundle::loadPoiCategories() { return load(poiCategories_, makers_.poiCategories); }

bool ResourceBundle::loadCdeckResources() { return load(cdeckResources_, makers_.cdeckResources); }

// The results are gathered before they are combined, as && on the calls themselves would skip the
// loads after a failed one.
bool ResourceBundle::loadAll() {
    const bool countries = loadCountries();
    const bool categories = loadPoiCategories();
    const bool screens = loadCdeckResources();
    return countries && categories && screens;
}

CountryTable* ResourceBundle::countries() const {
    return dynamic_cast<CountryTable*>(countries_.get());
}

}  // namespace kelvor
