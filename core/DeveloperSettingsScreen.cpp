/*
 * Lets the user edit developer options on working copies and hands them to the home handler only
 * on the OK command. Three sets of values meet here: what is stored now, what was stored at the
 * last read, and the copies with the typed texts. Comparing the last two shows which fields the
 * user changed, and those alone are laid over the stored ones, both when the screen comes to the
 * front and on OK. init has to run first, because it builds the rows that the other methods look
 * up by code.
 */
#include "core/DeveloperSettingsScreen.h"

#include <algorithm>
#include <utility>

#include "core/CustomizationDefaults.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"
#include "ui/TextBoxItem.h"

namespace kelvor {

namespace {

// Indexed directly by the log level, so these seven names must cover 0 to kMaxLogLevel (6).
constexpr const char* kLogLevels[] = {"GPS",  "FATAL", "ERROR",        "WARN",
                                      "INFO", "DEBUG", "EXTREME_DEBUG"};
// Four names for 0 to kMaxLogOutput (3); the table and the limit have to change together.
constexpr const char* kLogOutputs[] = {"None", "Console", "Http", "File"};
// The commands, in the order they are offered.
constexpr int32_t kCommandPriority = 1;

const char* yesNo(bool on) { return on ? "YES" : "NO"; }

// A value as the user left it when they changed it on the screen (it differs from what was
// loaded), else as stored now.
template <typename T>
void keepChange(T& stored, const T& loaded, const T& edited) {
    // The test is against loaded, not stored. If on was loaded, the user left it on and another
    // screen stored off, then off stays; a test against stored would take that difference for the
    // user's change and switch it on again.
    if (edited != loaded) {
        stored = edited;
    }
}

void keepChange(String& stored, const String& loaded, const String& edited) {
    // Texts are compared by content; for String arguments this overload is preferred to the
    // template above.
    if (!edited.equals(loaded)) {
        stored = edited;
    }
}

// What is stored with the user's changes (edited against loaded) in place.
HomeHandler::DeveloperValues withChanges(HomeHandler::DeveloperValues stored,
                                         const HomeHandler::DeveloperValues& loaded,
                                         const HomeHandler::DeveloperValues& edited) {
    // Fields are judged one by one. A field added to DeveloperValues needs a line here as well as
    // one in storedValues, or the user's change to it is dropped on return to the screen and on
    // OK.
    keepChange(stored.serverUrl, loaded.serverUrl, edited.serverUrl);
    keepChange(stored.userName, loaded.userName, edited.userName);
    keepChange(stored.interval, loaded.interval, edited.interval);
    keepChange(stored.logGps, loaded.logGps, edited.logGps);
    keepChange(stored.logLevel, loaded.logLevel, edited.logLevel);
    keepChange(stored.logOutput, loaded.logOutput, edited.logOutput);
    keepChange(stored.countryList, loaded.countryList, edited.countryList);
    keepChange(stored.serverMode, loaded.serverMode, edited.serverMode);
    keepChange(stored.disableTraffic, loaded.disableTraffic, edited.disableTraffic);
    keepChange(stored.testDrive, loaded.testDrive, edited.testDrive);
    return stored;
}

}  // namespace

DeveloperSettingsScreen::DeveloperSettingsScreen(NavigatorCore& owner, HomeHandler& home)
    : ListScreen(owner, kScreenId, 0), home_(home) {}

// Defined here because the header only forward-declares Command, and destroying the unique_ptr
// members needs the complete type.
DeveloperSettingsScreen::~DeveloperSettingsScreen() = default;

void DeveloperSettingsScreen::init() {
    NavigatorCore& core = owner();
    setTitle(String("Developer"), 0);
    loadValues();
    // Text entries: the server URL and the user name take any text, the interval digits only.
    auto server =
        std::make_unique<TextBoxItem>(*this, kRowServer, 0, 0, 0, 0, TextBoxItem::kNoHistory);
    // The plain pointer is taken before the move: the list owns the box from addRow on, and
    // screenValues reads the typed text through this pointer.
    server_ = server.get();
    addRow(std::move(server), "Nav Server");
    auto user =
        std::make_unique<TextBoxItem>(*this, kRowUserName, 0, 0, 0, 0, TextBoxItem::kNoHistory);
    userName_ = user.get();
    addRow(std::move(user), "User Name");
    addRow(std::make_unique<ListItem>(*this, kRowLogGps), "Log GPS");
    addRow(std::make_unique<ListItem>(*this, kRowDebugLevel), "Debug Level");
    addRow(std::make_unique<ListItem>(*this, kRowLogOutput), "Logging Method");
    addRow(std::make_unique<ListItem>(*this, kRowCountry), "Country");
    auto interval =
        std::make_unique<TextBoxItem>(*this, kRowInterval, 1, 0, 0, 0, TextBoxItem::kNoHistory);
    interval_ = interval.get();
    addRow(std::move(interval), "GPS millisecond interval");
    // Without this row the stored traffic switch is still loaded and handed back unchanged on OK.
    if (core.configuration().flag(kItemTraffic)) {
        addRow(std::make_unique<ListItem>(*this, kRowDisableTraffic), "Disable traffic");
    }
    addRow(std::make_unique<ListItem>(*this, kRowTestDrive), "Test drive mode");
    // Comes after the last addRow, since labels are set only on rows that can already be found by
    // code.
    showValues();

    deleteRegistration_ = std::make_unique<Command>(String("Delete Registration Info"),
                                                    Command::kMenuEntry, kCommandPriority);
    deleteData_ = std::make_unique<Command>(String("Delete App. Data"), Command::kMenuEntry,
                                            kCommandPriority);
    coverage_ = std::make_unique<Command>(String("UnSupported Chars"), Command::kMenuEntry,
                                          kCommandPriority);
    gpsSource_ = std::make_unique<Command>(core.textTable().getText(kTextGpsSource),
                                           Command::kMenuEntry, kCommandPriority);
    addCommand(deleteRegistration_.get());
    addCommand(deleteData_.get());
    addCommand(coverage_.get());
    addCommand(gpsSource_.get());
    // OK and Back belong to the canvas, and onCommand recognises them by comparing pointers with
    // the same canvas commands.
    if (SysCanvas* canvas = core.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kOk));
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

void DeveloperSettingsScreen::addRow(std::unique_ptr<ListItem> item, const char* name) {
    item->setCaption(String(name), 0);
    appendItem(std::move(item));
}

HomeHandler::DeveloperValues DeveloperSettingsScreen::storedValues() const {
    NavigatorCore& core = owner();
    const Settings& settings = core.settings();
    HomeHandler::DeveloperValues stored;
    stored.serverUrl = settings.text(Settings::kTagServerUrl);
    stored.userName = settings.text(Settings::kTagUserName);
    stored.logGps = settings.flag(Settings::kTagLogGps);
    // Clamped because rowText uses the number as a table index without a check: a stored 9 becomes
    // 6 and -1 becomes 0. The clamped number is also what OK writes back.
    stored.logLevel = std::clamp(settings.value(Settings::kTagLogLevel), 0, kMaxLogLevel);
    stored.logOutput = std::clamp(settings.value(Settings::kTagLogOutput), 0, kMaxLogOutput);
    // This flag lives in the session configuration, not in the settings like its neighbours.
    stored.countryList = core.sessionConfig().countryListFlag();
    stored.serverMode = settings.flag(Settings::kTagServerMode);
    stored.disableTraffic = settings.flag(Settings::kTagDisableTraffic);
    stored.testDrive = settings.flag(Settings::kTagTestDrive);
    // Kept as text because it is edited in a text box; with no session or position source the
    // handler answers 0, shown as "0".
    stored.interval = String::valueOf(home_.positionSourceInterval());
    return stored;
}

void DeveloperSettingsScreen::loadValues() {
    loaded_ = storedValues();
    // With both sets equal no field counts as changed.
    values_ = loaded_;
}

void DeveloperSettingsScreen::onShow() {
    ListScreen::onShow();
    // The order matters: the typed texts are read before showValues relabels the rows, and the old
    // loaded_ is saved before it is overwritten, as it is the only record of what the user started
    // from.
    const HomeHandler::DeveloperValues edited = screenValues();
    const HomeHandler::DeveloperValues previous = loaded_;
    loaded_ = storedValues();
    // Example: interval "1000" was loaded and "500" typed, while test drive went from on to off
    // elsewhere. The result has "500" and test drive off.
    values_ = withChanges(loaded_, previous, edited);
    showValues();
}

ListItem* DeveloperSettingsScreen::row(int32_t code) const {
    // Gives null for a code without a row, which callers rely on for the optional traffic row and
    // the server mode.
    return dynamic_cast<ListItem*>(findItemById(code));
}

String DeveloperSettingsScreen::rowText(int32_t code) const {
    switch (code) {
        case kRowServer:
            return values_.serverUrl;
        case kRowUserName:
            return values_.userName;
        case kRowLogGps:
            return String(yesNo(values_.logGps));
        case kRowDebugLevel:
            return String(kLogLevels[values_.logLevel]);
        case kRowLogOutput:
            return String(kLogOutputs[values_.logOutput]);
        case kRowCountry:
            return String(values_.countryList ? "Israel" : "Country list");
        case kRowInterval:
            return values_.interval;
        case kRowDisableTraffic:
            return String(yesNo(values_.disableTraffic));
        case kRowTestDrive:
            return String(values_.testDrive ? "ON" : "OFF");
        default:
            return String();
    }
}

void DeveloperSettingsScreen::showValues() {
    for (const int32_t code : {kRowServer, kRowUserName, kRowLogGps, kRowDebugLevel, kRowLogOutput,
                               kRowCountry, kRowInterval, kRowDisableTraffic, kRowTestDrive}) {
        if (ListItem* item = row(code)) {
            item->setLabel(rowText(code));
        }
    }
}

void DeveloperSettingsScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item != nullptr) {
        selectRow(item->itemId);
    }
}

