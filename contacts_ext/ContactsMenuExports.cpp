// The exports of the Contacts extension module: its entry, the class objects of its two class
// ids, whether it may be unloaded, and its registration. Nothing else of the module is visible.

#include <objbase.h>
#include <windows.h>

#include "contacts_ext/ContactsMenuClassFactory.h"
#include "contacts_ext/ContactsMenuClassIds.h"
#include "contacts_ext/ContactsMenuModule.h"

#include <new>

#define KELVOR_EXPORT extern "C" __attribute__((visibility("default")))

KELVOR_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        kelvor::ContactsMenuModule::instance().attach(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        kelvor::ContactsMenuModule::instance().detach();
    }
    return TRUE;
}

KELVOR_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (!IsEqualCLSID(rclsid, kelvor::kContactsContextMenuClass) &&
        !IsEqualCLSID(rclsid, kelvor::kContactsSoftkeyMenuClass)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    auto* factory = new (std::nothrow) kelvor::ContactsMenuClassFactory();
    if (factory == nullptr) {
        return E_OUTOFMEMORY;
    }
    const HRESULT result = factory->QueryInterface(riid, ppv);
    factory->Release();
    return result;
}

KELVOR_EXPORT HRESULT DllCanUnloadNow() {
    return kelvor::ContactsMenuModule::instance().canUnload() ? S_OK : S_FALSE;
}

KELVOR_EXPORT HRESULT DllRegisterServer() {
    return kelvor::ContactsMenuModule::instance().registerServer();
}

KELVOR_EXPORT HRESULT DllUnregisterServer() {
    return kelvor::ContactsMenuModule::instance().unregisterServer();
}
