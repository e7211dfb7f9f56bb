#include "places/PoiResultList.h"

#include <memory>

#include "core/api/NavigatorCore.h"
#include "core/api/PlaceRequester.h"
#include "foundation/CoordinateFormatter.h"
#include "foundation/Location.h"
#include "foundation/TextTable.h"
#include "places/AddressSearchHandler.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

namespace {

bool isAddressKind(int32_t kind) {
    return kind == 1 || kind == 3 || kind == 4 || kind == 8 || kind == 10;
}

bool isSearchResultKind(int32_t kind) { return kind == 13 || kind == 15; }

bool isFilledText(const String& text) { return !text.isNull() && text.length() > 0; }

// Whether the place names a street, a town or a house: its address texts.
bool hasAddressTexts(const Location& place) {
    return isFilledText(place.text2) || isFilledText(place.text3) || isFilledText(place.text4) ||
           isFilledText(place.text5);
}

// A given text that holds nothing counts as not given.
void nullIfEmpty(String& text) {
    if (!text.isNull() && text.length() == 0) {
        text = String();
    }
}

}  // namespace

PoiResultList::PoiResultList(NavigatorCore& core, int32_t id) : HandlerBase(core, id) { reset(); }

PoiResultList::~PoiResultList() = default;

void PoiResultList::reset() {
    listener_ = nullptr;
    icon_.reset();
    location_.reset();
    asked_.reset();
    name_ = String();
    description_ = String();
    phone_ = String();
    displayText_ = String();
    latitudeText_ = SharedString();
    longitudeText_ = SharedString();
}

void PoiResultList::show(const SharedRef<Location>& place, const String& name,
                         const SharedRef<Image>& icon, const String& phone,
                         const String& displayText, PlaceRequester* listener) {
    if (!place) {
        return;
    }
    name_ = name;
    icon_ = icon;
    phone_ = phone;
    displayText_ = displayText;
    listener_ = listener;
    if (place->flag) {
        fill(place);
        owner().showComponent(kScreenId, this);
        return;
    }
    resolveLocation(place);
}

void PoiResultList::showLocation(const SharedRef<Location>& place, PlaceRequester* listener) {
    show(place, String(), SharedRef<Image>(), String(), String(), listener);
}

void PoiResultList::fill(const SharedRef<Location>& place) {
    location_ = place;
    description_ = String();
    latitudeText_ = SharedString();
    longitudeText_ = SharedString();
    if (!place) {
        return;
    }
    if (!icon_) {
        place->icon(icon_, true);
    }
    if (phone_.isNull()) {
        phone_ = place->extraText();
    }
    if (isAddressKind(place->kind)) {
        const String text = place->displayText(false);
        if (hasAddressTexts(*place)) {
            // A place of an address (found by the address search, kept in the address book):
            // its own line is its address, and a text of the caller's (an address book entry's
            // description) describes it, each under its own label.
            description_ = isFilledText(displayText_) ? displayText_ : String();
            displayText_ = text.length() > 0 ? text : String();
        } else if (text.length() > 0) {
            // A place known by its position and a note (a location message): the note.
            description_ = text;
        }
    } else if (name_.length() == 0) {
        name_ = place->titleText(false);
    }
    if (isSearchResultKind(place->kind)) {
        description_ = place->detailText();
    }
    nullIfEmpty(name_);
    nullIfEmpty(phone_);
    nullIfEmpty(displayText_);
    if (place->latitude != 0 && place->longitude != 0) {
        TextFormatter& formatter = owner().textFormatter();
        latitudeText_ = formatter.displayText(
            formatter.formatCoordinate(place->latitude, CoordinateFormatter::kLatitude)
                .toSharedString());
        longitudeText_ = formatter.displayText(
            formatter.formatCoordinate(place->longitude, CoordinateFormatter::kLongitude)
                .toSharedString());
    }
}

void PoiResultList::resolveLocation(const SharedRef<Location>& place) {
    asked_ = place;
    owner().showConfirmDefault(this, owner().textTable().getText(kTextWait));
    owner().sendPointRequest(this, place->latitude, place->longitude);
}

void PoiResultList::onLocation(const SharedRef<Location>& location) {
    // An answer without a place still lets the user see what was asked for.
    const SharedRef<Location> place = location ? location : asked_;
    asked_.reset();
    if (place) {
        fill(place);
    }
    (void)owner().dismissDialog(false);
    if (place) {
        owner().showComponent(kScreenId, this);
    }
}

void PoiResultList::onLocationError(const String& text) {
    asked_.reset();
    (void)owner().dismissDialog(false);
    // An empty text was shown already, or there is nothing to say.
    if (text.length() > 0) {
        showMessage(text);
    }
}

// The wait dialog's cancel is not given a meaning of its own: it ends the lookup the dialog
// waits for, closes the dialog and runs what was pending, as the other waits of the places do.
void PoiResultList::onCancel(int32_t value) {
    (void)value;
    asked_.reset();
    owner().cancelPointRequest();
    (void)owner().dismissDialog(true);
    owner().releaseHelper(0, 0);
}

void PoiResultList::showMessage(const String& text) {
    owner().showMessage(text, kMessageKind, kMessageMs);
}

void PoiResultList::useLocation() {
    if (!location_) {
        return;
    }
    owner().setSessionRef(location_);
    owner().showScreenConfirmed(kRoutePlanScreenId);
    auto* search =
        dynamic_cast<AddressSearchHandler*>(owner().createHandler(AddressSearchHandler::kHandlerId));
    if (search != nullptr) {
        search->addRecentLocation(location_);
    }
}

void PoiResultList::navigateToLocation() {
    if (location_) {
        owner().navigateTo(location_);
    }
}

void PoiResultList::callLocation() {
    if (phone_.length() > 0) {
        owner().setStatusText(phone_);
        return;
    }
    showMessage(owner().textTable().getText(kTextNoPhone));
}

void PoiResultList::sendLocationBySms(Command* command, int32_t index) {
    (void)command;
    (void)index;
    owner().popScreens(1);
    owner().sendLocationSms(location_, name_, phone_);
}

bool PoiResultList::handsBack() {
    return listener_ != nullptr && listener_->requestCode() == kHandBackCode;
}

SharedRef<Location> PoiResultList::copyOfLocation() const {
    return location_ ? SharedRef<Location>(location_->clone()) : SharedRef<Location>();
}

void PoiResultList::saveToAddressBook(Command* command, int32_t index) {
    (void)command;
    (void)index;
    if (handsBack()) {
        owner().popScreens(1);
        (void)listener_->deliverPlace(copyOfLocation());
        return;
    }
    owner().editAddressBookEntry(location_, kScreenId);
}

void PoiResultList::editInRequester(Command* command, int32_t index) {
    (void)command;
    (void)index;
    if (handsBack()) {
        owner().popScreens(1);
        (void)listener_->editPlace(copyOfLocation());
    }
}

void PoiResultList::removeInRequester(Command* command, int32_t index) {
    (void)command;
    (void)index;
    if (handsBack()) {
        owner().popScreens(1);
        (void)listener_->removePlace(copyOfLocation());
    }
}

}  // namespace kelvor
