/*
 * Runs a category search for places from the form to the picked result. A begin method sets the
 * mode and resets the active search set (category, centre, result set), startSearch settles a
 * usable centre, and requestPage sends the one shared request. The answer comes back through
 * onAnswer, readPage and takePage, which fills this handler's own result page or hands the records
 * to a server screen's result set. The picking methods then work on clones of the selected record.
 * init must run before any search, since the request, the result slots and the form and browse
 * screens are made there.
 */
#include "places/PoiSearch.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "core/api/NavigatorCore.h"
#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/RichLocationContext.h"
#include "foundation/StoredLocation.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "net/NetworManager.h"
#include "places/AddressSearchHandler.h"
#include "places/PlacesContext.h"
#include "places/PoiCategories.h"
#include "places/PoiCategoryNode.h"
#include "places/PoiSearchRequest.h"
#include "ui/images/BrandedPoiImages.h"

namespace kelvor {

namespace {

constexpr int32_t kNoteKind = 3;
constexpr int32_t kStayingKind = 1;
// Read as milliseconds this is nearly 25 days, so in practice the note stays until the user closes
// it.
constexpr int32_t kUntilDismissed = std::numeric_limits<int32_t>::max();

bool isEmpty(const String& text) { return text.isNull() || text.length() == 0; }

String orEmpty(const String& text) { return text.isNull() ? String(u"") : text; }

// The fewest bytes a result takes in its server form: an empty record's.
int32_t minResultBytes(LocationContext& context) {
    // The size is measured by writing out a cleared record, so it follows the record format
    // without a constant to maintain. The result is at least 1 even when writing fails, because
    // readPage divides by it.
    StoredLocation empty(context);
    empty.clear();
    ByteStream sizing(64);
    if (empty.writeTo(sizing, false, false) != ByteStream::kOk) {
        return 1;
    }
    return std::max<int32_t>(1, sizing.available());
}

}  // namespace

// Both pointers may be null and are tested before each use; a search without categories ends in a
// message. The placeholder is one fixed object that stands for "no centre chosen" and is
// recognised by its address.
PoiSearch::PoiSearch(NavigatorCore& core, int32_t id, PoiCategories* categories,
                     BrandedPoiImages* branded)
    : HandlerBase(core, id),
      categories_(categories),
      branded_(branded),
      placeholder_(std::make_unique<AppLocation>(core.richLocationContext(), kKindPlaceholder)) {}

// requestPage gives the queue this handler as the listener, so a request still queued must not
// outlive it. The request is empty when init never ran.
PoiSearch::~PoiSearch() {
    NetworManager* queue = owner().networManager();
    if (!request_.isEmpty() && queue != nullptr) {
        queue->cancelRequests(request_);
    }
}

void PoiSearch::init() {
    // takePage writes all kPageSize slots by index without a bounds check, so the vector has to
    // have its full size from here on.
    results_.assign(kPageSize, SharedRef<Location>());
    request_ = SharedRef<ServerMessage>(std::make_unique<PoiSearchRequest>());
    formScreen_ = owner().createComponent(kFormScreenId, this);
    browseScreen_ = owner().createComponent(kBrowseScreenId, this);
    resultsScreenOpen_ = false;
    defaultCategory_ = categories_ != nullptr ? categories_->root().childAt(0) : nullptr;
}

// ---- Helpers ----

String PoiSearch::text(int32_t id) const { return owner().textTable().getText(id); }

bool PoiSearch::aroundPositionSetting() const {
    return owner().placesContext().storedPositionAllowed();
}

bool PoiSearch::hasFix() const { return owner().getCurrentFixQuiet(kFixAgeSeconds, false); }

// Compares identity, not content: another location of the placeholder's kind would not count. An
// empty reference counts as well, so callers may dereference the centre once this returns false.
bool PoiSearch::isPlaceholder(const SharedRef<Location>& place) const {
    return place.isEmpty() || place.get() == placeholder_.get();
}

// Returns the session's own reference, not a clone, so a centre taken from it shares its object
// with the session. It is empty without a session, which resetSet turns into the placeholder.
SharedRef<Location> PoiSearch::sessionPosition() const {
    const NavSession* session = owner().navSession();
    return session != nullptr ? session->startLocation : SharedRef<Location>();
}

// After this the set's centre is the placeholder or a real place, not an empty reference. The
// category can still be null when no categories were loaded, which startSearch checks.
void PoiSearch::resetSet(SearchSet& set, PlaceRequester* resultSet,
                         const SharedRef<Location>& centre) {
    set.name = String(u"");
    set.category = defaultCategory_;
    set.resultSet = resultSet;
    set.centre = centre.isEmpty() ? placeholder_ : centre;
}

// 0 is the answer when the active set has no result set; resultSetPhase follows the same rule.
int32_t PoiSearch::resultSetState() const {
    PlaceRequester* set = active().resultSet;
    return set != nullptr ? set->requestCode() : 0;
}

int32_t PoiSearch::resultSetPhase() const {
    PlaceRequester* set = active().resultSet;
    return set != nullptr ? set->answerMode() : 0;
}

// The index counts within the page held, not within all results. With first_ 20 and next_ 23 only
// 0 to 2 are valid; anything else gives an empty reference, which the picking methods treat as
// nothing selected.
SharedRef<Location> PoiSearch::resultAt(int32_t index) const {
    if (index < 0 || index >= next_ - first_ || index >= static_cast<int32_t>(results_.size())) {
        return SharedRef<Location>();
    }
    return results_[static_cast<size_t>(index)];
}

// ---- Browsing ----

void PoiSearch::openCategoryRoot() {
    // Browsing starts at the root again, whatever node was left open before. A null node_ makes
    // the other browsing methods return empty lists or do nothing.
    node_ = categories_ != nullptr ? &categories_->root() : nullptr;
    selectedChild_ = 0;
    owner().showScreen(browseScreen_);
}

// At the root, or with no node, there is no parent and the browse screen is left. Otherwise the
// child just left becomes the selected row: coming up from the third child sets selectedChild_ to
// 2.
void PoiSearch::goUpCategory() {
    PoiCategoryNode* parent = node_ != nullptr ? node_->parent() : nullptr;
    if (parent == nullptr) {
        (void)owner().goBack(1);
        return;
    }
    const auto& siblings = parent->children();
    const auto left = std::find_if(siblings.begin(), siblings.end(),
                                   [this](const auto& child) { return child.get() == node_; });
    selectedChild_ = left != siblings.end() ? static_cast<int32_t>(left - siblings.begin()) : 0;
    node_ = parent;
    // The browse list stays on top: it is shown again for the parent's children.
    owner().showTopScreen();
}

// A node with children is opened for browsing; a leaf becomes the category of the active set and
// ends browsing by returning to the form.
void PoiSearch::chooseCategoryAt(int32_t index) {
    PoiCategoryNode* chosen = node_ != nullptr ? node_->childAt(index) : nullptr;
    if (chosen == nullptr) {
        return;
    }
    if (chosen->childCount() > 0) {
        node_ = chosen;
        selectedChild_ = 0;
        // The browse screen is removed before it is shown again, so the screen stack does not grow
        // with each level. Going up is done through node_, not through the stack.
        owner().popScreens(1);
        owner().showScreen(browseScreen_);
        return;
    }
    active().category = chosen;
    (void)owner().returnToScreen(kFormScreenId);
}

String PoiSearch::categoryTitle(const PoiCategoryNode* node) const {
    if (node == nullptr) {
        return String(u"");
    }
    return node->parent() != nullptr ? node->name() : text(kTextRoot);
}

// Names come in the order of the node's children, as the icons do in childCategoryIcons, so one
// index means the same child in both lists. False means there is nothing to list.
bool PoiSearch::childCategoryNames(StringList& out) const {
    out.clear();
    if (node_ == nullptr) {
        return false;
    }
    for (const auto& child : node_->children()) {
        out.append(child->name());
    }
    return out.size() > 0;
}

bool PoiSearch::childCategoryIcons(std::vector<SharedRef<Image>>& out) const {
    out.clear();
    if (node_ == nullptr) {
        return false;
    }
    for (const auto& child : node_->children()) {
        out.push_back(child->icon());
    }
    return !out.empty();
}

SharedRef<Image> PoiSearch::categoryIconRef(const PoiCategoryNode* node) const {
    return node != nullptr ? node->icon() : SharedRef<Image>();
}

// ---- Starting ----

void PoiSearch::beginSearch(PlaceRequester* resultSet, int32_t value) {
    mode_ = kModeOwnScreens;
    // The session holds nothing that asks for the default category to be searched around the
    // current position, so only the user's setting chooses that centre.
    const SharedRef<Location> position = sessionPosition();
    const bool aroundPosition = aroundPositionSetting() && !position.isEmpty();
    resetSet(active(), resultSet, aroundPosition ? position : SharedRef<Location>());
    startValue_ = value;
    owner().showScreen(formScreen_);
}

// A given location wins over the session's start position, and the position setting is not
// consulted here as it is in beginSearch. The mode makes takePage hand the records to the result
// set instead of filling the list.
void PoiSearch::beginSearchAt(PlaceRequester* resultSet, const SharedRef<Location>& location) {
    mode_ = kModeServerScreen;
    resetSet(active(), resultSet, location.isEmpty() ? sessionPosition() : location);
    owner().showScreen(formScreen_);
}

// ---- The form ----

SharedRef<Image> PoiSearch::centreIcon() {
    SharedRef<Image> out;
    const SharedRef<Location>& centre = active().centre;
    if (isPlaceholder(centre)) {
        owner().getImageDefault(out, kImageNoCentre);
        return out;
    }
    centre->icon(out, hasFix());
    return out;
}

String PoiSearch::searchCentreLabel() {
    const SharedRef<Location>& centre = active().centre;
    const int32_t positionText = aroundPositionSetting() ? kTextAroundPosition : kTextNoCentre;
    if (isPlaceholder(centre)) {
        return text(positionText);
    }
    if (centre->kind == kKindCurrentPosition || centre->kind == kKindStoredPosition) {
        return text(hasFix() ? positionText : kTextCurrentPlace);
    }
    String out;
    owner().positionStateLine(out, *centre, true);
    return out;
}

// With the setting on the answer is true whatever centre the set holds. Otherwise the centre must
// be a current or stored position and a fix must be available.
bool PoiSearch::centreIsPosition() {
    if (aroundPositionSetting()) {
        return true;
    }
    const SharedRef<Location>& centre = active().centre;
    return !isPlaceholder(centre) &&
           (centre->kind == kKindCurrentPosition || centre->kind == kKindStoredPosition) &&
           hasFix();
}

bool PoiSearch::centreIsCurrentPosition() const {
    const SharedRef<Location>& centre = active().centre;
    return !isPlaceholder(centre) && centre->kind == kKindCurrentPosition;
}

// Sends the first page only once category and centre are usable; the other paths open the centre
// chooser or ask for the position and return. A placeholder centre passes when the position
// setting is on, so the request may carry the placeholder itself.
void PoiSearch::startSearch() {
    SearchSet& set = active();
    // Without the category pack there is no category to search: nothing is sent.
    if (set.category == nullptr) {
        owner().showMessage(text(kTextNoCategories), kNoteKind, kNoCategoriesMs);
        return;
    }
    if (isPlaceholder(set.centre) && !aroundPositionSetting()) {
        searchKind_ = kKindAnyPlace;
        chooseCentre();
        owner().showMessage(text(kTextChooseCentre), kNoteKind, kNoteMs);
        return;
    }
    if (centreIsCurrentPosition() && !hasFix()) {
        if (!aroundPositionSetting()) {
            searchKind_ = kKindNoPosition;
            chooseCentre();
            owner().showMessage(text(kTextNoPosition), kStayingKind, kUntilDismissed);
            return;
        }
        // Without a stored position the server is asked for one. The answer arrives in onLocation,
        // which calls startSearch again, so this path must return without requesting a page.
        const NavSession* session = owner().navSession();
        if (session == nullptr || !session->hasStoredPosition()) {
            owner().showConfirmDefault(this, text(kTextSearching));
            owner().sendIdentityRequest(this, kRequestPriority, false);
            return;
        }
        // The stored coordinates go into a new location of the stored kind, which replaces the
        // set's centre. The next search then no longer sees a current-position centre and skips
        // this whole branch, even without a fix.
        auto stored =
            std::make_unique<AppLocation>(owner().richLocationContext(), kKindStoredPosition);
        stored->latitude = session->storedPosition->latitude;
        stored->longitude = session->storedPosition->longitude;
        set.centre = SharedRef<Location>(std::move(stored));
    }
    requestPage(0);
}

void PoiSearch::startSearchKind6() {
    searchKind_ = kKindAnyPlace;
    chooseCentre();
}

// Passing this handler to the address search makes it the requester, so the chosen place comes
// back through deliverPlace and onCentreChosen. Nothing opens while the result set is busy or when
// the address search cannot take another level.
void PoiSearch::chooseCentre() {
    if (resultSetState() == kStateBusy) {
        return;
    }
    auto* search =
        dynamic_cast<AddressSearchHandler*>(owner().createHandler(AddressSearchHandler::kHandlerId));
    if (search != nullptr && search->canPushLevel()) {
        (void)search->pushLevelAndShow(this);
    }
}

// An empty place keeps the centre as it was; the form is shown again either way.
int32_t PoiSearch::onCentreChosen(SharedRef<Location> place) {
    if (!place.isEmpty()) {
        active().centre = std::move(place);
    }
    (void)owner().returnToScreen(kFormScreenId);
    return 0;
}

void PoiSearch::discardResults() {
    if (PlaceRequester* set = active().resultSet) {
        set->takeValues(0, 0);
    }
    (void)owner().goBack(1);
}

// ---- Pages ----

void PoiSearch::requestResultPage(bool next) {
    // Going back steps one page size from first_ and stops at 0: if the page size were 10, first_
    // 25 would ask for 15 and first_ 5 for 0. Going forward needs results left: with total_ 25,
    // next_ 20 asks from 20, and next_ 25 asks for nothing.
    if (!next) {
        requestPage(first_ < 1 ? 0 : std::max(0, first_ - kPageSize));
        return;
    }
    if (next_ >= 0 && next_ < total_) {
        requestPage(next_);
    }
}

void PoiSearch::requestPage(int32_t first) {
    owner().showConfirmDefault(this, text(kTextSearching));
    // Only a server screen's set takes its pages without the list: the program's own screens
    // show every page on it, whatever their set's phase. The map's set (phase 2) was otherwise
    // left with no screen in front once the wait closed.
    if (mode_ == kModeOwnScreens || resultSetPhase() != kPhaseNoScreen) {
        // The list screen is made on first need and reused for later pages. takePage shows it in
        // the own-screens mode, so it has to exist before the answer arrives.
        if (resultsScreen_ == nullptr) {
            resultsScreen_ = owner().createComponent(kResultsScreenId, this);
        }
        resultsScreenOpen_ = true;
    }
    const SearchSet& set = active();
    // The cast holds because init puts nothing but a PoiSearchRequest into request_.
    auto* request = static_cast<PoiSearchRequest*>(request_.get());
    request->categoryId = set.category != nullptr ? set.category->id() : 0;
    request->regionCode = owner().placesContext().defaultRegion();
    request->centre = set.centre;
    request->categoryName = set.name;
    request->reserved = PoiSearchRequest::kReserved;
    request->firstIndex = first;
    // The last index is inclusive: with a page size of 10, a page from 20 asks for 20 to 29.
    request->lastIndex = first + kPageSize - 1;
    // The one request serves every page: each page may go again once after a renewed session.
    request_->setResentAfterSession(false);
    if (NetworManager* queue = owner().networManager()) {
        queue->submit(request_, this, kRequestPriority);
    }
}

// ---- The reply ----

int32_t PoiSearch::readPage(ByteStream& stream, int32_t& total, int32_t& first, int32_t& count,
                            std::vector<SharedRef<Location>>& records) {
    // The reply opens with the total, the index of the first result and the number of results, in
    // that order; the records follow.
    if (stream.readInt(total) != ByteStream::kOk || stream.readInt(first) != ByteStream::kOk ||
        stream.readInt(count) != ByteStream::kOk) {
        return kErrBadReply;
    }
    RichLocationContext& context = owner().richLocationContext();
    // The count comes from the server: the bytes that follow must hold that many results before
    // anything is sized by it.
    if (count < 0 || count > stream.available() / minResultBytes(context)) {
        return kErrBadReply;
    }
    // Results beyond one page are left unread in the stream. On success records holds exactly
    // count entries, which takePage relies on when it indexes them.
    count = std::min(count, kPageSize);
    records.clear();
    for (int32_t i = 0; i < count; ++i) {
        auto record = std::make_unique<StoredLocation>(context);
        record->clear();
        // A result that does not read leaves the rest out of step: the whole page goes.
        if (record->readFrom(stream, false, true) != ByteStream::kOk) {
            records.clear();
            return kErrBadReply;
        }
        settleCategory(*record);
        records.emplace_back(std::move(record));
    }
    return ByteStream::kOk;
}

// Makes sure a result carries an icon id that can be resolved. The id stays if it loads as a logo
// or belongs to a category with an id of 0 or more; otherwise the searched category's id replaces
// it, so the result shows under what the user looked for.
void PoiSearch::settleCategory(StoredLocation& record) const {
    if (branded_ != nullptr && branded_->load(record.iconId)) {
        return;
    }
    const PoiCategoryNode* node =
        categories_ != nullptr ? categories_->findCategory(record.iconId) : nullptr;
    if (node != nullptr && node->id() >= 0) {
        return;
    }
    const PoiCategoryNode* chosen = active().category;
    record.iconId = chosen != nullptr ? chosen->id() : record.iconId;
}

void PoiSearch::takePage(int32_t total, int32_t first, int32_t count,
                         std::vector<SharedRef<Location>>& records) {
    // A server screen's set receives the records directly, and the page state of the own list
    // stays untouched.
    if (mode_ == kModeServerScreen) {
        if (PlaceRequester* set = active().resultSet) {
            set->onObjectsPicked(records, count);
        }
        return;
    }
    total_ = total;
    first_ = first;
    next_ = first + count;
    selected_ = first > 0 ? 1 : 0;
    // The loop runs over every slot, not just count, so that a short page clears what a longer one
    // left. With first 20 and count 5, next_ is 25 and the slots from 5 on become empty.
    for (int32_t i = 0; i < kPageSize; ++i) {
        results_[static_cast<size_t>(i)] =
            i < count ? std::move(records[static_cast<size_t>(i)]) : SharedRef<Location>();
    }
    // When the list is already among the open screens, paging goes back to it instead of stacking
    // a second one.
    if (!owner().returnToScreen(kResultsScreenId)) {
        owner().showScreen(resultsScreen_);
    }
}

// Only the answer to this handler's own request is taken. The wait dialog closes before the reply
// is read, so an unreadable reply does not leave it open. Reading goes into locals, and the result
// slots keep the earlier page unless the whole reply could be read.
void PoiSearch::onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType,
                         ByteStream& stream, int32_t length) {
    (void)length;
    if (!(message == request_) || answerType != PoiSearchRequest::kAnswerType) {
        return;
    }
    (void)owner().dismissDialog(false);
    selected_ = 0;
    int32_t total = 0;
    int32_t first = 0;
    int32_t count = 0;
    std::vector<SharedRef<Location>> records;
    if (readPage(stream, total, first, count, records) != ByteStream::kOk) {
        return;
    }
    takePage(total, first, count, records);
}

