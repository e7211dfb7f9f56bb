// The cell tower the phone is camped on, asked of the radio interface layer ("ril.dll"): the
// library is loaded and a client registered for the object's life; a query sends the command and
// waits for its answer, which the layer delivers on its own thread.
#pragma once

#include <ril.h>
#include <windows.h>

#include <cstdint>

#include "platform/DeviceServices.h"

namespace kelvor {

class RilCellInfo {
public:
    static constexpr DWORD kAnswerBytes = sizeof(RILCELLTOWERINFO);
    static constexpr DWORD kWaitMs = 60000;
    static constexpr DWORD kNotificationClasses = 0xff0000;

    // The numbers a cell tower answer gives (0 for a field it lacks).
    struct Cell {
        uint32_t countryCode = 0;
        uint32_t networkCode = 0;
        uint32_t areaCode = 0;
        uint32_t cellId = 0;
        uint32_t fullCellId = 0;
    };

    RilCellInfo();
    ~RilCellInfo();
    RilCellInfo(const RilCellInfo&) = delete;
    RilCellInfo& operator=(const RilCellInfo&) = delete;

    // Whether the library, its calls, the event and the client are all there.
    bool ready() const { return client_ != nullptr; }
    // Asks for the cell tower and fills the texts: two empty ones, then the country, network
    // and area codes, the cell id and the full cell id in decimal. True when a cell id is
    // known; false also when a query already runs or the layer cannot be asked.
    bool query(DeviceServices::CellTexts& texts);

    // The fields of an answer by its parameter bits. A cell id of 0x10000 or more goes whole to
    // the full cell id and its low 16 bits to the cell id; 0xffffffff (no cell) gives 0 to both.
    static Cell cellOf(const RILCELLTOWERINFO& info);

private:
    static void CALLBACK onResult(DWORD code, HRESULT commandId, const void* data, DWORD size,
                                  DWORD_PTR param);
    static void CALLBACK onNotify(DWORD code, const void* data, DWORD size, DWORD_PTR param);
    void takeResult(HRESULT commandId, const void* data, DWORD size);

    HMODULE library_ = nullptr;
    RIL_GetCellTowerInfoProc getCellTowerInfo_ = nullptr;
    RIL_DeinitializeProc deinitialize_ = nullptr;
    HANDLE event_ = nullptr;
    HRIL client_ = nullptr;

    // The running flag, the command id and the answer are shared with the layer's thread: the
    // lock guards them, and a query holds it from before its command until the id is kept, so
    // that an answer that comes at once is not taken for another command's.
    CRITICAL_SECTION lock_;
    bool running_ = false;
    HRESULT commandId_ = -1;
    bool answered_ = false;
    RILCELLTOWERINFO answer_{};
};

}  // namespace kelvor
