// The library's in-process server: its one class, the Pocket Outlook application, made through a
// class factory; the library agrees to be unloaded when no application or item lives and no
// lock is held.

#include <objbase.h>
#include <pimstore.h>

#include "platform/winapi/outlook/OutlookApplication.h"
#include "platform/winapi/outlook/OutlookObjects.h"

#include <atomic>
#include <new>

namespace {

std::atomic<long> serverLocks{0};

class ApplicationFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        *ppvObject = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    // The factory lives as long as the library: it does not count.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                             void** ppvObject) override {
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        *ppvObject = nullptr;
        if (pUnkOuter != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        auto* application = new (std::nothrow) kelvor::OutlookApplication();
        if (application == nullptr) {
            return E_OUTOFMEMORY;
        }
        const HRESULT result = application->QueryInterface(riid, ppvObject);
        application->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
        serverLocks += fLock ? 1 : -1;
        return S_OK;
    }
};

ApplicationFactory factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid,
                                                                            REFIID riid,
                                                                            LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (!IsEqualCLSID(rclsid, CLSID_Application)) {
        *ppv = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return kelvor::OutlookObjects::live() == 0 && serverLocks == 0 ? S_OK : S_FALSE;
}
