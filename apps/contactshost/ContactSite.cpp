/*
 * Offers one contact's object id to a menu extension through IDataObject. GetData and QueryGetData
 * both go through check(), so they accept and refuse the same formats with the same codes. The
 * remaining IDataObject methods return E_NOTIMPL. The reference count starts at one for the owner,
 * and reaching zero destroys nothing.
 */
#include "apps/contactshost/ContactSite.h"

#include "contacts_ext/ContactsMenuClassIds.h"
#include "contacts_ext/ItemRefArray.h"

namespace kelvor {

// Registering a name that is already registered gives the existing number, so an extension that
// registers the same name asks with the same cfFormat. A failed registration leaves format_ at 0.
ContactSite::ContactSite(CEOID contact)
    : contact_(contact), format_(RegisterClipboardFormatW(kItemRefArrayFormat)) {}

HRESULT ContactSite::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDataObject)) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *ppvObject = static_cast<IDataObject*>(this);
    return S_OK;
}

ULONG ContactSite::AddRef() { return ++references_; }

ULONG ContactSite::Release() { return references_ > 0 ? --references_ : 0; }

HRESULT ContactSite::check(const FORMATETC* format) const {
    if (format == nullptr) {
        return E_INVALIDARG;
    }
    // Without the test for 0, a failed registration would match a request whose cfFormat is 0.
    if (format_ == 0 || format->cfFormat != format_) {
        return DV_E_FORMATETC;
    }
    // tymed is a bit mask: a caller that lists several media is accepted as long as global memory
    // is among them.
    return (format->tymed & TYMED_HGLOBAL) != 0 ? S_OK : DV_E_TYMED;
}

HRESULT ContactSite::GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) {
    if (pmedium == nullptr) {
        return E_INVALIDARG;
    }
    const HRESULT checked = check(pformatetcIn);
    if (FAILED(checked)) {
        return checked;
    }
    // A moveable block is a handle, not an address, so it has to be locked before it is filled.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(ItemRefArray));
    auto* items = static_cast<ItemRefArray*>(block == nullptr ? nullptr : GlobalLock(block));
    if (items == nullptr) {
        if (block != nullptr) {
            (void)GlobalFree(block);
        }
        return E_OUTOFMEMORY;
    }
    // The type id lives as long as the program: the extension reads it through the pointer.
    *items = {1, &kContactItemType, contact_};
    (void)GlobalUnlock(block);
    pmedium->tymed = TYMED_HGLOBAL;
    pmedium->hGlobal = block;
    pmedium->pUnkForRelease = nullptr;  // the receiver frees the block
    return S_OK;
}

HRESULT ContactSite::QueryGetData(FORMATETC* pformatetc) { return check(pformatetc); }

HRESULT ContactSite::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT ContactSite::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return E_NOTIMPL; }

HRESULT ContactSite::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT ContactSite::EnumFormatEtc(DWORD, IEnumFORMATETC**) { return E_NOTIMPL; }

HRESULT ContactSite::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return E_NOTIMPL; }

HRESULT ContactSite::DUnadvise(DWORD) { return E_NOTIMPL; }

HRESULT ContactSite::EnumDAdvise(IEnumSTATDATA**) { return E_NOTIMPL; }

}  // namespace kelvor
