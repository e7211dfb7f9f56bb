/*
 * Supplies the search the base device list runs: each serial port found is copied into the
 * hand-over record with its label and port name.
 */
#include "position/screens/GpsPortListScreen.h"

#include "position/SerialPortList.h"

#include <string>

namespace kelvor {
namespace {

std::u16string unitsOf(const String& text) {
    return std::u16string(text.chars(), static_cast<size_t>(text.length()));
}

}  // namespace

GpsDeviceListScreen::SearchJob GpsPortListScreen::searchJob() {
    return [](GpsSearchHandOver& record) {
        SerialPortList::enumeratePorts([&record](const String& label, const String& portName) {
            GpsSearchHandOver::Found found;
            found.label = unitsOf(label);
            found.value = unitsOf(portName);
            // Hands the enumeration false once the screen asked for a stop.
            return record.add(std::move(found));
        });
    };
}

}  // namespace kelvor
