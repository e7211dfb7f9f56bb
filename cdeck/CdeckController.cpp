/*
 * Runs the server-driven pages: reads a page's document through the parser, shows its screen and
 * carries out the actions that screens send. A local page goes from loadContent through startTag
 * to endDocument, unless the owner already keeps a screen of its name. A form's reply arrives in
 * onAnswer, fills the store, and ends in places for the listener or in the local page of the
 * reply's name. fromServer_, locationsExpected_ and popBeforeShow_ carry that choice between the
 * steps. The parser may point at screen_, the record's place and readingParameter_, so it must let
 * go of them before they are freed.
 */
#include "cdeck/CdeckController.h"

#include "cdeck/DataRecord.h"
#include "cdeck/FormMessage.h"
#include "cdeck/ResourceName.h"
#include "core/api/NavigatorCore.h"
#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/Log.h"
#include "foundation/PositionSource.h"
#include "foundation/RichLocation.h"
#include "foundation/RichLocationContext.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "net/NetworManager.h"
#include "net/NetworkErrorText.h"
#include "places/AddressSearchHandler.h"
#include "places/PlacesContext.h"
#include "places/PoiSearch.h"
#include "platform/SysServices.h"
#include "ui/CdeckAction.h"
#include "ui/UiComponent.h"
#include "ui/text/UiConfig.h"

#include <span>
#include <utility>

