// Handler 702: the inbox of places that reached the user by message (location text messages
// and the server's deliveries), newest first, at most 10. It keeps them in "data/inbox",
// counts the unread ones for the menu, fetches the server's new deliveries through handler 652
// and carries out screen 702's commands on a message. A message the user has not opened is
// never pushed out: with ten of them a new one waits with its sender (the phone or the server)
// until a message is deleted.
//
// File: version (2), sequence, count, each an int32, then the messages newest first in
// InboxMessage's record form. A file with more than 10 messages keeps its first (newest) 10.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/api/DialogListener.h"
#include "core/api/InboxPlaceTarget.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "places/AddressBookSyncListener.h"
#include "places/InboxCounter.h"
#include "places/InboxMessage.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class ByteStream;
class Location;
class NavigatorCore;
class PlaceRequester;

class Inbox final : public HandlerBase,
                    public DialogListener,
                    public AddressBookSyncListener,
                    public InboxPlaceTarget,
                    public InboxCounter {
public:
    static constexpr int32_t kHandlerId = 702;
    static constexpr int32_t kScreenId = 702;
    // The navigation menu, whose inbox row shows whether messages are new.
    static constexpr int32_t kMenuScreenId = 100;
    static constexpr const char* kPath = "data/inbox";
    static constexpr int32_t kVersion = 2;
    static constexpr int32_t kCapacity = 10;
    // Ten messages, each with every text as long as a stored text may be (a text message's
    // note is kept twice: as the message's text and as its place's description), stay well
    // below this; a larger file is foreign and is not read.
    static constexpr int32_t kMaxFileBytes = 16 * 1024 * 1024;
    // The fewest bytes a message record takes: its kind, three empty texts, the read byte and
    // a place's kind byte.
    static constexpr int32_t kMinRecordBytes = 4 + 3 * 2 + 1 + 1;
    // The delete question and its answers.
    static constexpr int32_t kTextDeleteQuestion = 66;
    static constexpr int32_t kTextYes = 372;
    static constexpr int32_t kTextNo = 373;
    // A save that failed: the text, an error for five seconds.
    static constexpr int32_t kTextNotSaved = 45;
    static constexpr int32_t kNotSavedKind = 0;
    static constexpr int32_t kNotSavedMs = 5000;
    // Ten unopened messages: a new one waits; told as a notice for five seconds.
    static constexpr int32_t kTextFull = 614;
    static constexpr int32_t kFullKind = 3;
    static constexpr int32_t kFullMs = 5000;
    // The actions that an address message runs once its place is resolved.
    static constexpr int32_t kActionNone = 0;
    static constexpr int32_t kActionSelect = 1;
    static constexpr int32_t kActionNavigate = 2;
    static constexpr int32_t kActionSend = 3;
    static constexpr int32_t kActionSave = 4;

    using Messages = std::vector<std::unique_ptr<InboxMessage>>;

    Inbox(NavigatorCore& owner, int32_t id);
    ~Inbox() override;

    // Reads the file.
    void init() override;
    // Reads the file in place of what is held. A file that does not read is first kept aside
    // (FileServices::keepAside); the inbox then starts empty and the file is deleted, or keeps
    // the messages read before a cut, written back. True when the whole file was read.
    bool load();
    // Writes the whole inbox in place of the old file, which stays as it was when the write
    // fails; true when the new file is complete.
    bool save();

    // Stores the new messages, each in front of the others with the next id and its texts cut
    // to what the file holds. In a full inbox a new message pushes out the oldest opened one;
    // when all ten are unopened it is not taken: its index in messages goes into waiting (when
    // given), it stays with its sender, and the next delete asks the sender for it again.
    // Saves (also with none) and shows the top screen again when it is the inbox or the menu.
    // When the save fails the inbox is as it was before and the answer is false. With tell set
    // the user is told of a failed save, else of messages that wait; a caller that tells its
    // own reports clears it and tells fullText().
    bool addMessages(Messages messages, bool tell = true, std::vector<size_t>* waiting = nullptr);
    // How many new messages the inbox takes without pushing out one the user has not opened.
    int32_t room() const { return kCapacity - unread_; }
    String fullText() const;
    // The message at index i (0 the newest); null outside the inbox.
    InboxMessage* messageAt(int32_t i) const;
    int32_t count() const { return static_cast<int32_t>(messages_.size()); }
    // The index of the message with id; -1 when none.
    int32_t indexOfId(int32_t id) const;
    // Marks message i read and saves; nothing when it already is. A failed save (here and in
    // deleteById) is told to the user; the next save writes the whole inbox again.
    void markRead(int32_t i);
    // Removes the message; when new messages waited for room, their sender is asked again.
    void deleteById(int32_t id);
    // Asks whether message i may go; the answer deletes it.
    void askDelete(int32_t i);

    // Opens the inbox for requester (none from the menu) after fetching the server's new
    // deliveries.
    void openWithAction(PlaceRequester* requester);
    // Asks the server for the deliveries after the sequence value, behind a progress dialog
    // when showProgress.
    void fetch(bool showProgress);
    // The inbox was opened to pick a place for another component.
    void setOpenForAction(bool on) { openForAction_ = on; }
    bool openForAction() const { return openForAction_; }

    // Screen 702's commands on message i.
    void selectMessage(int32_t i);
    void navigateToMessage(int32_t i);
    void showDetails(int32_t i);
    void sendMessageBySms(int32_t i);
    void callSender(int32_t i);
    void saveMessage(int32_t i);
    void showOnMap(int32_t i);

    // InboxPlaceTarget: the place of an address message, resolved, for the waiting action.
    void runPendingAction(const SharedRef<Location>& place) override;
    // InboxCounter.
    int32_t newMessageCount() const override { return unread_; }

    // The delete question: yes, no.
    void onAnswer(int32_t first, int32_t second) override;
    void onClose() override;

    // The fetch's outcome.
    void onSyncFailed(const SharedRef<ServerMessage>& request, const String& text) override;
    void onSyncReply(const SharedRef<ServerMessage>& request, const StoredDataReply& reply) override;

    int32_t unreadCount() const { return unread_; }
    int32_t nextId() const { return nextId_; }
    int32_t sequence() const { return sequence_; }
    int32_t selectedId() const { return selectedId_; }
    int32_t pendingAction() const { return pendingAction_; }
    PlaceRequester* requester() const { return requester_; }

private:
    // Reads the file's bytes; false when the header does not read or a message is cut.
    bool parse(ByteStream& stream);
    bool writeFile(ByteStream& stream) const;
    // Tells the user that the inbox could not be written.
    void reportSaveFailure();
    // Has the phone hand its waiting messages over again, and the server its deliveries.
    void takeWaiting();
    // An address message whose place the core resolves first (pendingAction := action);
    // false for any other message.
    bool resolvesFirst(const InboxMessage& message, int32_t action);
    void clear();

    Messages messages_;
    int32_t nextId_ = 0;
    int32_t unread_ = 0;
    int32_t sequence_ = 0;
    // The sequence value the file holds: a delivery that brings no message and leaves the value
    // where it was has nothing to write.
    int32_t savedSequence_ = 0;
    int32_t selectedId_ = -1;
    bool openForAction_ = false;
    int32_t pendingAction_ = kActionNone;
    PlaceRequester* requester_ = nullptr;
    // Messages that found the inbox full wait on the phone, a delivery on the server.
    bool phoneWaiting_ = false;
    bool serverWaiting_ = false;
};

}  // namespace kelvor
