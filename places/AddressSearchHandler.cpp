/*
 * Runs the choice of a place: a stack of requesters that want one, the rules for their menu, the
 * address search with its reply, the recent locations and the country list of address entry. The
 * requester on top of the stack receives the chosen place, and its request code and answer mode
 * steer most decisions. A search is built into pending_, sent, and matched against pending_ when
 * an answer or failure comes back. Found places and recent ones share results_, with
 * resultsFromMenu_ telling which it holds. Questions to the user record their purpose in
 * pendingChoice_ before they open, and the answer callback acts on it.
 */
#include "places/AddressSearchHandler.h"

#include <utility>

#include "core/api/CommonScreenHandler.h"
#include "core/api/NavigatorCore.h"
#include "core/api/PlaceRequester.h"
#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "foundation/PositionSource.h"
#include "foundation/RichLocation.h"
#include "foundation/RichLocationContext.h"
#include "foundation/StoredLocation.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/NetworkErrorText.h"
#include "places/AddressRecord.h"
#include "places/PlacesContext.h"
#include "platform/SysServices.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr int32_t kCommonHandlerId = -1;
// The core's default images that stand beside the entry screen's country list.
constexpr int32_t kFixedImageA = 48;
constexpr int32_t kFixedImageB = 52;
constexpr int32_t kMessageKind = 3;
constexpr int32_t kMessageMs = 3000;
constexpr const char* kLocationTag = "<LOCATION>";

bool isEmpty(const String& text) { return text.isNull() || text.length() == 0; }

// Null texts travel and compare as empty ones.
String orEmpty(const String& text) { return text.isNull() ? String(u"") : text; }

bool codeIn(int32_t code, std::initializer_list<int32_t> codes) {
    for (const int32_t c : codes) {
        if (c == code) {
            return true;
        }
    }
    return false;
}

}  // namespace

AddressSearchHandler::AddressSearchHandler(NavigatorCore& core, int32_t id)
    : HandlerBase(core, id), recent_(core.sysServices(), core.richLocationContext()) {}

// The queue was given this object as the listener of the search, so a search still running is
// cancelled before the object goes away.
AddressSearchHandler::~AddressSearchHandler() { cancelPending(); }

void AddressSearchHandler::init() {
    // The first read of the region code loads "data/recent_locations".
    (void)recent_.regionCode();
    fixedTexts_.clear();
    fixedTexts_.append(text(kTextFixed1));
    fixedTexts_.append(text(kTextFixed2));
    // Both slots must exist before the next two lines, which fill them by reference.
    fixedImages_.assign(2, SharedRef<Image>());
    owner().getImageDefault(fixedImages_[0], kFixedImageA);
    owner().getImageDefault(fixedImages_[1], kFixedImageB);
}

// ---- Helpers ----

PlacesContext& AddressSearchHandler::places() const { return owner().placesContext(); }

NavSession* AddressSearchHandler::session() const { return owner().navSession(); }

String AddressSearchHandler::text(int32_t id) const { return owner().textTable().getText(id); }

// Without a level the code is 0, which matches none of the request codes tested in this handler.
int32_t AddressSearchHandler::levelCode() const {
    PlaceRequester* level = currentLevel();
    return level != nullptr ? level->requestCode() : 0;
}

// A true result also means that the session exists, and callers rely on that when they use the
// session pointer without a check of their own.
bool AddressSearchHandler::storedPositionUsable() const {
    const NavSession* navigation = session();
    return places().storedPositionAllowed() && navigation != nullptr &&
           navigation->hasStoredPosition();
}

// A live position source is enough; failing that, a stored position counts if the settings allow
// it.
bool AddressSearchHandler::positionAvailable() const {
    const NavSession* navigation = session();
    if (navigation != nullptr && navigation->positionSource != nullptr &&
        navigation->positionSource->isAvailable()) {
        return true;
    }
    return storedPositionUsable();
}

// The single gate for indices that come from the screen: a negative index, or one past either the
// count or the list, gives an empty reference that callers must test for.
SharedRef<Location> AddressSearchHandler::resultAt(int32_t index) const {
    if (index < 0 || index >= resultCount_ || index >= static_cast<int32_t>(results_.size())) {
        return SharedRef<Location>();
    }
    return results_[static_cast<size_t>(index)];
}

SharedRef<Location> AddressSearchHandler::validResult(int32_t index) const {
    return resultAt(index);
}

String AddressSearchHandler::entryTitle() const {
    return freeText_ ? lastDescription_ : text(kTextEntryTitle);
}

// Reads and clears the flag in one step, so one refresh request causes one refill of the results
// screen.
bool AddressSearchHandler::takeRecentRefresh() { return std::exchange(recentRefresh_, false); }

