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

constexpr const char* kLogLevels[] = {"GPS",  "FATAL", "ERROR",        "WARN",
                                      "INFO", "DEBUG", "EXTREME_DEBUG"};
constexpr const char* kLogOutputs[] = {"None", "Console", "Http", "File"};
// The commands, in the order they are offered.
constexpr int32_t kCommandPriority = 1;

const char* yesNo(bool on) { return on ? "YES" : "NO"; }

}  // namespace

DeveloperSettingsScreen::DeveloperSettingsScreen(NavigatorCore& owner, HomeHandler& home)
    : ListScreen(owner, kScreenId, 0), home_(home) {}

DeveloperSettingsScreen::~DeveloperSettingsScreen() = default;

void DeveloperSettingsScreen::init() {
    NavigatorCore& core = owner();
    setTitle(String("Developer"), 0);
    loadValues();
    // Text entries: the server URL and the user name take any text, the interval digits only.
    auto server =
        std::make_unique<TextBoxItem>(*this, kRowServer, 0, 0, 0, 0, TextBoxItem::kNoHistory);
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
    if (core.configuration().flag(kItemTraffic)) {
        addRow(std::make_unique<ListItem>(*this, kRowDisableTraffic), "Disable traffic");
    }
    addRow(std::make_unique<ListItem>(*this, kRowTestDrive), "Test drive mode");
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
    if (SysCanvas* canvas = core.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kOk));
        addCommand(canvas->command(SysCanvas::kPosition));
    }
}

void DeveloperSettingsScreen::addRow(std::unique_ptr<ListItem> item, const char* name) {
    item->setCaption(String(name), 0);
    appendItem(std::move(item));
}

void DeveloperSettingsScreen::loadValues() {
    NavigatorCore& core = owner();
    const Settings& settings = core.settings();
    values_.serverUrl = settings.text(Settings::kTagServerUrl);
    values_.userName = settings.text(Settings::kTagUserName);
    values_.logGps = settings.flag(Settings::kTagLogGps);
    values_.logLevel = std::clamp(settings.value(Settings::kTagLogLevel), 0, kMaxLogLevel);
    values_.logOutput = std::clamp(settings.value(Settings::kTagLogOutput), 0, kMaxLogOutput);
    values_.countryList = core.sessionConfig().countryListFlag();
    values_.serverMode = settings.flag(Settings::kTagServerMode);
    values_.disableTraffic = settings.flag(Settings::kTagDisableTraffic);
    values_.testDrive = settings.flag(Settings::kTagTestDrive);
    values_.interval = String::valueOf(home_.positionSourceInterval());
}

ListItem* DeveloperSettingsScreen::row(int32_t code) const {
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
    HomeHandler::DeveloperValues edited = values_;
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
    if (command == nullptr) {
        return;
    }
    SysCanvas* canvas = owner().getCanvas();
    if (canvas != nullptr && command == canvas->command(SysCanvas::kOk)) {
        home_.applyDeveloperSettings(editedValues());
        loadValues();
        showValues();
    } else if (canvas != nullptr && command == canvas->command(SysCanvas::kPosition)) {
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

void DeveloperSettingsScreen::goBack() {
    loadValues();
    showValues();
    ListScreen::goBack();
}

}  // namespace kelvor
