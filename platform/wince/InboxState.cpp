/*
 * Moves text messages from a MAPI inbox to a listener in two halves. collect asks currentRule
 * whether to go on, reads the inbox, asks again because the state may have stopped during the
 * reading, and queues what it found in pending_; deliver empties that queue, calls the listener
 * and deletes what it handled. handed_ holds the entry ids in between. Where both locks are
 * needed, the global lock comes first and mutex_ second.
 */
#include "platform/wince/InboxState.h"

#include "core/api/NavigatorCore.h"
#include "foundation/StringList.h"
#include "places/PlacesContext.h"
#include "platform/InboxListener.h"
#include "platform/wince/WinApplication.h"

namespace kelvor {
namespace {

std::u16string unitsOf(const String& text) {
    return text.isNull() ? std::u16string()
                         : std::u16string(text.chars(), static_cast<size_t>(text.length()));
}

String textOf(const std::u16string& units) {
    return String(units.data(), 0, static_cast<int32_t>(units.size()));
}

// GetProps can succeed and still lack a property: its slot then carries the type PT_ERROR in the
// tag. Comparing the whole tag catches that before the string pointer is used.
bool isText(const SPropValue& value, ULONG tag) { return value.ulPropTag == tag; }

// Whether the message of the entry id is taken by the rule, and with which sender and text.
bool takeMessage(IMAPIFolder& inbox, const SBinary& id, const InboxState::Rule& rule,
                 InboxState::Taken& taken) {
    ULONG type = 0;
    LPUNKNOWN opened = nullptr;
    if (inbox.OpenEntry(id.cb, reinterpret_cast<LPENTRYID>(id.lpb), nullptr, 0, &type,
                        &opened) < 0 ||
        opened == nullptr) {
        return false;
    }
    // The cast below holds only for a message object, so anything else is released here.
    if (type != MAPI_MESSAGE) {
        opened->Release();
        return false;
    }
    auto* message = static_cast<IMessage*>(opened);
    SizedSPropTagArray(4, columns) = {
        4, {PR_SUBJECT, PR_SENDER_EMAIL_ADDRESS, PR_BODY, PR_MESSAGE_FLAGS}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    const HRESULT read = message->GetProps(reinterpret_cast<LPSPropTagArray>(&columns),
                                           MAPI_UNICODE, &count, &values);
    message->Release();
    if (read < 0 || values == nullptr) {
        return false;
    }
    bool took = false;
    if (count == 4 && isText(values[0], PR_SUBJECT) &&
        isText(values[1], PR_SENDER_EMAIL_ADDRESS)) {
        const std::u16string subject = values[0].Value.lpszW;
        const std::u16string sender = values[1].Value.lpszW;
        // find would report an empty marker at 0 in every subject, so an empty marker counts as
        // not found. With marker "#A" and subject "Hi #A12", at is 3 and the text becomes "#A12".
        // The marker is tried before the sender, so a message that meets both is cut at the
        // marker.
        const size_t at = rule.marker.empty() ? std::u16string::npos : subject.find(rule.marker);
        if (at != std::u16string::npos) {
            taken.text = subject.substr(at);
            took = true;
        } else if (!rule.sender.empty() && textOf(sender).equalsIgnoreCase(textOf(rule.sender))) {
            // Compared as the location message handler compares it, ignoring case.
            taken.text = subject;
            took = true;
        }
        taken.sender = sender;
        // Copied, because id points into the row batch that the caller frees after its loop.
        taken.entryId.assign(id.lpb, id.lpb + id.cb);
    }
    MAPIFreeBuffer(values);
    return took;
}

}  // namespace

InboxState::InboxState(WinApplication& owner, std::u16string marker, InboxListener& listener,
                       IMAPIFolder* inbox)
    : owner_(owner), marker_(std::move(marker)), listener_(listener), inbox_(inbox) {
    inbox_->AddRef();
}

InboxState::~InboxState() { inbox_->Release(); }

std::vector<InboxState::Taken> InboxState::readInboxMessages(
    IMAPIFolder& inbox, const Rule& rule, const std::set<std::vector<BYTE>>& skip) {
    std::vector<Taken> taken;
    LPMAPITABLE contents = nullptr;
    if (inbox.GetContentsTable(0, &contents) < 0 || contents == nullptr) {
        return taken;
    }
    ULONG rows = 0;
    // With the columns cut down to the entry id, the id is the first property of a row; the tag is
    // still checked for each row.
    SizedSPropTagArray(1, columns) = {1, {PR_ENTRYID}};
    if (contents->GetRowCount(0, &rows) >= 0 && rows > 0 &&
        contents->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0) >= 0) {
        // The count bounds the reading, so a table that never ends cannot hold the thread.
        for (ULONG read = 0; read < rows;) {
            LPSRowSet batch = nullptr;
            if (contents->QueryRows(kBatchRows, 0, &batch) < 0 || batch == nullptr) {
                break;
            }
            const ULONG got = batch->cRows;
            for (ULONG i = 0; i < got; ++i) {
                const SRow& row = batch->aRow[i];
                if (row.cValues < 1 || row.lpProps[0].ulPropTag != PR_ENTRYID) {
                    continue;
                }
                const SBinary& id = row.lpProps[0].Value.bin;
                Taken message;
                if (skip.count(std::vector<BYTE>(id.lpb, id.lpb + id.cb)) == 0 &&
                    takeMessage(inbox, id, rule, message)) {
                    taken.push_back(std::move(message));
                }
            }
            FreeProws(batch);
            if (got == 0) {
                break;
            }
            // Skipped rows count as well. With 25 rows and batches of 10, read goes 10, 20, 25 and
            // the loop ends; an empty batch ends it sooner.
            read += got;
        }
    }
    contents->Release();
    return taken;
}

// Locks mutex_ itself and lets it go again. The mutex is not recursive, so a caller must not hold
// it yet.
bool InboxState::currentRule(Rule& rule) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) {
            return false;
        }
    }
    WinApplication* const application = WinApplication::current();
    // owner_ is compared by address only; the core is reached through the current application once
    // the two are known to be the same.
    NavigatorCore* const core = application == &owner_ ? application->core() : nullptr;
    if (core == nullptr || core->isExiting()) {
        return false;
    }
    rule.marker = marker_;
    const PlacesContext& places = core->placesContext();
    // Otherwise rule.sender stays empty, and the marker alone decides.
    if (places.addressSmsEnabled() && places.hasServerParam(kAddressSenderParam)) {
        rule.sender = unitsOf(places.serverParam(kAddressSenderParam));
    }
    return true;
}