// The upper bound is inclusive because pushLevel() can fill slot kMaxDepth: slot 0 is the base
// level, and depth_ counts the levels above it.
PlaceRequester* AddressSearchHandler::levelAt(int32_t i) const {
    if (i < 0 || i > kMaxDepth) {
        return nullptr;
    }
    return levels_[static_cast<size_t>(i)];
}

// ---- The level stack ----

void AddressSearchHandler::resetTo(PlaceRequester* level) {
    // A new start drops the whole stack and what an earlier whole-address search left, so that its
    // country and state texts do not enter the next request.
    freeText_ = false;
    searchTexts_ = {};
    depth_ = 0;
    levels_.fill(nullptr);
    levels_[0] = level;
}

void AddressSearchHandler::showMenu() {
    // Made once and kept; a core that has no screen 600 yet shows nothing.
    if (menuScreen_ == nullptr) {
        menuScreen_ = owner().createComponent(kMenuScreenId, this);
    }
    if (menuScreen_ != nullptr) {
        owner().showScreen(menuScreen_);
    }
}

void AddressSearchHandler::start(PlaceRequester* level) {
    resetTo(level);
    showMenu();
}

void AddressSearchHandler::startWithContent(PlaceRequester* level) {
    resetTo(level);
    // What the user picks on the server content goes straight to the level.
    (void)owner().openCdeckContent(level, String("main"), String(u""));
}

// At full depth the call does nothing. Otherwise the depth grows before the level is stored, so
// the base level in slot 0 is not overwritten.
void AddressSearchHandler::pushLevel(PlaceRequester* level) {
    if (depth_ >= kMaxDepth) {
        return;
    }
    ++depth_;
    levels_[static_cast<size_t>(depth_)] = level;
}

// The returned depth tells the caller whether the push took place: it is unchanged when the stack
// was full, and then the menu is not shown either.
int32_t AddressSearchHandler::pushLevelAndShow(PlaceRequester* level) {
    if (canPushLevel()) {
        pushLevel(level);
        showMenu();
    }
    return depth_;
}

// Clears the top slot before stepping down: from depth 2, slot 2 becomes null and depth 1 is
// current. At depth 0 the base level is cleared and the depth stays 0, so the index cannot turn
// negative.
void AddressSearchHandler::popLevel() {
    levels_[static_cast<size_t>(depth_)] = nullptr;
    if (depth_ > 0) {
        --depth_;
    }
}

void AddressSearchHandler::forwardToCurrentLevel(int32_t first, int32_t second) {
    if (PlaceRequester* level = currentLevel()) {
        level->takeValues(first, second);
    }
}

String AddressSearchHandler::currentLevelTitle(int32_t first, int32_t second) {
    PlaceRequester* level = currentLevel();
    return level != nullptr ? level->menuTitle(first, second) : String();
}

String AddressSearchHandler::currentLevelText() {
    String out(u"");
    if (PlaceRequester* level = currentLevel()) {
        level->menuText(out, 1);
    }
    return out;
}

// ---- The destination menu ----

void AddressSearchHandler::useCurrentPosition() {
    // Three outcomes follow: a requester in answer mode 1 gets the place by way of the results
    // view, others get it delivered directly, and the stored position stands in for a missing fix
    // for request codes 13 and 6.
    PlaceRequester* level = currentLevel();
    if (level == nullptr) {
        return;
    }
    NavSession* navigation = session();
    if (level->answerMode() == 1) {
        // Without a fix the core shows the position status itself.
        if (owner().getCurrentFixQuiet(kFixAgeSeconds, true) && navigation != nullptr) {
            owner().showPlaceResults(navigation->startLocation, level);
        }
        return;
    }
    // The fix is asked for with false here because the stored position may still serve. The status
    // text is left to the last line, reached when neither can be delivered.
    if (navigation != nullptr && !navigation->startLocation.isEmpty() &&
        owner().getCurrentFixQuiet(kFixAgeSeconds, false)) {
        (void)level->deliverPlace(navigation->startLocation);
        return;
    }
    const int32_t code = level->requestCode();
    if (storedPositionUsable() && (code == 13 || code == 6)) {
        // The stored position holds just coordinates for this purpose, so a new place object is
        // made to carry them to the level.
        auto place =
            std::make_unique<AppLocation>(owner().richLocationContext(), kKindStoredPosition);
        place->latitude = navigation->storedPosition->latitude;
        place->longitude = navigation->storedPosition->longitude;
        (void)level->deliverPlace(SharedRef<Location>(std::move(place)));
        return;
    }
    owner().showStatusText();
}