namespace kelvor {

namespace {

constexpr const char* kScreenTag = "screen";
constexpr const char* kRecordTag = "datarecord";
constexpr const char* kParameterTag = "screenparameter";
constexpr const char* kLocationTag = "location";
constexpr const char* kItemIdAttribute = "itemid";
constexpr const char* kUrlField = "url";
// The page that openItemContent looks for after a reset, until setPage or setItemContent gives
// another name.
constexpr const char* kMainPage = "main";

// The action types the dispatcher acts on.
enum ActionType : int8_t {
    kLoad = 0,
    kExit = 2,
    kExitAsking = 3,
    kSubmit = 4,
    kChooseItem = 5,
    kDetails = 6,
    kRoute = 7,
    kRouteDirect = 8,
    kDeliver = 9,
    kDeliverAndLoad = 10,
    kNavigate = 11,
    kPhone = 12,
    kSms = 13,
    kAddressBook = 14,
    kUrl = 15,
    kPositionInfo = 17,
    kSettings = 18,
    kDeveloper = 19,
    kHelp = 21,
    kAbout = 22,
    kSubmitReplacing = 23,
    kDeleteHistory = 24,
    // The pages' own way to the point-of-interest search: the search that the item content
    // starts where no page of its name exists (25 is the screen's own).
    kSearchPlaces = 26,
};

// The screens that action types 17 to 22 open.
constexpr int32_t kPositionInfoScreen = 101;
constexpr int32_t kSettingsScreen = 5;
constexpr int32_t kDeveloperScreen = 110;
constexpr int32_t kHelpScreen = 7;
constexpr int32_t kAboutScreen = 1;

bool holdsPlace(const SharedRef<Location>& place) {
    return place.get() != nullptr && place->kind != Location::kKindUnknown;
}

// A String can be null or merely empty; both count as no text here, while a plain isNull test lets
// the empty one through.
bool isEmptyText(const String& text) { return text.isNull() || text.length() == 0; }

// Makes the controller's own copy, so that attributesFor can still answer after the start tag's
// call has returned.
void copyAttributes(const StringMap& from, StringMap& to) {
    from.forEach([&to](const String& key, const String& value) { (void)to.put(key, value); });
}

}  // namespace

CdeckController::CdeckController(NavigatorCore& core, int32_t id, XmlParserOwner& parserOwner)
    : HandlerBase(core, id), parser_(parserOwner, core.scheduler()) {}

CdeckController::~CdeckController() {
    // The parser may still hold a screen of an unfinished document on its stack.
    parser_.cancel();
    dropHeldScreen();
}

void CdeckController::init() { reset(); }

String CdeckController::text(int32_t id) const {
    return owner().textTable().getTextWithTag(id, kAppNameTag, owner().uiConfig().applicationName());
}

// ---- Main operations ----

void CdeckController::reset() {
    // Brings the page state back to its start. The store, the item listener and the pending form
    // are left as they are, so a listener set by openItemContent outlives a reset.
    clearPending();
    chosen_.reset();
    searchLevelTitle_ = text(kTextSearchTitle);
    fromServer_ = false;
    popBeforeShow_ = false;
    itemOrigin_.reset();
    itemContentName_ = String(kMainPage);
    clearFlags();
}

void CdeckController::setItemContent(const SharedRef<Location>& origin, const String& name) {
    // The origin decides more than where searches centre: while it holds a place, submitAction
    // expects places for the listener in the reply instead of a new page.
    itemOrigin_ = origin;
    itemContentName_ = name;
}

void CdeckController::clearFlags() {
    // Both flags say what becomes of the reply to a submitted form. submitAction clears them and
    // then sets at most one; failure, cancelling and an unreadable reply clear them again, so that
    // a later page is not treated as that reply.
    popBeforeShow_ = false;
    locationsExpected_ = false;
}

SharedRef<Location> CdeckController::currentOrigin() {
    return hasItemOrigin() ? itemOrigin_ : originFromPosition();
}

// A place of kind -1 is the empty placeholder: it holds no place.
bool CdeckController::hasItemOrigin() const { return holdsPlace(itemOrigin_); }

void CdeckController::showMessageScreen(const String& title, const String& text) {
    messageTitle_ = title;
    messageText_ = text;
    owner().showComponent(kMessageScreenId, this);
}

void CdeckController::setDetail(const String& text, const SharedRef<Image>& image) {
    detailText_ = text;
    detailImage_ = image;
}

// The exchange leaves chosen_ empty, so a chosen place is handed over once and a second call gets
// an empty reference.
SharedRef<Location> CdeckController::takeChosenLocation() { return std::exchange(chosen_, {}); }

// ---- Loading ----

void CdeckController::loadContent(const String& name, bool keep) {
    // A null name changes nothing: the current name, its attributes and a page still being read
    // all stay.
    if (name.isNull()) {
        return;
    }
    rootAttributes_.reset();
    fromServer_ = false;
    // Remembered for endDocument, which registers the finished screen under its name if keep was
    // set. A registered name is then shown by the test below without reading its document again.
    registerOnEnd_ = keep;
    contentName_ = name.toLowerCase();
    // This is where kSubmitReplacing takes effect: the screen that sent the form is popped just
    // before its successor comes. The flag is used up here, so the next loadContent pops nothing.
    if (popBeforeShow_) {
        owner().popScreens(1);
        popBeforeShow_ = false;
    }
    if (owner().hasNamedScreen(contentName_)) {
        owner().showScreen(owner().findComponentType(contentName_, this, false));
        return;
    }
    // A name that is no plain file name has no document, whatever it names.
    std::unique_ptr<ByteStream> stream;
    if (isPlainResourceName(contentName_)) {
        stream = owner().openCdeckStream(String(contentName_, kPagesSuffix));
    }
    // The dialog is dismissed first because submitForm may have left its waiting text open, and no
    // document will come to close it.
    if (!stream) {
        (void)owner().dismissDialog(false);
        owner().showMessage(text(kTextContentMissing), kErrorKind, kErrorMs);
        return;
    }
    startDocument(std::move(stream));
}

void CdeckController::startDocument(std::unique_ptr<ByteStream> document) {
    // The new input leaves only this controller on the parser's stack: the screen and the
    // record of an unfinished earlier document can go.
    (void)parser_.setInput(*this, std::move(document));  // begin of this handler always accepts
    dropHeldScreen();
    record_.reset();
    readingParameter_.reset();
}

// screenOwned_ is set only together with a screen, which lets releaseShownScreen follow screen_ on
// that flag alone. The old pointer is overwritten without a delete, so callers run dropHeldScreen
// first.
void CdeckController::holdScreen(UiComponent* screen, bool owned) {
    screen_ = screen;
    screenOwned_ = owned && screen != nullptr;
}

// Deletes the screen only if it is the controller's; one that the registry keeps is merely
// forgotten. The parser must no longer have the screen on its stack when this runs.
void CdeckController::dropHeldScreen() {
    if (screenOwned_) {
        delete screen_;
    }
    screen_ = nullptr;
    screenOwned_ = false;
}

void CdeckController::releaseShownScreen() {
    // A disposable screen goes with the back stack's pop; the controller keeps only the others
    // until it goes itself.
    if (screenOwned_ && !screen_->isDisposable()) {
        shownScreens_.emplace_back(screen_);
    }
    screen_ = nullptr;
    screenOwned_ = false;
}

// ---- The root level of a document ----

bool CdeckController::begin(int32_t, int32_t) { return true; }

bool CdeckController::startTag(const String& name, const StringMap& attributes) {
    if (name.equals(kScreenTag)) {
        rootAttributes_ = std::make_unique<StringMap>();
        copyAttributes(attributes, *rootAttributes_);
        // A screen of an earlier "screen" element that nobody showed gives way to this one.
        dropHeldScreen();
        // A screen found under a registered name belongs to the registry, so it is held without
        // ownership. Any other is the controller's to delete until endDocument registers or shows
        // it.
        const bool kept = owner().hasNamedScreen(contentName_);
        holdScreen(owner().findComponentType(contentName_, this, false), !kept);
        return true;
    }
    // A local page gives only its screen; records, parameters and places count only while a
    // server's document is read, and elsewhere their tags are passed over.
    if (!fromServer_) {
        return true;
    }
    if (name.equals(kRecordTag)) {
        startRecord(attributes);
        return true;
    }
    if (name.equals(kParameterTag)) {
        return readParameter(attributes);
    }
    if (name.equals(kLocationTag) && record_) {
        return readRecordLocation();
    }
    return true;
}

void CdeckController::startRecord(const StringMap& attributes) {
    const String* itemId = attributes.find(String(kItemIdAttribute));
    // An element without an item id makes no record. As record_ is empty after each stored record,
    // a location inside such an element is passed over as well.
    if (itemId == nullptr) {
        return;
    }
    record_ = std::make_unique<DataRecord>();
    record_->itemId = *itemId;
}

bool CdeckController::readParameter(const StringMap& attributes) {
    // The parameter reads its element from the parser's stack; the controller keeps it alive
    // until the next one, whether or not the store takes it.
    readingParameter_ = SharedRef<ScreenParameter>(std::make_unique<ScreenParameter>(owner()));
    const bool ok = readingParameter_->begin(parser_, String(kParameterTag), attributes);
    const String& key = readingParameter_->name();
    // The name is known once begin has seen the attributes. The store shares the same object with
    // the parser's reading, so values that the element's later parts add show up in the store too.
    if (!isEmptyText(key)) {
        (void)store_.parameters().put(key, readingParameter_);
    }
    return ok;
}

bool CdeckController::readRecordLocation() {
    auto place = std::make_unique<RichLocation>(owner().richLocationContext());
    // The plain pointer is kept because the next line moves the place into the record. The record
    // owns the place from then on, before anything of it is read, so record_ must stay while the
    // parser fills it.
    RichLocation* reader = place.get();
    record_->location = SharedRef<Location>(std::move(place));
    return reader->attach(parser_, String(kLocationTag));
}

bool CdeckController::endTag(const String& name) {
    // The record enters the store at its end tag, when its location element has already been seen;
    // addRecord counts places at that moment. The move leaves record_ empty for the next record.
    if (name.equals(kRecordTag) && record_) {
        store_.addRecord(std::move(record_));
    }
    return true;
}

bool CdeckController::endDocument() {
    // The order of the tests matters. Expected places come first, since the reply to a form sent
    // with an item origin goes to the listener and shows no page, although fromServer_ is set then
    // too.
    if (locationsExpected_) {
        deliverLocations();
    } else if (!fromServer_ && screen_ != nullptr) {
        if (registerOnEnd_) {
            // If the registry refuses the screen, ownership stays here and releaseShownScreen
            // decides who keeps it.
            if (owner().registerNamedScreen(contentName_, screen_)) {
                screenOwned_ = false;  // the registry keeps it now
            }
            registerOnEnd_ = false;
        }
        (void)owner().dismissDialog(false);
        // The pointer is saved because releaseShownScreen clears screen_. Letting go before
        // showScreen means that a new page started while this one is being shown cannot delete it
        // through dropHeldScreen.
        UiComponent* shown = screen_;
        releaseShownScreen();
        owner().showScreen(shown);
    } else if (fromServer_) {
        // The server's document gave the data; the local document of the name gives the screen.
        rootAttributes_.reset();
        // With the flag off, the next document is read as a page. A reply named "Hotels", for
        // example, has contentName_ "hotels": its records fill the store, this call opens the
        // local page "hotels", and that page's own end shows the screen. With keep false the
        // screen is not registered.
        fromServer_ = false;
        loadContent(contentName_, false);
        return true;
    }
    // The root attributes last from the screen's start tag until the screen has been shown;
    // afterwards attributesFor answers null, so a screen has to read them while it is being shown.
    rootAttributes_.reset();
    fromServer_ = false;
    return true;
}

void CdeckController::deliverLocations() {
    // The flag goes down before the listener is called, so that a page the listener starts from
    // its callback ends as an ordinary page.
    locationsExpected_ = false;
    locations_ = store_.allLocations();
    (void)owner().dismissDialog(false);
    // The listener is called even with an empty list, so it must cope with a count of 0. The list
    // stays in locations_ until the next delivery.
    if (itemListener_ != nullptr) {
        itemListener_->onObjectsPicked(locations_, static_cast<int32_t>(locations_.size()));
    }
}

bool CdeckController::text(const String&, const String&) { return true; }

bool CdeckController::attach(XmlParser&, const String&) { return true; }

// ---- What the screens ask ----

SharedRef<Image> CdeckController::getImage(const String& name) {
    // An image that came with the reply wins over the owner's image of the same name.
    SharedRef<Image> image = store_.images().get(name);
    if (!image) {
        owner().getCdeckImage(image, name);
    }
    return image;
}

CdeckContentStore::Places CdeckController::locationsForItem(const String& itemId) const {
    return store_.locationsForItem(itemId);
}

const StringMap* CdeckController::attributesFor(const String& name) const {
    // Attributes are given only for the page now loaded, compared without regard to case because
    // contentName_ is kept lower-cased.
    if (name.isNull() || !name.equalsIgnoreCase(contentName_)) {
        return nullptr;
    }
    return rootAttributes_.get();
}

// Returns 2 for a current fix with a start location, 1 for a stored position that may be used, and
// 0 for neither.
int32_t CdeckController::positionAvailability() {
    NavSession* session = owner().navSession();
    if (owner().getCurrentFixQuiet(kFixAgeSeconds, false) && session != nullptr &&
        session->startLocation) {
        return 2;
    }
    if (owner().placesContext().storedPositionAllowed() && session != nullptr &&
        session->hasStoredPosition()) {
        return 1;
    }
    return 0;
}

SharedRef<Location> CdeckController::originFromPosition() {
    NavSession* session = owner().navSession();
    if (session == nullptr) {
        return {};
    }
    if (owner().getCurrentFixQuiet(kFixAgeSeconds, false)) {
        return session->startLocation;
    }
    if (!owner().placesContext().storedPositionAllowed() || !session->hasStoredPosition()) {
        return {};
    }
    // The stored position is copied into a new place of its own kind, so the caller can tell it
    // from a live fix by its kind and does not share the session's object.
    auto stored = std::make_unique<AppLocation>(owner().richLocationContext(), kStoredPositionKind);
    stored->latitude = session->storedPosition->latitude;
    stored->longitude = session->storedPosition->longitude;
    return SharedRef<Location>(std::move(stored));
}

void CdeckController::pushSearchLevel(int32_t screenId) {
    // deliverPlace goes back to this screen when the search has found a place; takeValues forgets
    // it.
    returnScreenId_ = screenId;
    auto* search = dynamic_cast<AddressSearchHandler*>(owner().createHandler(kAddressSearchId));
    if (search != nullptr && search->canPushLevel()) {
        (void)search->pushLevelAndShow(this);
    }
}

void CdeckController::setSearchOptions(int32_t options, const String& title) {
    if (auto* search = dynamic_cast<AddressSearchHandler*>(owner().createHandler(kAddressSearchId))) {
        search->setMenuOptions(options);
    }
    // The title is kept even if there is no search handler; menuTitle answers with it until the
    // next call or a reset.
    searchLevelTitle_ = title;
}

void CdeckController::clearPending() {
    // Forgets the page under way, but not pendingForm_, locationsExpected_ or popBeforeShow_:
    // submitForm calls this between setting those and sending the form, and the reply depends on
    // them.
    contentName_ = String("");
    returnScreenId_ = kNoScreen;
    remembered_.reset();
    if (screen_ != nullptr) {
        // The screen may be on the parser's stack: the parser lets go of it first.
        parser_.cancel();
        dropHeldScreen();
    }
    fromServer_ = false;
}

void CdeckController::showContentError() {
    (void)owner().dismissDialog(false);
    owner().showMessage(text(kTextContentMissing), kErrorKind, kErrorMs);
    clearPending();
}

// ---- Content opened for an item ----

// The core's page reference is a text and carries no place: the page opens without an item
// origin, so its searches centre on the position.
void CdeckController::setPage(const String& name, const String& reference) {
    (void)reference;
    itemOrigin_.reset();
    itemContentName_ = name;
}

void CdeckController::openItemContent(PlaceRequester* listener) {
    // The listener is stored for as long as the page is in use: routeTo and deliverToListener do
    // nothing without one, and deliverLocations gives it the places of a reply.
    itemListener_ = listener;
    owner().sendIdentityRequest(this, kRequestPriority, false);
    const String name = itemContentName_.isNull() ? String() : itemContentName_.toLowerCase();
    std::unique_ptr<ByteStream> probe;
    if (isPlainResourceName(name)) {
        probe = owner().openCdeckStream(String(name, kPagesSuffix));
    }
    if (probe) {
        // The probe only tells whether the page exists. It is let go before loadContent, which
        // opens a stream of its own.
        probe.reset();
        loadContent(name, true);
        return;
    }
    startPlaceSearch();
}

void CdeckController::startPlaceSearch() {
    // Without an item origin the general search starts with no centre given; with one, the
    // point-of-interest search starts at that place.
    if (!hasItemOrigin()) {
        (void)owner().startSearch(nullptr, itemListener_, 0);
        return;
    }
    if (auto* search = dynamic_cast<PoiSearch*>(owner().createHandler(PoiSearch::kHandlerId))) {
        search->beginSearchAt(itemListener_, itemOrigin_);
    }
}

// ---- Forms and the content reply ----

void CdeckController::submitForm(const String& message) {
    auto* form = dynamic_cast<FormMessage*>(pendingForm_.get());
    if (form == nullptr || form->target().isNull()) {
        return;
    }
    owner().showConfirmDefault(this, message.isNull() ? text(kTextWaiting) : message);
    // The held page is dropped before the form is sent. pendingForm_ survives this call and stays
    // set afterwards, so that onCancel can withdraw the same message from the queue.
    clearPending();
    if (NetworManager* queue = owner().networManager()) {
        queue->submit(pendingForm_, this, kRequestPriority);
    }
}

void CdeckController::onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                                      const String& serverText) {
    RequestSender* sender = owner().requestSender();
    // When the sender takes the message for another try, the user is told nothing: the waiting
    // dialog stays open and the flags are kept, as the repeated message will bring the reply they
    // belong to.
    if (code == RequestSender::kSessionUnknown && sender != nullptr &&
        sender->retryAfterSession(message, this)) {
        return;
    }
    clearFlags();
    (void)owner().dismissDialog(false);
    owner().showMessage(networkErrorText(code, serverText, owner().textTable(),
                                         owner().uiConfig().applicationName()),
                        kNoteKind, kErrorMs);
}