void PoiSearch::onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                                const String& serverText) {
    if (!(message == request_)) {
        return;
    }
    RequestSender* sender = owner().requestSender();
    if (sender == nullptr) {
        return;
    }
    // When a retry has been started the wait dialog stays up for it. Only if none is started does
    // the dialog close and the error appear.
    if (code == RequestSender::kSessionUnknown && sender->retryAfterSession(request_, this)) {
        return;
    }
    (void)owner().dismissDialog(false);
    sender->reportError(code, serverText, kErrorMs);
}

void PoiSearch::onRequestDone(const SharedRef<ServerMessage>& message) { (void)message; }

void PoiSearch::onCancel(int32_t value) {
    (void)value;
    // The wait dialog is put up both for a page request and for the position request in
    // startSearch, so a cancel can come while either is outstanding. Cancelling request_ alone
    // would cover only the page.
    if (NetworManager* queue = owner().networManager()) {
        queue->cancelRequests(request_);
    }
    owner().cancelCurrentRequest();
    (void)owner().goBack(1);
    owner().releaseHelper(0, 0);
}

// ---- The address search and the device position ----

int32_t PoiSearch::requestCodeFor(int32_t first, int32_t second) {
    PlaceRequester* set = active().resultSet;
    return set != nullptr ? set->requestCodeFor(first, second) : 0;
}