void AddressSearchHandler::chooseCurrentLevel() {
    // A listener waiting for the place of address entry would be handed it here; none is ever
    // set, so there is nobody to tell and nothing joins the recent list at this step.
    freeText_ = false;
    const int32_t code = levelCode();
    NavSession* navigation = session();
    if (navigation != nullptr) {
        // An origin that is the very object of the current position is not remembered, and neither
        // is a destination of unknown kind. In all other cases remembered_ keeps the value it had.
        if (code == 2 && !navigation->origin.isEmpty() &&
            navigation->origin.get() != navigation->startLocation.get()) {
            remembered_ = navigation->origin;
        } else if (code == 3 && !navigation->destination.isEmpty() &&
                   navigation->destination->kind != Location::kKindUnknown) {
            remembered_ = navigation->destination;
        }
    }
    owner().openScreen(kEntryScreenId, 0);
}

void AddressSearchHandler::openContentForCurrent() {
    (void)owner().openCdeckContent(currentLevel(), String("main"), String(u""));
}

void AddressSearchHandler::showChoiceDialog() {
    // Set before the question opens, since the answer callback gets no other hint of which
    // question was asked.
    pendingChoice_ = kChoiceCallSender;
    owner().showChoice(text(kTextCallSender), this, 1, kTextCall, kTextNotNow, 1, nullptr);
}

// Puts the recent places where a search would put its results, so the same screen and the same
// result commands serve both. resultsFromMenu_ is what makes the screen offer the remove command.
void AddressSearchHandler::showResults() {
    resultTitle_ = text(kTextRecentTitle);
    emptyNoticeId_ = kTextRecentEmpty;
    fillFromRecent();
    resultsFromMenu_ = true;
    owner().showComponent(kResultsScreenId, this);
}

void AddressSearchHandler::openAddressBookForCurrent() { owner().openAddressBook(currentLevel()); }

void AddressSearchHandler::openInboxWithCurrent() { owner().openInbox(currentLevel()); }

void AddressSearchHandler::pickContactAddress() { owner().navigateToContact(0); }

// Needs a position, live or stored. Codes 1, 3, 7 and 12 do not offer the item, code 13 offers it
// only if its option bit is set, and other codes offer it.
bool AddressSearchHandler::isMenuItem1Enabled() {
    if (currentLevel() == nullptr || !positionAvailable()) {
        return false;
    }
    const int32_t code = levelCode();
    if (codeIn(code, {1, 3, 7, 12})) {
        return false;
    }
    return code != 13 || (optionBits_ & kOptionItem1) != 0;
}

// Code 13 is the one request whose menu is set by optionBits_; for other codes the bit is ignored.
// The later items follow the same pattern.
bool AddressSearchHandler::isMenuItem2Enabled() {
    if (currentLevel() == nullptr) {
        return false;
    }
    return levelCode() != 13 || (optionBits_ & kOptionItem2) != 0;
}

bool AddressSearchHandler::isMenuItem3Enabled() {
    return currentLevel() != nullptr && !codeIn(levelCode(), {6, 7, 13});
}

// addressSmsEnabled() must be false here and true in isMenuItem4EnabledWithFlag(), so at most one
// of the two variants is enabled at a time.
bool AddressSearchHandler::isMenuItem4Enabled() {
    return currentLevel() != nullptr && !places().addressSmsEnabled() &&
           places().hasServerParam(kParamServiceNumber) && levelCode() == 1;
}

// The sender must be present and not empty because it is the number dialled when the user accepts
// the call question. The auto-accept parameter must read "true" in any letter case; a missing one
// counts as off.
bool AddressSearchHandler::isMenuItem4EnabledWithFlag() {
    if (currentLevel() == nullptr || !places().addressSmsEnabled() || levelCode() != 1) {
        return false;
    }
    const PlacesContext& context = places();
    return context.hasServerParam(kParamSender) && !isEmpty(context.serverParam(kParamSender)) &&
           context.hasServerParam(kParamAutoAccept) &&
           context.serverParam(kParamAutoAccept).equalsIgnoreCase(String("true"));
}

bool AddressSearchHandler::isMenuItem5Enabled() {
    if (currentLevel() == nullptr) {
        return false;
    }
    return levelCode() != 13 || (optionBits_ & kOptionItem5) != 0;
}

bool AddressSearchHandler::isMenuItem6Enabled() {
    if (currentLevel() == nullptr) {
        return false;
    }
    const int32_t code = levelCode();
    if (code == 4) {
        return false;
    }
    return code != 13 || (optionBits_ & kOptionItem6) != 0;
}

