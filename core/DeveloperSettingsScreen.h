// The developer settings (screen 110): the server, the user name, logging, the GPS reading
// interval and a few switches, edited as copies and handed to the home handler only when the
// user confirms; and the home handler's maintenance actions (delete the registration, delete
// the user data, check the bitmap fonts). The copies are read again each time the screen comes
// to the front, so that what another screen stored meanwhile (a GPS chosen from its menu turns
// the test drive off) shows, and only what the user changed here is written back.
#pragma once

#include <cstdint>
#include <memory>

#include "core/HomeHandler.h"
#include "foundation/String.h"
#include "ui/ListScreen.h"

namespace kelvor {

class Command;
class ListItem;
class TextBoxItem;

class DeveloperSettingsScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 110;
    // Row codes. 8 (the server mode) has no row but keeps its toggle.
    static constexpr int32_t kRowServer = 0;
    static constexpr int32_t kRowUserName = 2;
    static constexpr int32_t kRowLogGps = 3;
    static constexpr int32_t kRowDebugLevel = 4;
    static constexpr int32_t kRowLogOutput = 5;
    static constexpr int32_t kRowCountry = 6;
    static constexpr int32_t kRowInterval = 7;
    static constexpr int32_t kRowServerMode = 8;
    static constexpr int32_t kRowDisableTraffic = 9;
    static constexpr int32_t kRowTestDrive = 10;
    static constexpr int32_t kMaxLogLevel = 6;
    static constexpr int32_t kMaxLogOutput = 3;
    // The configuration item that offers the traffic switch.
    static constexpr int32_t kItemTraffic = 2;
    // The label of the GPS source command.
    static constexpr int32_t kTextGpsSource = 407;

    DeveloperSettingsScreen(NavigatorCore& owner, HomeHandler& home);
    ~DeveloperSettingsScreen() override;

    // Builds the rows and commands from the settings.
    void init() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    void onCommand(Command* command) override;
    // The phone's back key (its release) leaves as the back command does.
    void onKey(int32_t phase, int32_t code) override;
    // Leaves without applying anything; the copies go back to the settings' values.
    void goBack() override;

    // Selecting the row of code: the copy cycles and the row shows it at once.
    void selectRow(int32_t code);
    const HomeHandler::DeveloperValues& values() const { return values_; }
    // The text the row of code shows (null when there is no such row).
    String rowText(int32_t code) const;
    // The values that would be applied now: what is stored, with what the user changed here
    // (the typed texts too) in place of it.
    HomeHandler::DeveloperValues editedValues();
    // Coming to the front: the copies are read again; the user's changes stay.
    void onShow() override;

    Command* deleteRegistrationCommand() const { return deleteRegistration_.get(); }
    Command* deleteDataCommand() const { return deleteData_.get(); }
    Command* coverageCommand() const { return coverage_.get(); }
    Command* gpsSourceCommand() const { return gpsSource_.get(); }

private:
    // The values as stored: the settings, the session configuration and the position source.
    HomeHandler::DeveloperValues storedValues() const;
    // The copies from what is stored, the user's changes dropped.
    void loadValues();
    // The screen's copies with the typed texts.
    HomeHandler::DeveloperValues screenValues();
    void showValues();
    ListItem* row(int32_t code) const;
    void addRow(std::unique_ptr<ListItem> item, const char* name);

    HomeHandler& home_;
    HomeHandler::DeveloperValues values_;
    // What was stored when the copies were last read: a copy that differs from it is the
    // user's change.
    HomeHandler::DeveloperValues loaded_;
    TextBoxItem* server_ = nullptr;
    TextBoxItem* userName_ = nullptr;
    TextBoxItem* interval_ = nullptr;
    std::unique_ptr<Command> deleteRegistration_;
    std::unique_ptr<Command> deleteData_;
    std::unique_ptr<Command> coverage_;
    std::unique_ptr<Command> gpsSource_;
};

}  // namespace kelvor
