/*
 * Gives COM clients new ContactsMenuExtension objects. A factory starts with one reference, held
 * by its maker, and deletes itself when the last one goes. CreateInstance makes a fresh extension
 * for each call, and LockServer adds its locks to the same object count that
 * ContactsMenuModule::canUnload tests.
 */
#include "contacts_ext/ContactsMenuClassFactory.h"

#include "contacts_ext/ContactsMenuExtension.h"
#include "contacts_ext/ContactsMenuModule.h"

#include <new>

namespace kelvor {

HRESULT ContactsMenuClassFactory::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *ppvObject = static_cast<IClassFactory*>(this);
    return S_OK;
}

ULONG ContactsMenuClassFactory::AddRef() { return ++references_; }

ULONG ContactsMenuClassFactory::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT ContactsMenuClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                                 void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    auto* extension = new (std::nothrow) ContactsMenuExtension();
    if (extension == nullptr) {
        return E_OUTOFMEMORY;
    }
    // On success the extension's count goes 1, 2, 1 and the caller holds the only reference. For
    // an interface it does not have, the count goes from 1 to 0 and the Release destroys it.
    const HRESULT result = extension->QueryInterface(riid, ppvObject);
    extension->Release();  // the creation's reference
    return result;
}

HRESULT ContactsMenuClassFactory::LockServer(BOOL fLock) {
    if (fLock) {
        ContactsMenuModule::instance().objectMade();
    } else {
        ContactsMenuModule::instance().objectGone();
    }
    return S_OK;
}

}  // namespace kelvor