// For code 13 the option bit alone decides; for the others the item is left out just for code 1.
bool AddressSearchHandler::isMenuItem7Enabled() {
    if (currentLevel() == nullptr) {
        return false;
    }
    const int32_t code = levelCode();
    return code == 13 ? (optionBits_ & kOptionItem7) != 0 : code != 1;
}

bool AddressSearchHandler::isMenuItem8Enabled() {
    if (currentLevel() == nullptr) {
        return false;
    }
    return levelCode() != 13 || (optionBits_ & kOptionItem8) != 0;
}

bool AddressSearchHandler::isCityOnlyEntry() {
    return currentLevel() != nullptr && levelCode() == 13 && (optionBits_ & kOptionCityOnly) != 0;
}

// Follows the same tests as the stored-position fallback in useCurrentPosition(), so that the
// caption names the position which would be delivered. Change the two together.
int32_t AddressSearchHandler::menuItem1Text() {
    const int32_t code = levelCode();
    const bool placeCode = codeIn(code, {6, 7, 13});
    if (storedPositionUsable() && (code == 13 || code == 6)) {
        const NavSession* navigation = session();
        if (navigation->startLocation.isEmpty() ||
            !owner().getCurrentFixQuiet(kFixAgeSeconds, false)) {
            return placeCode ? kTextStoredPositionHere : kTextStoredPosition;
        }
    }
    return placeCode ? kTextCurrentPlace : kTextCurrentPosition;
}

// ---- The results commands ----

void AddressSearchHandler::openSelectedResult(int32_t index) {
    const SharedRef<Location> result = validResult(index);
    if (result.isEmpty()) {
        return;
    }
    // Comes before the level check, so the place enters the recent list even if no level is there
    // to receive it.
    addRecentLocation(result);
    PlaceRequester* level = currentLevel();
    if (level == nullptr) {
        return;
    }
    if (level->answerMode() != 1) {
        (void)level->deliverPlace(result);
        return;
    }
    // A fix is demanded only if the result is the very object of the session's current position; a
    // place found by search can be shown without one.
    const NavSession* navigation = session();
    const bool currentPlace = navigation != nullptr && !navigation->startLocation.isEmpty() &&
                              navigation->startLocation.get() == result.get();
    if (!currentPlace || owner().getCurrentFixQuiet(kFixAgeSeconds, true)) {
        owner().showPlaceResults(result, level);
    }
}

void AddressSearchHandler::navigateToResult(int32_t index) {
    const SharedRef<Location> result = validResult(index);
    if (result.isEmpty()) {
        return;
    }
    addRecentLocation(result);
    owner().navigateTo(result);
}

// Looking at a place does not count as using it: unlike the other result commands that take a
// place, this one leaves the recent list alone.
void AddressSearchHandler::showResult(int32_t index) {
    const SharedRef<Location> result = validResult(index);
    if (!result.isEmpty()) {
        owner().showPlaceResults(result, currentLevel());
    }
}

void AddressSearchHandler::sendResultBySms(int32_t index) {
    const SharedRef<Location> result = validResult(index);
    if (result.isEmpty()) {
        return;
    }
    addRecentLocation(result);
    // Only stored and rich places send their title along; for the other kinds the name stays
    // empty.
    const bool named = dynamic_cast<const StoredLocation*>(result.get()) != nullptr ||
                       dynamic_cast<const RichLocation*>(result.get()) != nullptr;
    owner().sendLocationSms(result, named ? result->titleText(true) : String(u""), String(u""));
}

void AddressSearchHandler::saveResultToAddressBook(int32_t index) {
    const SharedRef<Location> result = validResult(index);
    if (result.isEmpty()) {
        return;
    }
    addRecentLocation(result);
    String name(u"");
    String phone(u"");
    // The most specific source of a name is tried first. A place that is neither rich nor stored
    // falls back to the description and phone that a whole-address search was started with, and
    // without such a search both texts stay empty.
    if (const auto* rich = dynamic_cast<const RichLocation*>(result.get())) {
        name = orEmpty(rich->name);
        phone = orEmpty(rich->phoneNumber);
    } else if (dynamic_cast<const StoredLocation*>(result.get()) != nullptr) {
        name = orEmpty(result->titleText(true));
        phone = orEmpty(result->extraText());
    } else if (freeText_) {
        name = orEmpty(lastDescription_);
        phone = orEmpty(lastAddress_.phone);
    }
    owner().addToAddressBook(result, kResultsScreenId, name, String(u""), phone);
}