void CdeckController::onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType,
                               ByteStream& stream, int32_t length) {
    (void)message;
    (void)length;
    if (answerType != kContentReplyType) {
        return;
    }
    // A reply replaces what the last one gave; the parser lets go of the data it read first.
    if (fromServer_) {
        parser_.cancel();
        record_.reset();
        readingParameter_.reset();
    }
    // The store must be empty before the reply is read, because readImage puts images straight
    // into it. On failure it is cleared again below, which removes the images read before the bad
    // part.
    store_.clear();
    String name;
    std::unique_ptr<ByteStream> document;
    if (!readContentReply(stream, name, document)) {
        // Nothing of a reply that cannot be read whole is used.
        store_.clear();
        clearFlags();
        (void)owner().dismissDialog(false);
        owner().log().warn("content reply not readable");
        return;
    }
    // A reply may come without data. The local page is then loaded directly and finds just the
    // images of the reply in the store.
    if (!document) {
        loadContent(name, false);
        return;
    }
    rootAttributes_.reset();
    contentName_ = name;
    registerOnEnd_ = false;
    startDocument(std::move(document));
    // From here startTag accepts the data tags, and endDocument goes on to the places or the local
    // page instead of showing a screen.
    fromServer_ = true;
}

bool CdeckController::readContentReply(ByteStream& stream, String& name,
                                       std::unique_ptr<ByteStream>& document) {
    // The reply holds, in this order, the page name, a 16-bit image count, the images, the
    // document's length and its bytes. An early return leaves the stream in the middle of the
    // reply.
    if (stream.readString(name) != ByteStream::kOk) {
        return false;
    }
    // The name becomes the path of a page and of a history file.
    name = name.toLowerCase();
    if (!isPlainResourceName(name)) {
        return false;
    }
    uint16_t images = 0;
    if (stream.readShort(images) != ByteStream::kOk) {
        return false;
    }
    for (int32_t i = 0; i < images; ++i) {
        if (!readImage(stream)) {
            return false;
        }
    }
    int32_t length = 0;
    if (stream.readCount(length) != ByteStream::kOk) {
        return false;
    }
    // A negative length means that there is no document, which is not an error: true is returned
    // with document still empty.
    if (length < 0) {
        return true;
    }
    // Checked before the buffer is made: a length of 5000 with 1200 bytes left ends here, without
    // 5000 bytes being allocated.
    if (length > stream.available()) {
        return false;
    }
    int32_t taken = length;
    // takeBytes lowers taken if it gives fewer bytes than asked. The bytes are copied because the
    // parser goes on reading the document after this call, when the reply's stream may be gone.
    const uint8_t* bytes = stream.takeBytes(taken);
    auto copy = std::make_unique<ByteStream>(length);
    if (taken != length || copy->writeBytes(bytes, length) != ByteStream::kOk) {
        return false;
    }
    (void)copy->close();  // the parser reads to the end of what was written
    document = std::move(copy);
    return true;
}

