/*
 * Lays down the data shapes and abstract interfaces through which a program walks a message store.
 * The usual path runs from an IMsgStore, which yields the receive folder's entry id, through
 * OpenEntry to a folder, on to its contents table, and from a row's entry id through OpenEntry
 * again to a message. Rows and objects alike hand out their data as SPropValue arrays, in which
 * the low word of each tag says how to read the value. Events go the other way: a sink registered
 * with Advise is handed NOTIFICATION records until Unadvise. Field layout and the order of the
 * virtual methods are a binary contract between caller and store, so neither can be rearranged on
 * one side alone.
 */
#pragma once
// The messaging store's objects as the phone has them: entry ids, property values, tables of
// rows, notifications and the interfaces of stores, folders, messages, tables and advise
// sinks. Interfaces list every method in its documented order; the stand-in carries out the
// ones the program calls and answers E_NOTIMPL to the others (platform/winapi/src/mapi.cpp).

#include "unknwn.h"
#include "windef.h"
#include "winerror.h"

typedef LONG SCODE;
// A position in a table, as wide as a pointer, so it can carry a small predefined number or an
// address. Callers pass it back to the table and do not calculate with it.
typedef ULONG_PTR BOOKMARK;
typedef const IID* LPCIID;
typedef GUID* LPGUID;

// Arrays declared with one element that are made longer at run time.
#define MAPI_DIM 1

// An entry id is an opaque run of bytes, longer than this struct shows. sizeof gives 5 (4 flag
// bytes and 1 of ab), so the true length has to travel beside the pointer, as the cbEntryID
// arguments do. Copy that many bytes, not sizeof.
typedef struct _ENTRYID {
    BYTE abFlags[4];
    BYTE ab[MAPI_DIM];
} ENTRYID, *LPENTRYID;

// The length is counted in bytes and nothing marks the end, so the data may contain zeros. Copying
// the struct copies just the pointer, and both copies then share one buffer.
typedef struct _SBinary {
    ULONG cb;
    LPBYTE lpb;
} SBinary, *LPSBinary;

// Unlike the arrays declared with MAPI_DIM, the elements lie behind a pointer, so the struct has a
// fixed size and can sit on the stack with lpbin aimed at a local SBinary.
typedef struct _SBinaryArray {
    ULONG cValues;
    SBinary* lpbin;
} SBinaryArray;
// Used as a list of messages, each SBinary is one entry id: cb is its length and lpb its bytes.
typedef SBinaryArray ENTRYLIST, *LPENTRYLIST;

// The tags follow the count directly in the same block. Three tags need 4 + 3 * 4 = 16 bytes,
// while sizeof covers a single tag, so a longer array needs its size worked out or
// SizedSPropTagArray, whose result is cast to LPSPropTagArray.
typedef struct _SPropTagArray {
    ULONG cValues;
    ULONG aulPropTag[MAPI_DIM];
} SPropTagArray, *LPSPropTagArray;

// A tag array of n tags under a name of its own, laid out as SPropTagArray.
#define SizedSPropTagArray(n, name) \
    struct _SPropTagArray_##name {  \
        ULONG cValues;              \
        ULONG aulPropTag[n];        \
    } name

// Property types, the low word of a property tag.
inline constexpr ULONG PT_UNSPECIFIED = 0;
inline constexpr ULONG PT_NULL = 1;
inline constexpr ULONG PT_I2 = 2;
inline constexpr ULONG PT_LONG = 3;
inline constexpr ULONG PT_R4 = 4;
inline constexpr ULONG PT_DOUBLE = 5;
// Marks a value that could not be delivered; the reason is then in Value.err.
inline constexpr ULONG PT_ERROR = 10;
inline constexpr ULONG PT_BOOLEAN = 11;
inline constexpr ULONG PT_OBJECT = 13;
inline constexpr ULONG PT_I8 = 20;
// Narrow and wide texts have separate types because they use different union members, lpszA and
// lpszW. Reading one as the other misinterprets the characters.
inline constexpr ULONG PT_STRING8 = 30;
inline constexpr ULONG PT_UNICODE = 31;
inline constexpr ULONG PT_SYSTIME = 64;
inline constexpr ULONG PT_CLSID = 72;
inline constexpr ULONG PT_BINARY = 258;
// Texts are of 16-bit units on the phone.
inline constexpr ULONG PT_TSTRING = PT_UNICODE;

