// The library's in-process server: its one class, the media player control, made through a
// class factory; the library agrees to be unloaded when no control lives and no lock is held.

#include <objbase.h>
#include <wmp.h>

#include "platform/winapi/media/PlayerControl.h"

#include <atomic>
#include <new>

namespace {

std::atomic<long> serverLocks{0};

class PlayerFactory final : public IClassFactory {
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
        auto* control = new (std::nothrow) kelvor::PlayerControl();
        if (control == nullptr) {
            return E_OUTOFMEMORY;
        }
        const HRESULT result = control->QueryInterface(riid, ppvObject);
        control->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
        serverLocks += fLock ? 1 : -1;
        return S_OK;
    }
};

PlayerFactory factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid,
                                                                            REFIID riid,
                                                                            LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (!IsEqualCLSID(rclsid, CLSID_WindowsMediaPlayer)) {
        *ppv = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return kelvor::PlayerControl::liveControls() == 0 && serverLocks == 0 ? S_OK : S_FALSE;
}

// ProgramPaths, built into this library, reports through the calling thread's last error; the
// library keeps its own, which nothing here reads.
void SetLastError(DWORD dwErrCode) { (void)dwErrCode; }