bool CdeckController::readImage(ByteStream& stream) {
    String name;
    int32_t length = 0;
    if (stream.readString(name) != ByteStream::kOk || stream.readCount(length) != ByteStream::kOk) {
        return false;
    }
    // A negative length is no length at all; one beyond the reply cannot be right either.
    if (length < 0 || length > stream.available()) {
        return false;
    }
    // An empty image is skipped, and the reply goes on with the next one.
    if (length == 0) {
        return true;
    }
    int32_t taken = length;
    const uint8_t* bytes = stream.takeBytes(taken);
    std::unique_ptr<Image> image = owner().sysServices().CreateImageFromBytes(
        std::span<const uint8_t>(bytes, static_cast<size_t>(taken)));
    // Bytes that make no image do not spoil the reply: they have been taken from the stream
    // already, so the next field is read from the right place.
    if (image) {
        (void)store_.images().put(name, SharedRef<Image>(std::move(image)));
    }
    return true;
}

void CdeckController::onRequestDone(const SharedRef<ServerMessage>& message) { (void)message; }

void CdeckController::onCancel(int32_t value) {
    (void)value;
    if (NetworManager* queue = owner().networManager()) {
        queue->cancelRequests(pendingForm_);
    }
    (void)owner().dismissDialog(true);
    owner().releaseHelper(0, 0);
    clearFlags();
}