// Changes only the copy in values_; nothing is stored before OK. Codes of text rows end in the
// default branch, as their boxes hold the edit themselves.
void DeveloperSettingsScreen::selectRow(int32_t code) {
    switch (code) {
        case kRowLogGps:
            values_.logGps = !values_.logGps;
            break;
        case kRowDebugLevel:
            // Only the two lowest levels are offered here: any level steps to 1.
            values_.logLevel = std::min(values_.logLevel + 1, 1);
            break;
        case kRowLogOutput:
            // Cycles through the outputs 0, 1, 2, 3 and back to 0, so the index stays within
            // kLogOutputs.
            values_.logOutput = values_.logOutput >= kMaxLogOutput ? 0 : values_.logOutput + 1;
            break;
        case kRowCountry:
            values_.countryList = !values_.countryList;
            break;
        case kRowServerMode:
            values_.serverMode = !values_.serverMode;
            break;
        case kRowDisableTraffic:
            values_.disableTraffic = !values_.disableTraffic;
            break;
        case kRowTestDrive:
            values_.testDrive = !values_.testDrive;
            break;
        default:
            return;
    }
    if (ListItem* item = row(code)) {
        item->setLabel(rowText(code));
        // The row shows its new value at once, not when the focus moves next.
        repaintList();
    }
}

