// An in-process server for the COM and module loader tests: one class whose objects count
// themselves, so that the library agrees to be unloaded only when none is alive and no lock is
// held. Its module entry appends "attach" or "detach" to "entries.txt" of the device folder, and
// refuses the attach while the device folder holds "refuse_attach". Built twice: with
// KELVOR_NO_ENTRY it exports no DllGetClassObject.

#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The class and its factory serve only DllGetClassObject, which the KELVOR_NO_ENTRY build leaves
// out. {D6A0B3C1-5E2F-4C7A-9B8D-1F2E3D4C5B6A}
[[maybe_unused]] constexpr CLSID kCounterClass = {
    0xd6a0b3c1, 0x5e2f, 0x4c7a, {0x9b, 0x8d, 0x1f, 0x2e, 0x3d, 0x4c, 0x5b, 0x6a}};

std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};

class Counter final : public IUnknown {
public:
    Counter() { ++liveObjects; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        if (!IsEqualIID(riid, IID_IUnknown)) {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *ppvObject = static_cast<IUnknown*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    ~Counter() { --liveObjects; }
    std::atomic<ULONG> references_{1};
};

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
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
    // The factory is static: it does not count.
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
        auto* counter = new Counter();
        const HRESULT result = counter->QueryInterface(riid, ppvObject);
        counter->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
        serverLocks += fLock ? 1 : -1;
        return S_OK;
    }
};

[[maybe_unused]] Factory factory;

}  // namespace

#ifndef KELVOR_NO_ENTRY
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid,
                                                                            REFIID riid,
                                                                            LPVOID* ppv) {
    if (!IsEqualCLSID(rclsid, kCounterClass)) {
        *ppv = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(riid, ppv);
}
#endif

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return liveObjects == 0 && serverLocks == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE module, DWORD reason,
                                                                     LPVOID reserved) {
    (void)module;
    (void)reserved;
    const char* device = std::getenv("KELVOR_DEVICE");
    if (device == nullptr) {
        return TRUE;
    }
    const std::string folder(device);
    if (reason == DLL_PROCESS_ATTACH && std::ifstream(folder + "/refuse_attach").good()) {
        return FALSE;
    }
    std::ofstream(folder + "/entries.txt", std::ios::app)
        << (reason == DLL_PROCESS_ATTACH ? "attach\n" : "detach\n");
    return TRUE;
}