// The address search delivers its pick here, and it becomes the search centre, not a result.
int32_t PoiSearch::deliverPlace(SharedRef<Location> place) {
    return onCentreChosen(std::move(place));
}

String PoiSearch::menuTitle(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    return text(kTextCentreMenu);
}

// Continues the search that startSearch interrupted to ask for the position. Each outcome either
// starts the search again or opens the centre chooser through onLocationError.
void PoiSearch::onLocation(const SharedRef<Location>& location) {
    (void)owner().dismissDialog(false);
    if (location.isEmpty()) {
        onLocationError(String(u""));
        return;
    }
    // The answer is the device's position: searching again must not ask once more, so a place
    // that is not the current position itself becomes the centre.
    if (location->kind != kKindCurrentPosition) {
        active().centre = location;
    }
    const NavSession* session = owner().navSession();
    // A current-position answer carries the search on only if the session now has a stored
    // position. Without one, and still without a fix, startSearch would send the same request
    // again and the answer would lead back here, round and round.
    if (location->kind == kKindCurrentPosition && (session == nullptr || !session->hasStoredPosition())) {
        onLocationError(String(u""));
        return;
    }
    startSearch();
}

// Also called from onLocation for answers that cannot be used. The text is not shown; the user is
// asked to choose a centre instead.
void PoiSearch::onLocationError(const String& text) {
    (void)text;
    (void)owner().dismissDialog(false);
    searchKind_ = kKindNoPosition;
    chooseCentre();
}

