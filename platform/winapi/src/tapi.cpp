// Telephony family of the stand-in Windows API (TAPI and the extended calls of "cellcore.dll"):
// the line devices, own number, serial and subscriber numbers and registration state come from
// the device folder's "phone.txt"; opening and closing is logged to its "log.txt" and placed
// calls to "log/calls" (see DeviceFolder.h).

#include <extapi.h>
#include <tapi.h>
#include <windows.h>

#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/winapi/src/DeviceFolder.h"
#include "foundation/Utf8.h"

namespace kelvor {
namespace {

// TAPI versions hold the major number in the high word and the minor in the low one, so the
// accepted range runs from 1.4 to 2.0.
constexpr DWORD kApiVersion = 0x00020000;
constexpr DWORD kLowestApiVersion = 0x00010004;
constexpr DWORD kExtVersion = 0x00010000;
// Serves both as the name of the line when the file lists none and as the only name for which
// lineGetAddressCaps reports the own number.
constexpr const char* kCellularLine = "Cellular Line";

// The initial values describe a phone registered in its home network. An empty number, imei or
// imsi means there is none to report, and the matching field of the answer then keeps size 0.
struct PhoneFile {
    std::vector<std::string> lines;
    std::string number;
    std::string imei;
    std::string imsi;
    bool registrationReadable = true;
    DWORD registration = LINEREGSTATUS_HOME;
    bool corruptSerial = false;
    bool corruptSubscriber = false;
};

// Each call builds a new PhoneFile, so a function that checks a device ID and then uses it should
// do both on one result: a second read could find fewer lines. Repeated "line" entries add up in
// file order, and their position is the device ID; for the number, imei and imsi the last entry
// wins.
PhoneFile readPhoneFile() {
    PhoneFile result;
    DeviceFolder::forEachLine("phone.txt", [&result](const std::string& line,
                                                     const std::string& kind, std::istream& words) {
        if (kind == "line") {
            const std::string name = DeviceFolder::restOf(line, kind);
            // A "line" entry without a name is dropped and takes no device ID, so the entries
            // after it move up by one.
            if (!name.empty()) {
                result.lines.push_back(name);
            }
        } else if (kind == "number") {
            result.number = DeviceFolder::restOf(line, kind);
        } else if (kind == "imei") {
            result.imei = DeviceFolder::restOf(line, kind);
        } else if (kind == "imsi") {
            result.imsi = DeviceFolder::restOf(line, kind);
        } else if (kind == "registration") {
            std::string word;
            words >> word;
            // Same number forms as in "system.txt": "0x10" and "16" both give 16. A bare "0x" is
            // no number.
            const bool hex =
                word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
            const char* first = word.data() + (hex ? 2 : 0);
            const char* last = word.data() + word.size();
            DWORD value = 0;
            const std::from_chars_result parsed =
                std::from_chars(first, last, value, hex ? 16 : 10);
            // "unreadable" makes lineGetRegisterStatus fail. A later entry with a valid number
            // makes the state readable again, and a word that is neither leaves the earlier
            // setting alone.
            if (word == "unreadable") {
                result.registrationReadable = false;
            } else if (first != last && parsed.ec == std::errc() && parsed.ptr == last) {
                result.registrationReadable = true;
                result.registration = value;
            }
        } else if (kind == "corrupt") {
            std::string which;
            words >> which;
            // The flags are only ever switched on, so two "corrupt" entries, one for each text,
            // both take effect.
            result.corruptSerial = result.corruptSerial || which == "serial";
            result.corruptSubscriber = result.corruptSubscriber || which == "subscriber";
        }
    });
    // There is at least one line after this, so device ID 0 exists even with an empty file.
    if (result.lines.empty()) {
        result.lines.push_back(kCellularLine);
    }
    return result;
}

struct LineApp {
    std::string name;
};

// The application handle lets lineShutdown find the lines to close. The device name is copied when
// the line opens, so lineClose logs that same name even if "phone.txt" has changed since.
struct OpenLine {
    HLINEAPP app = 0;
    std::string device;
};

// The applications and lines handed out, by their handles (never 0).
class Telephony {
public:
    static Telephony& instance() {
        // The object is created on first use and never destroyed, so a call made while the process
        // is shutting down still finds it intact.
        static Telephony* const telephony = new Telephony();
        return *telephony;
    }

