#pragma once
// The GPS vendor library ("BroadCommDll.dll"): it searches Bluetooth GPS receivers and makes a
// virtual serial port for the chosen one. Its three exports are found by name.

#include "windef.h"

// The library calls back with the context given to Init: a device found (its 6-byte address,
// most significant byte first, and its name as a narrow text), and the end of the search. The
// calls come on the library's own thread.
typedef void (*GpsVendorFoundProc)(void* context, const BYTE* address, const char* name);
typedef void (*GpsVendorFinishedProc)(void* context);

// "Init": starts a search; 1 when it started (the callbacks follow), anything else when not.
typedef int (*GpsVendorInitProc)(void* context, GpsVendorFoundProc found,
                                 GpsVendorFinishedProc finished);
// "RegisterPort": writes the virtual port of the device at address (6 bytes, most significant
// first) into the 8-byte buffer as a narrow text, which need not be ended when it fills the
// buffer; nothing (an empty text) while the port is not ready or for an unknown device.
typedef int (*GpsVendorRegisterPortProc)(const BYTE* address, char* portName);
// "OnSelect": the user chose the device at address on the screen given as context.
typedef int (*GpsVendorOnSelectProc)(void* context, const BYTE* address);

// The stand-in's exports, over the device folder's "bluetooth.txt" (see DeviceFolder.h).
int GpsVendorInit(void* context, GpsVendorFoundProc found, GpsVendorFinishedProc finished);
int GpsVendorRegisterPort(const BYTE* address, char* portName);
int GpsVendorOnSelect(void* context, const BYTE* address);
