/*
 * Answers Bluetooth questions from the lines of "bluetooth.txt". The device list and the vendor
 * values are read from the file again on each call, while the radio line is read once per folder
 * and then lives on in FolderState. That state, which also holds the RegisterPort counts, sits in
 * one process-wide map keyed by the folder's path and guarded by one mutex. Switching the radio on
 * starts a countdown that later mode reads use up.
 */
#include "platform/winapi/src/BluetoothDevices.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/winapi/src/DeviceFolder.h"

namespace kelvor {
namespace {

constexpr uint32_t kRadioOnMode = 1;
constexpr int32_t kNeverOn = -1;

struct RadioLine {
    bool present = false;
    uint32_t mode = kRadioOnMode;
    int32_t polls = 0;  // kNeverOn: never comes on
};

struct FolderState {
    bool radioRead = false;
    uint32_t radioMode = kRadioOnMode;
    // Reads that still give 0 after the radio was switched on; kNeverOn for ever.
    int32_t pollsLeft = 0;
    int32_t pollsAfterSwitch = 0;
    std::map<uint64_t, int32_t> registerCalls;
};

// The one instance is allocated and not deleted, so it stays usable while other static objects are
// destroyed at exit.
class States {
public:
    static States& instance() {
        static States* const states = new States();
        return *states;
    }
    std::mutex mutex;
    std::map<std::string, FolderState> byFolder;
};

// The number after the first word of the line of kind; fallback without the line.
int64_t numberOf(const std::string& kind, int64_t fallback) {
    // A later line of the same kind overrides an earlier one; a line whose number does not parse
    // leaves the value as it was.
    int64_t value = fallback;
    DeviceFolder::forEachLine("bluetooth.txt", [&](const std::string& line, const std::string& word,
                                                   std::istream& words) {
        (void)line;
        int64_t read = 0;
        if (word == kind && words >> read) {
            value = read;
        }
    });
    return value;
}

RadioLine radioLine() {
    RadioLine radio;
    DeviceFolder::forEachLine("bluetooth.txt", [&](const std::string& line, const std::string& kind,
                                                   std::istream& words) {
        (void)line;
        uint32_t mode = 0;
        std::string polls;
        if (kind != "radio" || !(words >> mode)) {
            return;
        }
        radio.present = true;
        radio.mode = mode;
        // Reset for each radio line, so that a later line without a count does not inherit an
        // earlier line's.
        radio.polls = 0;
        if (words >> polls) {
            radio.polls = polls == "never" ? kNeverOn : std::atoi(polls.c_str());
        }
    });
    return radio;
}

// The caller holds states.mutex, and the reference may be used only while it does. The first call
// for a folder copies the radio line; later edits of that line have no effect there. pollsLeft
// stays 0, so a radio that the file starts switched on reads as on at once.
FolderState& stateLocked(States& states) {
    FolderState& state = states.byFolder[DeviceFolder::path()];
    if (!state.radioRead) {
        const RadioLine radio = radioLine();
        state.radioRead = true;
        state.radioMode = radio.mode;
        state.pollsAfterSwitch = radio.polls;
    }
    return state;
}

}  // namespace

std::vector<BluetoothDevices::Device> BluetoothDevices::devices() {
    std::vector<Device> found;
    DeviceFolder::forEachLine("bluetooth.txt", [&](const std::string& line, const std::string& kind,
                                                   std::istream& words) {
        std::string address;
        Device device;
        if (kind != "device" || !(words >> address) ||
            !DeviceFolder::parseBluetoothAddress(address, device.address)) {
            return;
        }
        // Cut from the raw line, since reading with >> would end the name at its first blank.
        device.name = DeviceFolder::restOf(DeviceFolder::restOf(line, kind), address);
        found.push_back(device);
    });
    return found;
}

std::string BluetoothDevices::registerPort(uint64_t address) {
    std::string port;
    DeviceFolder::forEachLine("bluetooth.txt", [&](const std::string& line, const std::string& kind,
                                                   std::istream& words) {
        (void)line;
        std::string text;
        std::string name;
        uint64_t lineAddress = 0;
        if (kind == "vendorport" && words >> text >> name &&
            DeviceFolder::parseBluetoothAddress(text, lineAddress) && lineAddress == address) {
            port = name;
        }
    });
    // A device without a port returns before the count, so its calls use up no empty answers.
    if (port.empty()) {
        return port;
    }
    const int64_t empties = numberOf("vendorempty", 0);
    States& states = States::instance();
    std::lock_guard<std::mutex> lock(states.mutex);
    int32_t& calls = stateLocked(states).registerCalls[address];
    // With "vendorempty 2" the first two calls for an address return nothing and the third returns
    // the port. The count stops at the limit, and each address has its own.
    if (calls < empties) {
        ++calls;
        return std::string();
    }
    return port;
}

int32_t BluetoothDevices::vendorInitAnswer() {
    return static_cast<int32_t>(numberOf("vendorinit", 1));
}

uint32_t BluetoothDevices::vendorDelayMs() {
    const int64_t delay = numberOf("vendordelay", 0);
    // A delay out of range counts as none rather than being clamped: 60000 stays, 60001 gives 0.
    return delay < 0 || delay > 60000 ? 0 : static_cast<uint32_t>(delay);
}

uint32_t BluetoothDevices::readRadioMode() {
    States& states = States::instance();
    std::lock_guard<std::mutex> lock(states.mutex);
    FolderState& state = stateLocked(states);
    // Tested before the countdown, because kNeverOn is negative and would otherwise fall through
    // to the mode.
    if (state.pollsLeft == kNeverOn) {
        return 0;
    }
    if (state.pollsLeft > 0) {
        --state.pollsLeft;
        return 0;
    }
    return state.radioMode;
}

void BluetoothDevices::setRadioMode(uint32_t mode) {
    {
        States& states = States::instance();
        std::lock_guard<std::mutex> lock(states.mutex);
        FolderState& state = stateLocked(states);
        // Only a change from 0 to another mode starts the countdown. With a count of 2, the next
        // two reads give 0 and the third gives the mode. Any other set clears the countdown, so
        // its mode shows at the next read.
        const bool switchedOn = state.radioMode == 0 && mode != 0;
        state.radioMode = mode;
        state.pollsLeft = switchedOn ? state.pollsAfterSwitch : 0;
    }
    // Written after the block above has released the mutex, so that the file work does not hold up
    // other callers.
    DeviceFolder::appendLog("bluetooth: set mode " + std::to_string(mode));
}

std::string BluetoothDevices::addressText(uint64_t address) {
    char text[16];
    // The mask limits the text to 12 digits, which fit the buffer with their terminator. Leading
    // zeros are kept: 0x1A2B gives "000000001A2B".
    std::snprintf(text, sizeof text, "%012llX",
                  static_cast<unsigned long long>(address & 0xffffffffffffull));
    return text;
}

}  // namespace kelvor
