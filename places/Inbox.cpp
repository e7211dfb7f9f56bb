#include "places/Inbox.h"

#include "core/api/NavigatorCore.h"
#include "core/api/PlaceRequester.h"
#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "foundation/Log.h"
#include "foundation/TextTable.h"
#include "net/StoredDataStateMessage.h"
#include "places/AddressBookSync.h"
#include "places/AddressSearchHandler.h"
#include "places/LocationSms.h"
#include "places/PlacesContext.h"
#include "places/StoredDataReply.h"
#include "platform/FileServices.h"
#include "platform/Image.h"
#include "platform/SysServices.h"

#include <algorithm>
#include <utility>

namespace kelvor {

namespace {

constexpr int32_t kInboxStreamSize = 2048;

bool isEmptyInboxText(const String& text) { return text.isNull() || text.length() == 0; }

}  // namespace

Inbox::Inbox(NavigatorCore& owner, int32_t id) : HandlerBase(owner, id) {}

Inbox::~Inbox() = default;

void Inbox::init() {
    messages_.reserve(kCapacity);
    (void)load();
}

void Inbox::clear() {
    messages_.clear();
    unread_ = 0;
}

bool Inbox::load() {
    clear();
    FileServices& files = owner().sysServices();
    std::vector<uint8_t> bytes;
    const auto status = files.readWholeFile(String(kPath), kMaxFileBytes, bytes);
    if (status == FileServices::ReadStatus::kMissing) return false;
    ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (status != FileServices::ReadStatus::kOk || !parse(stream)) {
        // The file that did not read is kept aside whole before anything replaces it, so that
        // a fault in one record never takes the others beyond recovery.
        (void)files.keepAside(String(kPath));
        // What was read before a cut stays and is written back whole; a file that gave
        // nothing goes, so that it is not refused again at every start.
        if (messages_.empty()) {
            (void)files.DeleteFile(String(kPath));
            savedSequence_ = 0;
        } else if (!save()) {
            reportSaveFailure();
        }
        return false;
    }
    return true;
}

bool Inbox::parse(ByteStream& stream) {
    int32_t version = 0;
    int32_t sequence = 0;
    int32_t count = 0;
    if (stream.readCount(version) != ByteStream::kOk ||
        stream.readCount(sequence) != ByteStream::kOk ||
        stream.readCount(count) != ByteStream::kOk) {
        return false;
    }
    // The count is checked against the bytes behind it before anything is read, so a foreign
    // count cannot make the reader walk far past the data.
    if (count < 0 || count > stream.available() / kMinRecordBytes) return false;
    sequence_ = sequence;
    savedSequence_ = sequence;
    // The program never writes more than 10; of a longer file the newest 10 are kept.
    count = std::min(count, kCapacity);
    nextId_ += count;
    int32_t id = nextId_;
    for (int32_t i = 0; i < count; ++i) {
        auto message = std::make_unique<InboxMessage>();
        if (message->read(stream, owner().richLocationContext()) != ByteStream::kOk) {
            return false;
        }
        message->id = --id;
        if (!message->readFlag) ++unread_;
        messages_.push_back(std::move(message));
    }
    return true;
}

bool Inbox::writeFile(ByteStream& stream) const {
    if (stream.writeCount(kVersion) != ByteStream::kOk ||
        stream.writeCount(sequence_) != ByteStream::kOk ||
        stream.writeCount(count()) != ByteStream::kOk) {
        return false;
    }
    for (const auto& message : messages_) {
        if (message->write(stream) != ByteStream::kOk) return false;
    }
    return true;
}

bool Inbox::save() {
    ByteStream stream(kInboxStreamSize);
    // Written under a temporary name and put in place whole: a write cut short leaves the old
    // inbox, not a cut file that the next start would drop.
    if (!writeFile(stream) || !owner().sysServices().replaceWholeFile(
                                  String(kPath), stream.readPointer(), stream.available())) {
        return false;
    }
    savedSequence_ = sequence_;
    return true;
}

bool Inbox::addMessages(Messages messages, bool tell, std::vector<size_t>* waiting) {
    // What was there is kept aside until the save tells whether the new messages are in the
    // file.
    const int32_t firstId = nextId_;
    const int32_t unreadBefore = unread_;
    Messages pushedOut;
    bool full = false;
    for (size_t at = 0; at < messages.size(); ++at) {
        std::unique_ptr<InboxMessage>& message = messages[at];
        // A message without a place has no record to write.
        if (message == nullptr || message->location.isEmpty()) continue;
        if (count() == kCapacity) {
            // The oldest message the user has opened makes room; one not yet opened never
            // goes: the new message then stays with its sender until a message is deleted.
            const auto opened = std::find_if(messages_.rbegin(), messages_.rend(),
                                             [](const auto& m) { return m->readFlag; });
            if (opened == messages_.rend()) {
                full = true;
                if (message->kind == InboxMessage::kFromServer) {
                    serverWaiting_ = true;
                } else {
                    phoneWaiting_ = true;
                }
                if (waiting != nullptr) waiting->push_back(at);
                continue;
            }
            pushedOut.push_back(std::move(*opened));
            messages_.erase(std::next(opened).base());
        }
        // A message from outside keeps only what its record can hold.
        message->sender = ByteStream::fitText(message->sender);
        message->text = ByteStream::fitText(message->text);
        message->text2 = ByteStream::fitText(message->text2);
        message->title = ByteStream::fitText(message->title);
        message->location->fitTexts();
        message->id = nextId_++;
        if (!message->readFlag) ++unread_;
        messages_.insert(messages_.begin(), std::move(message));
    }
    // Nothing new (no message taken, the same sequence value) writes nothing: a full data
    // folder must not turn an empty delivery into a failure the user is told of.
    const bool nothingNew = nextId_ == firstId && sequence_ == savedSequence_;
    const bool saved = nothingNew || save();
    if (!saved) {
        // The inbox holds no message that its file does not: the new ones go (their senders
        // still have them: a text message stays on the phone, a server delivery is fetched
        // again from the old sequence value) and the pushed-out ones come back in their places.
        std::erase_if(messages_, [firstId](const auto& m) { return m->id >= firstId; });
        for (auto& old : pushedOut) {
            const int32_t id = old->id;
            const auto newer = std::find_if(messages_.begin(), messages_.end(),
                                            [id](const auto& m) { return m->id < id; });
            messages_.insert(newer, std::move(old));
        }
        nextId_ = firstId;
        unread_ = unreadBefore;
        if (tell) reportSaveFailure();
    } else if (full && tell) {
        owner().showMessage(fullText(), kFullKind, kFullMs);
    }
    // Only a screen that shows the inbox is shown again: a delivery that ends while the user
    // works elsewhere (the exchange after the session, a text message) must not reset that
    // screen under the user's keys. The menu reads the unread count when it shows.
    owner().showTopIfCurrent(kScreenId);
    owner().showTopIfCurrent(kMenuScreenId);
    return saved;
}

String Inbox::fullText() const { return owner().textTable().getText(kTextFull); }

void Inbox::reportSaveFailure() {
    owner().showMessage(owner().textTable().getText(kTextNotSaved), kNotSavedKind, kNotSavedMs);
}

InboxMessage* Inbox::messageAt(int32_t i) const {
    return i >= 0 && i < count() ? messages_[static_cast<size_t>(i)].get() : nullptr;
}

int32_t Inbox::indexOfId(int32_t id) const {
    for (int32_t i = 0; i < count(); ++i) {
        if (messages_[static_cast<size_t>(i)]->id == id) return i;
    }
    return -1;
}

void Inbox::markRead(int32_t i) {
    InboxMessage* message = messageAt(i);
    if (message == nullptr || message->readFlag) return;
    message->readFlag = true;
    --unread_;
    if (!save()) reportSaveFailure();
}

void Inbox::deleteById(int32_t id) {
    const int32_t index = indexOfId(id);
    if (index < 0) return;
    if (!messages_[static_cast<size_t>(index)]->readFlag) --unread_;
    messages_.erase(messages_.begin() + index);
    if (!save()) reportSaveFailure();
    takeWaiting();
}

void Inbox::takeWaiting() {
    if (phoneWaiting_) {
        phoneWaiting_ = false;
        // The phone's inbox is read again on the handler's own step, once the screen is free.
        if (auto* sms =
                dynamic_cast<LocationSms*>(owner().createHandler(LocationSms::kHandlerId))) {
            sms->readPhoneAgain();
        }
    }
    if (serverWaiting_) {
        serverWaiting_ = false;
        fetch(false);
    }
}

void Inbox::askDelete(int32_t i) {
    const InboxMessage* message = messageAt(i);
    if (message == nullptr) return;
    selectedId_ = message->id;
    owner().showChoice(owner().textTable().getText(kTextDeleteQuestion), this, 1, kTextYes, kTextNo,
                       1, nullptr);
}

void Inbox::onAnswer(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    deleteById(selectedId_);
    selectedId_ = -1;
    (void)owner().goBack(1);
}

void Inbox::onClose() {
    selectedId_ = -1;
    (void)owner().goBack(1);
}

// ---- The server's deliveries ----

void Inbox::openWithAction(PlaceRequester* requester) {
    openForAction_ = true;
    requester_ = requester;
    fetch(true);
}

void Inbox::fetch(bool showProgress) {
    auto request = std::make_unique<StoredDataStateMessage>();
    (void)request->addEntry(StoredDataStateMessage::kInbox, sequence_);
    SharedRef<ServerMessage> message(std::move(request));
    auto* sync = dynamic_cast<AddressBookSync*>(owner().createHandler(AddressBookSync::kHandlerId));
    if (sync == nullptr) {
        // Without the synchronisation the inbox opens with what it holds.
        onSyncFailed(message, String());
        return;
    }
    sync->send(this, message, showProgress);
}

void Inbox::onSyncReply(const SharedRef<ServerMessage>& request, const StoredDataReply& reply) {
    if (request.isEmpty() || request->typeId() != StoredDataStateMessage::kTypeId) return;
    const auto* sync =
        dynamic_cast<AddressBookSync*>(owner().createHandler(AddressBookSync::kHandlerId));
    // The synchronisation takes its wait away itself and leaves what comes next to its
    // listener: the inbox under the wait is shown again (a fetch for an action opens it below).
    if (sync != nullptr && sync->showsProgress() && !owner().dismissDialog(!openForAction_) &&
        !openForAction_) {
        owner().showTopScreen();
    }
    Messages received;
    const int32_t sequenceBefore = sequence_;
    for (const StoredDataReply::Entry& entry : reply.entries) {
        if (entry.kind != StoredDataReply::kInbox) continue;
        sequence_ = entry.value;
        for (const auto& record : entry.records) {
            if (record == nullptr || record->place.isEmpty()) continue;
            auto message = std::make_unique<InboxMessage>();
            message->kind = InboxMessage::kFromServer;
            message->location = record->place;
            message->text = record->name;
            message->text2 = record->phone;
            received.push_back(std::move(message));
        }
    }
    const auto space = static_cast<size_t>(room());
    if (received.size() > space && space < static_cast<size_t>(kCapacity)) {
        // The sequence value covers the whole delivery, so it is taken whole or not at all:
        // the server keeps it, from the old value, until deletes make room for all of it.
        sequence_ = sequenceBefore;
        serverWaiting_ = true;
        owner().showMessage(fullText(), kFullKind, kFullMs);
        received.clear();
    } else if (received.size() > space) {
        // More at once than the inbox ever holds: the newest ten are kept.
        owner().log().warn("Inbox: a delivery larger than the inbox; its oldest places dropped");
        received.erase(received.begin(), received.end() - static_cast<std::ptrdiff_t>(kCapacity));
    }
    // Unsaved, the deliveries come again from the old sequence value at the next fetch.
    if (!addMessages(std::move(received))) sequence_ = sequenceBefore;
    if (openForAction_) {
        openForAction_ = false;
        owner().openScreen(kScreenId, 0);
    }
}

void Inbox::onSyncFailed(const SharedRef<ServerMessage>& request, const String& text) {
    (void)request;
    (void)text;  // the inbox opens with what it holds; the failure is not shown
    if (openForAction_) {
        openForAction_ = false;
        owner().openScreen(kScreenId, 0);
    }
}

// ---- The commands on a message ----

bool Inbox::resolvesFirst(const InboxMessage& message, int32_t action) {
    if (!owner().placesContext().addressSmsEnabled() || message.kind != InboxMessage::kAddressSms) {
        return false;
    }
    pendingAction_ = action;
    owner().openMessageLocation(message);
    return true;
}

void Inbox::selectMessage(int32_t i) {
    InboxMessage* message = messageAt(i);
    if (message == nullptr) return;
    if (requester_ == nullptr) {
        showOnMap(i);
    } else if (!resolvesFirst(*message, kActionSelect)) {
        if (auto* search = dynamic_cast<AddressSearchHandler*>(
                owner().createHandler(AddressSearchHandler::kHandlerId))) {
            search->addRecentLocation(message->location);
        }
        (void)requester_->deliverPlace(message->location);
    }
    markRead(i);
}

void Inbox::navigateToMessage(int32_t i) {
    InboxMessage* message = messageAt(i);
    if (message == nullptr) return;
    if (!resolvesFirst(*message, kActionNavigate)) owner().navigateTo(message->location);
    markRead(i);
}

void Inbox::showDetails(int32_t i) {
    InboxMessage* message = messageAt(i);
    if (message == nullptr) return;
    SharedRef<Image> icon;
    if (!message->location.isEmpty()) message->location->icon(icon, true);
    const bool addressTitle =
        owner().placesContext().addressSmsEnabled() && message->kind == InboxMessage::kAddressSms;
    owner().showPlaceResult(message->location, message->text, icon, message->text2,
                            addressTitle ? message->title : String(u""), nullptr);
    markRead(i);
}

void Inbox::sendMessageBySms(int32_t i) {
    InboxMessage* message = messageAt(i);
    if (message == nullptr) return;
    if (!resolvesFirst(*message, kActionSend)) {
        owner().sendLocationSms(message->location, message->text, message->text2);
    }
    markRead(i);
}

void Inbox::callSender(int32_t i) {
    InboxMessage* message = messageAt(i);
    if (message == nullptr || isEmptyInboxText(message->sender)) return;
    owner().setStatusText(message->sender);
    markRead(i);
}

void Inbox::saveMessage(int32_t i) {
    InboxMessage* message = messageAt(i);
    if (message == nullptr) return;
    if (!resolvesFirst(*message, kActionSave)) {
        owner().editAddressBookEntry(message->location, kScreenId);
    }
    markRead(i);
}

void Inbox::showOnMap(int32_t i) {
    InboxMessage* message = messageAt(i);
    if (message == nullptr || message->location.isEmpty()) return;
    owner().setSessionRef(SharedRef<Location>(message->location->clone()));
    markRead(i);
}

void Inbox::runPendingAction(const SharedRef<Location>& place) {
    (void)owner().unwindToScreen(kScreenId);
    switch (pendingAction_) {
        case kActionSelect:
            owner().setSessionRef(place);
            break;
        case kActionNavigate:
            owner().navigateTo(place);
            break;
        case kActionSend:
            owner().sendLocationSms(place, place.isEmpty() ? String(u"") : place->titleText(false),
                                    String(u""));
            break;
        case kActionSave:
            owner().editAddressBookEntry(place, kScreenId);
            break;
        default:
            break;
    }
    pendingAction_ = kActionNone;
}

}  // namespace kelvor
