/*
 * Opens the device folder's serial ports and reads from them by Windows' time-out rules. open
 * claims the upper-case name in OpenPorts, opens the mapped target and hands both to a SerialPort,
 * which gives the name back when its handle closes or, failing that, when it is destroyed. read
 * goes through the CaptureReplay for a regular file and straight to the descriptor otherwise.
 * settingsMutex_ guards the line settings, the time-outs and the name's release, and is not held
 * while a read waits.
 */
#include "platform/winapi/src/SerialPort.h"

#include "platform/winapi/src/DeviceFolder.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

namespace kelvor {
namespace {

// Changes ASCII letters only, so that "com4:" and "COM4:" claim the same entry in OpenPorts.
std::string upper(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return result;
}

// Names of the ports open in this process.
class OpenPorts {
public:
    static OpenPorts& instance() {
        static OpenPorts* const ports = new OpenPorts();
        return *ports;
    }
    // True when the name was free; the test and the claim are one step under the mutex, so of two
    // threads opening a port only one gets it.
    bool take(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        return names_.insert(name).second;
    }
    void give(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        names_.erase(name);
    }

private:
    std::mutex mutex_;
    std::set<std::string> names_;
};

DWORD errorOf(PosixDescriptor::Status status) {
    switch (status) {
        case PosixDescriptor::Status::NotFound:
            return ERROR_FILE_NOT_FOUND;
        case PosixDescriptor::Status::AccessDenied:
            return ERROR_ACCESS_DENIED;
        case PosixDescriptor::Status::Woken:
            return ERROR_OPERATION_ABORTED;
        default:
            return ERROR_DEVICE_NOT_CONNECTED;
    }
}

}  // namespace

// Expects the name already claimed in OpenPorts, in upper case. The settings start at 9600 baud, 8
// data bits, no parity, one stop bit; the speed is replaced when the descriptor reports one.
SerialPort::SerialPort(std::string name, std::unique_ptr<PosixDescriptor> io)
    : name_(std::move(name)),
      io_(std::move(io)),
      replay_(io_->isRegularFile() ? std::make_unique<CaptureReplay>(*io_) : nullptr) {
    dcb_.DCBlength = sizeof(DCB);
    dcb_.BaudRate = CBR_9600;
    dcb_.fBinary = 1;
    dcb_.ByteSize = 8;
    dcb_.Parity = NOPARITY;
    dcb_.StopBits = ONESTOPBIT;
    uint32_t baud = 0;
    if (io_->lineSpeed(baud)) {
        dcb_.BaudRate = baud;
    }
}

SerialPort::~SerialPort() { releaseName(); }

std::shared_ptr<SerialPort> SerialPort::open(const std::string& name) {
    std::string target;
    if (!DeviceFolder::findPort(name, target)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    const std::string key = upper(name);
    if (!OpenPorts::instance().take(key)) {
        // A serial port has one user at a time.
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // From here on each failure must give the name back, or the port would stay taken for the life
    // of the process.
    std::unique_ptr<PosixDescriptor> io = PosixDescriptor::create();
    if (io == nullptr) {
        OpenPorts::instance().give(key);
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
    }
    const PosixDescriptor::Status status = io->openForReading(target);
    if (status != PosixDescriptor::Status::Ok) {
        OpenPorts::instance().give(key);
        SetLastError(errorOf(status));
        return nullptr;
    }
    return std::shared_ptr<SerialPort>(new SerialPort(key, std::move(io)));
}

void SerialPort::releaseName() {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    // Runs at both close and destruction. The flag makes the second call do nothing; otherwise it
    // could free a name that a newer open has claimed since.
    if (nameHeld_) {
        OpenPorts::instance().give(name_);
        nameHeld_ = false;
    }
}

void SerialPort::handleClosed() {
    // Ends a waiting read, which then fails with ERROR_OPERATION_ABORTED.
    io_->wake();
    releaseName();
}

// Returns TRUE with the bytes so far, perhaps none, when the time runs out. The time-outs are
// copied once at the start, so a change during the read counts from the next one.
BOOL SerialPort::read(void* buffer, DWORD size, DWORD& got) {
    got = 0;
    COMMTIMEOUTS t;
    timeouts(t);
    // -1 waits without limit.
    int64_t firstWaitMs = -1;
    int64_t totalMs = -1;
    int64_t intervalMs = -1;
    bool oneRead = false;
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
        t.ReadTotalTimeoutConstant == 0) {
        // Takes what is there at once, without waiting.
        firstWaitMs = 0;
        oneRead = true;
    } else if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
               t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD) {
        // Waits up to the constant for the first bytes, then returns with what that one read gave.
        firstWaitMs = t.ReadTotalTimeoutConstant;
        oneRead = true;
    } else {
        if (t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0) {
            // A multiplier of 10 and a constant of 100 give a read of 20 bytes 300 ms in all.
            totalMs = static_cast<int64_t>(t.ReadTotalTimeoutMultiplier) * size +
                      t.ReadTotalTimeoutConstant;
        }
        if (t.ReadIntervalTimeout != 0) {
            intervalMs = t.ReadIntervalTimeout;
        }
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    const auto start = std::chrono::steady_clock::now();
    while (got < size) {
        // The interval limit starts only after the first bytes; until then only the total, if set,
        // bounds the wait.
        int64_t waitMs = got == 0 ? firstWaitMs : intervalMs;
        if (totalMs >= 0) {
            const int64_t spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
            const int64_t left = std::max<int64_t>(0, totalMs - spent);
            // With an interval of 50 ms and 30 ms left of the total, the wait is 30 ms; without an
            // interval it is all that is left.
            waitMs = waitMs < 0 ? left : std::min(waitMs, left);
        }
        const int32_t wait = static_cast<int32_t>(std::min<int64_t>(waitMs, INT32_MAX));
        size_t count = 0;
        const PosixDescriptor::Status status =
            replay_ != nullptr ? replay_->read(bytes + got, size - got, wait, count)
                               : io_->read(bytes + got, size - got, wait, count);
        if (status == PosixDescriptor::Status::TimedOut) {
            break;
        }
        if (status != PosixDescriptor::Status::Ok) {
            SetLastError(errorOf(status));
            return FALSE;
        }
        got += static_cast<DWORD>(count);
        if (oneRead) {
            break;
        }
    }
    return TRUE;
}

void SerialPort::state(DCB& dcb) {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    dcb = dcb_;
}

bool SerialPort::setState(const DCB& dcb) {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    // Any other value, such as ONE5STOPBITS, is passed on as 0.
    const int32_t stopBits = dcb.StopBits == TWOSTOPBITS ? 2 : (dcb.StopBits == ONESTOPBIT ? 1 : 0);
    if (!io_->setLine(dcb.BaudRate, dcb.ByteSize, dcb.Parity, stopBits)) {
        return false;
    }
    // Stored only once the line has taken the settings, so after a refusal state still answers the
    // former ones.
    dcb_ = dcb;
    dcb_.DCBlength = sizeof(DCB);
    return true;
}

void SerialPort::timeouts(COMMTIMEOUTS& timeouts) {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    timeouts = timeouts_;
}

void SerialPort::setTimeouts(const COMMTIMEOUTS& timeouts) {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    timeouts_ = timeouts;
}

}  // namespace kelvor
