// Handler 650: the address book. It owns the store, shows the list (screen 650) and the entry
// editor (screen 651), and carries out the user's operations on entries: use, choose for a
// requester, navigate, show, send by SMS, add, edit and delete. With the synchronisation
// (handler 652) present, changes go to the server first and are applied from its answer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/api/AddressBookOpener.h"
#include "core/api/DialogListener.h"
#include "core/api/LocationReplyListener.h"
#include "core/api/PlaceRequester.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "places/AddressBook.h"
#include "places/AddressBookSyncListener.h"
#include "places/SavedLocation.h"
#include "platform/Image.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class AddressBookSync;
class NavigatorCore;
class UiComponent;

class AddressBookHandler final : public HandlerBase,
                                 public AddressBookOpener,
                                 public DialogListener,
                                 public PlaceRequester,
                                 public AddressBookSyncListener,
                                 public LocationReplyListener,
                                 public ProgressCancelListener {
public:
    static constexpr int32_t kHandlerId = 650;
    static constexpr int32_t kListScreenId = 650;
    static constexpr int32_t kEntryScreenId = 651;
    static constexpr int32_t kRequestCode = 4;
    static constexpr int32_t kTextFull = 44;
    static constexpr int32_t kTextNoPlace = 75;
    // A change that could not be written to the book's file: the text, an error.
    static constexpr int32_t kTextNotSaved = 45;
    static constexpr int32_t kNotSavedKind = 0;
    static constexpr int32_t kTextDeleteQuestion = 63;
    static constexpr int32_t kTextDiscardQuestion = 64;
    static constexpr int32_t kTextYes = 372;
    static constexpr int32_t kTextNo = 373;
    static constexpr int32_t kTextLookingUp = 136;
    static constexpr int32_t kTextMenuTitle = 247;
    static constexpr int32_t kTextUnnamed = 237;
    static constexpr int32_t kNoticeOwnRequest = 300;
    static constexpr int32_t kNoticeOther = 301;
    // Dialog modes: the discard question, the delete question.
    static constexpr int32_t kDialogDiscard = 1;
    static constexpr int32_t kDialogDelete = 2;

    AddressBookHandler(NavigatorCore& owner, int32_t id);
    ~AddressBookHandler() override;

    // Loads the store and fetches handler 652.
    void init() override;
    // Shows the list for requester (none when browsing from the menu).
    void open(PlaceRequester* requester) override;
    // The list was left: the requester before the last opening is the current one again.
    void restoreMode();
    bool isBrowsing() const { return requester_ == nullptr; }
    // At 99 entries tells the user (text 44) and answers true.
    bool isFull();
    const AddressBook::Entries& entryList() const { return book_->entries(); }
    bool containsEntry(int64_t id) const { return book_->indexOfId(id) >= 0; }

    void saveLocation(SharedRef<Location> place, int32_t returnScreen, const String& name,
                      const String& description, const String& phone);
    void saveLocationWithTexts(SharedRef<Location> place, int32_t returnScreen);

    // The list's operations, each on the entry at index.
    void useEntry(int32_t index);
    void chooseEntry(int32_t index);
    void showEntry(int32_t index);
    void navigateToEntry(int32_t index);
    void sendEntryBySms(int32_t index);
    void addNew();
    void editEntry(int32_t index);
    void confirmDelete(int32_t index);

    // The entry screen's two commands with the texts typed.
    void onEntryConfirmed(const String& name, const String& description, const String& phone);
    void onEntryCancelled(const String& name, const String& description, const String& phone);
    // Stores the pending entry (in place of the entry it was edited from) and returns to the
    // return screen.
    void commitPending();
    // The list's texts and icons from the store; the current index kept in range.
    void refreshList();

    // The questions: yes, no.
    void onAnswer(int32_t first, int32_t second) override;
    void onClose() override;

    // What this handler is as a requester of places (the address search for a new entry, and
    // the place details list it shows entries on).
    int32_t requestCode() override { return kRequestCode; }
    int32_t requestCodeFor(int32_t first, int32_t second) override;
    int32_t answerMode() override { return 0; }
    int32_t deliverPlace(SharedRef<Location> place) override;
    int32_t editPlace(SharedRef<Location> place) override;
    int32_t removePlace(SharedRef<Location> place) override;
    void menuText(String& out, int32_t flag) override;
    String menuTitle(int32_t first, int32_t second) override;

    void onSyncFailed(const SharedRef<ServerMessage>& request, const String& text) override;
    void onSyncReply(const SharedRef<ServerMessage>& request, const StoredDataReply& reply) override;

    // The place of a new entry looked up by its position, or the lookup's failure.
    void onLocation(const SharedRef<Location>& location) override;
    void onLocationError(const String& text) override;
    // The user left the lookup's wait dialog.
    void onCancel(int32_t value) override;

    // What the screens show.
    int32_t shownCount() const { return shownCount_; }
    int32_t currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int32_t index) { currentIndex_ = index; }
    const std::vector<String>& listTexts() const { return listTexts_; }
    const std::vector<SharedRef<Image>>& listIcons() const { return listIcons_; }
    SavedLocation& pending() { return *pending_; }
    int32_t emptyNoticeTextId() { return requestCodeFor(0, 0) == kRequestCode ? kNoticeOwnRequest : kNoticeOther; }
    int32_t dialogMode() const { return dialogMode_; }
    int32_t returnScreen() const { return returnScreen_; }
    AddressBook& book() { return *book_; }
    AddressBookSync* sync() const { return sync_; }

