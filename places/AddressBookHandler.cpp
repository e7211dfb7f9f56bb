/*
 * Moves entries between the stored book, one working copy in pending_ and the screens that show or
 * edit it. Choosing, showing, editing or deleting a row copies it into pending_ and keeps a
 * second, unedited copy with its index as the origin, by which the stored entry is found again if
 * the book changes meanwhile. Without a sync handler a confirmed change reaches the book at once;
 * with one, sendChange takes a snapshot of the change and the book waits for onSyncReply. A single
 * dialog mode tells onAnswer which question was asked. init must run first, because it creates
 * pending_ and book_.
 */
#include "places/AddressBookHandler.h"

#include "core/api/NavigatorCore.h"
#include "foundation/Location.h"
#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "foundation/TextTable.h"
#include "net/RecordListMessage.h"
#include "places/AddressBookSync.h"
#include "places/AddressSearchHandler.h"
#include "places/StoredDataReply.h"
#include "platform/SysServices.h"
#include "ui/text/UiConfig.h"

#include <algorithm>
#include <utility>

namespace kelvor {

namespace {

constexpr const char* kBookAppNameTag = "<app_name>";
constexpr const char* kLocationTag = "<LOCATION>";
constexpr int32_t kNoteKind = 3;
constexpr int32_t kNoteMs = 5000;
constexpr int32_t kSyncErrorMs = 3000;
constexpr int32_t kAddressSearchId = 601;

// Null and empty count as the same text: typed texts pass through here before they are compared
// with the pending entry or put into it.
String orEmpty(const String& text) { return text.isNull() ? String(u"") : text; }

// For these kinds deliverPlace asks for the place at the coordinates before the entry screen
// opens; other kinds go straight to it.
bool needsAddressLookup(int32_t kind) {
    return kind == Location::kKindCoordinates || kind == 12 || kind == Location::kKindStored;
}

// Where the entry that origin copies is now: at index when it is still there, else the first
// equal entry; -1 when it is gone.
int32_t findEntry(const AddressBook& book, const SavedLocation* origin, int32_t index) {
    // No origin means a new place, which replaces nothing.
    if (origin == nullptr) return -1;
    // The remembered index is tried first because entries can be equal: with twins at 2 and 5 and
    // an origin taken from 5, the scan alone would answer 2 and the wrong one would be replaced or
    // deleted.
    if (const SavedLocation* at = book.entryAt(index); at != nullptr &&
                                                       at->equalsIgnoringId(*origin, true)) {
        return index;
    }
    for (int32_t i = 0; i < book.count(); ++i) {
        if (book.entryAt(i)->equalsIgnoringId(*origin, true)) return i;
    }
    return -1;
}

}  // namespace

AddressBookHandler::AddressBookHandler(NavigatorCore& owner, int32_t id) : HandlerBase(owner, id) {}

AddressBookHandler::~AddressBookHandler() = default;

// For texts that may carry the application name. The delete question fills in a different tag and
// so does not come through here.
String AddressBookHandler::text(int32_t id) const {
    return owner().textTable().getTextWithTag(id, kBookAppNameTag,
                                              owner().uiConfig().applicationName());
}

void AddressBookHandler::init() {
    adding_ = false;
    currentIndex_ = -1;
    pending_ = std::make_unique<SavedLocation>(owner().richLocationContext());
    book_ = std::make_unique<AddressBook>(owner().sysServices(), owner().richLocationContext());
    (void)book_->load();
    returnScreen_ = kListScreenId;
    // Stays null when the handler created is not an AddressBookSync; every change then goes
    // straight into the book.
    sync_ = dynamic_cast<AddressBookSync*>(owner().createHandler(AddressBookSync::kHandlerId));
}

// One earlier requester is remembered, not a stack: after opening for A, B and C, restoreMode
// brings back B, and calling it again still gives B. The pointers are not owned, so a requester
// must outlive its turn here.
void AddressBookHandler::open(PlaceRequester* requester) {
    previousRequester_ = requester_;
    requester_ = requester;
    if (listScreen_ == nullptr) listScreen_ = owner().createComponent(kListScreenId, this);
    owner().showScreen(listScreen_);
}

void AddressBookHandler::restoreMode() { requester_ = previousRequester_; }

// Shows a message as a side effect, so it belongs at the start of an addition by the user.
// takeFetched compares the count itself, which keeps a long fetch from raising the message for
// each place.
bool AddressBookHandler::isFull() {
    if (book_->count() < AddressBook::kMaxEntries) return false;
    owner().showMessage(text(kTextFull), kNoteKind, kNoteMs);
    return true;
}

// Afterwards store can replace an entry only by its id; with id 0 the pending entry counts as new.
void AddressBookHandler::forgetOrigin() {
    origin_.reset();
    originIndex_ = -1;
}

// Makes two copies on purpose: pending_ is free to be edited, while origin_ stays as the book had
// it, so that findEntry can still recognise the stored entry. When there is no entry at index,
// nothing changes.
bool AddressBookHandler::takeEntry(int32_t index) {
    const SavedLocation* entry = book_->entryAt(index);
    if (entry == nullptr) return false;
    currentIndex_ = index;
    pending_->copyFrom(entry);
    origin_ = entry->copy();
    originIndex_ = index;
    return true;
}

int32_t AddressBookHandler::originIndex() const {
    return findEntry(*book_, origin_.get(), originIndex_);
}

void AddressBookHandler::saveLocation(SharedRef<Location> place, int32_t returnScreen,
                                      const String& name, const String& description,
                                      const String& phone) {
    // Checked before anything is touched, so a refused save leaves the pending entry and its
    // origin as they were.
    if (isFull()) return;
    if (place.isEmpty() || place->kind == Location::kKindUnknown) {
        owner().showMessage(text(kTextNoPlace), kNoteKind, kNoteMs);
        return;
    }
    returnScreen_ = returnScreen;
    currentIndex_ = -1;
    forgetOrigin();
    // Clears what the previous entry left behind before the new place and texts go in. A leftover
    // id would make onEntryConfirmed send an update instead of an addition.
    pending_->reset();
    // A clone, because onEntryConfirmed writes the phone number into the place and the caller's
    // object must not change with it.
    pending_->place = SharedRef<Location>(place->clone());
    pending_->name = orEmpty(name);
    pending_->description = orEmpty(description);
    pending_->phone = orEmpty(phone);
    owner().showComponent(kEntryScreenId, this);
}

void AddressBookHandler::saveLocationWithTexts(SharedRef<Location> place, int32_t returnScreen) {
    String name(u"");
    String phone(u"");
    // A place of neither type starts with an empty name and phone for the user to fill in.
    if (const auto* rich = dynamic_cast<const RichLocation*>(place.get())) {
        name = orEmpty(rich->name);
        phone = orEmpty(rich->phoneNumber);
    } else if (dynamic_cast<const StoredLocation*>(place.get()) != nullptr) {
        name = orEmpty(place->titleText(true));
        phone = orEmpty(place->extraText());
    }
    saveLocation(std::move(place), returnScreen, name, String(u""), phone);
}

void AddressBookHandler::useEntry(int32_t index) {
    const SavedLocation* entry = book_->entryAt(index);
    if (entry == nullptr) return;
    currentIndex_ = index;
    // The recent list is optional: without an address search handler the place still becomes the
    // session's.
    if (auto* search = dynamic_cast<AddressSearchHandler*>(owner().createHandler(kAddressSearchId))) {
        search->addRecentLocation(entry->place);
    }
    owner().setSessionRef(SharedRef<Location>(entry->place->clone()));
}

// Passes this handler as the requester, so the details can come back through editPlace and
// removePlace. Both work on pending_ and its origin, which is why takeEntry has to come before
// this call.
void AddressBookHandler::showOnDetails() {
    SharedRef<Image> icon;
    pending_->place->icon(icon, true);
    owner().showPlaceResult(pending_->place, pending_->name, icon, pending_->phone,
                            pending_->description, this);
}

void AddressBookHandler::chooseEntry(int32_t index) {
    if (!takeEntry(index)) return;
    // With no requester, or one whose answer mode is 1, the entry is shown on the details; any
    // other requester receives a clone of the place, so it cannot alter pending_.
    if (requester_ != nullptr && requester_->answerMode() != 1) {
        (void)requester_->deliverPlace(SharedRef<Location>(pending_->place->clone()));
        return;
    }
    showOnDetails();
}

void AddressBookHandler::showEntry(int32_t index) {
    if (takeEntry(index)) showOnDetails();
}

// Works on the stored entry itself, as useEntry and sendEntryBySms do, and leaves pending_ and its
// origin alone.
void AddressBookHandler::navigateToEntry(int32_t index) {
    const SavedLocation* entry = book_->entryAt(index);
    if (entry == nullptr) return;
    currentIndex_ = index;
    owner().navigateTo(entry->place);
}

void AddressBookHandler::sendEntryBySms(int32_t index) {
    const SavedLocation* entry = book_->entryAt(index);
    if (entry == nullptr) return;
    currentIndex_ = index;
    owner().sendLocationSms(entry->place, entry->name, entry->phone);
}

void AddressBookHandler::addNew() {
    if (isFull()) return;
    // Lets deliverPlace accept the place the search returns; without it the place is ignored. Room
    // in the book was checked above, before the user spends time searching.
    adding_ = true;
    owner().openAddressSearch(this);
}

void AddressBookHandler::showEntryScreen() { owner().showComponent(kEntryScreenId, this); }

void AddressBookHandler::editEntry(int32_t index) {
    if (!takeEntry(index)) return;
    // An earlier saveLocation may have left another screen here.
    returnScreen_ = kListScreenId;
    showEntryScreen();
}

void AddressBookHandler::confirmDelete(int32_t index) {
    if (!takeEntry(index)) return;
    returnScreen_ = kListScreenId;
    // onAnswer has only this mode to tell the delete question from the discard question.
    dialogMode_ = kDialogDelete;
    owner().showChoice(owner().textTable().getTextWithTag(kTextDeleteQuestion, kLocationTag,
                                                          orEmpty(pending_->name)),
                       this, 1, kTextYes, kTextNo, 1, nullptr);
}

void AddressBookHandler::onEntryConfirmed(const String& name, const String& description,
                                          const String& phone) {
    pending_->name = orEmpty(name);
    pending_->description = orEmpty(description);
    pending_->phone = orEmpty(phone);
    // Done before the entry is sent or stored, so that the server and the book get the same name.
    AddressBook::normalizeName(*pending_);
    // These two place types carry a phone number of their own, which has to follow the entry's.
    if (auto* stored = dynamic_cast<StoredLocation*>(pending_->place.get())) {
        stored->storedText7 = pending_->phone;
    } else if (auto* rich = dynamic_cast<RichLocation*>(pending_->place.get())) {
        rich->phoneNumber = pending_->phone;
    }
    if (sync_ != nullptr) {
        // Id 0 marks an entry the server has not numbered yet: 0 is sent as an addition, 17 as an
        // update. The book is left unchanged until applyChange gets the answer.
        sendChange(pending_->id != 0 ? Change::kUpdate : Change::kAdd);
        return;
    }
    commitPending();
}

void AddressBookHandler::onEntryCancelled(const String& name, const String& description,
                                          const String& phone) {
    // Compares with pending_, which holds the texts as they were before editing, since typed texts
    // reach it only on confirmation.
    if (orEmpty(name).equals(pending_->name) && orEmpty(description).equals(pending_->description) &&
        orEmpty(phone).equals(pending_->phone)) {
        (void)owner().goBack(1);
        return;
    }
    dialogMode_ = kDialogDiscard;
    owner().showChoice(text(kTextDiscardQuestion), this, 1, kTextYes, kTextNo, 1, nullptr);
}

void AddressBookHandler::store() {
    // The entry it replaces: the one with its id, else the one it was edited from, found by
    // where it was. Never by id 0: every entry the server has not seen yet shares it.
    const int32_t byId = pending_->id != 0 ? book_->indexOfId(pending_->id) : -1;
    // The old entry goes before the new one comes in. The other way round, the addition could
    // shift the rows and the index found above would point at a neighbour.
    book_->removeAt(byId >= 0 ? byId : originIndex());
    currentIndex_ = book_->addOrUpdate(*pending_);
    forgetOrigin();
}

// The way without a sync handler. Server answers call store instead and leave the choice of screen
// to onSyncReply.
void AddressBookHandler::commitPending() {
    store();
    reportIfUnsaved();
    (void)owner().returnToScreen(returnScreen_);
}

void AddressBookHandler::deleteOrigin() {
    // Goes by the origin, not by currentIndex_, because the selection can move between the
    // question and the deletion.
    book_->removeAt(originIndex());
    forgetOrigin();
    currentIndex_ = -1;
    reportIfUnsaved();
}

void AddressBookHandler::reportIfUnsaved() {
    // The file keeps what it held before; the next change writes the whole book again.
    if (!book_->isSaved()) owner().showMessage(text(kTextNotSaved), kNotSavedKind, kNoteMs);
}

void AddressBookHandler::onAnswer(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    // Cleared before acting, so a repeated answer finds mode 0 and does nothing.
    const int32_t mode = std::exchange(dialogMode_, 0);
    if (mode == kDialogDiscard) {
        pending_->copyFrom(book_->entryAt(currentIndex_));
        (void)owner().goBack(2);
    } else if (mode == kDialogDelete) {
        if (sync_ != nullptr) {
            // The entry stays in the book until the server confirms, so a failed request loses
            // nothing.
            sendChange(Change::kDelete);
            return;
        }
        deleteOrigin();
        (void)owner().goBack(1);
    }
}

void AddressBookHandler::onClose() {
    dialogMode_ = 0;
    (void)owner().goBack(1);
}

void AddressBookHandler::sendChange(Change change) {
    auto message = std::make_unique<RecordListMessage>(RecordListMessage::kSessionMode);
    if (change == Change::kDelete) {
        (void)message->addId(pending_->id);
    } else if (change == Change::kAdd) {
        (void)message->addEntry(pending_->copy());
    } else {
        (void)message->addSecondEntry(pending_->copy());
    }
    // The snapshot lets the user open other entries while the request runs, which overwrites
    // pending_ and origin_. It is complete before send, so an answer arriving during that call
    // would already find it.
    sent_ = change;
    sentEntry_ = pending_->copy();
    sentOrigin_ = origin_ ? origin_->copy() : nullptr;
    sentOriginIndex_ = originIndex_;
    sync_->send(this, SharedRef<ServerMessage>(std::move(message)), true);
}

int32_t AddressBookHandler::requestCodeFor(int32_t first, int32_t second) {
    return waiting_ == nullptr ? kRequestCode : waiting_->requestCodeFor(first, second);
}

int32_t AddressBookHandler::deliverPlace(SharedRef<Location> place) {
    // One place is taken per addNew, since the flag drops right after this check.
    if (!adding_ || place.isEmpty()) return 0;
    adding_ = false;
    currentIndex_ = -1;
    forgetOrigin();
    returnScreen_ = kListScreenId;
    pending_->reset();
    pending_->place = SharedRef<Location>(place->clone());
    if (needsAddressLookup(place->kind)) {
        // Set before the request, because onLocation drops an answer while this is false. pending_
        // already holds the searched place, and onLocation opens the entry screen later.
        lookingUp_ = true;
        owner().showConfirmDefault(this, text(kTextLookingUp));
        owner().sendPointRequest(this, place->latitude, place->longitude);
        return 0;
    }
    if (const auto* rich = dynamic_cast<const RichLocation*>(place.get())) {
        pending_->name = orEmpty(rich->name);
        pending_->phone = orEmpty(rich->phoneNumber);
    }
    (void)owner().unwindToScreen(kListScreenId);
    showEntryScreen();
    return 0;
}

// The place passed in is not needed: pending_ still holds the entry that showOnDetails displayed.
int32_t AddressBookHandler::editPlace(SharedRef<Location> place) {
    place.reset();
    (void)owner().unwindToScreen(kListScreenId);
    showEntryScreen();
    return 0;
}

int32_t AddressBookHandler::removePlace(SharedRef<Location> place) {
    place.reset();
    (void)owner().unwindToScreen(kListScreenId);
    // The index is looked up afresh, as the book may have changed while the details were open.
    confirmDelete(originIndex());
    return 0;
}

void AddressBookHandler::menuText(String& out, int32_t flag) {
    (void)flag;
    out = String(u"");
}

String AddressBookHandler::menuTitle(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    return owner().textTable().getText(kTextMenuTitle);
}

void AddressBookHandler::onLocation(const SharedRef<Location>& location) {
    // Drops an answer that arrives after onCancel has given up the lookup.
    if (!lookingUp_) return;
    lookingUp_ = false;
    // An empty location, as onLocationError passes, keeps the place the search delivered.
    if (!location.isEmpty()) pending_->place = SharedRef<Location>(location->clone());
    (void)owner().dismissDialog(false);
    (void)owner().unwindToScreen(kListScreenId);
    showEntryScreen();
}

void AddressBookHandler::onLocationError(const String& failure) {
    // The place as the search gave it is still a place: the user may save it as it is.
    (void)failure;
    onLocation(SharedRef<Location>());
}

void AddressBookHandler::onCancel(int32_t value) {
    (void)value;
    if (!lookingUp_) return;
    // Cleared before the request is cancelled, so a late result cannot open the entry screen. The
    // new entry is simply not pursued.
    lookingUp_ = false;
    owner().cancelPointRequest();
    (void)owner().dismissDialog(true);
}

void AddressBookHandler::onSyncFailed(const SharedRef<ServerMessage>& request,
                                      const String& failure) {
    const bool isChange = !request.isEmpty() && request->typeId() == AddressBookSync::kChangeType;
    // Without this, the answer to a later batch from another sender would be taken for the answer
    // to the failed change.
    if (isChange) sent_ = Change::kNone;
    // A failed fetch that showed no progress leaves the user on the current screen; the message
    // alone reports it.
    if (isChange || (sync_ != nullptr && sync_->showsProgress())) {
        (void)owner().returnToScreen(returnScreen_);
    }
    currentIndex_ = -1;
    owner().showMessageWithTitle(String(u""), failure, kNoteKind, kSyncErrorMs);
}

void AddressBookHandler::onSyncReply(const SharedRef<ServerMessage>& request,
                                     const StoredDataReply& reply) {
    if (sync_ == nullptr || request.isEmpty()) return;
    if (request->typeId() == AddressBookSync::kChangeType) {
        applyChange(request, reply);
    } else if (request->typeId() == AddressBookSync::kFetchType) {
        applyFetch(reply);
    }
    // An exchange without visible progress must not pull the user away from another screen.
    if (sync_->showsProgress()) (void)owner().returnToScreen(returnScreen_);
}

void AddressBookHandler::applyChange(const SharedRef<ServerMessage>& request,
                                     const StoredDataReply& reply) {
    const Change change = std::exchange(sent_, Change::kNone);
    // One change runs at a time: with none of this handler's own in flight, the answer is
    // another sender's batch.
    if (change == Change::kNone) {
        applyAddedIds(request, reply);
        return;
    }
    if (sentEntry_ == nullptr) return;
    // Puts back the state the change was sent from, since pending_ and origin_ may describe
    // another entry by now.
    origin_ = std::move(sentOrigin_);
    originIndex_ = sentOriginIndex_;
    pending_->copyFrom(sentEntry_.get());
    if (change == Change::kDelete) {
        // The entry that was asked about, wherever the user went meanwhile.
        if (pending_->id != 0) {
            book_->removeById(pending_->id);
            forgetOrigin();
            currentIndex_ = -1;
            reportIfUnsaved();
        } else {
            // Without an id only the origin identifies the entry; id 0 is shared by every entry
            // not yet numbered.
            deleteOrigin();
        }
        return;
    }
    if (change == Change::kAdd) {
        // With an origin, store removes the old entry itself, and this search could take away an
        // equal twin as well.
        if (origin_ == nullptr) {
            // A new entry: a copy stored before it had an id goes.
            for (int32_t i = 0; i < book_->count(); ++i) {
                const SavedLocation* e = book_->entryAt(i);
                if (e->id == 0 && e->equalsIgnoringId(*pending_, false)) {
                    book_->removeAt(i);
                    break;
                }
            }
        }
        // Set before store. Example: an entry with id 0 edited at index 3 gets id 17; the book has
        // no 17 yet, so store falls back to the origin, removes index 3 and adds the entry with
        // its id. Without an id in the reply it is stored with 0.
        if (!reply.ids.empty()) pending_->id = reply.ids.front();
    }
    store();
    reportIfUnsaved();
}

void AddressBookHandler::applyAddedIds(const SharedRef<ServerMessage>& request,
                                       const StoredDataReply& reply) {
    const auto* batch = dynamic_cast<const RecordListMessage*>(request.get());
    if (batch == nullptr) return;
    // Ids pair with the sent entries by position; with three entries and two ids, the third entry
    // keeps id 0.
    const int32_t count = std::min(batch->entryCount(), static_cast<int32_t>(reply.ids.size()));
    for (int32_t i = 0; i < count; ++i) {
        const auto* sent = dynamic_cast<const SavedLocation*>(batch->entryAt(i));
        if (sent == nullptr) continue;
        for (int32_t j = 0; j < book_->count(); ++j) {
            const SavedLocation* stored = book_->entryAt(j);
            // Skipping numbered entries also serves twins: the first takes the first id, and the
            // next pass goes over it to the second.
            if (stored->id != 0 || !stored->equalsIgnoringId(*sent, false)) continue;
            // Copied before the removal, because stored points into the book and must not be used
            // after it.
            SavedLocation named(stored->places());
            named.copyFrom(stored);
            named.id = reply.ids[static_cast<size_t>(i)];
            book_->removeAt(j);
            (void)book_->addOrUpdate(named);
            break;
        }
    }
    reportIfUnsaved();
}

void AddressBookHandler::applyFetch(const StoredDataReply& reply) {
    bool leftOut = false;
    for (const StoredDataReply::Entry& entry : reply.entries) {
        if (entry.kind != StoredDataReply::kAddressBook) continue;
        // Removals come first and make room: a full book that loses one place can take one new one
        // from the same reply.
        for (const int64_t id : entry.ids) book_->removeById(id);
        bool allTaken = true;
        for (const auto& record : entry.records) {
            // Goes on after a refusal, since a later record may update an entry the book already
            // holds, which needs no extra room.
            if (!takeFetched(*record)) allTaken = false;
        }
        // The counter says what the book has received: with places left out it stays where it
        // was, so that the server sends them again with the next exchange, when there may be
        // room for them.
        if (allTaken) {
            book_->setNextId(entry.value);
        } else {
            leftOut = true;
        }
    }
    (void)book_->save();
    reportIfUnsaved();
    if (leftOut) owner().showMessage(text(kTextFull), kNoteKind, kNoteMs);
}

bool AddressBookHandler::takeFetched(const SavedLocation& record) {
    // A record with id 0 matches nothing by id and counts as new.
    const int32_t held = record.id != 0 ? book_->indexOfId(record.id) : -1;
    // A place the book holds as it came is not written again: a book that waits for room is
    // sent all its places with every exchange.
    if (held >= 0 && book_->entryAt(held)->equalsIgnoringId(record, true)) return true;
    // The book holds no more than its file reads back.
    if (held < 0 && book_->count() >= AddressBook::kMaxEntries) return false;
    // An origin left from an entry the user opened would make store remove that entry in favour of
    // a new record.
    forgetOrigin();
    pending_->copyFrom(&record);
    store();
    return true;
}

// Texts and icons are copies in the book's order, so row and entry index agree only until the book
// changes; call this again after a change.
void AddressBookHandler::refreshList() {
    const int32_t count = book_->count();
    shownCount_ = count;
    listTexts_.assign(static_cast<size_t>(count), String());
    listIcons_.assign(static_cast<size_t>(count), SharedRef<Image>());
    for (int32_t i = 0; i < count; ++i) {
        SavedLocation* entry = book_->entryAt(i);
        const bool named = !entry->name.isNull() && entry->name.length() > 0;
        listTexts_[static_cast<size_t>(i)] =
            named ? entry->name : owner().textTable().getText(kTextUnnamed);
        entry->place->icon(listIcons_[static_cast<size_t>(i)], true);
    }
    // Keeps the selection on a row: with three entries, -1 becomes 0 and 5 becomes 2. With an
    // empty book it ends at -1 and no entry is taken.
    if (currentIndex_ < 0) currentIndex_ = 0;
    if (currentIndex_ >= count) currentIndex_ = count - 1;
    // Loads the selected row into pending_ and makes it the origin, so a refresh replaces whatever
    // pending_ held.
    if (currentIndex_ >= 0) (void)takeEntry(currentIndex_);
}

}  // namespace kelvor
