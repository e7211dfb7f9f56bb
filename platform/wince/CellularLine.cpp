/*
 * Finds one named telephony device through TAPI, opens its line and reads texts and states from
 * it. The constructor starts the session and the other calls depend on flags it and open leave
 * behind, so a failed step makes later ones return false or a null text. Variable-sized answers go
 * through readRecord, which retries with a larger buffer, and then recordText, which cuts a text
 * out after checking its bounds. The general information and registration state need open first,
 * since they use the line handle.
 */
#include "platform/wince/CellularLine.h"

#include <cstring>

namespace kelvor {
namespace {

constexpr const char16_t* kCellularLineName = u"Cellular Line";
// The largest record asked for: the phone's records are a few hundred bytes.
constexpr DWORD kMaxRecordBytes = 64 * 1024;

// A record of at least fixed bytes with its total size set, ready to be filled.
std::vector<BYTE> emptyRecord(DWORD bytes) {
    // TAPI reads the buffer's size from its first field, so the size must be written before each
    // call.
    std::vector<BYTE> record(bytes, 0);
    std::memcpy(record.data(), &bytes, sizeof bytes);
    return record;
}

// The record's needed and used sizes (its second and third fields).
DWORD neededOf(const std::vector<BYTE>& record) {
    // Copied out rather than read through a cast, so the byte buffer needs no particular
    // alignment. The record must hold at least three DWORDs, which the fixed parts passed to
    // readRecord do.
    DWORD needed = 0;
    std::memcpy(&needed, record.data() + sizeof(DWORD), sizeof needed);
    return needed;
}

DWORD usedOf(const std::vector<BYTE>& record) {
    DWORD used = 0;
    std::memcpy(&used, record.data() + 2 * sizeof(DWORD), sizeof used);
    return used;
}

// Calls fill(record) with room for the fixed part and some text, then once more with the
// room the answer said it needs; false when a call fails or the answer will not fit.
template <class Fill>
bool readRecord(DWORD fixed, DWORD firstRoom, Fill fill, std::vector<BYTE>& record) {
    record = emptyRecord(fixed + firstRoom);
    if (fill(record.data()) != 0) {
        return false;
    }
    // TAPI can succeed with a record too small for its texts and say here how much it wanted, so a
    // zero result alone does not mean that the record is whole.
    const DWORD needed = neededOf(record);
    if (needed <= record.size()) {
        return true;
    }
    if (needed > kMaxRecordBytes) {
        return false;
    }
    // A fresh zeroed record, so that the new total size is set and nothing of the first answer
    // remains. It is larger than the first, so the fixed part still fits.
    record = emptyRecord(needed);
    return fill(record.data()) == 0;
}

}  // namespace

// Failure is not thrown but kept in initialized_, which the lookups test. devices_ receives the
// number of line devices.
CellularLine::CellularLine(const char16_t* applicationName) {
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof(params);
    // With event notification TAPI needs no callback, which is why null is passed for it below.
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    DWORD version = kApiVersion;
    initialized_ = lineInitializeEx(&app_, nullptr, nullptr, applicationName, &devices_, &version,
                                    &params) == 0;
}

// Goes in the reverse order of acquiring: the line belongs to the session, so it is closed before
// the session is shut down.
CellularLine::~CellularLine() {
    if (opened_) {
        (void)lineClose(line_);
    }
    if (initialized_) {
        (void)lineShutdown(app_);
    }
    if (cellcore_ != nullptr) {
        FreeLibrary(cellcore_);
    }
}

// Writes device only when the name matches; on false the caller's value is unchanged.
bool CellularLine::findLineDevice(DWORD& device) {
    if (!initialized_) {
        return false;
    }
    const String wanted(kCellularLineName);
    for (DWORD id = 0; id < devices_; ++id) {
        DWORD version = 0;
        LINEEXTENSIONID extension{};
        // The lowest and highest accepted versions are the same, so a device that cannot speak
        // exactly kApiVersion is skipped, and the search goes on with the next.
        if (lineNegotiateAPIVersion(app_, id, kApiVersion, kApiVersion, &version, &extension) !=
            0) {
            continue;
        }
        std::vector<BYTE> record;
        const auto fill = [this, id](BYTE* bytes) {
            return lineGetDevCaps(app_, id, kApiVersion, 0, reinterpret_cast<LPLINEDEVCAPS>(bytes));
        };
        if (!readRecord(sizeof(LINEDEVCAPS), 256, fill, record)) {
            continue;
        }
        LINEDEVCAPS caps;
        std::memcpy(&caps, record.data(), sizeof caps);
        if (recordText(record, usedOf(record), caps.dwLineNameSize, caps.dwLineNameOffset)
                .equals(wanted)) {
            device = id;
            return true;
        }
    }
    return false;
}

String CellularLine::addressText(DWORD device) {
    std::vector<BYTE> record;
    const auto fill = [this, device](BYTE* bytes) {
        return lineGetAddressCaps(app_, device, 0, kApiVersion, 0,
                                  reinterpret_cast<LPLINEADDRESSCAPS>(bytes));
    };
    if (!initialized_ || !readRecord(sizeof(LINEADDRESSCAPS), 128, fill, record)) {
        return String();
    }
    LINEADDRESSCAPS caps;
    std::memcpy(&caps, record.data(), sizeof caps);
    return recordText(record, usedOf(record), caps.dwAddressSize, caps.dwAddressOffset);
}

bool CellularLine::open() {
    DWORD device = 0;
    // Covers two cases with one result: an open line answers true without being opened again, and
    // a missing device answers false because opened_ is still false.
    if (opened_ || !findLineDevice(device)) {
        return opened_;
    }
    if (lineOpen(app_, device, &line_, kApiVersion, 0, 0, LINECALLPRIVILEGE_OWNER, kMediaModes,
                 nullptr) != 0) {
        return false;
    }
    // Set before the extended version is agreed, so the destructor closes the line even if that
    // step fails.
    opened_ = true;
    DWORD extVersion = 0;
    return lineNegotiateExtVersion(app_, device, kApiVersion, kExtVersion, kExtVersion,
                                   &extVersion) == 0;
}

FARPROC CellularLine::extendedCall(WORD ordinal) {
    // Loaded at the first use and kept until the destructor, since the returned addresses are
    // valid only while the library is loaded. After a failed load the next call tries again.
    if (cellcore_ == nullptr) {
        cellcore_ = LoadLibraryW(u"cellcore.dll");
    }
    // GetProcAddress takes an ordinal in place of a name when it is passed as a pointer whose
    // value fits in the low word.
    return cellcore_ == nullptr
               ? nullptr
               : GetProcAddress(cellcore_,
                                reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ordinal)));
}