// A tag packs the id into the high word and the type into the low word. For 0x0E070003 this gives
// 3, which is PT_LONG, and PROP_ID gives 0x0E07.
inline constexpr ULONG PROP_TYPE(ULONG tag) { return tag & 0xffff; }
inline constexpr ULONG PROP_ID(ULONG tag) { return tag >> 16; }
// Neither argument is masked: a type above 0xffff would spill into the id, and the upper half of
// an id above 0xffff is shifted out. PROP_TAG(PT_LONG, 0x0E07) gives 0x0E070003.
inline constexpr ULONG PROP_TAG(ULONG type, ULONG id) { return (id << 16) | type; }
// Keeps the id and swaps the type, as when a text property is asked for in another character
// width: 0x0037001E (PT_STRING8) with PT_UNICODE becomes 0x0037001F. The new type must fit in the
// low word, since it is not masked.
inline constexpr ULONG CHANGE_PROP_TYPE(ULONG tag, ULONG type) { return (tag & 0xffff0000) | type; }

typedef struct _SShortArray {
    ULONG cValues;
    short* lpi;
} SShortArray;
typedef struct _SLongArray {
    ULONG cValues;
    LONG* lpl;
} SLongArray;
typedef struct _SWStringArray {
    ULONG cValues;
    LPWSTR* lppszW;
} SWStringArray;

// The value of a property, by its type.
union _PV {
    short i;
    LONG l;
    ULONG ul;
    float flt;
    double dbl;
    // The value for PT_BOOLEAN is 16 bits wide, not a BOOL. Test it against zero, and read this
    // member rather than ul, which would take in two further bytes of the union.
    unsigned short b;
    double at;
    // Held in place rather than behind a pointer. A FILETIME counts 100-nanosecond steps since
    // 1601 in UTC, so it needs converting before it is shown as local time.
    FILETIME ft;
    LPSTR lpszA;
    SBinary bin;
    // The texts, the GUID and the bytes of bin lie outside the union, so they stay valid just as
    // long as the memory the property array came with. Copy them before freeing that array.
    LPWSTR lpszW;
    LPGUID lpguid;
    LONGLONG li;
    SShortArray MVi;
    SLongArray MVl;
    SWStringArray MVszW;
    // Valid when the tag's type is PT_ERROR, for example MAPI_E_NOT_FOUND for a property the
    // object lacks.
    SCODE err;
    LONG x;
};

// PROP_TYPE(ulPropTag) selects the member of Value to read. Check the tag that came back rather
// than the one asked for: a missing property keeps its id but has the type PT_ERROR, and reading
// lpszW then would treat an error code as an address.
typedef struct _SPropValue {
    ULONG ulPropTag;
    // Brings the header to 8 bytes, so that the union, which holds doubles and 64-bit integers,
    // starts on an 8-byte boundary.
    ULONG dwAlignPad;
    union _PV Value;
} SPropValue, *LPSPropValue;

// One table row: cValues properties at lpProps, in the order of the table's columns.
typedef struct _SRow {
    // Gives a row the same shape as an address list entry, so it must stay even though it carries
    // no data for a table row.
    ULONG ulAdrEntryPad;
    ULONG cValues;
    LPSPropValue lpProps;
} SRow, *LPSRow;

// The rows lie in the same block as the count, but each row's lpProps is an allocation of its own.
// That is why FreeProws is needed: MAPIFreeBuffer on the set alone would leave the properties of
// its rows allocated. A set with cRows 0 still has to be freed.
typedef struct _SRowSet {
    ULONG cRows;
    SRow aRow[MAPI_DIM];
} SRowSet, *LPSRowSet;

// Kinds of object that OpenEntry opens.
inline constexpr ULONG MAPI_STORE = 0x00000001;
// The kinds are consecutive numbers, not bits: MAPI_FOLDER (3) equals MAPI_STORE | MAPI_ADDRBOOK.
// Compare them with ==, not with &.
inline constexpr ULONG MAPI_ADDRBOOK = 0x00000002;
inline constexpr ULONG MAPI_FOLDER = 0x00000003;
inline constexpr ULONG MAPI_ABCONT = 0x00000004;
inline constexpr ULONG MAPI_MESSAGE = 0x00000005;
inline constexpr ULONG MAPI_MAILUSER = 0x00000006;
inline constexpr ULONG MAPI_ATTACH = 0x00000007;
inline constexpr ULONG MAPI_DISTLIST = 0x00000008;
inline constexpr ULONG MAPI_PROFSECT = 0x00000009;
inline constexpr ULONG MAPI_STATUS = 0x0000000A;
inline constexpr ULONG MAPI_SESSION = 0x0000000B;