void AddressSearchHandler::confirmRemoveRecent(int32_t index) {
    const SharedRef<Location> result = validResult(index);
    if (result.isEmpty()) {
        return;
    }
    pendingChoice_ = kChoiceDeleteRecent;
    // The index counts in results_ but is later used to remove from recent_, so both lists must
    // keep the same order until the question is answered.
    choiceIndex_ = index;
    const String question = owner().textTable().getTextWithTag(kTextDeleteRecent, kLocationTag,
                                                               result->titleText(true));
    owner().showChoice(question, this, 1, kTextYes, kTextNo, 1, nullptr);
}

void AddressSearchHandler::refineSearch() {
    (void)owner().unwindToScreen(kMenuScreenId);
    const SharedRef<Location> first = resultAt(0);
    if (!first.isEmpty()) {
        // Takes the country of the first result over into address entry. Country and region are
        // joined to one code, with "--" for a missing region, so "US" alone becomes "US--". It is
        // written to recent_ first because chooseDefaultCountry() reads it from there.
        const String country = first->countryCode();
        const String region = first->regionCode();
        if (!isEmpty(country)) {
            recent_.setRegionCode(String(country, isEmpty(region) ? String("--") : region));
            chooseDefaultCountry(false, false);
        }
    }
    owner().openScreen(kEntryScreenId, 0);
}

// ---- The searches ----

void AddressSearchHandler::searchFromEntry(const String& city, const String& street,
                                           const String& houseNumber, const String& secondStreet,
                                           const String& postalCode) {
    freeText_ = false;
    searchTexts_ = {};
    int32_t error = 0;
    // The country must be available, and a city or a postal code must be given; a street alone is
    // refused. A refused search returns before buildRequest(), so the earlier results and request
    // stay as they were.
    if (!selectedCountry_.available) {
        error = kTextCountryUnavailable;
    } else if (isEmpty(city) && isEmpty(postalCode)) {
        error = kTextNoCity;
    }
    if (error != 0) {
        owner().showMessageWithTitle(String(u""), text(error), kMessageKind, kMessageMs);
        return;
    }
    // The default String at the end means that no region is given explicitly, so the request takes
    // the selected country or the single-country values.
    buildRequest(city, street, houseNumber, secondStreet, postalCode, String());
    sendRequest(0);
}

void AddressSearchHandler::searchForAddress(const AddressFields& fields,
                                            const String& description) {
    // Must be set before buildRequest(), which reads it to leave out data set and region; the
    // country and state go as texts instead. The description is kept for the entry title and for
    // naming a result in the address book.
    freeText_ = true;
    searchTexts_ = {fields.country, fields.state};
    lastAddress_ = fields;
    lastDescription_ = description;
    buildRequest(fields.city, fields.street, fields.houseNumber, String(), fields.zipCode,
                 String());
    sendRequest(0);
}

void AddressSearchHandler::searchFromRecord(const Location& place) {
    freeText_ = false;
    selectedRegion_ = place.text1;
    // A null region text becomes an empty one, so buildRequest() still treats it as given
    // explicitly and does not fall back to the selected country. The data set stays empty on this
    // path.
    buildRequest(place.text2, place.text3, place.text4, String(), place.text6,
                 orEmpty(place.text1));
    sendRequest(0);
}

// Prepares the state for a new search and leaves the request in pending_ without sending it. Old
// results are dropped at once, so a search that fails cannot leave them on show as its own.
void AddressSearchHandler::buildRequest(const String& city, const String& street,
                                        const String& houseNumber, const String& secondStreet,
                                        const String& postalCode, const String& explicitRegion) {
    resultTitle_ = text(kTextResultsTitle);
    emptyNoticeId_ = kTextResultsEmpty;
    results_.clear();
    resultCount_ = 0;
    resultsFromMenu_ = false;
    // The request this one replaces would otherwise answer into the new search.
    cancelPending();
    auto record = std::make_unique<AddressRecord>();
    if (!freeText_) {
        // The first match wins: an explicit region, then the fixed values of single-country mode,
        // then the country selected for address entry.
        if (!explicitRegion.isNull()) {
            record->regionCode = explicitRegion;
        } else if (places().singleCountryMode() != 0) {
            record->dataSet = String(kSingleDataSet);
            record->regionCode = String(kSingleRegion);
        } else {
            record->dataSet = selectedCountry_.dataSet;
            record->regionCode = selectedCountry_.regionCode;
        }
    }
    record->countryText = searchTexts_[0];
    record->stateText = searchTexts_[1];
    record->city = orEmpty(city);
    record->street = orEmpty(street);
    record->houseNumber = orEmpty(houseNumber);
    record->secondStreet = orEmpty(secondStreet);
    record->postalCode = orEmpty(postalCode);
    record->freeText = freeText_ ? 1 : 0;
    // In entry mode 1 a lone street goes out as the second street: street "A" with no second
    // street is sent as street "" and second street "A". If both were typed, both stay in place.
    if (entryMode_ == 1 && isEmpty(record->secondStreet)) {
        record->secondStreet = record->street;
        record->street = String(u"");
    }
    pending_ = SharedRef<ServerMessage>(std::move(record));
}

