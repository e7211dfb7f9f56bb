// Screen 5, the user's settings: one row per setting showing its value (a check box for the
// on/off settings, a text for the others), changed in place by choosing the row, with the
// restore-defaults and help commands. Rows whose setting the server does not grant are locked
// (shown, never changed); in restricted mode only the network connection row may be chosen.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "platform/Image.h"
#include "ui/ListScreen.h"

namespace kelvor {

class Command;
class CoreNavigationSettings;
class ListItem;
class SettingsActionHandler;

class SettingsScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 5;
    static constexpr int32_t kStyle = 0;
    static constexpr int32_t kSoftKeyFlags = 7;
    static constexpr int32_t kTitleText = 172;
    static constexpr int32_t kRestoreText = 393;
    static constexpr int32_t kHelpText = 593;
    static constexpr int32_t kCommandType = 2;
    static constexpr int32_t kCommandPriority = -1;
    static constexpr int32_t kHelpScreenId = 7;
    static constexpr int32_t kCheckOffImage = 6;
    static constexpr int32_t kCheckOnImage = 7;
    static constexpr int32_t kItemSlots = 20;
    // Row ids by what they stand for.
    static constexpr int32_t kRowRouteMode = 0;
    static constexpr int32_t kRowUnits = 1;
    static constexpr int32_t kRowRouteOption16 = 2;
    static constexpr int32_t kRowFlag32 = 3;
    static constexpr int32_t kRowRouteOption1 = 4;
    static constexpr int32_t kRowRouteOption2 = 5;
    static constexpr int32_t kRowRouteOption4 = 6;
    static constexpr int32_t kRowRouteOption8 = 7;
    static constexpr int32_t kRowTraffic37 = 8;
    static constexpr int32_t kRowTraffic38 = 9;
    static constexpr int32_t kRowFlag18 = 10;
    // Tag 20, kept and shown but read by no part of this version (as tag 37 of row 8).
    static constexpr int32_t kRowFlag20 = 11;
    static constexpr int32_t kRowFlag29 = 12;
    static constexpr int32_t kRowRouteParam1 = 13;
    static constexpr int32_t kRowRouteParam2 = 14;
    static constexpr int32_t kRowRouteParam4 = 15;
    // Tag 12: the screen kept lit while navigating.
    static constexpr int32_t kRowScreenLight = 16;
    static constexpr int32_t kRowLanguage = 17;
    static constexpr int32_t kRowConnection = 18;

    // handler and reader must outlive the screen.
    SettingsScreen(NavigatorCore& core, SettingsActionHandler& handler,
                   const CoreNavigationSettings& reader);
    ~SettingsScreen() override;

    // The rows the configuration offers and the commands.
    void init() override;
    // Called by the back stack on every push: restricted mode applied, the values shown and
    // the first row that may be chosen focused.
    void refresh() override;
    // On every show (after a push, and when a change shows the top screen again) the values
    // are shown again where the focus is.
    void show() override;
    // Leaving ends restricted mode.
    void onPopped() override;
    // The hidden key sequence works here.
    void onShow() override;
    void onHide() override;
    void endItemEdit() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    void onCommand(Command* command) override;

    // Writes the current values into the rows.
    void refreshItems();
    // The row of id; null when the configuration does not offer it.
    ListItem* row(int32_t id) const;

    Command* restoreCommand() const { return restore_.get(); }
    Command* helpCommand() const { return help_.get(); }

private:
    bool present(int32_t id) const;
    // A row is disabled in restricted mode (all but the connection row), and the traffic rows
    // while the server restricts them.
    bool rowDisabled(int32_t id) const;
    void applyRowStates();
    void hideInputPanel();
    void showCheck(ListItem& item, bool on);

    SettingsActionHandler& handler_;
    const CoreNavigationSettings& reader_;
    std::array<std::unique_ptr<ListItem>, kItemSlots> rows_;
    std::unique_ptr<Command> restore_;
    std::unique_ptr<Command> help_;
    SharedRef<Image> checkOff_;
    SharedRef<Image> checkOn_;
    // Restricted mode as the last push applied it.
    bool restrictedShown_ = false;
};

}  // namespace kelvor
