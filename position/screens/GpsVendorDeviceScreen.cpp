/*
 * Runs the device search through the vendor library and feeds its callbacks into the list.
 * ScreenPort puts each reported device into the hand-over record, and takeFound() turns it into a
 * list entry. The wait cursor stays from the start of a search until it finishes, fails to start
 * or the screen is destroyed.
 */
#include "position/screens/GpsVendorDeviceScreen.h"

#include "position/BluetoothLookup.h"
#include "position/WaitCursor.h"

#include <string>
#include <utility>

namespace kelvor {

void GpsVendorDeviceScreen::ScreenPort::setRecord(
    const std::shared_ptr<GpsSearchHandOver>& record) {
    // The library may call back on its own thread, so the record is exchanged under the lock the
    // callbacks take.
    std::lock_guard<std::mutex> lock(mutex_);
    record_ = record;
}

void GpsVendorDeviceScreen::ScreenPort::onSearchFinished() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (record_ != nullptr) {
        record_->finishVendorSearch();
    }
}

void GpsVendorDeviceScreen::ScreenPort::onDeviceFound(const Address& address, const char* name) {
    GpsSearchHandOver::Found found;
    const String label(name);
    found.label = std::u16string(label.chars(), static_cast<size_t>(label.length()));
    found.address = address;
    found.hasAddress = true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (record_ != nullptr) {
        (void)record_->add(std::move(found));  // nothing is kept once the search stopped
    }
}

GpsVendorDeviceScreen::GpsVendorDeviceScreen(NavigatorCore& owner)
    : GpsDeviceListScreen(owner) {}

GpsVendorDeviceScreen::~GpsVendorDeviceScreen() {
    // The library's callbacks end here, before anything of the screen goes.
    port_.detach();
    restoreCursor();
}

void GpsVendorDeviceScreen::onSearchStarted(const std::shared_ptr<GpsSearchHandOver>& record) {
    // The record is set before init(), so that a device reported right away has somewhere to go.
    port_.setRecord(record);
    // A cursor still held from an earlier search goes back first; otherwise the wait cursor itself
    // would be saved as the previous one.
    restoreCursor();
    previousCursor_ = WaitCursor::show();
    cursorShown_ = true;
    if (port_.init() != 1) {
        restoreCursor();  // no search runs: nothing will say it finished
    }
}

void GpsVendorDeviceScreen::onVendorFinished() { restoreCursor(); }

void GpsVendorDeviceScreen::restoreCursor() {
    // The flag makes the restore happen once, whichever of the callers comes first.
    if (cursorShown_) {
        cursorShown_ = false;
        WaitCursor::restore(previousCursor_);
    }
}

void GpsVendorDeviceScreen::takeFound(GpsSearchHandOver::Found& found) {
    const String name(found.label.c_str());
    for (const std::unique_ptr<GpsDeviceEntry>& entry : chain()) {
        // A name already listed is updated in place and takes the address reported last.
        if (entry->label().equals(name)) {
            entry->setEntryLabel(name);
            entry->value = String(u"");
            entry->address = found.address;
            entry->hasAddress = true;
            return;
        }
    }
    auto entry = std::make_unique<GpsDeviceEntry>(*this, nextIndex(), name, String(u""));
    entry->address = found.address;
    entry->hasAddress = true;
    (void)addEntry(std::move(entry));
}

void GpsVendorDeviceScreen::deviceChosen(GpsDeviceEntry& entry) {
    (void)port_.select(this, entry.address);  // a library without OnSelect still gets the port
    // Entries carry an empty value until chosen, so it is filled in before storeChoice() gets the
    // entry.
    entry.value = BluetoothLookup::decimalText(GpsVendorPort::addressValue(entry.address));
    storeChoice(entry);
}

}  // namespace kelvor
