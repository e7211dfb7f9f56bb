// A PlacesContext whose answers the test sets: configuration flags, settings, server
// parameters and a country table of groups in order.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "places/PlacesContext.h"

namespace kelvor {

class FakePlacesContext : public PlacesContext {
public:
    bool addressSms = false;
    bool sms = true;
    bool smsSendCommand = true;
    String region{"GB--"};
    int32_t singleCountry = 0;
    int32_t postalCode = kPostalCodeText;
    bool storedPosition = true;
    int32_t formByte = 0;
    bool switchOffAllowed = true;
    bool askOpenInbox = false;
    bool exitSms = false;
    // Set until clearSmsParamFlag clears it.
    bool smsParamFlag = true;
    std::map<int32_t, String> params;
    // The groups in table order, each with its countries.
    std::vector<std::pair<String, std::vector<CountryInfo>>> groups;

    // Appends a country (available) to group, which is added after the others when new.
    CountryInfo& addCountry(const char* group, const char* name, const char* dataSet,
                            const char* regionCode);

    bool addressSmsEnabled() const override { return addressSms; }
    bool smsEnabled() const override { return sms; }
    bool smsSendCommandEnabled() const override { return smsSendCommand; }
    String defaultRegion() const override { return region; }
    int32_t singleCountryMode() const override { return singleCountry; }
    int32_t postalCodeSetting() const override { return postalCode; }
    bool storedPositionAllowed() const override { return storedPosition; }
    int32_t cdeckFormByte() const override { return formByte; }
    bool trafficSwitchOffAllowed() const override { return switchOffAllowed; }
    bool askOpenInboxOnNew() const override { return askOpenInbox; }
    bool exitAfterSms() const override { return exitSms; }
    void clearSmsParamFlag() override { smsParamFlag = false; }
    bool hasServerParam(int32_t id) const override { return params.count(id) != 0; }
    String serverParam(int32_t id) const override;
    void countryGroups(StringList& out) const override;
    void countriesOfGroup(const String& group, std::vector<CountryInfo>& out) const override;
    [[nodiscard]] bool countryByRegion(const String& regionCode, CountryInfo& out) const override;
};

}  // namespace kelvor
