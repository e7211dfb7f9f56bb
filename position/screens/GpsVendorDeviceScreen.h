#pragma once
// The Bluetooth GPS receivers that the GPS vendor library finds; the chosen one is told to the
// library and stored as kind 2 with its address as a decimal number, for which the library
// makes the virtual serial port that the reader opens. The library reports devices on its own
// thread through the embedded access object, which hands copies to the screen's current
// search record; once the screen goes, the callbacks have no effect.

#include <cstdint>
#include <memory>
#include <mutex>

#include "position/GpsVendorPort.h"
#include "position/screens/GpsDeviceListScreen.h"

namespace kelvor {

class GpsVendorDeviceScreen final : public GpsDeviceListScreen {
public:
    static constexpr int32_t kSourceKind = 2;

    explicit GpsVendorDeviceScreen(NavigatorCore& owner);
    ~GpsVendorDeviceScreen() override;

    // The library's search is started on the window thread (Init only starts it); nothing runs
    // on the search thread.
    SearchJob searchJob() override { return SearchJob(); }
    int32_t sourceKind() const override { return kSourceKind; }
    // OnSelect, then the decimal 48-bit address is stored.
    void deviceChosen(GpsDeviceEntry& entry) override;

    bool waitCursorShown() const { return cursorShown_; }

protected:
    // A device found again by name keeps its entry with the latest address.
    void takeFound(GpsSearchHandOver::Found& found) override;
    void onSearchStarted(const std::shared_ptr<GpsSearchHandOver>& record) override;
    void onVendorFinished() override;

private:
    class ScreenPort final : public GpsVendorPort {
    public:
        void setRecord(const std::shared_ptr<GpsSearchHandOver>& record);
        void onSearchFinished() override;
        void onDeviceFound(const Address& address, const char* name) override;

    private:
        std::mutex mutex_;
        std::shared_ptr<GpsSearchHandOver> record_;
    };

    void restoreCursor();

    ScreenPort port_;
    uintptr_t previousCursor_ = 0;
    bool cursorShown_ = false;
};

}  // namespace kelvor
