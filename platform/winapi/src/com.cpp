// COM family of the stand-in Windows API: the per-thread start and end of COM, and GUIDs.

#include <objbase.h>
#include <windows.h>

#include <random>
#include <string>

#include "platform/winapi/src/GuidText.h"

namespace {

thread_local int comCount = 0;

}  // namespace

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    (void)dwCoInit;
    if (pvReserved != nullptr) {
        return E_INVALIDARG;
    }
    return comCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (comCount > 0) {
        --comCount;
    }
}

HRESULT CoCreateGuid(GUID* pguid) {
    if (pguid == nullptr) {
        return E_INVALIDARG;
    }
    std::random_device source;
    BYTE bytes[16];
    for (BYTE& byte : bytes) {
        byte = static_cast<BYTE>(source());
    }
    bytes[6] = static_cast<BYTE>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<BYTE>((bytes[8] & 0x3f) | 0x80);  // the standard variant
    pguid->Data1 = static_cast<DWORD>(bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
    pguid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    pguid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) {
        pguid->Data4[i] = bytes[8 + i];
    }
    return S_OK;
}

int StringFromGUID2(const GUID& rguid, LPWSTR lpsz, int cchMax) {
    const std::string text = kelvor::GuidText::format(rguid);
    if (lpsz == nullptr || cchMax < static_cast<int>(text.size()) + 1) {
        return 0;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        lpsz[i] = static_cast<WCHAR>(text[i]);
    }
    lpsz[text.size()] = 0;
    return static_cast<int>(text.size()) + 1;
}
