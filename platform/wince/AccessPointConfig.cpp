/*
 * Copies the network settings out of the customization defaults into a value with UTF-16 strings
 * of its own, so that the result does not depend on the configuration after from returns.
 */
#include "platform/wince/AccessPointConfig.h"

#include "core/CustomizationDefaults.h"
#include "foundation/String.h"

namespace kelvor {
namespace {

// A null text becomes an empty string, so the two look alike in the result.
std::u16string unitsOf(const String& text) {
    return text.isNull() ? std::u16string()
                         : std::u16string(text.chars(), static_cast<size_t>(text.length()));
}

}  // namespace

AccessPointConfig AccessPointConfig::from(const CustomizationDefaults& configuration) {
    AccessPointConfig result;
    const StringList& names = configuration.list(CustomizationDefaults::kItemProvisioning);
    for (int32_t i = 0; i < names.size(); ++i) {
        result.preferredNames.push_back(unitsOf(names.get(i)));
    }
    const CustomizationDefaults::ConnectionRecord& record = configuration.connectionRecord();
    result.networkName = unitsOf(record.textA);
    result.accessPointName = unitsOf(record.textB);
    result.proxyEnabled = record.flag;
    result.proxyHost = unitsOf(record.textC);
    result.proxyPort = record.count;
    result.userName = unitsOf(record.textD);
    result.password = unitsOf(record.textE);
    // Reads the result, so networkName must be set first.
    result.provisioningEnabled = !result.networkName.empty();
    return result;
}

}  // namespace kelvor