private:
    // Which kind of change went to the server, and what it started from.
    enum class Change { kNone, kDelete, kAdd, kUpdate };

    String text(int32_t id) const;
    // Copies the entry at index into the pending entry and remembers it as the entry edited.
    bool takeEntry(int32_t index);
    void forgetOrigin();
    // The index of the stored entry an edit or deletion started from: where it was, if it is
    // still there, else where an equal entry now is; -1 when it is gone.
    int32_t originIndex() const;
    void showEntryScreen();
    void showOnDetails();
    void deleteOrigin();
    // Stores the pending entry without leaving the screen.
    void store();
    // Tells the user when the last change did not reach the book's file.
    void reportIfUnsaved();
    void sendChange(Change change);
    void applyChange(const SharedRef<ServerMessage>& request, const StoredDataReply& reply);
    // A batch of additions this handler did not send (the session's entries without an id):
    // each stored entry equal to one sent takes the id the server gave it.
    void applyAddedIds(const SharedRef<ServerMessage>& request, const StoredDataReply& reply);
    // Stores the server's places up to the book's 99; the counter advances only when every
    // place was taken, and the user is told when the book had no room for some.
    void applyFetch(const StoredDataReply& reply);
    // Stores one place of a fetch; false when the book is full and does not hold it yet.
    bool takeFetched(const SavedLocation& record);

    int32_t shownCount_ = 0;
    int32_t currentIndex_ = -1;
    std::vector<String> listTexts_;
    std::vector<SharedRef<Image>> listIcons_;
    PlaceRequester* waiting_ = nullptr;
    int32_t returnScreen_ = kListScreenId;
    std::unique_ptr<SavedLocation> pending_;
    int32_t dialogMode_ = 0;
    PlaceRequester* requester_ = nullptr;
    PlaceRequester* previousRequester_ = nullptr;
    UiComponent* listScreen_ = nullptr;
    bool adding_ = false;
    std::unique_ptr<AddressBook> book_;
    AddressBookSync* sync_ = nullptr;
    // The stored entry the pending entry was copied from, and its index then.
    std::unique_ptr<SavedLocation> origin_;
    int32_t originIndex_ = -1;
    // The change in flight: its kind, a copy of the entry sent, and the origin of an edit or
    // deletion.
    Change sent_ = Change::kNone;
    std::unique_ptr<SavedLocation> sentEntry_;
    std::unique_ptr<SavedLocation> sentOrigin_;
    int32_t sentOriginIndex_ = -1;
    bool lookingUp_ = false;
};

}  // namespace kelvor
