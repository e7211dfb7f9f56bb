// The Bluetooth utility library's radio mode and the GPS vendor library of the stand-in, both
// over the device folder's "bluetooth.txt" (BluetoothDevices).

#include <bthutil.h>
#include <gpsvendor.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/winapi/src/BluetoothDevices.h"
#include "platform/winapi/src/DeviceFolder.h"

namespace kelvor {
namespace {

constexpr size_t kAddressBytes = 6;
constexpr size_t kPortBytes = 8;

uint64_t addressOf(const BYTE* bytes) {
    uint64_t address = 0;
    for (size_t i = 0; i < kAddressBytes; ++i) {
        address = (address << 8) | bytes[i];
    }
    return address;
}

// The library's one search thread; a new search waits for the old one to end first.
class VendorSearch {
public:
    static VendorSearch& instance() {
        static VendorSearch search;
        return search;
    }

    // The last search is waited for when the library goes at the process's end, so that no
    // thread of it outlives the program.
    ~VendorSearch() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    void start(void* context, GpsVendorFoundProc found, GpsVendorFinishedProc finished) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable()) {
            thread_.join();
        }
        // The thread reads the folder of the caller's time: the list is taken here.
        std::vector<BluetoothDevices::Device> devices = BluetoothDevices::devices();
        const uint32_t delayMs = BluetoothDevices::vendorDelayMs();
        thread_ = std::thread([context, found, finished, delayMs, devices = std::move(devices)] {
            for (const BluetoothDevices::Device& device : devices) {
                if (delayMs > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                }
                BYTE address[kAddressBytes];
                for (size_t i = 0; i < kAddressBytes; ++i) {
                    address[i] = static_cast<BYTE>(device.address >> (8 * (kAddressBytes - 1 - i)));
                }
                if (found != nullptr) {
                    found(context, address, device.name.c_str());
                }
            }
            if (finished != nullptr) {
                finished(context);
            }
        });
    }

private:
    std::mutex mutex_;
    std::thread thread_;
};

}  // namespace
}  // namespace kelvor

int BthGetMode(DWORD* pdwMode) {
    if (pdwMode == nullptr) {
        return static_cast<int>(ERROR_INVALID_PARAMETER);
    }
    *pdwMode = kelvor::BluetoothDevices::readRadioMode();
    return static_cast<int>(ERROR_SUCCESS);
}

int BthSetMode(DWORD dwMode) {
    kelvor::BluetoothDevices::setRadioMode(dwMode);
    return static_cast<int>(ERROR_SUCCESS);
}

int GpsVendorInit(void* context, GpsVendorFoundProc found, GpsVendorFinishedProc finished) {
    const int32_t answer = kelvor::BluetoothDevices::vendorInitAnswer();
    if (answer != 1) {
        return answer;
    }
    kelvor::VendorSearch::instance().start(context, found, finished);
    return 1;
}

int GpsVendorRegisterPort(const BYTE* address, char* portName) {
    if (address == nullptr || portName == nullptr) {
        return 0;
    }
    std::memset(portName, 0, kelvor::kPortBytes);
    const uint64_t device = kelvor::addressOf(address);
    kelvor::DeviceFolder::appendLog("vendor: register " +
                                    kelvor::BluetoothDevices::addressText(device));
    const std::string port = kelvor::BluetoothDevices::registerPort(device);
    // A name of 8 characters or more fills the buffer without an end, as the library does.
    std::memcpy(portName, port.data(), std::min(port.size(), kelvor::kPortBytes));
    return port.empty() ? 0 : 1;
}

int GpsVendorOnSelect(void* context, const BYTE* address) {
    (void)context;
    if (address == nullptr) {
        return 0;
    }
    kelvor::DeviceFolder::appendLog("vendor: select " +
                                    kelvor::BluetoothDevices::addressText(kelvor::addressOf(address)));
    return 1;
}