bool CellularLine::readGeneralInfo(String& serial, String& subscriber) {
    // Cleared before anything can fail, so a false return never leaves old numbers with the
    // caller.
    serial = String();
    subscriber = String();
    const auto call = reinterpret_cast<LineGetGeneralInfoProc>(
        reinterpret_cast<void (*)()>(extendedCall(kLineGetGeneralInfoOrdinal)));
    if (!opened_ || call == nullptr) {
        return false;
    }
    // Asked first for the size the whole record needs, then read whole.
    std::vector<BYTE> record;
    const auto fill = [this, call](BYTE* bytes) {
        return call(line_, reinterpret_cast<LPLINEGENERALINFO>(bytes));
    };
    if (!readRecord(sizeof(LINEGENERALINFO), 0, fill, record)) {
        return false;
    }
    LINEGENERALINFO info;
    std::memcpy(&info, record.data(), sizeof info);
    const DWORD used = usedOf(record);
    serial = recordText(record, used, info.dwSerialNumberSize, info.dwSerialNumberOffset);
    subscriber =
        recordText(record, used, info.dwSubscriberNumberSize, info.dwSubscriberNumberOffset);
    return true;
}

bool CellularLine::readRegistrationState(DWORD& state) {
    const auto call = reinterpret_cast<LineGetRegisterStatusProc>(
        reinterpret_cast<void (*)()>(extendedCall(kLineGetRegisterStatusOrdinal)));
    // The tests run left to right, so the call is made only with an open line and a found
    // function.
    return opened_ && call != nullptr && call(line_, &state) == 0;
}

String CellularLine::recordText(const std::vector<BYTE>& record, DWORD used, DWORD size,
                                DWORD offset) {
    // The used size comes from the answer itself, so it is held to the real buffer length.
    const uint64_t valid = used < record.size() ? used : record.size();
    // Added in 64 bits, because a 32-bit sum could wrap: offset 0xFFFFFFF0 plus size 0x20 would
    // become 0x10 and pass.
    if (size < sizeof(char16_t) || static_cast<uint64_t>(offset) + size > valid) {
        return String();
    }
    // An odd last byte is dropped: a size of 15 gives 7 units.
    std::vector<char16_t> units(size / sizeof(char16_t));
    std::memcpy(units.data(), record.data() + offset, units.size() * sizeof(char16_t));
    size_t length = 0;
    // The text ends at the first zero unit or at the end of the field, so a terminator is allowed
    // but not required.
    while (length < units.size() && units[length] != u'\0') {
        ++length;
    }
    return length == 0 ? String() : String(units.data(), 0, static_cast<int32_t>(length));
}

}  // namespace kelvor
