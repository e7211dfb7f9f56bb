// Handler 102: one found place with the texts shown about it. It fills the place details
// screen (102) and carries out what the user chooses there: route planning to the place,
// navigation, a call, an SMS, the address book, or handing the place back to the component that
// asked for it. A place whose position has not been looked up yet is first resolved by the
// server (the core's point request) behind a wait dialog.
#pragma once

#include <cstdint>

#include "core/api/LocationReplyListener.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/SharedRef.h"
#include "foundation/SharedString.h"
#include "foundation/String.h"
#include "platform/Image.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class Command;
class Location;
class PlaceRequester;

class PoiResultList final : public HandlerBase,
                            public LocationReplyListener,
                            public ProgressCancelListener {
public:
    static constexpr int32_t kHandlerId = 102;
    static constexpr int32_t kScreenId = 102;
    static constexpr int32_t kRoutePlanScreenId = 300;
    // The request code of a requester that takes the place back.
    static constexpr int32_t kHandBackCode = 4;
    static constexpr int32_t kTextWait = 136;
    static constexpr int32_t kTextNoPhone = 74;
    static constexpr int32_t kMessageKind = 3;
    static constexpr int32_t kMessageMs = 5000;

    PoiResultList(NavigatorCore& core, int32_t id);
    ~PoiResultList() override;

    // Keeps the texts, the icon and the listener; a resolved place (its flag set) is filled in
    // and shown on screen 102 at once, any other is looked up by the server first.
    void show(const SharedRef<Location>& place, const String& name, const SharedRef<Image>& icon,
              const String& phone, const String& displayText, PlaceRequester* listener);
    // show with no texts and no icon.
    void showLocation(const SharedRef<Location>& place, PlaceRequester* listener);
    // Takes place and the texts it holds where the caller gave none.
    void fill(const SharedRef<Location>& place);
    // Asks the server for the place at the coordinates of place, behind the wait dialog.
    void resolveLocation(const SharedRef<Location>& place);

    // The commands of the details screen.
    void useLocation();
    void navigateToLocation();
    void callLocation();
    void sendLocationBySms(Command* command, int32_t index);
    void saveToAddressBook(Command* command, int32_t index);
    void editInRequester(Command* command, int32_t index);
    void removeInRequester(Command* command, int32_t index);
    // No listener; icon, place and texts released.
    void reset();

    // LocationReplyListener: the point request's answer.
    void onLocation(const SharedRef<Location>& location) override;
    void onLocationError(const String& text) override;
    // ProgressCancelListener: the user left the wait dialog.
    void onCancel(int32_t value) override;

    const SharedRef<Image>& icon() const { return icon_; }
    const String& name() const { return name_; }
    const SharedRef<Location>& location() const { return location_; }
    const String& description() const { return description_; }
    const String& phone() const { return phone_; }
    const String& displayText() const { return displayText_; }
    const SharedString& latitudeText() const { return latitudeText_; }
    const SharedString& longitudeText() const { return longitudeText_; }
    PlaceRequester* listener() const { return listener_; }

private:
    // Whether the listener takes the place back (request code 4); then one screen is closed.
    bool handsBack();
    SharedRef<Location> copyOfLocation() const;
    void showMessage(const String& text);

    SharedRef<Image> icon_;
    String name_;
    SharedRef<Location> location_;
    String description_;
    String phone_;
    String displayText_;
    SharedString latitudeText_;
    SharedString longitudeText_;
    PlaceRequester* listener_ = nullptr;
    // The place being looked up; shown as it is when the answer carries no place.
    SharedRef<Location> asked_;
};

}  // namespace kelvor
