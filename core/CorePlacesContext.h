// The core's side of PlacesContext: the configuration, the user settings, the session's server
// parameters and the country table of the resource bundle, as the place handlers read them.
#pragma once

#include <cstdint>
#include <vector>

#include "places/PlacesContext.h"

namespace kelvor {

class NavigatorCoreImpl;

class CorePlacesContext final : public PlacesContext {
public:
    // The configuration item that switches location messages on, and the default region.
    static constexpr int32_t kItemLocationMessaging = 1;
    static constexpr int32_t kItemDefaultRegion = 21;
    // The user flag that lets searches start from the stored position.
    static constexpr int32_t kTagStoredPosition = 29;
    // No configuration item names the address messages of a server sender: they are a
    // service of one network that the stand-in server does not offer, so they stay off.
    static constexpr bool kAddressSms = false;
    // Sending a place by message needs location messages (item 1) and nothing more.
    static constexpr bool kSmsSendCommand = true;
    // Single-country mode sends every search to one fixed data set that neither the country
    // table nor the stand-in server's world holds, so this program never sets it.
    static constexpr int32_t kSingleCountryMode = 0;
    // No setting has three values for the postal code: the entry screen always shows it as
    // text, and keeps digits only for the countries whose postal codes are digits.
    static constexpr int32_t kPostalCode = kPostalCodeText;
    // No configuration item asks to open the inbox when messages arrive: new messages only
    // show in the menu's count.
    static constexpr bool kAskOpenInboxOnNew = false;

    explicit CorePlacesContext(NavigatorCoreImpl& core) : core_(core) {}

    bool addressSmsEnabled() const override { return kAddressSms; }
    bool smsEnabled() const override;
    bool smsSendCommandEnabled() const override { return kSmsSendCommand; }
    String defaultRegion() const override;
    int32_t singleCountryMode() const override { return kSingleCountryMode; }
    int32_t postalCodeSetting() const override { return kPostalCode; }
    bool storedPositionAllowed() const override;
    int32_t cdeckFormByte() const override;
    // No configuration item names it: the navigation settings' fixed value.
    bool trafficSwitchOffAllowed() const override;
    bool askOpenInboxOnNew() const override { return kAskOpenInboxOnNew; }
    bool exitAfterSms() const override;
    void clearSmsParamFlag() override;
    bool hasServerParam(int32_t id) const override;
    String serverParam(int32_t id) const override;
    void countryGroups(StringList& out) const override;
    void countriesOfGroup(const String& group, std::vector<CountryInfo>& out) const override;
    [[nodiscard]] bool countryByRegion(const String& regionCode, CountryInfo& out) const override;

private:
    NavigatorCoreImpl& core_;
};

}  // namespace kelvor
