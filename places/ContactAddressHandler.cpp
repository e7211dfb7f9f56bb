/*
 * Turns a pick in the phone's contact chooser into an address search, a list of addresses or the
 * recipient of a location message. start records the mode and leads to request, directly or
 * through the waiting screen; request raises a flag and wakes the task, and run takes the flag and
 * calls the chooser for that mode. An address pick stays in contact_, which the title, label and
 * navigation methods read until the next start or a cancelled chooser drops it; a phone pick goes
 * through phone_ alone.
 */
#include "places/ContactAddressHandler.h"

#include "core/api/NavigatorCore.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "places/LocationSms.h"
#include "platform/SysServices.h"

namespace kelvor {
namespace {

bool hasText(const String& text) { return !text.isNull() && text.length() > 0; }

}  // namespace

ContactAddressHandler::ContactAddressHandler(NavigatorCore& owner, int32_t id)
    : HandlerBase(owner, id), Task("ContactAddressHandler") {
    owner.scheduler().addTask(*this, kTaskPriority);
}

ContactAddressHandler::~ContactAddressHandler() = default;

String ContactAddressHandler::text(int32_t id) const { return owner().textTable().getText(id); }

void ContactAddressHandler::start(int32_t mode) {
    mode_ = mode;
    contact_.reset();
    if (!waitScreenShown_) {
        request();
    } else {
        owner().openScreen(kWaitScreenId, 0);
    }
}

void ContactAddressHandler::request() {
    // The flag goes up before the wake, because run goes straight back to waiting when it finds no
    // request.
    requested_ = true;
    wake();
}

bool ContactAddressHandler::hasAddress(int32_t i) const {
    return contact_ != nullptr && contact_->address(i) != nullptr;
}

String ContactAddressHandler::contactTitle() const {
    if (contact_ == nullptr) {
        return String(u"");
    }
    return String(String(contact_->lastName, " "), contact_->firstName);
}

// With number "5", street "Main Road", city "Leeds" and postal code "LS1", the second line reads
// "5 Main Road Leeds LS1"; without the postal code it ends in a blank.
String ContactAddressHandler::addressLabel(int32_t i) const {
    const AddressFields* address = contact_ != nullptr ? contact_->address(i) : nullptr;
    if (address == nullptr) {
        return String(u"");
    }
    String label(text(kLabelTexts[static_cast<size_t>(i)]), "\n");
    // Contacts' addresses hold empty texts where a part is missing: an empty part is left out
    // as a null one is, so that no stray blanks stand in the line.
    if (hasText(address->street)) {
        if (hasText(address->houseNumber)) {
            label = String(String(label, address->houseNumber), " ");
        }
        label = String(String(label, address->street), " ");
    }
    for (const String* part : {&address->city, &address->state, &address->country}) {
        if (hasText(*part)) {
            label = String(String(label, *part), " ");
        }
    }
    if (hasText(address->zipCode)) {
        label = String(label, address->zipCode);
    }
    return label;
}

void ContactAddressHandler::navigateToAddress(int32_t i) {
    if (!hasAddress(i)) {
        return;
    }
    const String title(String(contactTitle(), " "), text(kLabelTexts[static_cast<size_t>(i)]));
    owner().openAddressSearchWith(*contact_->address(i), title);
}

int32_t ContactAddressHandler::run() {
    if (!requested_) {
        return kWaitForWake;
    }
    // Lowered before the chooser blocks, so that a request made while it is open is not erased
    // afterwards.
    requested_ = false;
    if (mode_ == kModePhone) {
        choosePhoneNumber();
    } else {
        chooseAddress();
    }
    return kWaitForWake;
}

void ContactAddressHandler::chooseAddress() {
    // The chooser fills a separate entry, so contact_ never shows a half-filled contact; it takes
    // the entry over only on success.
    auto chosen = std::make_unique<ContactEntry>();
    if (!owner().sysServices().ChooseContact(*chosen)) {
        contact_.reset();
        if (waitScreenShown_) {
            (void)owner().goBack(1);
        }
        return;
    }
    contact_ = std::move(chosen);
    // The waiting screen goes first, so that the list, the search or the note does not come up on
    // top of it.
    if (waitScreenShown_) {
        owner().popScreens(1);
    }
    const int32_t present = contact_->presentAddressCount();
    if (present >= 2) {
        owner().openScreen(kListScreenId, 0);
    } else if (present == 1) {
        for (int32_t i = 0; i < ContactEntry::kAddressCount; ++i) {
            if (hasAddress(i)) {
                navigateToAddress(i);
                break;
            }
        }
    } else {
        owner().showMessage(text(kTextNoAddress), kNoAddressKind, kNoAddressMs);
    }
}

void ContactAddressHandler::choosePhoneNumber() {
    phone_ = String(u"");
    phone_ = owner().sysServices().ChooseContactPhoneNumber();
    // A null or empty number counts as no pick, and the message handler is then not created.
    if (!hasText(phone_)) {
        if (waitScreenShown_) {
            (void)owner().goBack(1);
        }
        return;
    }
    if (waitScreenShown_) {
        owner().popScreens(1);
    }
    if (auto* messages = dynamic_cast<LocationSms*>(owner().createHandler(kMessageHandlerId));
        messages != nullptr) {
        messages->setRecipient(phone_);
    }
}

}  // namespace kelvor
