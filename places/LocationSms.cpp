#include "places/LocationSms.h"

#include "core/api/NavigatorCore.h"
#include "foundation/Location.h"
#include "foundation/Scheduler.h"

#include <utility>

namespace kelvor {

LocationSms::LocationSms(NavigatorCore& owner, int32_t id)
    : HandlerBase(owner, id), Task("LocationSms") {
    owner.scheduler().addTask(*this, kTaskPriority);
}

LocationSms::~LocationSms() = default;

void LocationSms::prepare(const String& title, const String& phone, SharedRef<Location> place) {
    location_ = std::move(place);
    title_ = title;
    if (title_.length() == 0 && !location_.isEmpty()) {
        title_ = location_->title;
    }
    phone_ = phone;
    owner().showComponent(kScreenId, this);
}

void LocationSms::chooseRecipient() {
    recipient_ = String(u"");
    owner().navigateToContact(kContactPhoneMode);
}

void LocationSms::setRecipient(const String& text) {
    recipient_ = text;
    owner().showTopScreen();
}

int32_t LocationSms::run() { return kWaitForWake; }

}  // namespace kelvor
