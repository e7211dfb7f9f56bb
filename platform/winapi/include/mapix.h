/*
 * Declares the path from starting MAPI in a process to an open message store. MAPIInitialize comes
 * first, because MAPILogonEx fails without it. The session that the logon gives lists the stores
 * through GetMsgStoresTable, and the PR_ENTRYID of a chosen row is what OpenMsgStore takes.
 * Interfaces are counted through IUnknown, while plain buffers have their own pair of allocate and
 * free calls.
 */
#pragma once
// The messaging session: MAPI started and stopped for the process, a session logged on, its
// table of message stores and the stores opened through it; the buffers that answers come in.

#include "mapidefs.h"

// Only pointers to these types are used here, so naming them is enough; code that reads their
// members or calls their methods needs the full definitions.
struct _MAPIUID;
typedef struct _MAPIUID* LPMAPIUID;
struct IAddrBook;
typedef IAddrBook* LPADRBOOK;
struct IProfSect;
typedef IProfSect* LPPROFSECT;
struct IMsgServiceAdmin;
typedef IMsgServiceAdmin* LPSERVICEADMIN;

// The order of the methods is part of the contract: callers reach them by table slot. IUnknown
// takes slots 0 to 2, so GetLastError is slot 3 and OpenMsgStore slot 5; inserting or moving a
// method breaks callers built with the old order.
struct IMAPISession : public IUnknown {
    // In a class derived from this one, a plain GetLastError() finds this member, so the Win32
    // function of that name needs a leading "::".
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT hResult, ULONG ulFlags,
                                                   LPMAPIERROR* lppMAPIError) = 0;
    // One row per message store: at least PR_DISPLAY_NAME and PR_ENTRYID.
    virtual HRESULT STDMETHODCALLTYPE GetMsgStoresTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // An entry id is binary and may hold zeros, so its byte count travels with it. Both come from
    // the row's PR_ENTRYID value, and the row set must not be freed before this call returns.
    virtual HRESULT STDMETHODCALLTYPE OpenMsgStore(ULONG_PTR ulUIParam, ULONG cbEntryID,
                                                   LPENTRYID lpEntryID, LPCIID lpInterface,
                                                   ULONG ulFlags, LPMDB* lppMDB) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenAddressBook(ULONG_PTR ulUIParam, LPCIID lpInterface,
                                                      ULONG ulFlags, LPADRBOOK* lppAdrBook) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenProfileSection(LPMAPIUID lpUID, LPCIID lpInterface,
                                                         ULONG ulFlags,
                                                         LPPROFSECT* lppProfSect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatusTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
    // The id may name different kinds of object, so the result is a plain IUnknown and lpulObjType
    // tells which kind it is.
    virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID,
                                                LPCIID lpInterface, ULONG ulFlags,
                                                ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
    // The verdict comes in lpulResult; the HRESULT tells only whether the comparison could be
    // made.
    virtual HRESULT STDMETHODCALLTYPE CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1,
                                                      ULONG cbEntryID2, LPENTRYID lpEntryID2,
                                                      ULONG ulFlags, ULONG* lpulResult) = 0;
    // The number left in lpulConnection is what Unadvise needs to end the notifications.
    virtual HRESULT STDMETHODCALLTYPE Advise(ULONG cbEntryID, LPENTRYID lpEntryID,
                                             ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                                             ULONG_PTR* lpulConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(ULONG_PTR ulConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE MessageOptions(ULONG_PTR ulUIParam, ULONG ulFlags,
                                                     LPWSTR lpszAdrType, LPMESSAGE lpMessage) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDefaultMessageOpt(LPWSTR lpszAdrType, ULONG ulFlags,
                                                             ULONG* lpcValues,
                                                             LPSPropValue* lppOptions) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumAdrTypes(ULONG ulFlags, ULONG* lpcAdrTypes,
                                                   LPWSTR** lpppszAdrTypes) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryIdentity(ULONG* lpcbEntryID,
                                                    LPENTRYID* lppEntryID) = 0;
    // Ending the session does not drop the caller's reference, which still needs its Release.
    virtual HRESULT STDMETHODCALLTYPE Logoff(ULONG_PTR ulUIParam, ULONG ulFlags,
                                             ULONG ulReserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultStore(ULONG ulFlags, ULONG cbEntryID,
                                                      LPENTRYID lpEntryID) = 0;
    virtual HRESULT STDMETHODCALLTYPE AdminServices(ULONG ulFlags,
                                                    LPSERVICEADMIN* lppServiceAdmin) = 0;
    // ulMessageToken comes from PrepareForm, which is therefore called first although it stands
    // later in the table. The message class is 8-bit text here, unlike the LPWSTR texts of the
    // other methods.
    virtual HRESULT STDMETHODCALLTYPE ShowForm(ULONG_PTR ulUIParam, LPMDB lpMsgStore,
                                               LPMAPIFOLDER lpParentFolder, LPCIID lpInterface,
                                               ULONG ulMessageToken, LPMESSAGE lpMessageSent,
                                               ULONG ulFlags, ULONG ulMessageStatus,
                                               ULONG ulMessageFlags, ULONG ulAccess,
                                               LPSTR lpszMessageClass) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareForm(LPCIID lpInterface, LPMESSAGE lpMessage,
                                                  ULONG* lpulMessageToken) = 0;
};
typedef IMAPISession* LPMAPISESSION;

// Counted per process: each successful MAPIInitialize pairs with one MAPIUninitialize.
HRESULT MAPIInitialize(LPVOID lpMapiInit);
void MAPIUninitialize();
// A session of the device's one profile (the profile name and password are not used);
// MAPI_E_NOT_INITIALIZED before MAPIInitialize.
HRESULT MAPILogonEx(ULONG_PTR ulUIParam, LPWSTR lpszProfileName, LPWSTR lpszPassword,
                    ULONG flFlags, LPMAPISESSION* lppSession);

// cbSize counts bytes, so an array needs its element count times the element size.
SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer);
// Frees a buffer of MAPIAllocateBuffer (null is ignored); 0.
ULONG MAPIFreeBuffer(LPVOID lpBuffer);