void AddressSearchHandler::sendRequest(int32_t firstResult) {
    owner().showConfirmDefault(this, text(freeText_ ? kTextSearchingAddress : kTextSearching));
    // The cast holds because buildRequest() has just put an AddressRecord into pending_; each
    // caller must run it first.
    auto* record = static_cast<AddressRecord*>(pending_.get());
    record->firstResult = firstResult;
    // Both ends are inclusive, hence the minus one: from result 0 with a page of 100, the request
    // asks for 0 to 99.
    record->lastResult = firstResult + AddressRecord::kPageSize - 1;
    if (NetworManager* queue = owner().networManager()) {
        queue->submit(pending_, this, ServerMessage::kUserPriority);
    }
}

void AddressSearchHandler::cancelPending() {
    // Forgotten first: a cancel that reports at once finds no pending search.
    const SharedRef<ServerMessage> request = std::move(pending_);
    // Assigned outright, so that pending_ is empty whatever state the move left it in.
    pending_ = SharedRef<ServerMessage>();
    NetworManager* queue = owner().networManager();
    if (!request.isEmpty() && queue != nullptr) {
        queue->cancelRequests(request);
    }
}

// ---- The reply ----

std::unique_ptr<Location> AddressSearchHandler::makePlace(int32_t kind) const {
    RichLocationContext& context = owner().richLocationContext();
    if (kind == Location::kKindStored) {
        return std::make_unique<StoredLocation>(context);
    }
    if (kind == kKindRich) {
        return std::make_unique<RichLocation>(context);
    }
    // These kinds keep their number in a plain place object. Any other one becomes a place of
    // unknown kind instead of a failure, so the caller still gets an object that can read its body
    // from the stream.
    if (codeIn(kind, {1, 3, 4, 8, 10, 11, 12, 14})) {
        return std::make_unique<AppLocation>(context, kind);
    }
    return std::make_unique<AppLocation>(context, Location::kKindUnknown);
}

// Fills results_ from the reply, all or nothing. The two leading integers are read just to step
// over them. The count is checked by dividing the bytes left, which cannot overflow as a
// multiplication of a huge count could. A count of zero or below passes as a reply without places.
int32_t AddressSearchHandler::readResults(ByteStream& stream) {
    results_.clear();
    resultCount_ = 0;
    int32_t unused = 0;
    int32_t count = 0;
    if (stream.readInt(unused) != ByteStream::kOk || stream.readInt(unused) != ByteStream::kOk ||
        stream.readInt(count) != ByteStream::kOk) {
        return kErrBadReply;
    }
    // The count comes from the server: it must fit the bytes that follow before the results
    // array is made that long.
    if (count > 0 && count > stream.available() / kMinResultBytes) {
        return kErrBadReply;
    }
    if (count > 0) {
        results_.reserve(static_cast<size_t>(count));
    }
    for (int32_t i = 0; i < count; ++i) {
        int8_t kind = 0;
        std::unique_ptr<Location> place;
        if (stream.readByte(kind) == ByteStream::kOk) {
            place = makePlace(kind);
        }
        // A place that does not read leaves the rest of the stream out of step: the places
        // read before it go too.
        if (place == nullptr || place->readFrom(stream, false, true) != ByteStream::kOk) {
            results_.clear();
            return kErrBadReply;
        }
        results_.emplace_back(std::move(place));
    }
    // Set only after every place was read, so a failed reply leaves the count at 0 and resultAt()
    // gives out nothing.
    resultCount_ = static_cast<int32_t>(results_.size());
    return ByteStream::kOk;
}

// Answers to a search that was cancelled or replaced no longer match pending_ and are dropped
// here, as are answers of another type.
void AddressSearchHandler::onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType,
                                    ByteStream& stream, int32_t length) {
    (void)length;
    if (pending_.isEmpty() || !(message == pending_) || answerType != AddressRecord::kAnswerType) {
        return;
    }
    // Cleared before the reply is read, so that a further report on the same request is ignored,
    // whether this one reads well or not.
    pending_ = SharedRef<ServerMessage>();
    if (readResults(stream) != ByteStream::kOk) {
        reportFailure(kErrBadReply, String(u""));
        return;
    }
    (void)owner().dismissDialog(false);
    // A whole-address search that found nothing asks whether to refine it; the other searches open
    // the results screen, which then shows its empty notice.
    if (resultCount_ == 0 && freeText_) {
        askRetry(text(kTextNotFound));
        return;
    }
    resultsFromMenu_ = false;
    owner().showComponent(kResultsScreenId, this);
}

