/*
 * Supplies the device list with a search that looks up Bluetooth devices and adds each one's name
 * and address to the shared record. The radio is switched on before the list can start a search
 * and off when the screen is destroyed.
 */
#include "position/screens/BluetoothGpsScreen.h"

#include "position/BluetoothLookup.h"
#include "position/BluetoothRadio.h"
#include "position/WaitCursor.h"

#include <string>

namespace kelvor {
namespace {

std::u16string unitsOf(const String& text) {
    return std::u16string(text.chars(), static_cast<size_t>(text.length()));
}

}  // namespace

BluetoothGpsScreen::BluetoothGpsScreen(NavigatorCore& owner) : GpsDeviceListScreen(owner) {
    setBluetoothRadioOn(true);
}

BluetoothGpsScreen::~BluetoothGpsScreen() { setBluetoothRadioOn(false); }

GpsDeviceListScreen::SearchJob BluetoothGpsScreen::searchJob() {
    // Captures nothing of the screen, because the job runs on the search thread and may outlive
    // it. The strings are copied into the record's own type before they are added.
    return [](GpsSearchHandOver& record) {
        const uintptr_t cursor = WaitCursor::show();
        (void)BluetoothLookup::findDevices([&record](const String& name, const String& address) {
            GpsSearchHandOver::Found found;
            found.label = unitsOf(name);
            found.value = unitsOf(address);
            return record.add(std::move(found));
        });  // a lookup that cannot begin lists nothing
        WaitCursor::restore(cursor);
    };
}

}  // namespace kelvor
