/*
 * Carries a request from validation to exactly one listener call, with pending_ as the record of
 * what is still open. An accepted request is entered there before it is submitted; an answer, a
 * failure or a bare end of the response then looks it up, and whichever settles it first removes
 * it, so later callbacks for the same message find nothing and return. Removing a change also
 * clears busy_, which lets the next change in. Cancelling is the exception: it empties the list
 * without calling the listeners.
 */
#include "places/AddressBookSync.h"

#include "core/api/NavigatorCore.h"
#include "core/api/RequestSender.h"
#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "foundation/TextTable.h"
#include "net/NetworManager.h"
#include "net/NetworkErrorText.h"
#include "net/RecordListMessage.h"
#include "net/StoredDataStateMessage.h"
#include "places/AddressBookSyncListener.h"
#include "places/StoredDataReply.h"
#include "ui/text/UiConfig.h"

#include <memory>
#include <utility>

namespace kelvor {

namespace {

constexpr const char* kSyncAppNameTag = "<app_name>";
// An id travels as two 32-bit integers, high half first.
constexpr int32_t kIdBytes = 8;

// Server codes of a failed change and of a failed fetch, and their texts.
struct CodeText {
    int32_t code;
    int32_t textId;
};
constexpr CodeText kChangeErrors[] = {{-98, 43}, {-97, 45}, {-96, 44}, {-95, 42}};
constexpr CodeText kFetchErrors[] = {{-98, 41}, {-95, 40}};

// Returns 0 when the code has no text of its own, which errorText takes as the sign to fall back
// to the general network text.
template <size_t N>
int32_t textFor(const CodeText (&table)[N], int32_t code) {
    for (const CodeText& entry : table) {
        if (entry.code == code) return entry.textId;
    }
    return 0;
}

// readSyncData keeps the value and reads records for these two kinds only.
bool isStoreKind(int32_t kind) {
    return kind == StoredDataReply::kAddressBook || kind == StoredDataReply::kInbox;
}

}  // namespace

AddressBookSync::AddressBookSync(NavigatorCore& owner, int32_t id) : HandlerBase(owner, id) {}

// The queue was given this object as the listener of each submitted request, so those still open
// are withdrawn before it goes away.
AddressBookSync::~AddressBookSync() {
    if (NetworManager* queue = owner().networManager()) {
        for (const Pending& p : pending_) queue->cancelRequests(p.message);
    }
}

String AddressBookSync::text(int32_t id) const {
    return owner().textTable().getTextWithTag(id, kSyncAppNameTag,
                                              owner().uiConfig().applicationName());
}

// The checks come before any state changes, so a refused request leaves busy_, the pending list
// and the dialog as they were. Without a listener nothing is sent, as nobody could be told the
// outcome.
void AddressBookSync::send(AddressBookSyncListener* listener, SharedRef<ServerMessage> request,
                           bool showProgress) {
    if (listener == nullptr) return;
    const bool isChange = !request.isEmpty() && request->typeId() == kChangeType;
    const bool isFetch = !request.isEmpty() && request->typeId() == kFetchType;
    // An empty request is neither type and is refused here as well. A fetch passes while a change
    // is running; a second change does not.
    if ((!isChange && !isFetch) || (isChange && busy_)) {
        listener->onSyncFailed(request, text(kTextRefused));
        return;
    }
    int32_t progressText = kTextFetching;
    if (isFetch) {
        const auto* fetch = dynamic_cast<const StoredDataStateMessage*>(request.get());
        if (fetch == nullptr || fetch->entryCount() == 0) {
            listener->onSyncFailed(request, text(kTextNothingToFetch));
            return;
        }
    } else {
        // The type id alone is not enough: the object must also be the matching message class and
        // hold at least one id or entry.
        const auto* change = dynamic_cast<const RecordListMessage*>(request.get());
        if (change == nullptr || change->idCount() + change->entryCount() +
                                         change->secondEntryCount() == 0) {
            listener->onSyncFailed(request, text(kTextNothingToChange));
            return;
        }
        // One text stands for a mixed change, with added entries first and then ids. Two entries
        // and one id show kTextAdding, three ids alone show kTextDeleting, and second entries
        // alone show kTextUpdating.
        progressText = change->entryCount() > 0 ? kTextAdding
                       : change->idCount() > 0  ? kTextDeleting
                                                : kTextUpdating;
        busy_ = true;
    }
    showProgress_ = showProgress;
    // Must come before both the submit and the failure below, since every outcome is matched
    // against this list and the listener is found through it.
    pending_.push_back({request, listener});
    if (showProgress) owner().showConfirmDefault(this, text(progressText));
    NetworManager* queue = owner().networManager();
    if (queue == nullptr) {
        // With no queue the listener hears of the failure before send returns.
        fail(request, -1, String());
        return;
    }
    queue->submit(request, this, kPriority);
}

// The pointer goes into the vector's storage, so it holds only until an entry is added or removed.
AddressBookSync::Pending* AddressBookSync::find(const SharedRef<ServerMessage>& message) {
    for (Pending& p : pending_) {
        if (p.message == message) return &p;
    }
    return nullptr;
}

// Each outcome passes through here before its listener is called, so busy_ is already clear then
// and the listener may send its next change from inside the callback.
AddressBookSyncListener* AddressBookSync::take(const SharedRef<ServerMessage>& message) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->message == message) {
            AddressBookSyncListener* listener = it->listener;
            if (message->typeId() == kChangeType) busy_ = false;
            pending_.erase(it);
            return listener;
        }
    }
    return nullptr;
}