void InboxState::collect() {
    Rule rule;
    std::set<std::vector<BYTE>> skip;
    {
        std::lock_guard<GlobalLock> global(WinApplication::globalLock());
        if (!currentRule(rule)) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // A copy, so that the reading below can go on without either lock.
        skip = handed_;
    }
    std::vector<Taken> taken = readInboxMessages(*inbox_, rule, skip);
    if (taken.empty()) {
        return;
    }
    std::lock_guard<GlobalLock> global(WinApplication::globalLock());
    // Only the answer counts here: the messages were already chosen by the first rule.
    Rule unused;
    if (!currentRule(unused)) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (Taken& message : taken) {
        // Another notification may have taken it meanwhile.
        if (handed_.insert(message.entryId).second) {
            pending_.push_back(std::move(message));
        }
    }
    owner_.wake();
}

void InboxState::deliver() {
    std::vector<Taken> messages;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) {
            return;
        }
        // Swapped out so that the listener runs without mutex_: a stop called from inside it would
        // otherwise lock the same mutex twice.
        messages.swap(pending_);
    }
    if (messages.empty()) {
        return;
    }
    StringList senders;
    StringList texts;
    for (const Taken& message : messages) {
        senders.append(textOf(message.sender));
        texts.append(textOf(message.text));
    }
    const std::vector<bool> handled = listener_.onMessagesReceived(senders, texts);
    // Deleted only now that the listener has them, and only those it kept or told the user
    // about: a message is never lost between the two. The others stay and are taken again at
    // the next notification or start.
    std::vector<SBinary> ids;
    // A result list shorter than the messages leaves the rest unhandled, so they are kept.
    for (size_t i = 0; i < messages.size() && i < handled.size(); ++i) {
        if (handled[i]) {
            std::vector<BYTE>& id = messages[i].entryId;
            // The entry points into the message's own id bytes without copying them; messages must
            // stay unchanged until DeleteMessages returns.
            ids.push_back({static_cast<ULONG>(id.size()), id.data()});
        }
    }
    if (!ids.empty()) {
        ENTRYLIST list{static_cast<ULONG>(ids.size()), ids.data()};
        if (inbox_->DeleteMessages(&list, 0, nullptr, 0) < 0) {
            OutputDebugStringW(u"Couldn't delete messages!\r\n");
        }
    }
    if (ids.size() < messages.size()) {
        std::u16string kept = u"Messages kept in the inbox: ";
        for (const char c : std::to_string(messages.size() - ids.size())) {
            kept += static_cast<char16_t>(c);
        }
        OutputDebugStringW((kept + u"\r\n").c_str());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Taken& message : messages) {
        // Kept messages are struck off along with the deleted ones; an id left here would make
        // later readings skip a message that is still waiting in the inbox.
        handed_.erase(message.entryId);
    }
}

// Nothing sets stopped_ back, so a stopped state stays stopped. A reading in progress is not
// interrupted; it finds the flag at its second currentRule call.
void InboxState::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    pending_.clear();
}

}  // namespace kelvor