// ---- The search level ----

int32_t CdeckController::deliverPlace(SharedRef<Location> place) {
    // The place is stored before the return to the screen, because the screen fetches it with
    // takeChosenLocation while it is being shown.
    chosen_ = std::move(place);
    // The screen shown again takes the place over while the id still names it.
    (void)owner().returnToScreen(returnScreenId_);
    returnScreenId_ = kNoScreen;
    return 0;
}

void CdeckController::takeValues(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    returnScreenId_ = kNoScreen;
}

String CdeckController::menuTitle(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    return searchLevelTitle_;
}

// ---- Back and identity listeners ----

void CdeckController::onAnswer(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    (void)owner().goBack(1);
}

void CdeckController::onClose() { (void)owner().goBack(1); }

void CdeckController::onLocation(const SharedRef<Location>& location) {
    (void)location;
    // The place is not passed on; the current screen is only notified, just as it is after an
    // error.
    owner().forwardToCurrentScreen(0, 0);
}

void CdeckController::onLocationError(const String& text) {
    (void)text;
    owner().forwardToCurrentScreen(0, 0);
}

// ---- History files ----

String CdeckController::historyPath(const String& name) {
    if (name.isNull()) {
        return String();
    }
    const String lowered = name.toLowerCase();
    // A null path tells saving, loading and deleting to leave the files alone. Names are
    // lower-cased first, so "Hotels" and "hotels" share one history file.
    if (!isPlainResourceName(lowered)) {
        return String();
    }
    return String(String(kHistoryFolder), lowered);
}