// ---- Picking a result ----

SharedRef<Location> PoiSearch::pickSelected(bool withRecent) {
    // Callers get a clone, so whatever they do with the place leaves the page's record unchanged.
    // An empty result means nothing valid is selected, and then nothing is added to the recent
    // places.
    const SharedRef<Location> record = resultAt(selected_);
    if (record.isEmpty()) {
        return record;
    }
    SharedRef<Location> copy(record->clone());
    if (withRecent) {
        if (auto* search = dynamic_cast<AddressSearchHandler*>(
                owner().createHandler(AddressSearchHandler::kHandlerId))) {
            search->addRecentLocation(copy);
        }
    }
    return copy;
}

// The emptiness check comes first because the copy is dereferenced below without another test.
void PoiSearch::openSelectedResult() {
    if (resultAt(selected_).isEmpty()) {
        return;
    }
    PlaceRequester* set = active().resultSet;
    // Without a result set nobody takes the place: the user sees its details.
    if (set == nullptr || set->answerMode() == kPhaseDetails) {
        showSelectedDetails();
        return;
    }
    // The address search was given this same reference for its recent places, so the result set
    // gets a further clone as an object of its own.
    const SharedRef<Location> copy = pickSelected(true);
    (void)set->deliverPlace(SharedRef<Location>(copy->clone()));
}

