// The class factory of the Contacts extension: makes ContactsMenuExtension objects; its locks
// count among the module's objects.
#pragma once

#include <objbase.h>

namespace kelvor {

class ContactsMenuClassFactory final : public IClassFactory {
public:
    ContactsMenuClassFactory() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                             void** ppvObject) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

private:
    ~ContactsMenuClassFactory() = default;

    ULONG references_ = 1;
};

}  // namespace kelvor
