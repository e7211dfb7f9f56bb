// The core's second platform interface: device identity, names, backlight, input panel,
// memory, sound format, language, cell information and the configured GPS reader.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "platform/DeviceEntry.h"

namespace kelvor {

class PositionSource;

// The core names these operations by what it asks; the phone layer by its slots, some of them
// unnamed. One interface serves both:
//
// | Here                   | The core                  | The phone layer            | Choice |
// |------------------------|---------------------------|----------------------------|-------------------------|
// | GetDeviceText          | GetDeviceText             | slot 3, an empty text      | same
// operation          | | LeaveScreenAction      | LeaveScreenAction (value) | slot 5, answers 0 |
// same; nothing answered  | | GetIdentityEntries     | (kinds, texts, capacity   | (kinds, texts) →
// count     | a list of at most       | |                        | 10) → count               | |
// kMaxEntries entries     | | GetSoundFormat         | (ids, texts, 10) → count  | five pairs | the
// same list form      | | CreateGpsReader        | "the configured reader"   | slot 9 | the caller
// owns it      | | HasInputPanel          | "reports an input panel"  | slot 15, true | named | |
// ResetData              | ResetData                 | slot 16, nothing           | same operation
// | | GetDisplayDpi          | GetScreenDepth, "display  | GetDisplayDpi, slot 18     | one
// operation: the mean | |                        | scale", 100 before asked  | | dots per inch | |
// GetDeviceCheck         | GetDeviceCheck            | slot 19, 0                 | same operation
// | | GetDeviceInfoWord      | GetDeviceInfoWord         | slot 20, 0                 | same
// operation          | | GetDeviceInfoByte      | GetDeviceInfoByte         | slot 21, 0 | same
// operation          | | HasListCapability      | a list screen's device    | slot 22, 0 | named |
// |                        | flag                      |                            | | |
// GetDeviceCode          | GetDeviceCode, 12 before  | slot 24, 34                | same operation
// | |                        | asked                     |                            | | |
// GetCellInfo            | GetIdentityTexts (seven   | GetCellInfo (seven texts)  | one operation |
// |                        | texts) → true on success  | → true with a cell id      | | | — | — |
// slots 23 and 29 (0),       | not in the interface:   | |                        | |
// HasSubscriberNumber        | no caller in the core   | | setBacklightOn         | the backlight
// operation   | setBacklightOn (flag)      | (bool)                  | | QueryCellularName      |
// "places the call"         | (number) → true when       | same operation          | | | | placed
// |                         |
//
// The texts are returned rather than written to out arguments. All operations run on the
// scheduler's thread under the global lock.
class DeviceServices {
public:
    static constexpr int32_t kMaxEntries = 10;
    // Slots of GetCellInfo's texts.
    static constexpr int32_t kCellMcc = 2;
    static constexpr int32_t kCellMnc = 3;
    static constexpr int32_t kCellLac = 4;
    static constexpr int32_t kCellId = 5;
    static constexpr int32_t kCellIdFull = 6;
    static constexpr int32_t kCellTextCount = 7;
    using CellTexts = std::array<String, kCellTextCount>;

    virtual ~DeviceServices() = default;

    // The platform's name ("PocketPC", with the maker's text added when there is one).
    virtual String GetPlatformName() = 0;
    // The device's name as its owner set it; the platform name when none is set.
    virtual String ReadDeviceName() = 0;
    // A device text for the session request; empty unless the platform has one.
    virtual String GetDeviceText() { return String(u""); }
    // The maker's information text; empty when there is none.
    virtual String GetSystemParameter() = 0;
    // Called when the server's screen flow leaves a screen that asks for it.
    virtual void LeaveScreenAction(int32_t value) { (void)value; }
    // Keeps the backlight on while navigating, or lets it go; repeated calls change nothing.
    virtual void setBacklightOn(bool on) = 0;
    // At most kMaxEntries (kind, text) pairs: own number (5 and 12), IMEI (7), IMSI (9 or 10).
    virtual std::vector<DeviceEntry> GetIdentityEntries() = 0;
    // At most kMaxEntries (id, text) pairs describing the sound the device plays.
    virtual std::vector<DeviceEntry> GetSoundFormat() { return {}; }
    // The GPS reader made from the stored GPS setting; the caller owns it.
    virtual std::unique_ptr<PositionSource> CreateGpsReader() = 0;
    // The label of the GPS set-up command; empty when only one connection kind is offered.
    virtual String GetGpsChoiceText() = 0;
    // Shows the GPS set-up: the one offered kind's screen, or the choice of kinds.
    virtual void OpenGpsSetup() = 0;
    // Physical memory in bytes.
    virtual uint32_t GetTotalMemory() = 0;
    virtual uint32_t GetFreeMemory() = 0;
    // Places a phone call to number; true when it was placed.
    virtual bool QueryCellularName(const String& number) = 0;
    // True when the device has an on-screen keyboard.
    virtual bool HasInputPanel() { return false; }
    // Called after the user deleted the program's data.
    virtual void ResetData() {}
    // Shows or hides the keyboard button and task bar for the screen about to show.
    virtual void ShowSipButton(int32_t screenId) { (void)screenId; }
    // The display's dots per inch: the unit from which screens derive margins and sizes.
    virtual int32_t GetDisplayDpi() { return 100; }
    // Values of the device information record.
    virtual bool GetDeviceCheck() { return false; }
    virtual int32_t GetDeviceInfoWord() { return 0; }
    virtual uint8_t GetDeviceInfoByte() { return 0; }
    virtual bool HasListCapability() { return false; }
    virtual int32_t GetDeviceCode() { return 12; }
    // Opens url with the shell, then ends the program.
    virtual void OpenUrlAndExit(const String& url) = 0;
    // Microseconds a prompt clip plays per byte and in addition per clip; answers the first.
    virtual int32_t GetClipTiming(int32_t& microsPerByte, int32_t& fixedMicros) {
        microsPerByte = 250;
        fixedMicros = 28000;
        return microsPerByte;
    }
    // The device's interface language as an index of the language table; -1 when the table
    // has no entry for it.
    virtual int32_t GetDeviceLanguageIndex() { return -1; }
    // The name of the device's skin, sent with resource requests.
    virtual String GetSkinName() { return String("touch_480x640"); }
    // Fills the seven identity texts of the cell the phone is in: two empty texts, country
    // code, network code, area code, cell id, full cell id (kCell...). True when a cell is
    // known; false leaves the texts empty, and the caller may ask again later.
    virtual bool GetCellInfo(CellTexts& texts) = 0;
};

}  // namespace kelvor
