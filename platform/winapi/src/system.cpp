// System figures of the stand-in Windows API: the maker's information, memory and the user's
// language, answered from the device folder's "system.txt" (see DeviceFolder.h).

#include <windows.h>

#include <charconv>
#include <cstring>
#include <string>

#include "platform/winapi/src/DeviceFolder.h"
#include "foundation/Utf8.h"

namespace kelvor {
namespace {

// The initial values are the answers when "system.txt" lacks a line or holds one that cannot be
// read: 64 MiB of memory with 32 MiB free, and US English (0x0409).
struct SystemFile {
    // Tells an "oem" line with no text from no "oem" line at all; SystemParametersInfoW succeeds
    // with an empty string for the first and fails for the second.
    bool hasOem = false;
    std::string oem;
    DWORD totalPhys = 64u * 1024 * 1024;
    DWORD availPhys = 32u * 1024 * 1024;
    LANGID language = 0x0409;
};

// A whole number no larger than limit, decimal or with "0x" hexadecimal.
bool parseNumber(const std::string& word, unsigned long long limit, unsigned long long& value) {
    // The prefix counts only when something follows it. A bare "0x" is read as decimal, stops at
    // the "x" and is refused below.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* first = word.data() + (hex ? 2 : 0);
    const char* last = word.data() + word.size();
    const std::from_chars_result parsed = std::from_chars(first, last, value, hex ? 16 : 10);
    // The whole word must be used up, so "64MB" is refused and not taken as 64. "0x0407" gives
    // 1031, while a minus sign or a value too big for the type fails in from_chars.
    return first != last && parsed.ec == std::errc() && parsed.ptr == last && value <= limit;
}

SystemFile readSystemFile() {
    SystemFile result;
    DeviceFolder::forEachLine(
        "system.txt",
        [&result](const std::string& line, const std::string& kind, std::istream& words) {
            if (kind == "oem") {
                result.hasOem = true;
                result.oem = DeviceFolder::restOf(line, kind);
            } else if (kind == "memory") {
                std::string total;
                std::string avail;
                unsigned long long totalValue = 0;
                unsigned long long availValue = 0;
                // Both figures are byte counts and are taken together or not at all. The total
                // just read is the limit for the available part, so a line with more free than
                // total is ignored; GlobalMemoryStatus relies on this when it subtracts the two
                // unsigned values.
                if (words >> total >> avail && parseNumber(total, 0xffffffffULL, totalValue) &&
                    parseNumber(avail, totalValue, availValue)) {
                    result.totalPhys = static_cast<DWORD>(totalValue);
                    result.availPhys = static_cast<DWORD>(availValue);
                }
            } else if (kind == "language") {
                std::string word;
                unsigned long long value = 0;
                if (words >> word && parseNumber(word, 0xffff, value)) {
                    result.language = static_cast<LANGID>(value);
                }
            }
        });
    return result;
}

}  // namespace
}  // namespace kelvor

void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
    if (lpBuffer == nullptr) {
        return;
    }
    const kelvor::SystemFile system = kelvor::readSystemFile();
    // The caller's length is kept across the clearing, which also leaves the page file figures at
    // 0.
    const DWORD length = lpBuffer->dwLength;
    std::memset(lpBuffer, 0, sizeof(MEMORYSTATUS));
    lpBuffer->dwLength = length;
    lpBuffer->dwTotalPhys = system.totalPhys;
    lpBuffer->dwAvailPhys = system.availPhys;
    // With the defaults the load is 100 * 32 MiB / 64 MiB = 50. The product is formed in 64 bits
    // because 100 times 64 MiB already exceeds a DWORD, and a total of 0, which the file may
    // state, must not reach the division.
    lpBuffer->dwMemoryLoad =
        system.totalPhys == 0
            ? 0
            : static_cast<DWORD>(100ULL * (system.totalPhys - system.availPhys) / system.totalPhys);
    lpBuffer->dwTotalVirtual = 32u * 1024 * 1024;
    lpBuffer->dwAvailVirtual = 32u * 1024 * 1024;
}

LANGID GetUserDefaultLangID() { return kelvor::readSystemFile().language; }

BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni) {
    (void)fWinIni;
    if (uiAction != SPI_GETOEMINFO || pvParam == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const kelvor::SystemFile system = kelvor::readSystemFile();
    if (!system.hasOem) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const std::u16string text = kelvor::wideOf(system.oem);
    // uiParam is taken as a size in bytes and rounded down to whole characters. A text of 4
    // characters needs 5 with its end, so 10 bytes suffice and 9 do not; a buffer that is too
    // small is left untouched.
    const size_t capacity = uiParam / sizeof(WCHAR);
    if (text.size() + 1 > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    WCHAR* out = static_cast<WCHAR*>(pvParam);
    std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
    out[text.size()] = u'\0';
    return TRUE;
}