    // Guards both maps and the counter; hold it for any access to them.
    std::mutex mutex;
    std::map<HLINEAPP, LineApp> apps;
    std::map<HLINE, OpenLine> lines;
    // Applications and lines draw from the same counter: the first application gets 1 and a line
    // opened next gets 2, so mixing up the two kinds of handle shows as an unknown handle.
    DWORD next = 1;
};

// Takes the lock itself, so it must not be called with the lock held: std::mutex cannot be locked
// twice by one thread. The answer may be out of date once the lock is released, which is why
// lineOpen makes its own check under the lock it inserts with.
bool knownApp(HLINEAPP app) {
    Telephony& telephony = Telephony::instance();
    std::lock_guard<std::mutex> lock(telephony.mutex);
    return telephony.apps.count(app) != 0;
}

// The entry is copied out so that the caller can go on without the lock while another thread
// closes the line. When the handle is unknown, found is left as it was.
bool findLine(HLINE line, OpenLine& found) {
    Telephony& telephony = Telephony::instance();
    std::lock_guard<std::mutex> lock(telephony.mutex);
    const auto entry = telephony.lines.find(line);
    if (entry == telephony.lines.end()) {
        return false;
    }
    found = entry->second;
    return true;
}

// The text with its end as UTF-16 bytes.
std::u16string withEnd(const std::string& text) { return wideOf(text) + u'\0'; }

// For a text from withEnd the end mark is included: "AB" has 3 units and takes 6 bytes.
DWORD byteSize(const std::u16string& text) {
    return static_cast<DWORD>(text.size() * sizeof(char16_t));
}

// Writes the texts after the fixed part of a record of total bytes at record; each text's size
// and offset go to the two fields named by their offsets in the record. Texts that do not fit
// keep size and offset 0. Returns the bytes the whole answer needs.
struct Placed {
    std::u16string text;
    size_t sizeField;
    size_t offsetField;
};

// The record must have room for the fixed part, and its size and offset fields must already be 0,
// since nothing is written to them for texts that are left out. The callers check the total size
// and clear the fixed part first.
DWORD placeTexts(BYTE* record, DWORD total, DWORD fixed, const std::vector<Placed>& texts,
                 DWORD& used) {
    DWORD needed = fixed;
    // The sum is made before anything is copied, so either all texts are placed or none. With a
    // fixed part of 100 bytes and "AB" to place, the answer needs 106; a record of 104 gets no
    // text, used stays 100 and 106 is returned for the caller's next try.
    for (const Placed& placed : texts) {
        needed += byteSize(placed.text);
    }
    used = fixed;
    if (needed > total) {
        return needed;
    }
    for (const Placed& placed : texts) {
        const DWORD size = byteSize(placed.text);
        if (size == 0) {
            continue;
        }
        std::memcpy(record + used, placed.text.data(), size);
        std::memcpy(record + placed.sizeField, &size, sizeof size);
        // The offset counts from the start of the record and must be stored before used moves on.
        // Texts follow one another without gaps: after a 6-byte text at 100 the next one starts at
        // 106.
        std::memcpy(record + placed.offsetField, &used, sizeof used);
        used += size;
    }
    return needed;
}

}  // namespace
}  // namespace kelvor

using kelvor::DeviceFolder;
using kelvor::Telephony;

