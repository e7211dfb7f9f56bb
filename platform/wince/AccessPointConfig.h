// What the configuration says about the phone's network destination: the networks to prefer,
// whether to provision a network of our own, and that network's access point and proxy.
//
// The configuration items it comes from (one place, so that the mapping is read here alone):
//   preferred network names          item 90, its texts in order (its count is theirs)
//   access point record              item 75, in its stored order:
//     network name                     text A
//     access point name (APN)          text B
//     proxy flag                       the flag
//     proxy host                       text C
//     proxy port                       the count
//     proxy user name                  text D
//     proxy password                   text E
//   provisioning enabled             no item of its own: on when item 75 names a network (an
//                                    item 75 without text A is empty, and there is nothing
//                                    to provision)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class CustomizationDefaults;

class AccessPointConfig {
public:
    static AccessPointConfig from(const CustomizationDefaults& configuration);

    std::vector<std::u16string> preferredNames;
    bool provisioningEnabled = false;
    std::u16string networkName;
    std::u16string accessPointName;
    bool proxyEnabled = false;
    std::u16string proxyHost;
    int32_t proxyPort = 0;
    std::u16string userName;
    std::u16string password;
};

}  // namespace kelvor
