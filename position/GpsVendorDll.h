#pragma once
// The GPS vendor library ("BroadCommDll.dll"), loaded once for the whole run: whether it is
// loaded decides everywhere between the vendor path (its virtual serial port) and the socket
// path to a Bluetooth receiver. Loading, unloading and resolving its entry points go through
// one lock, since the reader thread reloads it while the window thread may use it.

#include <cstdint>

namespace kelvor {

// Loads the library by name when no handle is held; a failure leaves none.
void loadGpsVendorDll();
// Frees the library when loaded and forgets the handle.
void unloadGpsVendorDll();
// Whether a handle is held.
bool isGpsVendorDllLoaded();

// For GpsVendorPort: loads the library if needed and takes a reference of the caller's own
// (null when the library is missing), resolves an entry point by name on that reference, and
// gives the reference back.
void* acquireGpsVendorModule();
void (*resolveGpsVendorEntry(void* module, const char* name))();
void releaseGpsVendorModule(void* module);

}  // namespace kelvor
