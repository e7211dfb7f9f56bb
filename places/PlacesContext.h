// What the place handlers and screens read of the core: configuration flags, settings, the
// session's server parameters and the country table. places/ sits below the core and cannot
// include it, so the core implements this over its own classes; tests fake it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "foundation/StringList.h"
#include "places/CountryInfo.h"

namespace kelvor {

class PlacesContext {
public:
    // Values of postalCodeSetting.
    static constexpr int32_t kPostalCodeNone = 0;
    static constexpr int32_t kPostalCodeText = 1;
    static constexpr int32_t kPostalCodeDigits = 2;

    virtual ~PlacesContext() = default;

    // Address messages from the server's sender number, and the destination menu's row 4
    // asking about them.
    virtual bool addressSmsEnabled() const = 0;
    // Location messages exist at all.
    virtual bool smsEnabled() const = 0;
    // With smsEnabled: the lists offer "send by SMS".
    virtual bool smsSendCommandEnabled() const = 0;
    // After new messages reached the inbox, the user is asked whether to open it (unless a
    // route is being guided).
    virtual bool askOpenInboxOnNew() const = 0;
    // The program ends once the location message it was started to send has gone.
    virtual bool exitAfterSms() const = 0;
    // A failed location message clears the settings' flag of the server's SMS parameter.
    virtual void clearSmsParamFlag() = 0;
    // The configured region code, such as "GB--".
    virtual String defaultRegion() const = 0;
    // Nonzero: every address search goes to one fixed data set.
    virtual int32_t singleCountryMode() const = 0;
    // Whether and how the entry screen asks for a postal code (kPostalCode...).
    virtual int32_t postalCodeSetting() const = 0;
    // The user lets searches use the stored position when no fix is at hand.
    virtual bool storedPositionAllowed() const = 0;
    // The settings' byte that every server-driven form carries (0..255).
    virtual int32_t cdeckFormByte() const = 0;
    // The server may switch traffic off; with it, a server-driven page routes straight to a
    // place while the position is known.
    virtual bool trafficSwitchOffAllowed() const = 0;

    // The server parameters of the session.
    virtual bool hasServerParam(int32_t id) const = 0;
    // The parameter's text; a placeholder text when absent.
    virtual String serverParam(int32_t id) const = 0;

    // The country table. Appends the group names in table order; nothing without a table.
    virtual void countryGroups(StringList& out) const = 0;
    // Appends copies of the countries of group; nothing for an unknown group.
    virtual void countriesOfGroup(const String& group, std::vector<CountryInfo>& out) const = 0;
    // The first country whose region code equals regionCode; false (out untouched) when none.
    [[nodiscard]] virtual bool countryByRegion(const String& regionCode,
                                               CountryInfo& out) const = 0;
};

}  // namespace kelvor
