// Handlers 950 and 952: navigation to an address of one of the phone's contacts, or a contact's
// phone number for a location message. The platform's contact chooser blocks, so it is never
// run from a key or command: start asks for it and the handler's own task runs it at its next
// step. A contact with two or three addresses opens screen 950 to pick one; one address goes
// straight to the address search; a picked number goes to handler 700's recipient.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/ContactEntry.h"
#include "foundation/String.h"
#include "foundation/Task.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class NavigatorCore;

class ContactAddressHandler final : public HandlerBase, public Task {
public:
    // Both ids are built with this one.
    static constexpr int32_t kHandlerId = 950;
    static constexpr int32_t kListScreenId = 950;
    static constexpr int32_t kWaitScreenId = 952;
    static constexpr int32_t kTaskPriority = 5;
    // Modes: pick an address to navigate to; pick a phone number for a location message.
    static constexpr int32_t kModeAddress = 0;
    static constexpr int32_t kModePhone = 1;
    // The handler whose recipient a picked number becomes.
    static constexpr int32_t kMessageHandlerId = 700;
    // The note that the contact has no address.
    static constexpr int32_t kTextNoAddress = 322;
    static constexpr int32_t kNoAddressKind = 2;
    static constexpr int32_t kNoAddressMs = 3000;
    // The label texts of the home, work and other address.
    static constexpr std::array<int32_t, ContactEntry::kAddressCount> kLabelTexts = {317, 316, 318};

    ContactAddressHandler(NavigatorCore& owner, int32_t id);
    ~ContactAddressHandler() override;

    // Forgets the last contact and asks for the chooser in mode: at once through request, or,
    // with the waiting screen, by opening screen 952, which makes the request when shown.
    void start(int32_t mode);
    // The chooser runs at the task's next step.
    void request();
    // Whether the contact exists and its address i (0 to 2) is present.
    bool hasAddress(int32_t i) const;
    // The contact's last name, a blank and its first name.
    String contactTitle() const;
    // Address i's label line ("Home", "Work" or "Other"), a line feed, then its house number
    // and street (both only with a street), city, state, country and postal code, each that is
    // not empty followed by a blank but the postal code; empty for a missing address.
    String addressLabel(int32_t i) const;
    // Starts the address search with present address i, titled with the contact and the
    // address's label text.
    void navigateToAddress(int32_t i);

    // Task: runs the chooser once for each request.
    int32_t run() override;

    const ContactEntry* contact() const { return contact_.get(); }
    const String& phone() const { return phone_; }
    int32_t mode() const { return mode_; }
    bool isRequested() const { return requested_; }
    // Nothing in the program sets the flag, so the chooser runs from the task with no waiting
    // screen; screen 952 is built and works for a caller that sets it.
    bool waitScreenShown() const { return waitScreenShown_; }
    void setWaitScreenShown(bool shown) { waitScreenShown_ = shown; }

private:
    void chooseAddress();
    void choosePhoneNumber();
    String text(int32_t id) const;

    std::unique_ptr<ContactEntry> contact_;
    String phone_;
    bool requested_ = false;
    bool waitScreenShown_ = false;
    int32_t mode_ = kModeAddress;
};

}  // namespace kelvor