// Flag values are shared between calls: this one and MDB_NO_DIALOG are both 1. A flag therefore
// has meaning only together with the method it is passed to.
inline constexpr ULONG MAPI_MODIFY = 0x00000001;
// Lets an open call report success before the object has really been opened, so a failure may
// first show in a later call on that object.
inline constexpr ULONG MAPI_DEFERRED_ERRORS = 0x00000008;
// Asks for the highest access the store will grant, so a successful open does not prove that the
// object can be written.
inline constexpr ULONG MAPI_BEST_ACCESS = 0x00000010;
inline constexpr ULONG MAPI_UNICODE = 0x80000000;
inline constexpr ULONG MDB_NO_DIALOG = 0x00000001;

// Message flags (PR_MESSAGE_FLAGS).
inline constexpr ULONG MSGFLAG_READ = 0x00000001;
// These are bits that occur together, so test them with &: a value of 0x9 is MSGFLAG_READ |
// MSGFLAG_UNSENT and equals neither of them.
inline constexpr ULONG MSGFLAG_UNMODIFIED = 0x00000002;
inline constexpr ULONG MSGFLAG_SUBMIT = 0x00000004;
inline constexpr ULONG MSGFLAG_UNSENT = 0x00000008;

// Event kinds of notifications, also the bits of an advise mask.
inline constexpr ULONG fnevCriticalError = 0x00000001;
// Bits are joined for an advise mask: fnevNewMail | fnevObjectCreated is 0x6. A notification
// carries the one event that happened in ulEventType.
inline constexpr ULONG fnevNewMail = 0x00000002;
inline constexpr ULONG fnevObjectCreated = 0x00000004;
inline constexpr ULONG fnevObjectDeleted = 0x00000008;
inline constexpr ULONG fnevObjectModified = 0x00000010;
inline constexpr ULONG fnevObjectMoved = 0x00000020;
inline constexpr ULONG fnevObjectCopied = 0x00000040;
inline constexpr ULONG fnevSearchComplete = 0x00000080;
inline constexpr ULONG fnevTableModified = 0x00000100;
inline constexpr ULONG fnevStatusObjectModified = 0x00000200;

// The methods below take these types just as pointers, so a declaration by name is enough. Code
// that looks inside one needs its full definition first.
struct _MAPIERROR;
typedef struct _MAPIERROR* LPMAPIERROR;
struct _SRestriction;
typedef struct _SRestriction* LPSRestriction;
struct _SSortOrderSet;
typedef struct _SSortOrderSet* LPSSortOrderSet;
struct _SPropProblemArray;
typedef struct _SPropProblemArray* LPSPropProblemArray;
struct _MAPINAMEID;
typedef struct _MAPINAMEID* LPMAPINAMEID;
struct _ADRLIST;
typedef struct _ADRLIST* LPADRLIST;
struct IMAPIProgress;
typedef IMAPIProgress* LPMAPIPROGRESS;
struct IAttach;
typedef IAttach* LPATTACH;

typedef struct _ERROR_NOTIFICATION {
    ULONG cbEntryID;
    LPENTRYID lpEntryID;
    SCODE scode;
    ULONG ulFlags;
    LPMAPIERROR lpMAPIError;
} ERROR_NOTIFICATION;

// Each entry id comes with its own byte count: the first pair names the new message and the second
// the folder it arrived in. Both are needed to open the message without searching for it.
typedef struct _NEWMAIL_NOTIFICATION {
    ULONG cbEntryID;
    LPENTRYID lpEntryID;
    ULONG cbParentID;
    LPENTRYID lpParentID;
    ULONG ulFlags;
    LPWSTR lpszMessageClass;
    ULONG ulMessageFlags;
} NEWMAIL_NOTIFICATION;