void CdeckController::saveHistory(const String& name,
                                  const StringRefMap<ScreenParameter>& parameters) {
    const String path = historyPath(name);
    // With no parameters nothing is written, and an earlier file of the page stays.
    if (parameters.size() == 0 || path.isNull()) {
        return;
    }
    ByteStream out(kHistoryInitialBytes);
    // The file starts with a 0 and the number of parameters, each an int, followed by the
    // parameters themselves. parseHistory refuses any other leading value, so the two methods must
    // change together.
    int32_t status = out.writeInt(0);
    if (status == ByteStream::kOk) {
        status = out.writeInt(parameters.size());
    }
    parameters.forEach([&](const String&, const SharedRef<ScreenParameter>& parameter) {
        // After the first failed write the rest are skipped, and status carries the failure to the
        // test below.
        if (status == ByteStream::kOk && parameter) {
            status = parameter->writeTo(out, true);
        }
    });
    // The old file stays unless the new one is written whole.
    int32_t length = out.writePosition();
    const uint8_t* bytes = out.takeBytes(length);
    if (status != ByteStream::kOk ||
        !owner().sysServices().replaceWholeFile(path, bytes, length)) {
        owner().log().warn("page history not saved");
    }
}

void CdeckController::loadHistory(const String& name, StringRefMap<ScreenParameter>& parameters) {
    const String path = historyPath(name);
    if (path.isNull()) {
        return;
    }
    std::vector<uint8_t> bytes;
    const FileServices::ReadStatus read =
        owner().sysServices().readWholeFile(path, kMaxHistoryBytes, bytes);
    // A missing file just means that the page has no history yet. It is told apart from the other
    // failures, which delete the file below.
    if (read == FileServices::ReadStatus::kMissing) {
        return;
    }
    ByteStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    // A file that cannot be read or parsed is deleted, so the next visit starts without it.
    // Parameters that were read before the bad one remain in the map.
    if (read != FileServices::ReadStatus::kOk || !parseHistory(in, parameters)) {
        (void)owner().sysServices().DeleteFile(path);
    }
}

