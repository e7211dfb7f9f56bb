// The library's in-process server: its one class, the media player control, made through a
// class factory; the library agrees to be unloaded when no control lives and no lock is held.

#include <objbase.h>
#include <wmp.h>

#include "platform/winapi/media/PlayerControl.h"
#include "platform/winapi/src/SingleClassFactory.h"

namespace {

kelvor::SingleClassFactory<kelvor::PlayerControl> factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid,
                                                                            REFIID riid,
                                                                            LPVOID* ppv) {
    return factory.classObject(rclsid, CLSID_WindowsMediaPlayer, riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return kelvor::PlayerControl::liveControls() == 0 && !factory.locked() ? S_OK : S_FALSE;
}

// ProgramPaths, built into this library, reports through the calling thread's last error; the
// library keeps its own, which nothing here reads.
void SetLastError(DWORD dwErrCode) { (void)dwErrCode; }