void AddressSearchHandler::onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                                           const String& serverText) {
    if (pending_.isEmpty() || !(message == pending_)) {
        return;
    }
    RequestSender* sender = owner().requestSender();
    // When the sender takes on the retry, pending_ stays set and the waiting dialog stays open, so
    // the later answer is matched as if nothing had happened.
    if (code == kSessionUnknown && sender != nullptr && sender->retryAfterSession(pending_, this)) {
        return;
    }
    pending_ = SharedRef<ServerMessage>();
    reportFailure(code, serverText);
}

// Nothing is left to do, since the answer and failure callbacks settle pending_ themselves.
void AddressSearchHandler::onRequestDone(const SharedRef<ServerMessage>& message) { (void)message; }

// Closes the waiting dialog first on every path, then either asks for a retry, for a whole-address
// search, or shows a timed message over the form.
void AddressSearchHandler::reportFailure(int32_t code, const String& serverText) {
    (void)owner().dismissDialog(false);
    if (code == kSessionUnknown) {
        // A session the server forgot again after the renewal has no text of its own: the user
        // is told the request failed, as the route request tells it, on whichever form the
        // search came from.
        const String failed = text(kTextGeneralError);
        if (freeText_) {
            askRetry(failed);
        } else {
            owner().showMessageWithTitle(String(u""), failed, kMessageKind, kMessageMs);
        }
        return;
    }
    const String message = networkErrorText(code, serverText, owner().textTable(),
                                            owner().uiConfig().applicationName());
    if (freeText_) {
        // For a whole address, a code of 0 or below is told as "not found", while 1 and above
        // gives the network's own message.
        askRetry(code < 1 ? text(kTextNotFound) : message);
        return;
    }
    owner().showMessageWithTitle(String(u""), message, kMessageKind, kMessageMs);
}

void AddressSearchHandler::askRetry(const String& question) {
    // With no special choice recorded, the retry button falls into the default branch of the
    // answer callback, which is refineSearch().
    pendingChoice_ = kChoiceNone;
    owner().showChoice(question, this, 1, kTextRetry, kTextCancel, 1, nullptr);
}

void AddressSearchHandler::onCancel(int32_t value) {
    (void)value;
    // Cancelled before the dialog closes, so an answer that arrives in the meantime no longer
    // matches a pending search and opens no results.
    cancelPending();
    (void)owner().dismissDialog(true);
    owner().releaseHelper(0, 0);
}

void AddressSearchHandler::onAnswer(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    // Taken and cleared together, so that this choice cannot be applied to a question asked later.
    const int32_t choice = std::exchange(pendingChoice_, kChoiceNone);
    switch (choice) {
        case kChoiceDeleteRecent:
            recent_.removeAt(choiceIndex_);
            (void)recent_.save();
            // results_ is refilled before going back, so the results screen finds the shorter list
            // when it is shown again and rebuilds its rows.
            fillFromRecent();
            (void)owner().goBack(1);
            break;
        case kChoiceCallSender:
            // The handler is created through its general type; if it turns out to be another kind,
            // no call is made.
            if (auto* common =
                    dynamic_cast<CommonScreenHandler*>(owner().createHandler(kCommonHandlerId))) {
                common->callNumber(places().serverParam(kParamSender));
            }
            break;
        default:
            refineSearch();
            break;
    }
}

// The second button declines whatever was asked: the question closes and nothing else is done.
void AddressSearchHandler::onClose() {
    pendingChoice_ = kChoiceNone;
    (void)owner().goBack(1);
}

// ---- Recent locations ----

void AddressSearchHandler::fillFromRecent() {
    std::vector<SharedRef<Location>> copies;
    if (recent_.copyAll(copies) == 0) {
        // An empty list shows nothing, not what an earlier search left.
        results_.clear();
        resultCount_ = 0;
        return;
    }
    results_ = std::move(copies);
    resultCount_ = static_cast<int32_t>(results_.size());
}

// Called with a place the user settled on. When the recent list is what results_ holds, it is
// copied anew, and the flag makes the screen refill even if its own comparison finds no
// difference.
void AddressSearchHandler::onPlaceChosen(const SharedRef<Location>& place) {
    addRecentLocation(place);
    if (resultsFromMenu_) {
        fillFromRecent();
        recentRefresh_ = true;
    }
}

void AddressSearchHandler::addRecentLocation(const SharedRef<Location>& place) {
    // A return of 1 makes the country be chosen again from the region code in recent_. The save
    // comes after that, so it covers whatever the steps before it changed.
    if (recent_.add(place) == 1) {
        chooseDefaultCountry(false, false);
    }
    (void)recent_.saveIfDirty();
}