LONG lineInitializeEx(LPHLINEAPP lphLineApp, HINSTANCE hInstance, LINECALLBACK lpfnCallback,
                      LPCWSTR lpszFriendlyAppName, LPDWORD lpdwNumDevs, LPDWORD lpdwAPIVersion,
                      LPLINEINITIALIZEEXPARAMS lpLineInitializeExParams) {
    (void)hInstance;
    (void)lpfnCallback;
    if (lphLineApp == nullptr || lpdwNumDevs == nullptr || lpdwAPIVersion == nullptr ||
        lpLineInitializeExParams == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    // The stated size is checked before any field past dwTotalSize is written, since a smaller
    // structure would be overrun.
    if (lpLineInitializeExParams->dwTotalSize < sizeof(LINEINITIALIZEEXPARAMS)) {
        return LINEERR_STRUCTURETOOSMALL;
    }
    // A missing application name is accepted and logged as empty.
    const std::string name =
        lpszFriendlyAppName == nullptr ? std::string() : kelvor::utf8Of(lpszFriendlyAppName);
    const kelvor::PhoneFile phone = kelvor::readPhoneFile();
    Telephony& telephony = Telephony::instance();
    {
        // The lock covers just the handing out of the handle; reading the phone file and writing
        // the log stay outside, so slow file work does not hold up other calls.
        std::lock_guard<std::mutex> lock(telephony.mutex);
        *lphLineApp = telephony.next++;
        telephony.apps[*lphLineApp] = kelvor::LineApp{name};
    }
    *lpdwNumDevs = static_cast<DWORD>(phone.lines.size());
    *lpdwAPIVersion = kelvor::kApiVersion;
    // This answer has no variable part, so the needed and used sizes are both the fixed size.
    lpLineInitializeExParams->dwNeededSize = sizeof(LINEINITIALIZEEXPARAMS);
    lpLineInitializeExParams->dwUsedSize = sizeof(LINEINITIALIZEEXPARAMS);
    DeviceFolder::appendLog("tapi: initialize " + name);
    return 0;
}

LONG lineShutdown(HLINEAPP hLineApp) {
    Telephony& telephony = Telephony::instance();
    std::string name;
    {
        std::lock_guard<std::mutex> lock(telephony.mutex);
        const auto app = telephony.apps.find(hLineApp);
        if (app == telephony.apps.end()) {
            return LINEERR_INVALAPPHANDLE;
        }
        // The name is copied before the entry is erased, because the log line is written after the
        // lock is released.
        name = app->second.name;
        telephony.apps.erase(app);
        // Lines still open with the application close with it.
        for (auto line = telephony.lines.begin(); line != telephony.lines.end();) {
            // erase returns the iterator that follows; stepping on from the erased one would be
            // undefined. The lines go under the same lock as the application, so no other thread
            // can see a line whose application is gone.
            line = line->second.app == hLineApp ? telephony.lines.erase(line) : std::next(line);
        }
    }
    DeviceFolder::appendLog("tapi: shutdown " + name);
    return 0;
}

LONG lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion,
                             DWORD dwAPIHighVersion, LPDWORD lpdwAPIVersion,
                             LPLINEEXTENSIONID lpExtensionID) {
    if (!kelvor::knownApp(hLineApp)) {
        return LINEERR_INVALAPPHANDLE;
    }
    if (lpdwAPIVersion == nullptr || lpExtensionID == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    if (dwDeviceID >= kelvor::readPhoneFile().lines.size()) {
        return LINEERR_BADDEVICEID;
    }
    // The caller's range has to overlap the supported one and must not be reversed. The answer is
    // the highest version both sides know: a caller offering 1.4 to 3.0 gets 2.0, one offering 1.4
    // to 1.5 gets 1.5.
    if (dwAPILowVersion > kelvor::kApiVersion || dwAPIHighVersion < kelvor::kLowestApiVersion ||
        dwAPILowVersion > dwAPIHighVersion) {
        return LINEERR_INCOMPATIBLEAPIVERSION;
    }
    *lpdwAPIVersion =
        dwAPIHighVersion < kelvor::kApiVersion ? dwAPIHighVersion : kelvor::kApiVersion;
    std::memset(lpExtensionID, 0, sizeof(LINEEXTENSIONID));
    return 0;
}

LONG lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD dwExtVersion,
                    LPLINEDEVCAPS lpLineDevCaps) {
    (void)dwAPIVersion;
    (void)dwExtVersion;
    if (!kelvor::knownApp(hLineApp)) {
        return LINEERR_INVALAPPHANDLE;
    }
    if (lpLineDevCaps == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    // The ID check and the name below use this same reading, so the index stays valid even if the
    // file changes during the call.
    const kelvor::PhoneFile phone = kelvor::readPhoneFile();
    if (dwDeviceID >= phone.lines.size()) {
        return LINEERR_BADDEVICEID;
    }
    // The total is kept aside because the clearing below wipes it. Only the fixed part is cleared;
    // bytes after it change only where a text is placed.
    const DWORD total = lpLineDevCaps->dwTotalSize;
    if (total < sizeof(LINEDEVCAPS)) {
        return LINEERR_STRUCTURETOOSMALL;
    }
    BYTE* const record = reinterpret_cast<BYTE*>(lpLineDevCaps);
    std::memset(record, 0, sizeof(LINEDEVCAPS));
    lpLineDevCaps->dwTotalSize = total;
    lpLineDevCaps->dwPermanentLineID = dwDeviceID;
    lpLineDevCaps->dwStringFormat = STRINGFORMAT_UNICODE;
    // Matches lineGetAddressCaps, which accepts address 0 and nothing else.
    lpLineDevCaps->dwNumAddresses = 1;
    lpLineDevCaps->dwMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM;
    DWORD used = 0;
    // A name that does not fit is not an error: the call still returns 0, and the caller learns
    // from dwNeededSize being larger than dwTotalSize that it must come back with a bigger record.
    lpLineDevCaps->dwNeededSize = kelvor::placeTexts(
        record, total, sizeof(LINEDEVCAPS),
        {{kelvor::withEnd(phone.lines[dwDeviceID]), offsetof(LINEDEVCAPS, dwLineNameSize),
          offsetof(LINEDEVCAPS, dwLineNameOffset)}},
        used);
    lpLineDevCaps->dwUsedSize = used;
    return 0;
}

LONG lineGetAddressCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAddressID, DWORD dwAPIVersion,
                        DWORD dwExtVersion, LPLINEADDRESSCAPS lpAddressCaps) {
    (void)dwAPIVersion;
    (void)dwExtVersion;
    if (!kelvor::knownApp(hLineApp)) {
        return LINEERR_INVALAPPHANDLE;
    }
    if (lpAddressCaps == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    const kelvor::PhoneFile phone = kelvor::readPhoneFile();
    // An address other than 0 is answered with the same code as an unknown device.
    if (dwDeviceID >= phone.lines.size() || dwAddressID != 0) {
        return LINEERR_BADDEVICEID;
    }
    const DWORD total = lpAddressCaps->dwTotalSize;
    if (total < sizeof(LINEADDRESSCAPS)) {
        return LINEERR_STRUCTURETOOSMALL;
    }
    BYTE* const record = reinterpret_cast<BYTE*>(lpAddressCaps);
    std::memset(record, 0, sizeof(LINEADDRESSCAPS));
    lpAddressCaps->dwTotalSize = total;
    lpAddressCaps->dwLineDeviceID = dwDeviceID;
    std::vector<kelvor::Placed> texts;
    // Other lines, or a phone without a number, get an empty list of texts: the call succeeds,
    // dwAddressSize stays 0 and the needed size is just the fixed part.
    if (phone.lines[dwDeviceID] == kelvor::kCellularLine && !phone.number.empty()) {
        texts.push_back({kelvor::withEnd(phone.number), offsetof(LINEADDRESSCAPS, dwAddressSize),
                         offsetof(LINEADDRESSCAPS, dwAddressOffset)});
    }
    DWORD used = 0;
    lpAddressCaps->dwNeededSize =
        kelvor::placeTexts(record, total, sizeof(LINEADDRESSCAPS), texts, used);
    lpAddressCaps->dwUsedSize = used;
    return 0;
}

LONG lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, LPHLINE lphLine, DWORD dwAPIVersion,
              DWORD dwExtVersion, DWORD_PTR dwCallbackInstance, DWORD dwPrivileges,
              DWORD dwMediaModes, const LINECALLPARAMS* lpCallParams) {
    (void)dwAPIVersion;
    (void)dwExtVersion;
    (void)dwCallbackInstance;
    (void)dwPrivileges;
    (void)dwMediaModes;
    (void)lpCallParams;
    if (lphLine == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    // The file is read before the lock is taken, so here a bad device ID is reported ahead of a
    // bad application handle, the reverse of the order in the capability calls.
    const kelvor::PhoneFile phone = kelvor::readPhoneFile();
    if (dwDeviceID >= phone.lines.size()) {
        return LINEERR_BADDEVICEID;
    }
    Telephony& telephony = Telephony::instance();
    {
        std::lock_guard<std::mutex> lock(telephony.mutex);
        // The check and the insertion share one lock. With the lock released in between,
        // lineShutdown could remove the application and leave behind a line that belongs to
        // nobody.
        if (telephony.apps.count(hLineApp) == 0) {
            return LINEERR_INVALAPPHANDLE;
        }
        *lphLine = telephony.next++;
        telephony.lines[*lphLine] = kelvor::OpenLine{hLineApp, phone.lines[dwDeviceID]};
    }
    DeviceFolder::appendLog("tapi: open " + phone.lines[dwDeviceID]);
    return 0;
}

LONG lineNegotiateExtVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                             DWORD dwExtLowVersion, DWORD dwExtHighVersion,
                             LPDWORD lpdwExtVersion) {
    (void)dwAPIVersion;
    if (!kelvor::knownApp(hLineApp)) {
        return LINEERR_INVALAPPHANDLE;
    }
    if (lpdwExtVersion == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    if (dwDeviceID >= kelvor::readPhoneFile().lines.size()) {
        return LINEERR_BADDEVICEID;
    }
    // Just one extension version exists, so the caller's range must contain it: 0x00010000 to
    // 0x00020000 passes, a range starting at 0x00010001 does not. A reversed range cannot contain
    // it and fails as well.
    if (dwExtLowVersion > kelvor::kExtVersion || dwExtHighVersion < kelvor::kExtVersion) {
        return LINEERR_INCOMPATIBLEAPIVERSION;
    }
    *lpdwExtVersion = kelvor::kExtVersion;
    return 0;
}

LONG lineClose(HLINE hLine) {
    Telephony& telephony = Telephony::instance();
    std::string device;
    {
        std::lock_guard<std::mutex> lock(telephony.mutex);
        const auto line = telephony.lines.find(hLine);
        if (line == telephony.lines.end()) {
            return LINEERR_INVALLINEHANDLE;
        }
        // Copied before the erase for the log line below, which is written outside the lock.
        device = line->second.device;
        telephony.lines.erase(line);
    }
    DeviceFolder::appendLog("tapi: close " + device);
    return 0;
}

LONG lineGetGeneralInfo(HLINE hLine, LPLINEGENERALINFO lpLineGeneralInfo) {
    kelvor::OpenLine line;
    if (!kelvor::findLine(hLine, line)) {
        return LINEERR_INVALLINEHANDLE;
    }
    if (lpLineGeneralInfo == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    const DWORD total = lpLineGeneralInfo->dwTotalSize;
    if (total < sizeof(LINEGENERALINFO)) {
        return LINEERR_STRUCTURETOOSMALL;
    }
    const kelvor::PhoneFile phone = kelvor::readPhoneFile();
    BYTE* const record = reinterpret_cast<BYTE*>(lpLineGeneralInfo);
    std::memset(record, 0, sizeof(LINEGENERALINFO));
    lpLineGeneralInfo->dwTotalSize = total;
    std::vector<kelvor::Placed> texts;
    // A text missing from the phone file is not placed at all, so its size stays 0 and the caller
    // can tell it from an empty string, which would still take 2 bytes for its end.
    if (!phone.imei.empty()) {
        texts.push_back({kelvor::withEnd(phone.imei), offsetof(LINEGENERALINFO, dwSerialNumberSize),
                         offsetof(LINEGENERALINFO, dwSerialNumberOffset)});
    }
    if (!phone.imsi.empty()) {
        texts.push_back({kelvor::withEnd(phone.imsi),
                         offsetof(LINEGENERALINFO, dwSubscriberNumberSize),
                         offsetof(LINEGENERALINFO, dwSubscriberNumberOffset)});
    }
    DWORD used = 0;
    lpLineGeneralInfo->dwNeededSize =
        kelvor::placeTexts(record, total, sizeof(LINEGENERALINFO), texts, used);
    lpLineGeneralInfo->dwUsedSize = used;
    // When the texts did not fit, their sizes and offsets are all 0 and there is nothing to
    // falsify; the caller is expected to ask again with dwNeededSize bytes.
    if (used < lpLineGeneralInfo->dwNeededSize) {
        return 0;
    }
    // A broken record: the text is said to lie just past the record's end.
    if (phone.corruptSerial && lpLineGeneralInfo->dwSerialNumberSize != 0) {
        // Only the offset is changed, not the size. With a fixed part of 40 bytes and a 15-digit
        // serial number as the sole text, its 32 bytes lie at 40 and used is 72; the offset then
        // says 72, so the stated text would cover 72 to 104.
        lpLineGeneralInfo->dwSerialNumberOffset = used;
    }
    if (phone.corruptSubscriber && lpLineGeneralInfo->dwSubscriberNumberSize != 0) {
        lpLineGeneralInfo->dwSubscriberNumberOffset = used;
    }
    return 0;
}

LONG lineGetRegisterStatus(HLINE hLine, LPDWORD lpdwRegStatus) {
    kelvor::OpenLine line;
    if (!kelvor::findLine(hLine, line)) {
        return LINEERR_INVALLINEHANDLE;
    }
    if (lpdwRegStatus == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    const kelvor::PhoneFile phone = kelvor::readPhoneFile();
    // On this failure the caller's variable is not written, so its old content must not be taken
    // for a state.
    if (!phone.registrationReadable) {
        return LINEERR_OPERATIONFAILED;
    }
    *lpdwRegStatus = phone.registration;
    return 0;
}

LONG tapiRequestMakeCall(LPCWSTR lpszDestAddress, LPCWSTR lpszAppName, LPCWSTR lpszCalledParty,
                         LPCWSTR lpszComment) {
    (void)lpszAppName;
    (void)lpszCalledParty;
    (void)lpszComment;
    const std::string number =
        lpszDestAddress == nullptr ? std::string() : kelvor::utf8Of(lpszDestAddress);
    // A null address has become an empty string and is refused with it. Line breaks are refused
    // because each call is recorded as one line, and a number containing a break would read as two
    // calls.
    if (number.empty() || number.find_first_of("\r\n") != std::string::npos) {
        return TAPIERR_INVALDESTADDRESS;
    }
    // No application or line handle is involved: the request is complete once recorded, and 0 says
    // that it was accepted, not that anyone answered.
    DeviceFolder::appendLine("log/calls", number);
    return 0;
}
