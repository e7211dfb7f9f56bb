// The library's in-process server: its one class, the Pocket Outlook application, made through a
// class factory; the library agrees to be unloaded when no application or item lives and no
// lock is held.

#include <objbase.h>
#include <pimstore.h>

#include "platform/winapi/outlook/OutlookApplication.h"
#include "platform/winapi/outlook/OutlookObjects.h"
#include "platform/winapi/src/SingleClassFactory.h"

namespace {

kelvor::SingleClassFactory<kelvor::OutlookApplication> factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid,
                                                                            REFIID riid,
                                                                            LPVOID* ppv) {
    return factory.classObject(rclsid, CLSID_Application, riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return kelvor::OutlookObjects::live() == 0 && !factory.locked() ? S_OK : S_FALSE;
}