bool CdeckController::parseHistory(ByteStream& in, StringRefMap<ScreenParameter>& parameters) {
    int32_t lead = -1;
    int32_t count = 0;
    if (in.readInt(lead) != ByteStream::kOk || lead != 0 || in.readInt(count) != ByteStream::kOk ||
        count < 0) {
        return false;
    }
    // Every parameter takes bytes, so a count beyond the file ends at its first failed read.
    for (int32_t i = 0; i < count; ++i) {
        auto parameter = std::make_unique<ScreenParameter>(owner());
        if (parameter->readFrom(in, true) != 0) {
            return false;  // a half-read value never reaches the screen
        }
        // The name is copied before the move, as the parameter belongs to the map's reference
        // afterwards.
        const String key = parameter->name();
        (void)parameters.put(key, SharedRef<ScreenParameter>(std::move(parameter)));
    }
    return true;
}

void CdeckController::deleteHistory(const String& name) {
    const String path = historyPath(name);
    if (!path.isNull()) {
        (void)owner().sysServices().DeleteFile(path);
    }
    // The top screen is shown again even if the name gave no path and nothing was deleted.
    owner().showTopScreen();
}

// ---- Actions ----

void CdeckController::dispatchAction(const CdeckAction* action, SharedRef<ServerMessage> form,
                                     SharedRef<Location> location, int32_t screenId,
                                     const String& contentName,
                                     SharedRef<Location> fallbackLocation) {
    // A command that chooses the focused item arrives after that item's own action, whose
    // page may still be read: the place it remembered for that page stays.
    if (action != nullptr && action->type() == kChooseItem) {
        return;
    }
    // The place remembered for a details page lasts until the next action of any other type than
    // kChooseItem, even a null one.
    remembered_.reset();
    if (action == nullptr) {
        return;
    }
    const int8_t type = action->type();
    // The fallback stands in for an action without a place of its own. Details are left out, so
    // that a details page never shows the fallback as if it were the item's place.
    if (!location && type != kDetails) {
        location = fallbackLocation;
    }
    fallbackLocation.reset();
    switch (type) {
        case kLoad:
            loadContent(action->parameter(), true);
            break;
        case kExit:
        case kExitAsking:
            owner().exitApplication(type == kExitAsking);
            break;
        case kSubmit:
        case kSubmitReplacing:
            submitAction(type, form, action->message());
            break;
        case kDetails:
            showDetails(*action, location);
            break;
        case kRoute:
            routeAction(location);
            break;
        case kRouteDirect:
            routeTo(location, 1, 0);
            break;
        case kDeliver:
            deliverToListener(location, true);
            break;
        case kDeliverAndLoad:
            // Unlike kDeliver, this does not add the place to the recent ones. The listener gets
            // it before the next page begins to load.
            deliverToListener(location, false);
            loadContent(action->parameter(), true);
            break;
        case kNavigate:
            owner().navigateTo(location);
            break;
        case kPhone:
            showPhoneNumber(location);
            break;
        case kSms:
            sendLocationSms(location);
            break;
        case kAddressBook:
            if (location) {
                owner().editAddressBookEntry(location, screenId);
            }
            break;
        case kUrl:
            openActionUrl(*action, location);
            break;
        case kPositionInfo:
            owner().openScreen(kPositionInfoScreen, 0);
            break;
        case kSettings:
            owner().openScreen(kSettingsScreen, 0);
            break;
        case kDeveloper:
            owner().openScreen(kDeveloperScreen, 0);
            break;
        case kHelp:
            owner().openScreen(kHelpScreen, 0);
            break;
        case kAbout:
            owner().openScreen(kAboutScreen, 0);
            break;
        case kDeleteHistory:
            deleteHistory(contentName);
            break;
        case kSearchPlaces:
            startPlaceSearch();
            break;
        default:
            // -1, 1, 16, 20, 25 (the screen's own) and anything else outside -1..24: nothing.
            break;
    }
}

void CdeckController::submitAction(int8_t type, const SharedRef<ServerMessage>& form,
                                   const String& message) {
    auto* formMessage = dynamic_cast<FormMessage*>(form.get());
    // Without a form to send nothing changes, so no flag waits for a reply that never comes.
    if (formMessage == nullptr || formMessage->typeId() != FormMessage::kTypeId ||
        formMessage->target().isNull()) {
        return;
    }
    clearFlags();
    // An item origin outweighs the type: with one, kSubmitReplacing acts like kSubmit and nothing
    // is popped, because the reply brings places instead of a screen.
    if (hasItemOrigin()) {
        locationsExpected_ = true;
    } else if (type == kSubmitReplacing) {
        popBeforeShow_ = true;
    }
    pendingForm_ = form;
    submitForm(message);
}

