#pragma once
// An open serial port: the terminal or file the device folder maps its name to, with the line
// settings and read time-outs Windows keeps for a port. A file is a receiver's capture, sent as
// the receiver sent it (CaptureReplay). A port is open once at a time; closing its handle ends
// a read in progress and frees the name for the next open.

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/winapi/src/CaptureReplay.h"
#include "platform/winapi/src/KernelObject.h"
#include "platform/winapi/src/PosixDescriptor.h"

namespace kelvor {

class SerialPort final : public KernelObject {
public:
    ~SerialPort() override;

    // The port called name ("COM4:"); null with the last error set when it is not mapped,
    // cannot be opened or is open already.
    static std::shared_ptr<SerialPort> open(const std::string& name);

    void handleClosed() override;
    BOOL read(void* buffer, DWORD size, DWORD& got) override;

    void state(DCB& dcb);
    [[nodiscard]] bool setState(const DCB& dcb);
    void timeouts(COMMTIMEOUTS& timeouts);
    void setTimeouts(const COMMTIMEOUTS& timeouts);

private:
    SerialPort(std::string name, std::unique_ptr<PosixDescriptor> io);
    void releaseName();

    const std::string name_;
    // Only one thread reads at a time; any thread may wake it.
    const std::unique_ptr<PosixDescriptor> io_;
    // Over io_ when it is a regular file; null for a terminal.
    const std::unique_ptr<CaptureReplay> replay_;
    std::mutex settingsMutex_;
    DCB dcb_{};
    COMMTIMEOUTS timeouts_{};
    bool nameHeld_ = true;
};

}  // namespace kelvor
