/*
 * Guards access to the contacts store behind a log-on: Logon sets a flag, GetItemFromOid requires
 * it, and Logoff clears it. The store is loaded afresh for each log-on and each fetch, and a
 * fetched item has its own copy, so it stays readable after Logoff.
 */
#include "platform/winapi/outlook/OutlookApplication.h"

#include <new>

#include "platform/winapi/outlook/ContactItem.h"
#include "platform/winapi/outlook/OutlookObjects.h"
#include "platform/winapi/src/ContactStore.h"
#include "platform/winapi/src/DeviceFolder.h"

namespace kelvor {

OutlookApplication::OutlookApplication() { OutlookObjects::made(); }

OutlookApplication::~OutlookApplication() { OutlookObjects::gone(); }

HRESULT OutlookApplication::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) &&
        !IsEqualIID(riid, IID_IPOutlookApp)) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *ppvObject = static_cast<IPOutlookApp*>(this);
    return S_OK;
}

ULONG OutlookApplication::AddRef() { return ++references_; }

ULONG OutlookApplication::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT OutlookApplication::Logon(LONG) {
    if (ContactStore::load().logonRefused()) {
        DeviceFolder::appendLog("pocket outlook: logon refused");
        return E_FAIL;
    }
    loggedOn_ = true;
    DeviceFolder::appendLog("pocket outlook: logon");
    return S_OK;
}

HRESULT OutlookApplication::Logoff() {
    // Reading and clearing the flag is one step, so when two Logoff calls race after one log-on,
    // one succeeds and writes the log line and the other gets E_FAIL.
    if (!loggedOn_.exchange(false)) {
        return E_FAIL;
    }
    DeviceFolder::appendLog("pocket outlook: logoff");
    return S_OK;
}

HRESULT OutlookApplication::get_Version(BSTR*) { return E_NOTIMPL; }
HRESULT OutlookApplication::GetDefaultFolder(int, IFolder**) { return E_NOTIMPL; }
HRESULT OutlookApplication::CreateItem(int, IDispatch**) { return E_NOTIMPL; }

HRESULT OutlookApplication::GetItemFromOid(LONG oid, IDispatch** ppPOOMItem) {
    if (ppPOOMItem == nullptr) {
        return E_POINTER;
    }
    *ppPOOMItem = nullptr;
    if (!loggedOn_) {
        return E_FAIL;
    }
    const ContactStore store = ContactStore::load();
    // The sign is tested before the cast, since an oid of -1 would otherwise be looked up as
    // 4294967295. Zero and negative ids end as E_INVALIDARG.
    const ContactStore::Contact* contact =
        oid > 0 ? store.find(static_cast<uint32_t>(oid)) : nullptr;
    if (contact == nullptr) {
        return E_INVALIDARG;
    }
    // The item's initial reference becomes the caller's, so no AddRef follows.
    auto* item = new (std::nothrow) ContactItem(*contact);
    if (item == nullptr) {
        return E_OUTOFMEMORY;
    }
    *ppPOOMItem = item;
    return S_OK;
}

}  // namespace kelvor