void AddressBookSync::onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType,
                               ByteStream& stream, int32_t length) {
    (void)length;
    // An answer of another type is passed over and the request stays pending; if nothing better
    // follows, onRequestDone settles it as a bad reply.
    if (find(message) == nullptr ||
        (answerType != kSyncDataAnswer && answerType != kChangeAnswer)) {
        return;
    }
    StoredDataReply reply;
    reply.answerType = answerType;
    int32_t status = ByteStream::kOk;
    if (answerType == kSyncDataAnswer) {
        status = readSyncData(stream, reply);
    } else if (const auto* change = dynamic_cast<const RecordListMessage*>(message.get());
               change != nullptr && change->entryCount() > 0) {
        uint8_t count = 0;
        status = stream.readByte(count);
        if (status == ByteStream::kOk) status = readIds(stream, count, &reply.ids);
    }
    if (status != ByteStream::kOk) {
        fail(message, kErrBadReply, String());
        return;
    }
    message->setResentAfterSession(false);
    AddressBookSyncListener* listener = take(message);
    if (showProgress_) (void)owner().dismissDialog(false);
    // The reply is a local object handed over by reference, so it lasts only as long as this call.
    listener->onSyncReply(message, reply);
}

int32_t AddressBookSync::readIds(ByteStream& stream, int32_t count, std::vector<int64_t>* ids) {
    // The count is checked against the bytes that came before anything is sized by it.
    if (count < 0 || static_cast<int64_t>(count) * kIdBytes > stream.available()) {
        return Location::kErrBadRecord;
    }
    if (ids != nullptr) ids->reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t high = 0;
        int32_t low = 0;
        int32_t status = stream.readInt(high);
        if (status == ByteStream::kOk) status = stream.readInt(low);
        if (status != ByteStream::kOk) return status;
        // With a null list the ids are still read, which moves the stream past them.
        if (ids != nullptr) ids->push_back(SavedLocation::joinId(high, low));
    }
    return ByteStream::kOk;
}

