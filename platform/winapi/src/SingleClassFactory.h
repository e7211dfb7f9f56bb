#pragma once

// The class factory of an in-process server library that makes one class: it answers for the
// library's class id only, makes the object with new (no aggregation), and counts LockServer so
// that the library's DllCanUnloadNow can tell whether a caller still holds it.

#include <objbase.h>

#include <atomic>
#include <new>

namespace kelvor {

template <typename Object>
class SingleClassFactory final : public IClassFactory {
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
        auto* object = new (std::nothrow) Object();
        if (object == nullptr) {
            return E_OUTOFMEMORY;
        }
        const HRESULT result = object->QueryInterface(riid, ppvObject);
        object->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
        locks_ += fLock ? 1 : -1;
        return S_OK;
    }

    // What the library's DllGetClassObject answers when it serves the class `served`.
    HRESULT classObject(REFCLSID requested, REFCLSID served, REFIID riid, LPVOID* ppv) {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (!IsEqualCLSID(requested, served)) {
            *ppv = nullptr;
            return CLASS_E_CLASSNOTAVAILABLE;
        }
        return QueryInterface(riid, ppv);
    }

    bool locked() const { return locks_ != 0; }

private:
    std::atomic<long> locks_{0};
};

}  // namespace kelvor
