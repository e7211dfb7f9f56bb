#pragma once
// The Pocket Outlook application of the stand-in: a program logs on (which the device folder's
// contacts store may refuse) and fetches contacts by object id from that store. Log-on and
// log-off are appended to the device's "log.txt" as "pocket outlook: logon" (or "pocket
// outlook: logon refused") and "pocket outlook: logoff". Every other method answers E_NOTIMPL.

#include <objbase.h>
#include <pimstore.h>

#include <atomic>

#include "platform/winapi/src/DispatchWithoutTypeInfo.h"

namespace kelvor {

class OutlookApplication final : public DispatchWithoutTypeInfo<IPOutlookApp> {
public:
    OutlookApplication();

    // IUnknown: IUnknown, IDispatch and IPOutlookApp.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IPOutlookApp.
    // S_OK and logged on, or E_FAIL when the store refuses log-ons.
    HRESULT STDMETHODCALLTYPE Logon(LONG hWnd) override;
    // S_OK after a log-on; E_FAIL when not logged on.
    HRESULT STDMETHODCALLTYPE Logoff() override;
    HRESULT STDMETHODCALLTYPE get_Version(BSTR* pbstrVersion) override;
    HRESULT STDMETHODCALLTYPE GetDefaultFolder(int olFolder, IFolder** ppIFolder) override;
    HRESULT STDMETHODCALLTYPE CreateItem(int olItem, IDispatch** ppPOOMItem) override;
    // The contact of the store's object id as it is now; E_FAIL before log-on, E_INVALIDARG
    // for an object id the store lacks.
    HRESULT STDMETHODCALLTYPE GetItemFromOid(LONG oid, IDispatch** ppPOOMItem) override;

private:
    ~OutlookApplication();

    std::atomic<ULONG> references_{1};
    std::atomic<bool> loggedOn_{false};
};

}  // namespace kelvor
