// Handlers 700 and 701: sending a place to another phone as a text message and turning such
// messages, when they arrive, into inbox entries. Screen 701 is where the user types the
// recipient and the text; the contact chooser hands a picked number to setRecipient.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/Task.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class Location;
class NavigatorCore;

class LocationSms final : public HandlerBase, public Task {
public:
    // Both ids are built with this one.
    static constexpr int32_t kHandlerId = 700;
    static constexpr int32_t kScreenId = 701;
    static constexpr int32_t kTaskPriority = 5;
    // The contact chooser's mode that picks a phone number for this handler.
    static constexpr int32_t kContactPhoneMode = 1;

    LocationSms(NavigatorCore& owner, int32_t id);
    ~LocationSms() override;

    // Keeps the place and the texts to propose and shows screen 701. An empty title proposes
    // the place's own title.
    void prepare(const String& title, const String& phone, SharedRef<Location> place);
    // Forgets the recipient and lets the user pick a contact's phone number, which comes back
    // through setRecipient.
    void chooseRecipient();
    // The recipient to propose; the top screen is refreshed to show it.
    void setRecipient(const String& text);
    String recipient() const { return recipient_; }
    String title() const { return title_; }
    String phone() const { return phone_; }
    const SharedRef<Location>& place() const { return location_; }

    int32_t run() override;

private:
    SharedRef<Location> location_;
    String title_;
    String phone_;
    String recipient_;
};

}  // namespace kelvor
