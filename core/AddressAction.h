// An address that arrived from outside the search screens (a navigation request, or seven
// texts given to the core), run as an action: the screens unwind to the navigation menu and
// the address search starts with the address, as if the user had typed it. Nothing is checked
// here: the search reports an empty address itself.
#pragma once

#include <cstdint>

#include "core/api/CoreAction.h"
#include "foundation/AddressFields.h"
#include "foundation/String.h"

namespace kelvor {

class NavigatorCore;

class AddressAction final : public CoreAction {
public:
    // The seventh text stays empty and the number -1.
    AddressAction(NavigatorCore& core, const String& state, const String& country,
                  const String& city, const String& street, const String& houseNumber,
                  const String& zipCode, const String& description);

    void run(int32_t first, int32_t second) override;

    const AddressFields& fields() const { return fields_; }
    const String& description() const { return description_; }

private:
    NavigatorCore& core_;
    AddressFields fields_;
    String description_;
};

}  // namespace kelvor
