/*
 * Turns a received message's place into an address search whose result goes to the navigation
 * menu's handler, by way of an own copy of the message.
 */
#include "core/MessageAction.h"

#include "core/api/AddressSearchEntry.h"
#include "core/api/NavigatorCore.h"
#include "core/api/PlaceRequester.h"
#include "foundation/AppLocation.h"
#include "foundation/RichLocationContext.h"
#include "places/Inbox.h"
#include "ui/HandlerBase.h"

#include <memory>

namespace kelvor {

namespace {

constexpr int32_t kMenuScreenId = 100;
constexpr int32_t kAddressSearchId = 601;
constexpr int32_t kAddressKind = 1;

}  // namespace

MessageAction::MessageAction(NavigatorCore& core, const InboxMessage& message)
    : core_(core), message_(message) {
    // A fresh place object takes the data, so setting the kind below leaves the caller's place
    // untouched.
    auto place = std::make_unique<AppLocation>(core.richLocationContext(), kAddressKind);
    if (!message.location.isEmpty()) message.location->copyTo(*place);
    place->kind = kAddressKind;
    message_.location = SharedRef<Location>(std::move(place));
}

void MessageAction::run(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    (void)core_.unwindToScreen(kMenuScreenId);
    // The navigation menu's handler receives the place the search finds.
    auto* search = dynamic_cast<AddressSearchEntry*>(core_.createHandler(kAddressSearchId));
    auto* menu = dynamic_cast<PlaceRequester*>(core_.createHandler(kMenuScreenId));
    // The receiver is linked before searchFromRecord() starts the search; a menu handler that is
    // missing or of another type is passed on as null.
    if (search != nullptr) search->pushLevel(menu);
    if (auto* inbox = dynamic_cast<Inbox*>(core_.createHandler(Inbox::kHandlerId))) {
        inbox->setOpenForAction(true);
    }
    core_.searchFromRecord(message_);
}

}  // namespace kelvor