void PoiSearch::showSelectedDetails() {
    // Looking at the details does not add the place to the recent ones, unlike the calls, messages
    // and navigation below. The texts are passed through orEmpty so that none of them is null.
    const SharedRef<Location> record = pickSelected(false);
    if (record.isEmpty()) {
        return;
    }
    owner().showPlaceResult(record, orEmpty(record->titleText(true)), resultIcon(record),
                            orEmpty(record->extraText()), orEmpty(record->displayText(false)),
                            this);
}

void PoiSearch::callSelected() {
    // The place joins the recent ones even when it turns out to have no phone number.
    const SharedRef<Location> record = pickSelected(true);
    if (record.isEmpty()) {
        return;
    }
    const String phone = record->extraText();
    if (isEmpty(phone)) {
        owner().showMessage(text(kTextNoPhone), kNoteKind, kNoteMs);
        return;
    }
    owner().setStatusText(phone);
}

// Like the two methods after it, this adds the place to the recent ones before acting and does
// nothing when no result is selected.
void PoiSearch::sendSelectedBySms() {
    const SharedRef<Location> record = pickSelected(true);
    if (!record.isEmpty()) {
        owner().sendLocationSms(record, record->titleText(true), record->extraText());
    }
}

void PoiSearch::navigateToSelected() {
    const SharedRef<Location> record = pickSelected(true);
    if (!record.isEmpty()) {
        owner().navigateTo(record);
    }
}

void PoiSearch::saveSelectedToAddressBook() {
    const SharedRef<Location> record = pickSelected(true);
    if (!record.isEmpty()) {
        owner().editAddressBookEntry(record, kResultsScreenId);
    }
}

SharedRef<Image> PoiSearch::resultIcon(const SharedRef<Location>& record) const {
    SharedRef<Image> out;
    if (record.isEmpty()) {
        return out;
    }
    // A found place's icon id is a logo number or a category id: the logos know both.
    const auto* stored = dynamic_cast<const StoredLocation*>(record.get());
    if (stored != nullptr && branded_ != nullptr) {
        out = branded_->getImage(stored->iconId, true);
        if (!out.isEmpty()) {
            return out;
        }
    }
    record->icon(out, true);
    return out;
}

}  // namespace kelvor
