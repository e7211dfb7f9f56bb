// Receives the navigation requests that the Contacts extension sends to the running program
// through the message queue (SysServices::StartContactRequestListener).
#pragma once

#include <array>
#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class NavigationRequestListener {
public:
    // Slots of a request, in the order of its keys.
    static constexpr int32_t kVersion = 0;
    static constexpr int32_t kAction = 1;
    static constexpr int32_t kLatitude = 2;
    static constexpr int32_t kLongitude = 3;
    static constexpr int32_t kState = 4;
    static constexpr int32_t kCountry = 5;
    static constexpr int32_t kCity = 6;
    static constexpr int32_t kStreet = 7;
    static constexpr int32_t kHouseNumber = 8;
    static constexpr int32_t kZipCode = 9;
    static constexpr int32_t kPhone = 10;
    static constexpr int32_t kDescription = 11;
    static constexpr int32_t kFieldCount = 12;

    using Fields = std::array<String, kFieldCount>;

    virtual ~NavigationRequestListener() = default;

    // Called on the window thread under the global lock, before a scheduler pass: the queue
    // reader leaves each request there and wakes the loop, since what the listener starts
    // (screens, native fields) belongs to the window thread.
    virtual void onNavigationRequest(const Fields& fields) = 0;
};

}  // namespace kelvor