// Describes one event on an object. The old ids matter for moves and copies, where the object and
// its parent had another identity before; read them only for those events.
typedef struct _OBJECT_NOTIFICATION {
    ULONG cbEntryID;
    LPENTRYID lpEntryID;
    ULONG ulObjType;
    ULONG cbParentID;
    LPENTRYID lpParentID;
    ULONG cbOldID;
    LPENTRYID lpOldID;
    ULONG cbOldParentID;
    LPENTRYID lpOldParentID;
    LPSPropTagArray lpPropTagArray;
} OBJECT_NOTIFICATION;

// The properties and the row are embedded by value, but row.lpProps and any texts still point
// elsewhere, so copying the struct does not preserve them.
typedef struct _TABLE_NOTIFICATION {
    ULONG ulTableEvent;
    HRESULT hResult;
    SPropValue propIndex;
    SPropValue propPrior;
    SRow row;
    ULONG ulPad;
} TABLE_NOTIFICATION;

typedef struct _EXTENDED_NOTIFICATION {
    ULONG ulEvent;
    ULONG cb;
    LPBYTE pbEventParameters;
} EXTENDED_NOTIFICATION;

typedef struct _STATUS_OBJECT_NOTIFICATION {
    ULONG cbEntryID;
    LPENTRYID lpEntryID;
    ULONG cValues;
    LPSPropValue lpPropVals;
} STATUS_OBJECT_NOTIFICATION;

// ulEventType decides which member of info is filled: newmail for fnevNewMail, obj for the object
// events, tab for fnevTableModified, err for fnevCriticalError, statobj for
// fnevStatusObjectModified. Check it before touching info, since another member would turn
// unrelated bytes into pointers.
typedef struct _NOTIFICATION {
    ULONG ulEventType;
    // Starts the union at offset 8, which the 8-byte values inside a table notification need.
    ULONG ulAlignPad;
    union {
        ERROR_NOTIFICATION err;
        NEWMAIL_NOTIFICATION newmail;
        OBJECT_NOTIFICATION obj;
        TABLE_NOTIFICATION tab;
        EXTENDED_NOTIFICATION ext;
        STATUS_OBJECT_NOTIFICATION statobj;
    } info;
} NOTIFICATION, *LPNOTIFICATION;