HomeHandler::DeveloperValues DeveloperSettingsScreen::editedValues() {
    // Reads the stored values afresh instead of using loaded_, so that something stored since the
    // last onShow is not overwritten with an old value.
    return withChanges(storedValues(), loaded_, screenValues());
}

HomeHandler::DeveloperValues DeveloperSettingsScreen::screenValues() {
    HomeHandler::DeveloperValues edited = values_;
    // Typing does not update values_, so the three texts are fetched from their boxes; the
    // pointers are null until init has run.
    if (server_ != nullptr) {
        edited.serverUrl = server_->getText();
    }
    if (userName_ != nullptr) {
        edited.userName = userName_->getText();
    }
    if (interval_ != nullptr) {
        edited.interval = interval_->getText();
    }
    return edited;
}

void DeveloperSettingsScreen::onCommand(Command* command) {
    // The screen's own commands are null before init, so a null command would match the first of
    // them and delete the registration.
    if (command == nullptr) {
        return;
    }
    SysCanvas* canvas = owner().getCanvas();
    if (canvas != nullptr && command == canvas->command(SysCanvas::kOk)) {
        home_.applyDeveloperSettings(editedValues());
        // Reading back makes the applied values the new starting point. Otherwise they would still
        // count as the user's changes and be laid over whatever is stored later.
        loadValues();
        showValues();
    } else if (canvas != nullptr && command == canvas->command(SysCanvas::kBack)) {
        goBack();
    } else if (command == deleteRegistration_.get()) {
        home_.deleteRegistration();
    } else if (command == deleteData_.get()) {
        home_.deleteUserData();
    } else if (command == coverage_.get()) {
        home_.checkBitmapFontCoverage();
    } else if (command == gpsSource_.get()) {
        home_.showGpsSourceScreen();
    } else {
        ListScreen::onCommand(command);
    }
}

void DeveloperSettingsScreen::onKey(int32_t phase, int32_t code) {
    ListScreen::onKey(phase, code);
    if (phase == 1 && code == SysCanvas::kKeyBack) {
        goBack();
    }
}

void DeveloperSettingsScreen::goBack() {
    // The edits are dropped before leaving: the next onShow compares the screen with loaded_ and
    // would bring back as changes whatever was still different.
    loadValues();
    showValues();
    ListScreen::goBack();
}

}  // namespace kelvor
