/*
 * Answers country and server parameter queries from two in-memory tables, params and groups, that
 * a test fills beforehand. addCountry builds groups, and the lookups walk it in table order, so
 * the first match wins.
 */
#include "tests/support/ui/FakePlacesContext.h"

namespace kelvor {

// The reference points into a vector, so a later addCountry call may invalidate it when storage
// grows; adjust the entry before adding the next.
CountryInfo& FakePlacesContext::addCountry(const char* group, const char* name, const char* dataSet,
                                           const char* regionCode) {
    CountryInfo country;
    country.group = String(group);
    country.name = String(name);
    country.dataSet = String(dataSet);
    country.regionCode = String(regionCode);
    country.available = true;
    for (auto& [groupName, countries] : groups) {
        if (groupName.equals(country.group)) {
            countries.push_back(country);
            return countries.back();
        }
    }
    groups.emplace_back(country.group, std::vector<CountryInfo>{country});
    return groups.back().second.back();
}

String FakePlacesContext::serverParam(int32_t id) const {
    const auto found = params.find(id);
    // An id absent from params yields marker text containing that id.
    return found != params.end() ? found->second
                                 : String(String(String("*** Server param "), id), " ***");
}

void FakePlacesContext::countryGroups(StringList& out) const {
    for (const auto& group : groups) {
        out.append(group.first);
    }
}

void FakePlacesContext::countriesOfGroup(const String& group, std::vector<CountryInfo>& out) const {
    for (const auto& [groupName, countries] : groups) {
        // A null name matches no group, and out then keeps its contents; a match appends to them.
        if (!group.isNull() && groupName.equals(group)) {
            out.insert(out.end(), countries.begin(), countries.end());
            return;
        }
    }
}

bool FakePlacesContext::countryByRegion(const String& regionCode, CountryInfo& out) const {
    for (const auto& group : groups) {
        for (const CountryInfo& country : group.second) {
            if (!regionCode.isNull() && country.regionCode.equals(regionCode)) {
                // out is written only on a match; a false result leaves it untouched.
                out = country;
                return true;
            }
        }
    }
    return false;
}

}  // namespace kelvor
