/*
 * Asks the radio layer for the current cell tower and turns its asynchronous answer into a
 * blocking call. The constructor loads the library and registers this object as the callback
 * parameter; a failed step leaves client_ null, and queries are then refused. A query sends the
 * command and sleeps on the event until the callback has copied a matching answer and set it. The
 * fields are then picked by their validity bits and written as decimal texts.
 */
#include "platform/wince/RilCellInfo.h"

#include <cstring>
#include <string>

namespace kelvor {
namespace {

constexpr uint32_t kNoCell = 0xffffffffu;
constexpr uint32_t kShortCellLimit = 0x10000;

String decimal(uint32_t value) { return String(std::to_string(value).c_str()); }

}  // namespace

RilCellInfo::RilCellInfo() {
    InitializeCriticalSection(&lock_);
    library_ = LoadLibraryW(u"ril.dll");
    if (library_ == nullptr) {
        return;
    }
    const auto initialize = reinterpret_cast<RIL_InitializeProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(library_, "RIL_Initialize")));
    getCellTowerInfo_ = reinterpret_cast<RIL_GetCellTowerInfoProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(library_, "RIL_GetCellTowerInfo")));
    deinitialize_ = reinterpret_cast<RIL_DeinitializeProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(library_, "RIL_Deinitialize")));
    if (initialize == nullptr || getCellTowerInfo_ == nullptr || deinitialize_ == nullptr) {
        return;
    }
    // Auto-reset and initially unset: one finished wait consumes the signal.
    event_ = CreateEventW(nullptr, FALSE, FALSE, u"RilEvent");
    if (event_ == nullptr) {
        return;
    }
    HRIL client = nullptr;
    if (initialize(1, &RilCellInfo::onResult, &RilCellInfo::onNotify, kNotificationClasses,
                   reinterpret_cast<DWORD_PTR>(this), &client) < 0) {
        return;
    }
    client_ = client;
}

RilCellInfo::~RilCellInfo() {
    // The client goes first, while the library holding deinitialize_ is still loaded; the event
    // and the lock, which the result callback uses, go after it.
    if (client_ != nullptr) {
        (void)deinitialize_(client_);
    }
    if (library_ != nullptr) {
        FreeLibrary(library_);
    }
    if (event_ != nullptr) {
        CloseHandle(event_);
    }
    DeleteCriticalSection(&lock_);
}

bool RilCellInfo::query(DeviceServices::CellTexts& texts) {
    if (!ready()) {
        return false;
    }
    EnterCriticalSection(&lock_);
    if (running_) {
        LeaveCriticalSection(&lock_);
        return false;
    }
    running_ = true;
    answered_ = false;
    // An answer that came too late for the last query may have left the event set.
    ResetEvent(event_);
    const HRESULT id = getCellTowerInfo_(client_);
    commandId_ = id;
    LeaveCriticalSection(&lock_);
    // A failed command has no answer to wait for. The lock must be free during the wait, because
    // takeResult needs it to deliver.
    if (id > 0) {
        (void)WaitForSingleObject(event_, kWaitMs);
    }

    EnterCriticalSection(&lock_);
    // answered_ decides, not the outcome of the wait: after a timeout or an unusable answer the
    // cell is all zeros, and the texts read "0".
    const Cell cell = answered_ ? cellOf(answer_) : Cell();
    if (answered_) {
        std::memset(&answer_, 0, sizeof answer_);
        answered_ = false;
    }
    // From here takeResult drops a late answer, and another query may start.
    running_ = false;
    commandId_ = -1;
    LeaveCriticalSection(&lock_);

    texts[0] = String(u"");
    texts[1] = String(u"");
    texts[DeviceServices::kCellMcc] = decimal(cell.countryCode);
    texts[DeviceServices::kCellMnc] = decimal(cell.networkCode);
    texts[DeviceServices::kCellLac] = decimal(cell.areaCode);
    texts[DeviceServices::kCellId] = decimal(cell.cellId);
    texts[DeviceServices::kCellIdFull] = decimal(cell.fullCellId);
    // Both ids are needed: 0x10000 has low bits of 0 but is still a known cell.
    return cell.cellId != 0 || cell.fullCellId != 0;
}

RilCellInfo::Cell RilCellInfo::cellOf(const RILCELLTOWERINFO& info) {
    Cell cell;
    if ((info.dwParams & RIL_PARAM_CTI_MOBILECOUNTRYCODE) != 0) {
        cell.countryCode = info.dwMobileCountryCode;
    }
    if ((info.dwParams & RIL_PARAM_CTI_MOBILENETWORKCODE) != 0) {
        cell.networkCode = info.dwMobileNetworkCode;
    }
    if ((info.dwParams & RIL_PARAM_CTI_LOCATIONAREACODE) != 0) {
        cell.areaCode = info.dwLocationAreaCode;
    }
    if ((info.dwParams & RIL_PARAM_CTI_CELLID) != 0) {
        cell.cellId = info.dwCellID;
    }
    // Tested before the limit, which this value exceeds as well. Otherwise 0x0123abcd gives the
    // full id 0x0123abcd and the short id 0xabcd, while 0x1234 leaves the full id 0.
    if (cell.cellId == kNoCell) {
        cell.cellId = 0;
    } else if (cell.cellId >= kShortCellLimit) {
        cell.fullCellId = cell.cellId;
        cell.cellId &= 0xffff;
    }
    return cell;
}

void CALLBACK RilCellInfo::onResult(DWORD code, HRESULT commandId, const void* data, DWORD size,
                                    DWORD_PTR param) {
    (void)code;
    reinterpret_cast<RilCellInfo*>(param)->takeResult(commandId, data, size);
}

void CALLBACK RilCellInfo::onNotify(DWORD code, const void* data, DWORD size, DWORD_PTR param) {
    (void)code;
    (void)data;
    (void)size;
    (void)param;
}

void RilCellInfo::takeResult(HRESULT commandId, const void* data, DWORD size) {
    EnterCriticalSection(&lock_);
    if (running_ && commandId == commandId_) {
        if (size == kAnswerBytes && data != nullptr) {
            std::memcpy(&answer_, data, sizeof answer_);
            answered_ = true;
        }
        // Set even when the answer has the wrong size, so that the query ends at once instead of
        // waiting out kWaitMs.
        SetEvent(event_);
    }
    LeaveCriticalSection(&lock_);
}

}  // namespace kelvor
