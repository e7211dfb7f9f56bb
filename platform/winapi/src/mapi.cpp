// Messaging store family of the stand-in Windows API: one session per log-on, whose one store
// "SMS" has an inbox over the device folder's "sms/inbox/" (SmsInboxFolder). Every object
// counts its references and frees itself at 0; the methods that the program does not call
// answer E_NOTIMPL.

#include <cemapi.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/winapi/src/SmsInboxFolder.h"

namespace kelvor {
namespace {

// Offers the text messages of SmsInboxFolder through MAPI interfaces. After MAPIInitialize,
// MAPILogonEx gives a Session, whose stores table holds the entry id that OpenMsgStore turns into
// an SmsStore; GetReceiveFolder then gives the inbox's id, and openEntry makes an SmsFolder or an
// SmsMessage of an id. The text key inside an entry id is all that links these steps. Properties
// travel as Rows, which buildValues copies into buffers that the caller frees with MAPIFreeBuffer
// or FreeProws. A new object starts with one reference, which belongs to the caller that receives
// it.
std::atomic<int> initialised{0};

// One property's value as the stand-in keeps it.
struct Property {
    // The type part of the tag tells which value counts: text for PT_UNICODE, bytes for PT_BINARY
    // and number for the others. The unused ones stay empty or 0.
    ULONG tag = 0;
    std::u16string text;
    std::vector<BYTE> bytes;
    LONG number = 0;
};
using Row = std::vector<Property>;

Property textProperty(ULONG tag, const std::u16string& text) {
    Property property;
    property.tag = tag;
    property.text = text;
    return property;
}

Property numberProperty(ULONG tag, LONG number) {
    Property property;
    property.tag = tag;
    property.number = number;
    return property;
}

// An entry id: four flag bytes, then the key.
std::vector<BYTE> entryId(const std::string& key) {
    // Sized at once: an insert after the flags makes GCC 12 at -O2 warn of a copy out of bounds.
    std::vector<BYTE> id(4 + key.size(), 0);
    // The flags stay 0 and the key follows without a terminator: "folder:inbox" has 12 characters
    // and gives an id of 16 bytes.
    std::copy(key.begin(), key.end(), id.begin() + 4);
    return id;
}

Property idProperty(const std::string& key) {
    Property property;
    property.tag = PR_ENTRYID;
    property.bytes = entryId(key);
    return property;
}

// The key of an entry id; empty for one too short to hold any.
std::string keyOf(ULONG size, LPENTRYID id) {
    // Subtracting 4 from a smaller size would wrap round to a huge length. A size of 16 gives back
    // the 12 characters of "folder:inbox".
    if (id == nullptr || size <= 4) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(id->ab), size - 4);
}

// The part before the colon keeps the kinds apart: a message named "inbox" has the key
// "message:inbox" and is not taken for the folder.
constexpr const char* kStoreKey = "store:SMS";
constexpr const char* kInboxKey = "folder:inbox";
constexpr const char* kMessagePrefix = "message:";

// The message name of a message key; empty for any other key.
std::string messageName(const std::string& key) {
    const std::string prefix = kMessagePrefix;
    // A key shorter than the prefix compares as different too, so substr below starts within the
    // key. "message:a1" yields "a1".
    if (key.compare(0, prefix.size(), prefix) != 0) {
        return std::string();
    }
    const std::string name = key.substr(prefix.size());
    // The name comes out of bytes the caller supplied, so it is checked before read or remove gets
    // it.
    return SmsInboxFolder::validName(name) ? name : std::string();
}

// The values of the tags found in row, in one buffer of MAPIAllocateBuffer: the value array,
// then the texts and bytes it points to. A tag the row lacks is PT_ERROR (missing set).
HRESULT buildValues(const std::vector<ULONG>& tags, const Row& row, LPSPropValue* out,
                    bool& missing) {
    // Two passes: this one finds the properties and adds up their space, the next one copies them.
    // Both must count the same bytes for a property, or the copies would run past the buffer. The
    // pointers lead into row, which has to stay unchanged until the copying is done.
    std::vector<const Property*> found(tags.size(), nullptr);
    size_t extra = 0;
    for (size_t i = 0; i < tags.size(); ++i) {
        for (const Property& property : row) {
            // The whole tag is compared, its type included, so a known property asked for in
            // another type counts as missing. The first match in the row wins.
            if (property.tag == tags[i]) {
                found[i] = &property;
                // Counts text and bytes alike, whichever the type uses, so the sum may exceed the
                // need but not fall short. The inbox's entry id takes 2 bytes for the empty text's
                // terminator and 16 for the id, 18 in all, of which the copy fills 16.
                extra += (property.text.size() + 1) * sizeof(WCHAR) + property.bytes.size();
                break;
            }
        }
    }
    const size_t head = tags.size() * sizeof(SPropValue);
    void* buffer = nullptr;
    // One allocation holds everything, so a single MAPIFreeBuffer on the value array frees the
    // texts and bytes as well. On failure neither out nor missing is written.
    if (MAPIAllocateBuffer(static_cast<ULONG>(head + extra + 1), &buffer) != S_OK) {
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    auto* values = static_cast<SPropValue*>(buffer);
    // next marks the first free byte behind the array and moves on by the size of each copied text
    // or byte string.
    BYTE* next = static_cast<BYTE*>(buffer) + head;
    missing = false;
    for (size_t i = 0; i < tags.size(); ++i) {
        SPropValue& value = values[i];
        std::memset(&value, 0, sizeof value);
        const Property* property = found[i];
        if (property == nullptr) {
            // The tag keeps its property id and only its type changes, so the caller can tell
            // which property is absent. The slot stays in place, and the values keep the order and
            // number of the tags.
            value.ulPropTag = CHANGE_PROP_TYPE(tags[i], PT_ERROR);
            value.Value.err = MAPI_E_NOT_FOUND;
            missing = true;
            continue;
        }
        value.ulPropTag = tags[i];
        switch (PROP_TYPE(tags[i])) {
            case PT_UNICODE: {
                auto* text = reinterpret_cast<WCHAR*>(next);
                // The extra character is the terminator, which readers of lpszW rely on because no
                // length is stored.
                std::memcpy(text, property->text.c_str(),
                            (property->text.size() + 1) * sizeof(WCHAR));
                value.Value.lpszW = text;
                next += (property->text.size() + 1) * sizeof(WCHAR);
                break;
            }
            case PT_BINARY:
                // Binary values carry their length in cb and get no terminator.
                value.Value.bin.cb = static_cast<ULONG>(property->bytes.size());
                value.Value.bin.lpb = next;
                std::memcpy(next, property->bytes.data(), property->bytes.size());
                next += property->bytes.size();
                break;
            default:
                // A number lies in the value itself and takes no space behind the array.
                value.Value.l = property->number;
                break;
        }
    }
    *out = values;
    return S_OK;
}

// Copies the tags, so a table can keep its columns after the caller has freed the array. A null
// array gives no tags.
std::vector<ULONG> tagsOf(const SPropTagArray* array) {
    if (array == nullptr) {
        return {};
    }
    return std::vector<ULONG>(array->aulPropTag, array->aulPropTag + array->cValues);
}

// Reference counting and the interface query for an object of interface I (and the
// interfaces it derives from, named by their ids).
template <class I>
class Counted : public I {
public:
    explicit Counted(std::vector<IID> ids) : ids_(std::move(ids)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        *ppvObject = nullptr;
        if (riid == IID_IUnknown) {
            *ppvObject = static_cast<IUnknown*>(this);
        }
        for (const IID& id : ids_) {
            if (riid == id) {
                *ppvObject = static_cast<I*>(this);
            }
        }
        if (*ppvObject == nullptr) {
            return E_NOINTERFACE;
        }
        // The pointer just handed out is a new reference, which the caller has to Release. A
        // refused query leaves the count alone and the result null.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local because the members are gone after delete this. The decrement is atomic,
        // so of several threads releasing at once only one sees 0 and deletes.
        const ULONG left = --count_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    // Protected, so that outside code ends an object through Release and not through delete;
    // virtual, so that delete this here also destroys the members of the derived class.
    virtual ~Counted() = default;

private:
    // Starts at 1 for the creator: a method that returns a new object passes this reference on
    // without an AddRef.
    std::atomic<ULONG> count_{1};
    const std::vector<IID> ids_;
};

// An object with properties: GetProps reads the row that properties() gives.
template <class I>
class PropObject : public Counted<I> {
public:
    using Counted<I>::Counted;

    HRESULT STDMETHODCALLTYPE GetLastError(HRESULT, ULONG, LPMAPIERROR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SaveChanges(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags,
                                       ULONG* lpcValues, LPSPropValue* lppPropArray) override {
        (void)ulFlags;
        if (lpPropTagArray == nullptr || lpcValues == nullptr || lppPropArray == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        bool missing = false;
        // The row from properties() is a temporary that lasts to the end of this statement. That
        // is enough, because buildValues copies the texts and bytes and the result does not point
        // into the row.
        const HRESULT result =
            buildValues(tagsOf(lpPropTagArray), properties(), lppPropArray, missing);
        if (result != S_OK) {
            return result;
        }
        *lpcValues = lpPropTagArray->cValues;
        // A missing property is a warning and not a failure: the array is complete and must be
        // freed, but the caller has to look for PT_ERROR before reading a value. A message that is
        // not well formed answers so for PR_SUBJECT.
        return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropList(ULONG, LPSPropTagArray*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetProps(ULONG, LPSPropValue, LPSPropProblemArray*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DeleteProps(LPSPropTagArray, LPSPropProblemArray*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS,
                                     LPCIID, LPVOID, ULONG, LPSPropProblemArray*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CopyProps(LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID,
                                        LPVOID, ULONG, LPSPropProblemArray*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetNamesFromIDs(LPSPropTagArray*, LPGUID, ULONG, ULONG*,
                                              LPMAPINAMEID**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsFromNames(ULONG, LPMAPINAMEID*, ULONG,
                                              LPSPropTagArray*) override {
        return E_NOTIMPL;
    }

protected:
    // Asked anew at each GetProps, and returned by value so that the result can be built on the
    // spot.
    virtual Row properties() const = 0;
};

// Rows read in the columns set on the table, from a position that QueryRows moves on.
class RowTable final : public Counted<IMAPITable> {
public:
    // The table owns its rows and never reads the folder again, so messages that arrive or go
    // later show only in a new table.
    explicit RowTable(std::vector<Row> rows)
        : Counted<IMAPITable>({IID_IMAPITable}), rows_(std::move(rows)) {}

    HRESULT STDMETHODCALLTYPE GetLastError(HRESULT, ULONG, LPMAPIERROR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Advise(ULONG, LPMAPIADVISESINK, ULONG_PTR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(ULONG_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStatus(ULONG*, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetColumns(LPSPropTagArray lpPropTagArray, ULONG) override {
        if (lpPropTagArray == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        // Applies to the next QueryRows; neither the position nor the rows change.
        columns_ = tagsOf(lpPropTagArray);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryColumns(ULONG, LPSPropTagArray*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRowCount(ULONG, ULONG* lpulCount) override {
        if (lpulCount == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        *lpulCount = static_cast<ULONG>(rows_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SeekRow(BOOKMARK, LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SeekRowApprox(ULONG, ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryPosition(ULONG*, ULONG*, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindRow(LPSRestriction, BOOKMARK, ULONG) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Restrict(LPSRestriction, ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateBookmark(BOOKMARK*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreeBookmark(BOOKMARK) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SortTable(LPSSortOrderSet, ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QuerySortOrder(LPSSortOrderSet*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryRows(LONG lRowCount, ULONG, LPSRowSet* lppRows) override {
        // A negative count would ask for rows backwards, which is not supported, and would become
        // a huge number in the cast below.
        if (lppRows == nullptr || lRowCount < 0) {
            return MAPI_E_INVALID_PARAMETER;
        }
        // With 5 rows and the position at 3, a request for 10 gives min(10, 2) = 2 rows and moves
        // the position to 5. The next call then returns S_OK with cRows 0, which is how a reader
        // learns of the end. position_ never passes rows_.size(), so the subtraction cannot wrap.
        const size_t count = std::min(static_cast<size_t>(lRowCount), rows_.size() - position_);
        void* buffer = nullptr;
        if (MAPIAllocateBuffer(static_cast<ULONG>(sizeof(SRowSet) + count * sizeof(SRow)),
                               &buffer) != S_OK) {
            return MAPI_E_NOT_ENOUGH_MEMORY;
        }
        auto* rows = static_cast<SRowSet*>(buffer);
        // cRows counts just the rows whose values are built, and grows after each one. FreeProws
        // can therefore clean up a half-built set at any point without touching a row that has no
        // values.
        rows->cRows = 0;
        for (size_t i = 0; i < count; ++i) {
            SRow& row = rows->aRow[i];
            row.ulAdrEntryPad = 0;
            row.cValues = static_cast<ULONG>(columns_.size());
            bool missing = false;
            // missing is not passed on: a row that lacks a column still gives S_OK, and only the
            // PT_ERROR type in that column shows it.
            if (buildValues(columns_, rows_[position_ + i], &row.lpProps, missing) != S_OK) {
                FreeProws(rows);
                return MAPI_E_NOT_ENOUGH_MEMORY;
            }
            rows->cRows = static_cast<ULONG>(i + 1);
        }
        // Moved only after all rows are built, so a call that ran out of memory can be repeated
        // without losing rows.
        position_ += count;
        *lppRows = rows;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Abort() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExpandRow(ULONG, LPBYTE, ULONG, ULONG, LPSRowSet*, ULONG*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CollapseRow(ULONG, LPBYTE, ULONG, ULONG*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE WaitForCompletion(ULONG, ULONG, ULONG*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCollapseState(ULONG, ULONG, LPBYTE, ULONG*, LPBYTE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetCollapseState(ULONG, ULONG, LPBYTE, BOOKMARK*) override {
        return E_NOTIMPL;
    }

private:
    const std::vector<Row> rows_;
    // Without SetColumns a row shows only its entry id, which is enough to open the message.
    std::vector<ULONG> columns_{PR_ENTRYID};
    size_t position_ = 0;
};

// Serves both the contents table and an opened message, so the two offer the same properties. The
// entry id is built from the message's name, and messageName gets that name back when the id
// returns.
Row messageRow(const SmsInboxFolder::Message& message) {
    Row row = {idProperty(kMessagePrefix + message.name),
               numberProperty(PR_MESSAGE_FLAGS, 0),
               textProperty(PR_MESSAGE_CLASS, u"IPM.SMStext")};
    // Without these three a broken message still appears in the table and can be opened or deleted
    // by its id, but its subject, sender and body are reported as missing.
    if (message.wellFormed) {
        row.push_back(textProperty(PR_SUBJECT, message.subject));
        row.push_back(textProperty(PR_SENDER_EMAIL_ADDRESS, message.from));
        row.push_back(textProperty(PR_BODY, message.body));
    }
    return row;
}

// A message as its file held it when it was opened.
class SmsMessage final : public PropObject<IMessage> {
public:
    explicit SmsMessage(SmsInboxFolder::Message message)
        : PropObject<IMessage>({IID_IMAPIProp, IID_IMessage}), message_(std::move(message)) {}

    HRESULT STDMETHODCALLTYPE GetAttachmentTable(ULONG, LPMAPITABLE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenAttach(ULONG, LPCIID, ULONG, LPATTACH*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateAttach(LPCIID, ULONG, ULONG*, LPATTACH*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DeleteAttach(ULONG, ULONG_PTR, LPMAPIPROGRESS, ULONG) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRecipientTable(ULONG, LPMAPITABLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ModifyRecipients(ULONG, LPADRLIST) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SubmitMessage(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetReadFlag(ULONG) override { return E_NOTIMPL; }

protected:
    Row properties() const override { return messageRow(message_); }

private:
    const SmsInboxFolder::Message message_;
};

// Opens the message or the inbox that key names.
HRESULT openEntry(const std::string& key, ULONG* objectType, LPUNKNOWN* opened);

// The store's inbox.
class SmsFolder final : public PropObject<IMAPIFolder> {
public:
    SmsFolder()
        : PropObject<IMAPIFolder>({IID_IMAPIProp, IID_IMAPIContainer, IID_IMAPIFolder}) {}

    // Reads every message now and gives the table its own copies; the columns are chosen later
    // with SetColumns.
    HRESULT STDMETHODCALLTYPE GetContentsTable(ULONG, LPMAPITABLE* lppTable) override {
        if (lppTable == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        std::vector<Row> rows;
        for (const std::string& name : SmsInboxFolder::names()) {
            SmsInboxFolder::Message message;
            // A name whose message cannot be read, for instance because its file went after
            // names() listed it, is left out and does not fail the whole table.
            if (SmsInboxFolder::read(name, message)) {
                rows.push_back(messageRow(message));
            }
        }
        *lppTable = new RowTable(std::move(rows));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHierarchyTable(ULONG, LPMAPITABLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID, ULONG,
                                        ULONG* lpulObjType, LPUNKNOWN* lppUnk) override {
        // The key alone decides what is opened, so the folder, the store and the session give the
        // same answer for the same id.
        return openEntry(keyOf(cbEntryID, lpEntryID), lpulObjType, lppUnk);
    }
    HRESULT STDMETHODCALLTYPE SetSearchCriteria(LPSRestriction, LPENTRYLIST, ULONG) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSearchCriteria(ULONG, LPSRestriction*, LPENTRYLIST*,
                                                ULONG*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateMessage(LPCIID, ULONG, LPMESSAGE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CopyMessages(LPENTRYLIST, LPCIID, LPVOID, ULONG_PTR, LPMAPIPROGRESS,
                                           ULONG) override {
        return E_NOTIMPL;
    }
    // Each listed message's file goes; MAPI_E_NOT_FOUND when any of them was not there.
    HRESULT STDMETHODCALLTYPE DeleteMessages(LPENTRYLIST lpMsgList, ULONG_PTR, LPMAPIPROGRESS,
                                             ULONG) override {
        // An empty list may have a null lpbin and answers S_OK, as nothing was left undone.
        if (lpMsgList == nullptr || (lpMsgList->cValues > 0 && lpMsgList->lpbin == nullptr)) {
            return MAPI_E_INVALID_PARAMETER;
        }
        bool all = true;
        for (ULONG i = 0; i < lpMsgList->cValues; ++i) {
            const SBinary& id = lpMsgList->lpbin[i];
            const std::string name = messageName(keyOf(id.cb, reinterpret_cast<LPENTRYID>(id.lpb)));
            // all stands last on purpose: with it in front, the first failure would short-circuit
            // the expression and keep the later files from being removed. For three ids of which
            // the second is unknown, the first and the third still go and the result is
            // MAPI_E_NOT_FOUND.
            all = !name.empty() && SmsInboxFolder::remove(name) && all;
        }
        return all ? S_OK : MAPI_E_NOT_FOUND;
    }
    HRESULT STDMETHODCALLTYPE CreateFolder(ULONG, LPWSTR, LPWSTR, LPCIID, ULONG,
                                           LPMAPIFOLDER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CopyFolder(ULONG, LPENTRYID, LPCIID, LPVOID, LPWSTR, ULONG_PTR,
                                         LPMAPIPROGRESS, ULONG) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DeleteFolder(ULONG, LPENTRYID, ULONG_PTR, LPMAPIPROGRESS,
                                           ULONG) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetReadFlags(LPENTRYLIST, ULONG_PTR, LPMAPIPROGRESS, ULONG) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMessageStatus(ULONG, LPENTRYID, ULONG, ULONG*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetMessageStatus(ULONG, LPENTRYID, ULONG, ULONG, ULONG*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SaveContentsSort(LPSSortOrderSet, ULONG) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EmptyFolder(ULONG_PTR, LPMAPIPROGRESS, ULONG) override {
        return E_NOTIMPL;
    }

protected:
    Row properties() const override {
        return {idProperty(kInboxKey), textProperty(PR_DISPLAY_NAME, u"Inbox")};
    }
};

// Makes a fresh object at each call and hands its one reference to the caller, so opening an id
// twice gives two independent objects. The interface id and flags of the OpenEntry methods do not
// reach this function; a caller learns from the object type what it received.
HRESULT openEntry(const std::string& key, ULONG* objectType, LPUNKNOWN* opened) {
    if (opened == nullptr) {
        return MAPI_E_INVALID_PARAMETER;
    }
    *opened = nullptr;
    ULONG type = 0;
    if (key == kInboxKey) {
        *opened = static_cast<IMAPIFolder*>(new SmsFolder());
        type = MAPI_FOLDER;
    } else if (const std::string name = messageName(key); !name.empty()) {
        SmsInboxFolder::Message message;
        // An id may outlive its message. That gives MAPI_E_NOT_FOUND, while an id that names
        // neither the inbox nor a valid message name gives MAPI_E_INVALID_ENTRYID, as does the
        // store's own id.
        if (!SmsInboxFolder::read(name, message)) {
            return MAPI_E_NOT_FOUND;
        }
        *opened = static_cast<IMessage*>(new SmsMessage(std::move(message)));
        type = MAPI_MESSAGE;
    } else {
        return MAPI_E_INVALID_ENTRYID;
    }
    // The type is optional and is written only on success.
    if (objectType != nullptr) {
        *objectType = type;
    }
    return S_OK;
}

// The text message store: its inbox receives every message, and its sinks hear of new ones.
class SmsStore final : public PropObject<IMsgStore> {
public:
    SmsStore() : PropObject<IMsgStore>({IID_IMAPIProp, IID_IMsgStore}) {}

    HRESULT STDMETHODCALLTYPE Advise(ULONG, LPENTRYID, ULONG ulEventMask,
                                     LPMAPIADVISESINK lpAdviseSink,
                                     ULONG_PTR* lpulConnection) override {
        // A mask of 0 would ask for no event at all and is refused with the null pointers.
        if (lpAdviseSink == nullptr || lpulConnection == nullptr || ulEventMask == 0) {
            return MAPI_E_INVALID_PARAMETER;
        }
        // The entry id of the call is ignored: whichever object it names, the sink is registered
        // with this store's watch.
        const ULONG_PTR connection = watch_.add(ulEventMask, lpAdviseSink);
        // 0 is the watch's sign of failure and so never reaches the caller as a connection.
        if (connection == 0) {
            return MAPI_E_CALL_FAILED;
        }
        *lpulConnection = connection;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(ULONG_PTR ulConnection) override {
        // The connection belongs to the watch of this very object, so it must be ended on the
        // store that gave it and not on another one opened from the same id.
        return watch_.remove(ulConnection) ? S_OK : MAPI_E_NOT_FOUND;
    }
    HRESULT STDMETHODCALLTYPE CompareEntryIDs(ULONG, LPENTRYID, ULONG, LPENTRYID, ULONG,
                                              ULONG*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID, ULONG,
                                        ULONG* lpulObjType, LPUNKNOWN* lppUnk) override {
        return openEntry(keyOf(cbEntryID, lpEntryID), lpulObjType, lppUnk);
    }
    HRESULT STDMETHODCALLTYPE SetReceiveFolder(LPWSTR, ULONG, ULONG, LPENTRYID) override {
        return E_NOTIMPL;
    }
    // Answers the inbox for every message class. The id is a copy in its own buffer, 16 bytes for
    // "folder:inbox", which the caller frees with MAPIFreeBuffer and can pass to OpenEntry.
    HRESULT STDMETHODCALLTYPE GetReceiveFolder(LPWSTR, ULONG, ULONG* lpcbEntryID,
                                               LPENTRYID* lppEntryID,
                                               LPWSTR* lppszExplicitClass) override {
        if (lpcbEntryID == nullptr || lppEntryID == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        const std::vector<BYTE> id = entryId(kInboxKey);
        void* buffer = nullptr;
        if (MAPIAllocateBuffer(static_cast<ULONG>(id.size()), &buffer) != S_OK) {
            return MAPI_E_NOT_ENOUGH_MEMORY;
        }
        std::memcpy(buffer, id.data(), id.size());
        *lpcbEntryID = static_cast<ULONG>(id.size());
        *lppEntryID = static_cast<LPENTRYID>(buffer);
        // The class result is optional; null says that no particular class led to the folder.
        if (lppszExplicitClass != nullptr) {
            *lppszExplicitClass = nullptr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetReceiveFolderTable(ULONG, LPMAPITABLE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE StoreLogoff(ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AbortSubmit(ULONG, LPENTRYID, ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOutgoingQueue(ULONG, LPMAPITABLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLockState(LPMESSAGE, ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FinishedMsg(ULONG, ULONG, LPENTRYID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NotifyNewMail(LPNOTIFICATION) override { return E_NOTIMPL; }

protected:
    Row properties() const override {
        return {idProperty(kStoreKey), textProperty(PR_DISPLAY_NAME, u"SMS")};
    }

private:
    // Lives and ends with the store, so a program that wants notifications has to keep its
    // reference to the store.
    SmsInboxFolder::Watch watch_;
};

class Session final : public Counted<IMAPISession> {
public:
    Session() : Counted<IMAPISession>({IID_IMAPISession}) {}

    HRESULT STDMETHODCALLTYPE GetLastError(HRESULT, ULONG, LPMAPIERROR*) override {
        return E_NOTIMPL;
    }
    // A table of one row, the store's name and entry id. The caller should set both as columns,
    // since by default only the id is shown.
    HRESULT STDMETHODCALLTYPE GetMsgStoresTable(ULONG, LPMAPITABLE* lppTable) override {
        if (lppTable == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        *lppTable = new RowTable(
            {{textProperty(PR_DISPLAY_NAME, u"SMS"), idProperty(kStoreKey)}});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenMsgStore(ULONG_PTR, ULONG cbEntryID, LPENTRYID lpEntryID,
                                           LPCIID, ULONG, LPMDB* lppMDB) override {
        if (lppMDB == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        // keyOf gives an empty key for a null or short id, which fails here like any unknown one.
        // Each success makes a new SmsStore with a watch of its own.
        if (keyOf(cbEntryID, lpEntryID) != kStoreKey) {
            return MAPI_E_NOT_FOUND;
        }
        *lppMDB = new SmsStore();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenAddressBook(ULONG_PTR, LPCIID, ULONG, LPADRBOOK*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenProfileSection(LPMAPIUID, LPCIID, ULONG, LPPROFSECT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetStatusTable(ULONG, LPMAPITABLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID, ULONG,
                                        ULONG* lpulObjType, LPUNKNOWN* lppUnk) override {
        return openEntry(keyOf(cbEntryID, lpEntryID), lpulObjType, lppUnk);
    }
    HRESULT STDMETHODCALLTYPE CompareEntryIDs(ULONG, LPENTRYID, ULONG, LPENTRYID, ULONG,
                                              ULONG*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK,
                                     ULONG_PTR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(ULONG_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MessageOptions(ULONG_PTR, ULONG, LPWSTR, LPMESSAGE) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE QueryDefaultMessageOpt(LPWSTR, ULONG, ULONG*,
                                                     LPSPropValue*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumAdrTypes(ULONG, ULONG*, LPWSTR**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryIdentity(ULONG*, LPENTRYID*) override { return E_NOTIMPL; }
    // Ends nothing by itself: the session and the objects opened through it live until their own
    // last Release.
    HRESULT STDMETHODCALLTYPE Logoff(ULONG_PTR, ULONG, ULONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetDefaultStore(ULONG, ULONG, LPENTRYID) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AdminServices(ULONG, LPSERVICEADMIN*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowForm(ULONG_PTR, LPMDB, LPMAPIFOLDER, LPCIID, ULONG, LPMESSAGE,
                                       ULONG, ULONG, ULONG, ULONG, LPSTR) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE PrepareForm(LPCIID, LPMESSAGE, ULONG*) override { return E_NOTIMPL; }
};

}  // namespace
}  // namespace kelvor

HRESULT MAPIInitialize(LPVOID lpMapiInit) {
    (void)lpMapiInit;
    // Counts the calls, so that each one needs its own MAPIUninitialize and logging on works until
    // the last of them.
    ++kelvor::initialised;
    return S_OK;
}

void MAPIUninitialize() {
    int count = kelvor::initialised.load();
    // A plain decrement could take the count below 0 on a surplus call, and a later MAPIInitialize
    // would then not bring it above 0. When the exchange fails, count is reloaded with the current
    // value and tested again: of two threads that both see 1, one stores 0 and the other reads 0
    // and stops.
    while (count > 0 && !kelvor::initialised.compare_exchange_weak(count, count - 1)) {
    }
}

HRESULT MAPILogonEx(ULONG_PTR ulUIParam, LPWSTR lpszProfileName, LPWSTR lpszPassword,
                    ULONG flFlags, LPMAPISESSION* lppSession) {
    (void)ulUIParam;
    (void)lpszProfileName;
    (void)lpszPassword;
    (void)flFlags;
    if (lppSession == nullptr) {
        return MAPI_E_INVALID_PARAMETER;
    }
    *lppSession = nullptr;
    // Only the log-on looks at the count; a session that exists already keeps working after
    // MAPIUninitialize.
    if (kelvor::initialised.load() <= 0) {
        return MAPI_E_NOT_INITIALIZED;
    }
    *lppSession = new kelvor::Session();
    return S_OK;
}

// The memory comes zeroed. A size of 0 is raised to 1, because calloc may answer null for 0 bytes
// and that would look like a lack of memory.
SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer) {
    if (lppBuffer == nullptr) {
        return MAPI_E_INVALID_PARAMETER;
    }
    *lppBuffer = std::calloc(1, cbSize == 0 ? 1 : cbSize);
    return *lppBuffer != nullptr ? S_OK : MAPI_E_NOT_ENOUGH_MEMORY;
}

// Frees exactly one block, and null is allowed. For a row set use FreeProws, since the values of
// each row are blocks of their own.
ULONG MAPIFreeBuffer(LPVOID lpBuffer) {
    std::free(lpBuffer);
    return 0;
}

void FreeProws(LPSRowSet lpRows) {
    if (lpRows == nullptr) {
        return;
    }
    // The values go first, because the pointers to them lie in the set that is freed last. Each
    // lpProps is one block from buildValues with its texts and bytes inside, so nothing within it
    // is freed separately.
    for (ULONG i = 0; i < lpRows->cRows; ++i) {
        MAPIFreeBuffer(lpRows->aRow[i].lpProps);
    }
    MAPIFreeBuffer(lpRows);
}
