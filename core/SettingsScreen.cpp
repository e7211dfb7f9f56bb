/*
 * Builds the settings list from constant tables and keeps its rows in step with the stored
 * settings. init makes the rows that the configuration offers, and refreshItems then fills in
 * their check images and labels from Settings and works out which rows are disabled or locked.
 * Activating a row sends the change to the action handler, or a request to the system for the
 * connection, and shows the top screen again. A restricted mode, held by the handler and copied
 * here on refresh, leaves only the connection row enabled until the screen is popped.
 */
#include "core/SettingsScreen.h"

#include "core/ConnectionChoiceHandler.h"
#include "core/CoreNavigationSettings.h"
#include "core/LanguageTable.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/SettingsActionHandler.h"
#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "platform/DeviceServices.h"
#include "platform/SysServices.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

#include <iterator>

namespace kelvor {

namespace {

// Settings tags the rows show and change.
constexpr int32_t kTagRouteMode = 3;
constexpr int32_t kTagRouteOptions = 4;
constexpr int32_t kTagUnits = 6;
constexpr int32_t kTagKeepBacklight = 12;
constexpr int32_t kTagFlag18 = 18;
constexpr int32_t kTagFlag20 = 20;
// Tags 25, 26 and 27 are only read on this screen, as the grants that unlock rows; no row changes
// them.
constexpr int32_t kTagTraffic = 25;
constexpr int32_t kTagGrant26 = 26;
constexpr int32_t kTagGrant27 = 27;
constexpr int32_t kTagFlag29 = 29;
constexpr int32_t kTagFlag32 = 32;
constexpr int32_t kTagRouteParams = 33;
constexpr int32_t kTagTraffic37 = 37;
constexpr int32_t kTagTraffic38 = 38;

// Texts of the screen light row (the phone's own timing, kept lit while navigating) and of the
// units 0..3; a unit beyond them is non-metric.
constexpr int32_t kTextScreenLightOff = 491;
constexpr int32_t kTextScreenLightOn = 492;
// Indexed directly by the stored unit, so the order of the entries matters and the range must be
// checked before the lookup.
constexpr int32_t kUnitTexts[] = {576, 578, 613, 577};
constexpr int32_t kTextOtherUnit = 578;
// The connection row's own words, shown while the chosen connection has no name.
constexpr int32_t kTextConnection = 227;

// How a row is made: an icon row (the check box) or a plain one, its layout (lines and the
// top padding; none when lines is 0) and its caption (none when 0).
struct RowMake {
    int32_t id;
    bool icon;
    int32_t lines;
    int32_t padTop;
    int32_t caption;
};

// The order here does not decide the order on screen: init files each row under its id and appends
// the rows by rising id. A new row needs an entry here, an id below kItemSlots and a case in
// onItemActivated.
constexpr RowMake kMakes[] = {
    {SettingsScreen::kRowRouteMode, false, 1, 7, 225},
    {SettingsScreen::kRowUnits, false, 1, 7, 0},
    {SettingsScreen::kRowRouteOption16, true, 0, 0, 0},
    {SettingsScreen::kRowFlag32, true, 0, 0, 0},
    {SettingsScreen::kRowRouteOption1, true, 0, 0, 0},
    {SettingsScreen::kRowRouteOption2, true, 0, 0, 0},
    {SettingsScreen::kRowRouteOption4, true, 0, 0, 0},
    {SettingsScreen::kRowRouteOption8, true, 0, 0, 0},
    {SettingsScreen::kRowTraffic37, false, 1, 0, 233},
    {SettingsScreen::kRowTraffic38, false, 1, 0, 0},
    {SettingsScreen::kRowFlag18, false, 1, 0, 449},
    {SettingsScreen::kRowFlag20, false, 0, 0, 0},
    {SettingsScreen::kRowRouteParam1, true, 0, 0, 232},
    {SettingsScreen::kRowRouteParam2, true, 0, 0, 0},
    {SettingsScreen::kRowRouteParam4, true, 0, 0, 0},
    {SettingsScreen::kRowScreenLight, false, 1, 7, 214},
    {SettingsScreen::kRowLanguage, false, 1, 7, 231},
    {SettingsScreen::kRowConnection, false, 1, 0, kTextConnection},
};

// What a check-box row shows: the settings tag and, for a mask, its bit (0: the whole tag).
struct CheckSource {
    int32_t id;
    int32_t tag;
    int32_t bit;
    int32_t text;
    int32_t lines;
};

// The bit given here must match the one that onItemActivated flips for the same row, or a press
// would change another row's check. With tag 33 at 5, the rows for bits 1 and 4 show as on and the
// row for bit 2 as off.
constexpr CheckSource kChecks[] = {
    {SettingsScreen::kRowTraffic37, kTagTraffic37, 0, 467, 2},
    {SettingsScreen::kRowTraffic38, kTagTraffic38, 0, 468, 2},
    {SettingsScreen::kRowFlag18, kTagFlag18, 0, 447, 2},
    {SettingsScreen::kRowFlag20, kTagFlag20, 0, 531, 30},
    {SettingsScreen::kRowFlag32, kTagFlag32, 0, 547, 1},
    {SettingsScreen::kRowRouteOption1, kTagRouteOptions, 1, 502, 2},
    {SettingsScreen::kRowRouteOption2, kTagRouteOptions, 2, 503, 2},
    {SettingsScreen::kRowRouteOption4, kTagRouteOptions, 4, 504, 2},
    {SettingsScreen::kRowRouteOption8, kTagRouteOptions, 8, 450, 1},
    {SettingsScreen::kRowRouteOption16, kTagRouteOptions, 16, 451, 2},
    {SettingsScreen::kRowRouteParam1, kTagRouteParams, 1, 463, 1},
    {SettingsScreen::kRowRouteParam2, kTagRouteParams, 2, 464, 1},
    {SettingsScreen::kRowRouteParam4, kTagRouteParams, 4, 465, 2},
};

// Rows locked unless the server granted their tag.
struct Grant {
    int32_t id;
    int32_t tag;
};

// One tag can govern several rows: while tag 27 is 0, all three route parameter rows are locked. A
// row without an entry here is never locked by applyRowStates.
constexpr Grant kGrants[] = {
    {SettingsScreen::kRowTraffic37, kTagTraffic},  {SettingsScreen::kRowTraffic38, kTagTraffic},
    {SettingsScreen::kRowFlag18, kTagGrant26},     {SettingsScreen::kRowRouteParam1, kTagGrant27},
    {SettingsScreen::kRowRouteParam2, kTagGrant27}, {SettingsScreen::kRowRouteParam4, kTagGrant27},
};

// The rows that a server restriction disables; rowDisabled asks this after the check for
// restricted mode.
bool isTrafficRow(int32_t id) {
    return id == SettingsScreen::kRowTraffic37 || id == SettingsScreen::kRowTraffic38 ||
           id == SettingsScreen::kRowFlag18;
}

}  // namespace

SettingsScreen::SettingsScreen(NavigatorCore& core, SettingsActionHandler& handler,
                               const CoreNavigationSettings& reader)
    : ListScreen(core, kScreenId, kStyle), handler_(handler), reader_(reader) {}

// The base was handed raw pointers to commands and rows that unique_ptrs own, so both are taken
// off its lists here, while the objects still exist.
SettingsScreen::~SettingsScreen() {
    removeAllCommands();
    clearItems(false);
}

// Decides from the configuration whether a row is made at all. A row refused here keeps an empty
// slot in rows_, which is why later code tests for null before using a row.
bool SettingsScreen::present(int32_t id) const {
    switch (id) {
        case kRowRouteOption4:
        case kRowRouteOption8:
        case kRowRouteOption16:
            return reader_.routeOptionsOffered();
        case kRowLanguage:
            // With fewer than two languages there is nothing to choose, so the row is left out
            // even where the choice is enabled.
            return reader_.languageChoiceEnabled() && !reader_.secondLanguageFlag() &&
                   reader_.languageCount() >= 2;
        case kRowFlag20:
            return reader_.featureTag20Enabled();
        case kRowFlag18:
            return reader_.helpEntry2Enabled();
        case kRowTraffic37:
        case kRowTraffic38:
            return reader_.onlineConfiguration();
        case kRowConnection:
            return reader_.connectionChoiceEnabled();
        case kRowFlag29:
            // The row of tag 29 is never offered.
            return false;
        default:
            // Ids without a rule of their own are offered when they fit the slots; 19 is the one
            // exception.
            return id >= 0 && id < kItemSlots && id != 19;
    }
}

// Null both for an id outside the slots and for a row that present refused, so callers need a
// single test.
ListItem* SettingsScreen::row(int32_t id) const {
    return id >= 0 && id < kItemSlots ? rows_[static_cast<size_t>(id)].get() : nullptr;
}

void SettingsScreen::init() {
    layoutList();
    setTitle(owner_.textTable().getText(kTitleText), kAlignCentre);
    // The check images must be loaded before the loop, since the icon rows are constructed with
    // one of them.
    getImage(checkOn_, kCheckOnImage);
    getImage(checkOff_, kCheckOffImage);
    for (const RowMake& make : kMakes) {
        if (!present(make.id)) {
            continue;
        }
        std::unique_ptr<ListItem> item;
        if (make.icon) {
            // The image is only a starting one: refreshItems sets the real state from the
            // settings.
            SharedRef<Image> icon = checkOn_;
            item = std::make_unique<ListItem>(*this, make.id, icon, -1, 1);
        } else {
            item = std::make_unique<ListItem>(*this, make.id);
        }
        if (make.caption != 0) {
            item->setCaption(owner_.textTable().getText(make.caption), 0);
        }
        if (make.lines > 0) {
            item->resetLayout(make.lines, 0, make.padTop, 0);
        }
        rows_[static_cast<size_t>(make.id)] = std::move(item);
    }
    // A second pass over the slots gives the list its order by id, whatever order the rows were
    // made in. The list gets plain pointers; rows_ remains the owner.
    for (const auto& item : rows_) {
        if (item != nullptr) {
            appendItem(item.get());
        }
    }
    restore_ = std::make_unique<Command>(owner_.textTable().getText(kRestoreText), kCommandType,
                                         kCommandPriority);
    help_ = std::make_unique<Command>(owner_.textTable().getText(kHelpText), kCommandType,
                                      kCommandPriority);
    addCommand(restore_.get());
    addCommand(help_.get());
    // The back command comes from the canvas, the screen's own if it has one, else the owner's.
    // Without either the screen has no such command.
    if (SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

void SettingsScreen::showCheck(ListItem& item, bool on) {
    item.setImage(on ? checkOn_ : checkOff_, true, true);
}

// Restricted mode comes first and spares only the connection row. Otherwise just the traffic rows
// can be disabled, and only when the configuration allows the switch-off and the server has also
// set its restriction.
bool SettingsScreen::rowDisabled(int32_t id) const {
    if (restrictedShown_ && id != kRowConnection) {
        return true;
    }
    return isTrafficRow(id) && reader_.trafficSwitchOffAllowed() &&
           owner_.settings().serverRestricted();
}

// Disabling and locking are set separately, and both are written for either outcome, so a row
// recovers once its restriction ends or its grant arrives. Needs restrictedShown_ to be up to
// date.
void SettingsScreen::applyRowStates() {
    const Settings& settings = owner_.settings();
    for (const auto& item : rows_) {
        if (item != nullptr) {
            (void)setItemEnabled(item->itemId, !rowDisabled(item->itemId));
        }
    }
    for (const Grant& grant : kGrants) {
        if (row(grant.id) != nullptr) {
            setItemLocked(grant.id, !settings.flag(grant.tag));
        }
    }
}

void SettingsScreen::refreshItems() {
    const Settings& settings = owner_.settings();
    for (const CheckSource& check : kChecks) {
        ListItem* item = row(check.id);
        if (item == nullptr) {
            continue;
        }
        const int32_t value = settings.value(check.tag);
        // Without a bit any value but 0 counts as on; with one, only that bit does, so a mask of 6
        // checks bit 2 but not bit 1.
        showCheck(*item, check.bit == 0 ? value != 0 : (value & check.bit) != 0);
        item->setLabelFromTextId(check.text, check.lines, 0);
    }
    if (ListItem* item = row(kRowRouteMode)) {
        item->setLabelFromTextId(handler_.routeModeLabel(), 1, 0);
    }
    if (ListItem* item = row(kRowUnits)) {
        const int32_t units = settings.value(kTagUnits);
        // Guards the table lookup against a negative or too large stored value: unit 2 shows text
        // 613, while unit 7 falls back to 578.
        const bool known = units >= 0 && units < static_cast<int32_t>(std::size(kUnitTexts));
        item->setLabelFromTextId(known ? kUnitTexts[units] : kTextOtherUnit, 0, 0);
    }
    if (ListItem* item = row(kRowScreenLight)) {
        item->setLabelFromTextId(settings.flag(kTagKeepBacklight) ? kTextScreenLightOn : kTextScreenLightOff, 3, 0);
    }
    // Where this entry is not enabled, the row is left with the caption that init gave it.
    if (ListItem* item = row(kRowConnection); item != nullptr && reader_.helpEntry2Enabled()) {
        auto* choice = dynamic_cast<ConnectionChoiceHandler*>(
            owner_.createHandler(ConnectionChoiceHandler::kHandlerId));
        // A missing handler is treated like a connection without a name, so both end in the
        // fallback label below.
        const String name =
            choice != nullptr ? choice->connectionName(settings.connection()) : String(u"");
        // A connection the phone no longer lists (or none chosen yet) has no name: the row then
        // keeps its own words, where it stood as a blank row that still opened the choice.
        if (name.length() == 0) {
            item->setLabelFromTextId(kTextConnection, 1, 0);
        } else {
            item->setLabelWithLayout(name, 1, 0);
        }
    }
    if (ListItem* item = row(kRowLanguage)) {
        // The name shown is that of the session configuration's language, not one read from a
        // settings tag.
        item->setLabelWithLayout(languageDisplayName(owner_.sessionConfig().uiLanguage()), 1, 0);
    }
    applyRowStates();
}

void SettingsScreen::refresh() {
    ListScreen::refresh();
    // No restore command means that init has not run yet, so there are no rows or commands to
    // update.
    if (restore_ == nullptr) {
        return;
    }
    // Copied before refreshItems, because rowDisabled reads the copy when the row states are
    // applied.
    restrictedShown_ = reader_.helpEntry2Enabled() && handler_.restricted();
    if (reader_.helpEntry2Enabled()) {
        restore_->setEnabled(!restrictedShown_);
        help_->setEnabled(!restrictedShown_);
    }
    setMenuValue(kSoftKeyFlags);
    refreshItems();
    // Focus is chosen last, once refreshItems has settled which rows are enabled; in restricted
    // mode that rules out every row but the connection.
    focusItem(nextEnabledItem(nullptr), false);
}

// Labels are filled in before the spare height is shared out and the rows are laid out, and all of
// it before the base shows the list, so the layout works with the current texts.
void SettingsScreen::show() {
    if (restore_ != nullptr) {
        refreshItems();
        distributeSpareHeight();
        relayoutItems(false, false);
    }
    ListScreen::show();
}

// The restriction lasts for one stay on the screen. Clearing it in the handler keeps the next
// opening from being restricted, and clearing the copy before applyRowStates lets the rows be
// enabled again.
void SettingsScreen::onPopped() {
    if (handler_.restricted()) {
        handler_.setRestricted(false);
        restrictedShown_ = false;
        applyRowStates();
    }
}

void SettingsScreen::onShow() { setDigitCapture(true); }

// Called both when the screen is hidden and when an edit ends; a device without an input panel
// gets no request.
void SettingsScreen::hideInputPanel() {
    if (owner_.getDeviceServices().HasInputPanel()) {
        owner_.sysServices().ShowInputPanel(0);
    }
}

void SettingsScreen::onHide() {
    ListScreen::onHide();
    hideInputPanel();
}

void SettingsScreen::endItemEdit() {
    ListScreen::endItemEdit();
    hideInputPanel();
}

void SettingsScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item == nullptr) {
        return;
    }
    // Each case passes on the tag or bit that kChecks shows for the same row. The handler does the
    // change, so the screen itself never computes a new value.
    switch (item->itemId) {
        case kRowRouteMode:
            handler_.toggleFlag(kTagRouteMode);
            break;
        case kRowUnits:
            handler_.toggleUnits();
            break;
        case kRowRouteOption16:
            handler_.toggleRouteOption(16);
            break;
        case kRowFlag32:
            handler_.toggleFlag(kTagFlag32);
            break;
        case kRowRouteOption1:
            handler_.toggleRouteOption(1);
            break;
        case kRowRouteOption2:
            handler_.toggleRouteOption(2);
            break;
        case kRowRouteOption4:
            handler_.toggleRouteOption(4);
            break;
        case kRowRouteOption8:
            handler_.toggleRouteOption(8);
            break;
        case kRowTraffic37:
            handler_.toggleFlag(kTagTraffic37);
            break;
        case kRowTraffic38:
            handler_.toggleFlag(kTagTraffic38);
            break;
        case kRowFlag18:
            handler_.toggleFlag(kTagFlag18);
            break;
        case kRowFlag20:
            handler_.toggleFlag(kTagFlag20);
            break;
        case kRowFlag29:
            handler_.toggleFlag(kTagFlag29);
            break;
        case kRowRouteParam1:
            handler_.toggleRouteParam(1);
            break;
        case kRowRouteParam2:
            handler_.toggleRouteParam(2);
            break;
        case kRowRouteParam4:
            handler_.toggleRouteParam(4);
            break;
        case kRowScreenLight:
            handler_.toggleFlag(kTagKeepBacklight);
            break;
        case kRowLanguage:
            handler_.openLanguageChoice(0);
            break;
        case kRowConnection:
            // Only asks the system for the choice; the stored connection is not changed here.
            owner_.sysServices().RequestConnectionChoice();
            break;
        default:
            break;
    }
    // Reached for every row, so the settings count as changed even after a press that only opened
    // the language screen or asked for a connection.
    owner_.settings().markDirty();
    owner_.showTopScreen();
}

// Commands are recognised by pointer. The screen's two own commands end here, even when disabled;
// others, such as back, go to the base.
void SettingsScreen::onCommand(Command* command) {
    if (command == nullptr) {
        return;
    }
    if (command == restore_.get() || command == help_.get()) {
        // Disabled in restricted mode: the menu may still hand them over.
        if (!command->isEnabled()) {
            return;
        }
        if (command == restore_.get()) {
            handler_.restoreDefaults();
        } else {
            owner_.openScreen(kHelpScreenId, 0);
        }
        return;
    }
    ListScreen::onCommand(command);
}

}  // namespace kelvor
