/*
 * Keeps its own copy of the label beside the one given to the list item, so that the screen can
 * compare it later; setEntryLabel changes both.
 */
#include "position/screens/GpsDeviceEntry.h"

namespace kelvor {

GpsDeviceEntry::GpsDeviceEntry(ListScreen& screen, int32_t index, const String& label,
                               const String& entryValue)
    : ListItem(screen, index), value(entryValue), index_(index) {
    setEntryLabel(label);
}

void GpsDeviceEntry::setEntryLabel(const String& label) {
    label_ = label;
    setLabel(label);
}

}  // namespace kelvor