// The layout is a count byte, then all headers together, then the data of each entry in the same
// order. The headers must therefore be collected before the first id or record can be read.
int32_t AddressBookSync::readSyncData(ByteStream& stream, StoredDataReply& reply) {
    struct Header {
        int8_t kind = 0;
        int32_t value = 0;
        uint16_t idCount = 0;
        uint16_t recordCount = 0;
    };
    uint8_t count = 0;
    int32_t status = stream.readByte(count);
    std::vector<Header> headers(count);
    for (Header& h : headers) {
        // After the first failed read the status stays set and the remaining reads are skipped.
        if (status == ByteStream::kOk) status = stream.readByte(h.kind);
        if (status == ByteStream::kOk) status = stream.readCount(h.value);
        if (status == ByteStream::kOk) status = stream.readShort(h.idCount);
        if (status == ByteStream::kOk) status = stream.readShort(h.recordCount);
    }
    // Every announced entry's data is read, so that the next one starts where it should;
    // only the first two are kept.
    for (size_t i = 0; status == ByteStream::kOk && i < headers.size(); ++i) {
        const Header& h = headers[i];
        const bool keep = i < static_cast<size_t>(StoredDataReply::kMaxEntries);
        StoredDataReply::Entry entry;
        entry.kind = h.kind;
        if (isStoreKind(h.kind)) entry.value = h.value;
        status = readIds(stream, h.idCount, keep ? &entry.ids : nullptr);
        for (int32_t r = 0; status == ByteStream::kOk && isStoreKind(h.kind) && r < h.recordCount;
             ++r) {
            auto record = std::make_unique<SavedLocation>(owner().richLocationContext());
            status = record->read(stream, false);
            if (status == ByteStream::kOk && keep) entry.records.push_back(std::move(record));
        }
        // An entry cut short by a failed read may be added here too, but the bad status makes
        // onAnswer drop the whole reply.
        if (keep) reply.entries.push_back(std::move(entry));
    }
    return status;
}

void AddressBookSync::onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                                      const String& serverText) {
    if (find(message) == nullptr) return;
    RequestSender* sender = owner().requestSender();
    // When the sender takes the message for a retry, it stays pending, busy_ stays set for a
    // change, and the listener hears nothing until the retry has its outcome.
    if (code == RequestSender::kSessionUnknown && sender != nullptr &&
        sender->retryAfterSession(message, this)) {
        return;
    }
    fail(message, code, serverText);
}

void AddressBookSync::onRequestDone(const SharedRef<ServerMessage>& message) {
    // A response that ended without the answer it was asked for still gets its one outcome.
    if (find(message) != nullptr) fail(message, kErrBadReply, String());
}

// The listener is called last, after the entry, busy_ and the dialog have been cleared, so it can
// start another request or show the text at once.
void AddressBookSync::fail(const SharedRef<ServerMessage>& message, int32_t code,
                           const String& serverText) {
    const String failure = errorText(*message, code, serverText);
    AddressBookSyncListener* listener = take(message);
    (void)owner().dismissDialog(false);
    if (listener != nullptr) listener->onSyncFailed(message, failure);
}

// The same code can read differently by request: -97 gives text 45 for a change, but has no entry
// for a fetch and goes to networkErrorText.
String AddressBookSync::errorText(const ServerMessage& message, int32_t code,
                                  const String& serverText) const {
    const int32_t id = message.typeId() == kChangeType ? textFor(kChangeErrors, code)
                                                       : textFor(kFetchErrors, code);
    if (id != 0) return text(id);
    return networkErrorText(code, serverText, owner().textTable(),
                            owner().uiConfig().applicationName());
}

void AddressBookSync::onCancel(int32_t value) {
    (void)value;
    if (pending_.empty()) return;
    // The list is emptied before the queue is told, so a callback arriving while requests are
    // being cancelled finds nothing pending and reaches no listener.
    std::vector<Pending> cancelled = std::move(pending_);
    pending_.clear();
    if (NetworManager* queue = owner().networManager()) {
        for (const Pending& p : cancelled) queue->cancelRequests(p.message);
    }
    busy_ = false;
    (void)owner().dismissDialog(true);
    // Kept as the last step, after which no member is touched.
    owner().releaseHelper(0, 0);
}

}  // namespace kelvor