// Interface ids: the documented values, each differing only in its first field.
constexpr IID IID_IMAPISession = {
    0x00020300, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IMAPITable = {
    0x00020301, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IMAPIAdviseSink = {
    0x00020302, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IMAPIProp = {
    0x00020303, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IMsgStore = {
    0x00020306, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IMessage = {
    0x00020307, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IMAPIContainer = {
    0x0002030B, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IMAPIFolder = {
    0x0002030C, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Told of events it was registered for; called on a thread of the store's own.
struct IMAPIAdviseSink : public IUnknown {
    // lpNotifications is an array of cNotif records, so loop over it instead of reading just the
    // first. The records belong to the caller and last for the duration of the call; copy an entry
    // id that is needed later. Since the call does not come on the program's own thread, data
    // shared with that thread needs a lock or a posted message.
    virtual ULONG STDMETHODCALLTYPE OnNotify(ULONG cNotif, LPNOTIFICATION lpNotifications) = 0;
};
typedef IMAPIAdviseSink* LPMAPIADVISESINK;

// Rows of a store's objects, read in the columns set on it.
struct IMAPITable : public IUnknown {
    // Takes the first slot after the three of IUnknown. Calls are made by slot, so adding,
    // removing or moving a method here would send callers built against the old order to the wrong
    // function.
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT hResult, ULONG ulFlags,
                                                   LPMAPIERROR* lppMAPIError) = 0;
    virtual HRESULT STDMETHODCALLTYPE Advise(ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                                             ULONG_PTR* lpulConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(ULONG_PTR ulConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatus(ULONG* lpulTableStatus, ULONG* lpulTableType) = 0;
    // Fixes which properties each row holds and in which order, so call it before QueryRows. With
    // two columns set, the second is lpProps[1] in every row; a column that an object lacks keeps
    // its place as PT_ERROR, so the indexes do not shift.
    virtual HRESULT STDMETHODCALLTYPE SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryColumns(ULONG ulFlags,
                                                   LPSPropTagArray* lpPropTagArray) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRowCount(ULONG ulFlags, ULONG* lpulCount) = 0;
    // Moves relative to bkOrigin, backwards for a negative lRowCount. The move stops at either end
    // of the table, so lplRowsSought can be smaller than what was asked for.
    virtual HRESULT STDMETHODCALLTYPE SeekRow(BOOKMARK bkOrigin, LONG lRowCount,
                                              LONG* lplRowsSought) = 0;
    // Positions by a fraction of the table, as a scroll bar needs: 1 and 2 aim at about the
    // middle. The denominator must not be zero.
    virtual HRESULT STDMETHODCALLTYPE SeekRowApprox(ULONG ulNumerator, ULONG ulDenominator) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryPosition(ULONG* lpulRow, ULONG* lpulNumerator,
                                                    ULONG* lpulDenominator) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindRow(LPSRestriction lpRestriction, BOOKMARK bkOrigin,
                                              ULONG ulFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Restrict(LPSRestriction lpRestriction, ULONG ulFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateBookmark(BOOKMARK* lpbkPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeBookmark(BOOKMARK bkPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE QuerySortOrder(LPSSortOrderSet* lppSortCriteria) = 0;
    // Up to lRowCount rows from the current position on, which moves past them; freed with
    // FreeProws.
    virtual HRESULT STDMETHODCALLTYPE QueryRows(LONG lRowCount, ULONG ulFlags,
                                                LPSRowSet* lppRows) = 0;
    virtual HRESULT STDMETHODCALLTYPE Abort() = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandRow(ULONG cbInstanceKey, LPBYTE pbInstanceKey,
                                                ULONG ulRowCount, ULONG ulFlags,
                                                LPSRowSet* lppRows, ULONG* lpulMoreRows) = 0;
    virtual HRESULT STDMETHODCALLTYPE CollapseRow(ULONG cbInstanceKey, LPBYTE pbInstanceKey,
                                                  ULONG ulFlags, ULONG* lpulRowCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE WaitForCompletion(ULONG ulFlags, ULONG ulTimeout,
                                                        ULONG* lpulTableStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCollapseState(ULONG ulFlags, ULONG cbInstanceKey,
                                                       LPBYTE lpbInstanceKey,
                                                       ULONG* lpcbCollapseState,
                                                       LPBYTE* lppbCollapseState) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCollapseState(ULONG ulFlags, ULONG cbCollapseState,
                                                       LPBYTE pbCollapseState,
                                                       BOOKMARK* lpbkLocation) = 0;
};
typedef IMAPITable* LPMAPITABLE;

// An object with properties.
struct IMAPIProp : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT hResult, ULONG ulFlags,
                                                   LPMAPIERROR* lppMAPIError) = 0;
    // For a message, changes made through SetProps become lasting with this call; releasing the
    // message without it drops them.
    virtual HRESULT STDMETHODCALLTYPE SaveChanges(ULONG ulFlags) = 0;
    // The values of the tags in their order, freed with MAPIFreeBuffer; a property the object
    // lacks comes as PT_ERROR with MAPI_W_ERRORS_RETURNED.
    virtual HRESULT STDMETHODCALLTYPE GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags,
                                               ULONG* lpcValues, LPSPropValue* lppPropArray) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropList(ULONG ulFlags,
                                                  LPSPropTagArray* lppPropTagArray) = 0;
    // Opens one property as an object, usually a stream, for values too large for GetProps to
    // return whole. lpiid names the interface wanted, and the caller releases the result.
    virtual HRESULT STDMETHODCALLTYPE OpenProperty(ULONG ulPropTag, LPCIID lpiid,
                                                   ULONG ulInterfaceOptions, ULONG ulFlags,
                                                   LPUNKNOWN* lppUnk) = 0;
    // The call can succeed while single properties were refused; those are listed in lppProblems.
    // A caller that needs each value stored has to look there as well as at the result.
    virtual HRESULT STDMETHODCALLTYPE SetProps(ULONG cValues, LPSPropValue lpPropArray,
                                               LPSPropProblemArray* lppProblems) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteProps(LPSPropTagArray lpPropTagArray,
                                                  LPSPropProblemArray* lppProblems) = 0;
    // Copies everything except what is listed, while CopyProps copies nothing but what is listed.
    // Mixing them up inverts the meaning of the tag array.
    virtual HRESULT STDMETHODCALLTYPE CopyTo(ULONG ciidExclude, LPCIID rgiidExclude,
                                             LPSPropTagArray lpExcludeProps, ULONG_PTR ulUIParam,
                                             LPMAPIPROGRESS lpProgress, LPCIID lpInterface,
                                             LPVOID lpDestObj, ULONG ulFlags,
                                             LPSPropProblemArray* lppProblems) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyProps(LPSPropTagArray lpIncludeProps,
                                                ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                                                LPCIID lpInterface, LPVOID lpDestObj,
                                                ULONG ulFlags,
                                                LPSPropProblemArray* lppProblems) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNamesFromIDs(LPSPropTagArray* lppPropTags,
                                                      LPGUID lpPropSetGuid, ULONG ulFlags,
                                                      ULONG* lpcPropNames,
                                                      LPMAPINAMEID** lpppPropNames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsFromNames(ULONG cPropNames,
                                                      LPMAPINAMEID* lppPropNames, ULONG ulFlags,
                                                      LPSPropTagArray* lppPropTags) = 0;
};

// An object that holds others: a folder.
struct IMAPIContainer : public IMAPIProp {
    // Lists the messages in the folder, whereas GetHierarchyTable lists its subfolders. The table
    // arrives with a reference that the caller releases.
    virtual HRESULT STDMETHODCALLTYPE GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // lppUnk is typed as IUnknown because the id may belong to a folder or a message. Check
    // lpulObjType (MAPI_FOLDER or MAPI_MESSAGE) before casting it to the matching interface.
    virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID,
                                                LPCIID lpInterface, ULONG ulFlags,
                                                ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSearchCriteria(LPSRestriction lpRestriction,
                                                        LPENTRYLIST lpContainerList,
                                                        ULONG ulSearchFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSearchCriteria(ULONG ulFlags,
                                                        LPSRestriction* lppRestriction,
                                                        LPENTRYLIST* lppContainerList,
                                                        ULONG* lpulSearchState) = 0;
};

// Named ahead of the folder, whose CreateMessage returns one; the full definition follows further
// down.
struct IMessage;
typedef IMessage* LPMESSAGE;
struct IMAPIFolder;
typedef IMAPIFolder* LPMAPIFOLDER;

// Inherits the slots of IUnknown (3), IMAPIProp (11) and IMAPIContainer (5), so CreateMessage is
// the twentieth. A method added to a base interface would therefore shift all of the folder's own.
struct IMAPIFolder : public IMAPIContainer {
    virtual HRESULT STDMETHODCALLTYPE CreateMessage(LPCIID lpInterface, ULONG ulFlags,
                                                    LPMESSAGE* lppMessage) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyMessages(LPENTRYLIST lpMsgList, LPCIID lpInterface,
                                                   LPVOID lpDestFolder, ULONG_PTR ulUIParam,
                                                   LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
    // Works on a list even for one message: cValues is 1 and lpbin points to an SBinary with that
    // message's entry id.
    virtual HRESULT STDMETHODCALLTYPE DeleteMessages(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam,
                                                     LPMAPIPROGRESS lpProgress,
                                                     ULONG ulFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateFolder(ULONG ulFolderType, LPWSTR lpszFolderName,
                                                   LPWSTR lpszFolderComment, LPCIID lpInterface,
                                                   ULONG ulFlags, LPMAPIFOLDER* lppFolder) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyFolder(ULONG cbEntryID, LPENTRYID lpEntryID,
                                                 LPCIID lpInterface, LPVOID lpDestFolder,
                                                 LPWSTR lpszNewFolderName, ULONG_PTR ulUIParam,
                                                 LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteFolder(ULONG cbEntryID, LPENTRYID lpEntryID,
                                                   ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                                                   ULONG ulFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetReadFlags(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam,
                                                   LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMessageStatus(ULONG cbEntryID, LPENTRYID lpEntryID,
                                                       ULONG ulFlags,
                                                       ULONG* lpulMessageStatus) = 0;
    // Changes just the bits set in ulNewStatusMask: an old status of 0x5 with new status 0x2 and
    // mask 0x3 becomes 0x6, because bit 0x4 lies outside the mask. lpulOldStatus receives the
    // earlier 0x5.
    virtual HRESULT STDMETHODCALLTYPE SetMessageStatus(ULONG cbEntryID, LPENTRYID lpEntryID,
                                                       ULONG ulNewStatus, ULONG ulNewStatusMask,
                                                       ULONG* lpulOldStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveContentsSort(LPSSortOrderSet lpSortCriteria,
                                                       ULONG ulFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE EmptyFolder(ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                                                  ULONG ulFlags) = 0;
};

// Derives from IMAPIProp and not from the container, so subject, sender and time are read with
// GetProps, while recipients and attachments, which can be many, come as tables.
struct IMessage : public IMAPIProp {
    virtual HRESULT STDMETHODCALLTYPE GetAttachmentTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenAttach(ULONG ulAttachmentNum, LPCIID lpInterface,
                                                 ULONG ulFlags, LPATTACH* lppAttach) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateAttach(LPCIID lpInterface, ULONG ulFlags,
                                                   ULONG* lpulAttachmentNum,
                                                   LPATTACH* lppAttach) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteAttach(ULONG ulAttachmentNum, ULONG_PTR ulUIParam,
                                                   LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRecipientTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    virtual HRESULT STDMETHODCALLTYPE ModifyRecipients(ULONG ulFlags, LPADRLIST lpMods) = 0;
    virtual HRESULT STDMETHODCALLTYPE SubmitMessage(ULONG ulFlags) = 0;
    // Changes the read state of this one open message; IMAPIFolder::SetReadFlags does it for a
    // list of entry ids without opening each message.
    virtual HRESULT STDMETHODCALLTYPE SetReadFlag(ULONG ulFlags) = 0;
};

// A message store: its folders and messages, the folder that receives new messages, and the
// sinks told of its events.
struct IMsgStore : public IMAPIProp {
    // Registers the sink (counted) for the events of the mask; the connection for Unadvise.
    virtual HRESULT STDMETHODCALLTYPE Advise(ULONG cbEntryID, LPENTRYID lpEntryID,
                                             ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                                             ULONG_PTR* lpulConnection) = 0;
    // Releases the sink; a notification already under way may still reach it.
    virtual HRESULT STDMETHODCALLTYPE Unadvise(ULONG_PTR ulConnection) = 0;
    // The answer is in lpulResult; the HRESULT tells just whether the comparison could be made.
    // Use this rather than comparing bytes, because two different ids may denote the same object.
    virtual HRESULT STDMETHODCALLTYPE CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1,
                                                      ULONG cbEntryID2, LPENTRYID lpEntryID2,
                                                      ULONG ulFlags, ULONG* lpulResult) = 0;
    // Declared anew because the store derives from IMAPIProp, not from IMAPIContainer. It sits in
    // a different slot from the folder's OpenEntry, so a store pointer cannot be cast to a
    // container to reach it.
    virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID,
                                                LPCIID lpInterface, ULONG ulFlags,
                                                ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetReceiveFolder(LPWSTR lpszMessageClass, ULONG ulFlags,
                                                       ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
    // The entry id of the folder that receives messages of the class (null: any), freed with
    // MAPIFreeBuffer.
    virtual HRESULT STDMETHODCALLTYPE GetReceiveFolder(LPWSTR lpszMessageClass, ULONG ulFlags,
                                                       ULONG* lpcbEntryID, LPENTRYID* lppEntryID,
                                                       LPWSTR* lppszExplicitClass) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetReceiveFolderTable(ULONG ulFlags,
                                                            LPMAPITABLE* lppTable) = 0;
    // lpulFlags goes both ways: the caller states how to log off, and the store writes back what
    // it found. It must point to an initialized variable.
    virtual HRESULT STDMETHODCALLTYPE StoreLogoff(ULONG* lpulFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE AbortSubmit(ULONG cbEntryID, LPENTRYID lpEntryID,
                                                  ULONG ulFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutgoingQueue(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLockState(LPMESSAGE lpMessage, ULONG ulLockState) = 0;
    virtual HRESULT STDMETHODCALLTYPE FinishedMsg(ULONG ulFlags, ULONG cbEntryID,
                                                  LPENTRYID lpEntryID) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyNewMail(LPNOTIFICATION lpNotification) = 0;
};
// A plain pointer that holds no reference by itself: each one obtained from an open call needs its
// own Release.
typedef IMsgStore* LPMDB;
