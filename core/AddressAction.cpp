/*
 * Replays an address from outside as a search. The constructor copies the texts into members, and
 * run later unwinds the screens, links the search to the menu and opens it. The core is held by
 * reference and must outlive the action.
 */
#include "core/AddressAction.h"

#include "core/api/AddressSearchEntry.h"
#include "core/api/NavigatorCore.h"
#include "core/api/PlaceRequester.h"
#include "ui/HandlerBase.h"

namespace kelvor {

namespace {

constexpr int32_t kMenuScreenId = 100;
constexpr int32_t kAddressSearchId = 601;

}  // namespace

// All seven texts share one type and state comes before country, so swapped arguments compile
// unnoticed.
AddressAction::AddressAction(NavigatorCore& core, const String& state, const String& country,
                             const String& city, const String& street, const String& houseNumber,
                             const String& zipCode, const String& description)
    : core_(core), description_(description) {
    fields_.country = country;
    fields_.state = state;
    fields_.city = city;
    fields_.street = street;
    fields_.houseNumber = houseNumber;
    fields_.zipCode = zipCode;
}

void AddressAction::run(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    (void)core_.unwindToScreen(kMenuScreenId);
    // The navigation menu's handler receives the place the search finds.
    auto* search = dynamic_cast<AddressSearchEntry*>(core_.createHandler(kAddressSearchId));
    auto* menu = dynamic_cast<PlaceRequester*>(core_.createHandler(kMenuScreenId));
    // The menu is pushed before the search opens, so the receiver is in place first. Without a
    // search handler this step is skipped, but the open call still runs.
    if (search != nullptr) {
        search->pushLevel(menu);
    }
    core_.openAddressSearchWith(fields_, description_);
}

}  // namespace kelvor