// ---- The country of address entry ----

void AddressSearchHandler::chooseDefaultCountry(bool addToRecent, bool force) {
    // Finds the region in this order: the one remembered in recent_, the server's parameter, the
    // built-in default. With force the remembered one is skipped. A code that no country matches
    // is replaced by the default, and if that is unknown as well, nothing is changed.
    PlacesContext& context = places();
    String code = recent_.regionCode();
    if (isEmpty(code) || force) {
        code = context.hasServerParam(kParamRegion) ? context.serverParam(kParamRegion)
                                                    : context.defaultRegion();
    }
    CountryInfo country;
    if (!context.countryByRegion(code, country)) {
        code = context.defaultRegion();
        if (!context.countryByRegion(code, country)) {
            return;
        }
    }
    // When the country's group is already on show, only the selection in it is brought up to date.
    // The region must be set before buildCountryList(), which looks for it to find the selected
    // entry. If the region is unchanged but another group is on show, neither branch runs and the
    // list stays.
    if (!isEmpty(countryGroup_) && countryGroup_.equals(country.group)) {
        selectedRegion_ = code;
        buildCountryList(countryGroup_);
    } else if (!code.equals(orEmpty(selectedRegion_))) {
        selectedRegion_ = code;
        selectedCountry_ = country;
        // The list of the country's group holds it, so that its index can be remembered.
        buildCountryList(country.group);
    }
    if (addToRecent) {
        recent_.setRegionCode(selectedRegion_);
        (void)recent_.saveIfDirty();
    }
}

// Lays out names and images in step: the other groups, a separator, then the countries of the
// shown group. With groups A, B and C, A shown and holding two countries, the names are B, C,
// separator, first, second, and firstCountryIndex_ is 3. With a single group there is no separator
// and the countries start at 0.
void AddressSearchHandler::buildCountryList(const String& group) {
    PlacesContext& context = places();
    StringList groups;
    context.countryGroups(groups);
    // A copy is needed because the argument may be countryGroup_ itself, which is overwritten at
    // the end. An empty group falls back to the first one known.
    String shown = group;
    if (isEmpty(shown) && groups.size() > 0) {
        shown = groups[0];
    }
    countryNames_.clear();
    countryImages_.clear();
    if (groups.size() >= 2) {
        for (const String& other : groups) {
            if (!other.equals(shown)) {
                countryNames_.append(other);
                countryImages_.emplace_back();
            }
        }
        // The separator between the other groups and the countries.
        countryNames_.append(String());
        countryImages_.emplace_back();
    }
    firstCountryIndex_ = countryNames_.size();
    groupCountries_.clear();
    context.countriesOfGroup(shown, groupCountries_);
    for (const CountryInfo& country : groupCountries_) {
        if (country.regionCode.equals(orEmpty(selectedRegion_))) {
            selectedCountry_ = country;
            // Read before the name is appended, so the size equals the position the name is about
            // to take.
            selectedIndex_ = countryNames_.size();
        }
        countryNames_.append(country.name);
        countryImages_.push_back(country.image);
    }
    countryCount_ = static_cast<int32_t>(groupCountries_.size());
    countryGroup_ = shown;
}

// The search starts behind the separator, so a group with the same name as a country is not
// mistaken for it. Position 4 with the first country at 3 maps to groupCountries_[1]. Of equal
// names the first wins, and an unknown name changes nothing.
void AddressSearchHandler::selectCountry(const String& name) {
    if (name.isNull()) {
        return;
    }
    for (int32_t i = firstCountryIndex_; i < countryNames_.size(); ++i) {
        const int32_t entry = i - firstCountryIndex_;
        if (!countryNames_[i].isNull() && countryNames_[i].equals(name) &&
            entry < static_cast<int32_t>(groupCountries_.size())) {
            selectedCountry_ = groupCountries_[static_cast<size_t>(entry)];
            selectedIndex_ = i;
            selectedRegion_ = selectedCountry_.regionCode;
            // The choice is stored at once, so chooseDefaultCountry() finds it as the remembered
            // region later.
            recent_.setRegionCode(selectedRegion_);
            (void)recent_.saveIfDirty();
            return;
        }
    }
}

// True means that the lists were rebuilt and that indices taken from the old ones no longer apply.
// The selected region itself is not changed by looking at another group.
bool AddressSearchHandler::selectCountryGroup(const String& group) {
    if (group.isNull() || group.equals(countryGroup_)) {
        return false;
    }
    buildCountryList(group);
    return true;
}

}  // namespace kelvor
