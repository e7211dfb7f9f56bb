// One telephony session of the program with the phone's "Cellular Line" device: the session is
// opened under an application name, the device is found among the line devices, and the line
// may be opened to read its general information and registration state through the extended
// calls of "cellcore.dll". Line, session and library are let go when the object dies, whatever
// step failed.
#pragma once

#include <extapi.h>
#include <tapi.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "foundation/String.h"

namespace kelvor {

class CellularLine {
public:
    static constexpr DWORD kApiVersion = 0x00020000;
    static constexpr DWORD kExtVersion = 0x00010000;
    // Owner privilege; interactive voice and data modem.
    static constexpr DWORD kMediaModes = 20;

    explicit CellularLine(const char16_t* applicationName);
    ~CellularLine();
    CellularLine(const CellularLine&) = delete;
    CellularLine& operator=(const CellularLine&) = delete;

    // The "Cellular Line" device among the session's line devices, each negotiated first.
    [[nodiscard]] bool findLineDevice(DWORD& device);
    // The address text of the device's first address; null when it has none.
    String addressText(DWORD device);
    // Finds the device, opens its line and agrees the extended version.
    [[nodiscard]] bool open();
    // The serial number (IMEI) and subscriber number (IMSI) of the open line; each null when
    // the record does not hold it whole.
    [[nodiscard]] bool readGeneralInfo(String& serial, String& subscriber);
    [[nodiscard]] bool readRegistrationState(DWORD& state);

    // The UTF-16 text of size bytes at offset inside record, whose first used bytes are valid;
    // null when the text does not lie inside them or has no units before its end.
    static String recordText(const std::vector<BYTE>& record, DWORD used, DWORD size, DWORD offset);

private:
    FARPROC extendedCall(WORD ordinal);

    HLINEAPP app_ = 0;
    bool initialized_ = false;
    DWORD devices_ = 0;
    HLINE line_ = 0;
    bool opened_ = false;
    HMODULE cellcore_ = nullptr;
};

}  // namespace kelvor
