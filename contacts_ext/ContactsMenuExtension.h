// The Contacts extension object: sits in the Contacts application's menu (IObjectWithSite first,
// IContextMenu second), reads the chosen contact's work, home and other addresses from its site
// and the Pocket Outlook application, adds one command for each, and hands the chosen address
// to the program as a navigation request. Failures are COM result codes; it shows nothing.
#pragma once

#include <objbase.h>
#include <objidl.h>
#include <ocidl.h>
#include <pimstore.h>
#include <shlobj.h>

#include <cstdint>

#include "contacts_ext/ContactAddress.h"

namespace kelvor {

class ContactsMenuExtension final : public IObjectWithSite, public IContextMenu {
public:
    ContactsMenuExtension();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE SetSite(IUnknown* pUnkSite) override;
    HRESULT STDMETHODCALLTYPE GetSite(REFIID riid, void** ppvSite) override;

    HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst,
                                               UINT idCmdLast, UINT uFlags) override;
    HRESULT STDMETHODCALLTYPE InvokeCommand(LPCMINVOKECOMMANDINFO pici) override;
    HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR idCmd, UINT uType, UINT* pReserved,
                                               LPSTR pszName, UINT cchMax) override;

    // The longest verb text compared; a longer one names no command.
    static constexpr size_t kMaxVerbUnits = 1024;

private:
    enum Address : int32_t { kWork, kHome, kOther, kAddressCount };

    ~ContactsMenuExtension();

    void clearAddresses();
    // Reads the contact that the site's data object names into the three addresses; leaves them
    // empty on any failure or when the contact has no city at all.
    void readContact();
    // The object id of the contact in the data object's "ItemRefArray"; false when it holds no
    // contact.
    bool contactId(IDataObject* data, CEOID& id) const;
    // The Pocket Outlook application, created and logged on at the first need; false without it.
    bool ensureOutlook();
    void readAddresses(IContact* contact);

    ULONG references_ = 1;
    IUnknown* site_ = nullptr;
    IPOutlookApp* outlook_ = nullptr;
    UINT commandIds_[kAddressCount] = {};
    ContactAddress addresses_[kAddressCount];
};

}  // namespace kelvor
