/*
 * Offers one list entry per bit set in the kinds mask and carries out the choice. show() rebuilds
 * the list from the mask and gives each entry its bit number as item id, which onItemActivated()
 * uses to pick the action and to index the kept screens. The serial choice stores a setting and
 * leaves at once; a Bluetooth choice opens a device list that this screen owns. The select command
 * takes the same path with the focused item.
 */
#include "position/screens/GpsSourceScreen.h"

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "position/GpsVendorDll.h"
#include "position/screens/BluetoothGpsScreen.h"
#include "position/screens/GpsPortListScreen.h"
#include "position/screens/GpsVendorDeviceScreen.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

namespace kelvor {
namespace {

constexpr int32_t kSerialBit = 1;
// The kind digit followed by the port name, the form gpsSettingEnabled() accepts.
constexpr char16_t kDefaultSerialSetting[] = u"2COM2:";

}  // namespace

// Masking drops unknown bits: 13 (binary 1101) becomes 5, which offers bits 0 and 2.
GpsSourceScreen::GpsSourceScreen(NavigatorCore& owner, int32_t kinds)
    : ListScreen(owner, kScreenId, 0), kinds_(kinds & kAllKinds) {}

GpsSourceScreen::~GpsSourceScreen() { clearItems(true); }

void GpsSourceScreen::init() {
    select_ = std::make_unique<Command>(owner_.textTable().getText(kSelectText), kSelectType, -1);
}

int32_t GpsSourceScreen::countSourceKinds() const {
    int32_t count = 0;
    for (int32_t bit = 0; bit < kKindCount; ++bit) {
        count += (kinds_ >> bit) & 1;
    }
    return count;
}

std::unique_ptr<GpsDeviceListScreen> GpsSourceScreen::createBluetoothScreen() const {
    if (isGpsVendorDllLoaded()) {
        return std::make_unique<GpsVendorDeviceScreen>(owner_);
    }
    return std::make_unique<BluetoothGpsScreen>(owner_);
}

std::unique_ptr<GpsDeviceListScreen> GpsSourceScreen::createSetupScreen() const {
    // Bluetooth is tested first, so a mask of 3 gives the Bluetooth list. The caller owns the
    // screen, and init() has not been called on it.
    if ((kinds_ & kBluetooth) != 0) {
        return createBluetoothScreen();
    }
    if ((kinds_ & kSerial) != 0) {
        return std::make_unique<GpsPortListScreen>(owner_);
    }
    return nullptr;
}

GpsDeviceListScreen* GpsSourceScreen::cachedScreen(int32_t bit) const {
    return bit >= 0 && bit < kKindCount ? screens_[static_cast<size_t>(bit)].get() : nullptr;
}

void GpsSourceScreen::show() {
    if (select_ == nullptr) {
        init();
    }
    setTitle(owner_.textTable().getText(kTitleText), titleAlignment());
    removeAllCommands();
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
    addCommand(select_.get());
    clearItems(true);
    for (int32_t bit = 0; bit < kKindCount; ++bit) {
        if (((kinds_ >> bit) & 1) == 0) {
            continue;
        }
        auto entry = std::make_unique<ListItem>(*this, bit);
        entry->setLabel(owner_.textTable().getText(kFirstEntryText + bit));
        (void)appendItem(std::move(entry));
    }
    ListScreen::show();
}

void GpsSourceScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    // onCommand() passes the focused item on untested, so null is caught here; the range test
    // protects the index into screens_.
    if (item == nullptr || item->itemId < 0 || item->itemId >= kKindCount) {
        return;
    }
    const int32_t bit = item->itemId;
    if (bit == kSerialBit) {
        lastChoice_ = kSerial;
        owner_.storeGpsSetting(String(kDefaultSerialSetting));
        owner_.setSessionFlag(true, 0);
        (void)owner_.goBack(1);
        return;
    }
    lastChoice_ = kBluetooth;
    std::unique_ptr<GpsDeviceListScreen>& screen = screens_[static_cast<size_t>(bit)];
    // Made once per bit, so the vendor library is looked for only at the first choice of that
    // entry.
    if (screen == nullptr) {
        screen = createBluetoothScreen();
        screen->init();
    }
    screen->setReturnDepth(2);
    owner_.showScreen(screen.get());
}

void GpsSourceScreen::onCommand(Command* command) {
    // Before init() select_ is null too, so a null command must be ruled out before comparing.
    if (command != nullptr && command == select_.get()) {
        onItemActivated(focusedItem(), 0);
        return;
    }
    ListScreen::onCommand(command);
}

void GpsSourceScreen::goBack() {
    owner_.setSessionFlag(false, 0);
    (void)owner_.goBack(1);
}

}  // namespace kelvor
