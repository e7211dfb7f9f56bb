/*
 * Gathers what the place handlers need from the core: flags and texts from the configuration and
 * settings, server parameters from the session, and countries from the resource bundle's table.
 * Nothing is cached here, so each call asks the core again. The country queries share one guard,
 * loadedTable(), and treat a missing table like one without matches.
 */
#include "core/CorePlacesContext.h"

#include "core/CoreNavigationSettings.h"
#include "core/CountryEntry.h"
#include "core/CountryTable.h"
#include "core/CustomizationDefaults.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ResourceBundle.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"

namespace kelvor {

namespace {

// The country table once the resource bundle loaded it; null before.
CountryTable* loadedTable(const NavigatorCoreImpl& core) {
    // Bundle and table may each be missing, and a table that exists may still be unloaded; all
    // three cases become null, so callers need one test.
    ResourceBundle* bundle = core.resourceBundle();
    CountryTable* table = bundle != nullptr ? bundle->countries() : nullptr;
    return table != nullptr && table->isLoaded() ? table : nullptr;
}

// Fills a separate CountryInfo so that callers are not handed a pointer to the table's own entry.
CountryInfo copyOf(CountryEntry& entry) {
    CountryInfo info;
    info.group = entry.getKey();
    info.name = entry.getName();
    info.dataSet = entry.getSecondText();
    info.regionCode = entry.getRegionCode();
    info.available = entry.isAvailable();
    info.image = entry.getImage();
    return info;
}

}  // namespace

bool CorePlacesContext::smsEnabled() const {
    return core_.configuration().flag(kItemLocationMessaging);
}

String CorePlacesContext::defaultRegion() const {
    return core_.configuration().text(kItemDefaultRegion);
}

int32_t CorePlacesContext::cdeckFormByte() const { return core_.settings().cdeckFormByte(); }

bool CorePlacesContext::exitAfterSms() const { return core_.settings().exitAfterSms(); }

void CorePlacesContext::clearSmsParamFlag() { core_.settings().setSmsParamFlag(false); }

bool CorePlacesContext::storedPositionAllowed() const {
    return core_.settings().value(kTagStoredPosition) != 0;
}

bool CorePlacesContext::trafficSwitchOffAllowed() const {
    return CoreNavigationSettings::kTrafficSwitchOff;
}

bool CorePlacesContext::hasServerParam(int32_t id) const {
    return core_.sessionConfig().hasServerParam(id);
}

String CorePlacesContext::serverParam(int32_t id) const {
    return core_.sessionConfig().getServerParam(id);
}

void CorePlacesContext::countryGroups(StringList& out) const {
    if (const CountryTable* table = loadedTable(core_)) {
        table->getGroupNames(out);
    }
}

void CorePlacesContext::countriesOfGroup(const String& group, std::vector<CountryInfo>& out) const {
    const CountryTable* table = loadedTable(core_);
    Vector<CountryEntry*> entries;
    if (table == nullptr || group.isNull() || !table->getGroupEntries(group, entries)) {
        return;
    }
    // Countries are added behind whatever out already holds; it is not cleared here.
    for (CountryEntry* entry : entries) {
        out.push_back(copyOf(*entry));
    }
}

bool CorePlacesContext::countryByRegion(const String& regionCode, CountryInfo& out) const {
    const CountryTable* table = loadedTable(core_);
    if (table == nullptr || regionCode.isNull()) {
        return false;
    }
    StringList groups;
    table->getGroupNames(groups);
    // Searches group by group and stops at the first entry with the code, so if two entries share
    // a code the earlier one is returned; out is written only on a match.
    for (const String& group : groups) {
        Vector<CountryEntry*> entries;
        if (!table->getGroupEntries(group, entries)) {
            continue;
        }
        for (CountryEntry* entry : entries) {
            if (entry->getRegionCode().equals(regionCode)) {
                out = copyOf(*entry);
                return true;
            }
        }
    }
    return false;
}

}  // namespace kelvor