void CdeckController::showDetails(const CdeckAction& action, const SharedRef<Location>& location) {
    // Only rich places are remembered. For any other, remembered_ stays empty, as dispatchAction
    // has just reset it.
    if (location && location->kind == RichLocation::kKindRich) {
        remembered_ = location;
    }
    // Without a page name the built-in detail screen opens. A named page is loaded with keep
    // false, so its screen is not registered and is built anew for each item.
    if (isEmptyText(action.parameter())) {
        owner().openScreen(kDetailScreenId, 0);
        return;
    }
    loadContent(action.parameter(), false);
}

void CdeckController::routeAction(const SharedRef<Location>& location) {
    NavSession* session = owner().navSession();
    const bool positioned = session != nullptr && session->positionSource != nullptr &&
                            session->positionSource->isAvailable();
    // Since routeTo drops the flag, planning gets mode 2 only when a position source is available
    // and switching traffic off is not allowed; the other two cases both plan with mode 0.
    if (positioned && owner().placesContext().trafficSwitchOffAllowed()) {
        routeTo(location, 0, 1);
    } else if (positioned) {
        routeTo(location, 2, 0);
    } else {
        routeTo(location, 0, 0);
    }
}

// Routes only for a page opened with an item-content listener: the core always opens pages
// with one, so this guards the pages that nothing asked for.
void CdeckController::routeTo(SharedRef<Location> location, int32_t mode, int32_t flag) {
    // The core's route planning takes a mode and a value; the flag has no place there.
    (void)flag;
    if (!location || itemListener_ == nullptr) {
        return;
    }
    if (auto* search = dynamic_cast<AddressSearchHandler*>(owner().createHandler(kAddressSearchId))) {
        search->addRecentLocation(location);
    }
    // The destination is set before planning begins, because beginRoutePlanning is given only the
    // mode and no place.
    if (NavSession* session = owner().navSession()) {
        session->destination = location;
    }
    location.reset();
    owner().beginRoutePlanning(mode, 0);
}

void CdeckController::deliverToListener(const SharedRef<Location>& location, bool addToRecent) {
    if (!location || itemListener_ == nullptr) {
        return;
    }
    if (addToRecent) {
        if (auto* search =
                dynamic_cast<AddressSearchHandler*>(owner().createHandler(kAddressSearchId))) {
            search->addRecentLocation(location);
        }
    }
    (void)itemListener_->deliverPlace(location);
}

// Rich places and stored places keep their phone number as their extra text.
void CdeckController::showPhoneNumber(const SharedRef<Location>& location) {
    String number;
    if (location &&
        (location->kind == RichLocation::kKindRich || location->kind == Location::kKindStored)) {
        number = location->extraText();
    }
    // An empty place, one of another kind and one without a number all end in the same message.
    if (isEmptyText(number)) {
        owner().showMessage(text(kTextNoPhone), kNoteKind, kStaysMs);
        return;
    }
    owner().setStatusText(number);
}

void CdeckController::sendLocationSms(const SharedRef<Location>& location) {
    if (!owner().placesContext().smsEnabled() || !location) {
        return;
    }
    owner().sendLocationSms(location, location->titleText(false), String(""));
}

void CdeckController::openActionUrl(const CdeckAction& action, const SharedRef<Location>& location) {
    String url = action.parameter();
    // The action's own address comes first. The place's url field is used only if the action has
    // none, and only for rich places; if both are missing, openUrl reports it.
    if (isEmptyText(url) && location && location->kind == RichLocation::kKindRich) {
        if (const auto* rich = dynamic_cast<const RichLocation*>(location.get())) {
            if (const String* field = rich->fields.find(String(kUrlField))) {
                url = *field;
            }
        }
    }
    openUrl(url);
}

String CdeckController::normalizeUrl(const String& url) {
    if (url.isNull()) {
        return url;
    }
    const String lowered = url.toLowerCase();
    if (lowered.startsWith(String("http://")) || lowered.startsWith(String("https://"))) {
        return url;
    }
    return String(String("http://"), url);
}

void CdeckController::openUrl(const String& url) {
    if (isEmptyText(url)) {
        owner().showMessage(text(kTextNoUrl), kNoteKind, kStaysMs);
        return;
    }
    (void)owner().sysServices().OpenUrl(normalizeUrl(url));
    owner().auditCount104();
}

}  // namespace kelvor
