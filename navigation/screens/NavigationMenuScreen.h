// The application's main menu (screen 100): image rows that start every trip (plan a route, my
// location, points of interest, upgrade, address book, inbox, preferences) and a few soft-key
// commands. Built once at start-up and kept; unwinding to it is how the program returns to the
// start, and going back from it ends the program.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "ui/ListScreen.h"

namespace kelvor {

class AppActions;
class Command;
class InboxCounter;
class ListItem;
class NavigationSettings;

class NavigationMenuScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 100;
    static constexpr int32_t kInboxHandlerId = 702;
    static constexpr int32_t kStyle = 0;
    // Row ids.
    static constexpr int32_t kRowPlanRoute = 0;
    static constexpr int32_t kRowMyLocation = 1;
    static constexpr int32_t kRowPoi = 2;
    static constexpr int32_t kRowUpgrade = 3;
    static constexpr int32_t kRowAddressBook = 4;
    static constexpr int32_t kRowInbox = 5;
    static constexpr int32_t kRowPreferences = 6;
    static constexpr int32_t kRowCount = 7;
    // The inbox row's picture without and with new messages.
    static constexpr int32_t kImageInbox = 26;
    static constexpr int32_t kImageInboxNew = 27;
    // Command texts: position information, help, information, exit.
    static constexpr int32_t kTextPositionInfo = 365;
    static constexpr int32_t kTextHelp = 593;
    static constexpr int32_t kTextInfo = 367;
    static constexpr int32_t kTextExit = 410;
    static constexpr int32_t kHelpScreenId = 7;
    static constexpr int32_t kInfoScreenId = 1;
    // The server parameter that, as "false", hides the upgrade row.
    static constexpr int32_t kParamUpgrade = 26;
    // Row property 4: the row is hidden.
    static constexpr int32_t kHiddenProperty = 4;

    // actions and settings must outlive the screen.
    NavigationMenuScreen(NavigatorCore& core, AppActions& actions,
                         const NavigationSettings& settings);
    ~NavigationMenuScreen() override;

    // The commands and the rows.
    void init() override;
    // The inbox picture, the exit command once the soft-key bar shows, and the rows of the
    // layout mode in their order.
    void show() override;
    // The inbox picture again; repaints when shown.
    void onUpdate() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    void onCommand(Command* command) override;
    // Back from the main menu asks whether to end the program.
    void goBack() override;
    // Keys go to the list; the back key, on its release, also goes back (the menu has no back
    // command on its soft keys).
    void onKey(int32_t phase, int32_t code) override;

    // The rows in list order for a layout mode; mode 5 shows the upgrade row only when
    // withUpgrade is set. Any other mode has no rows.
    static std::span<const int32_t> rowOrder(int32_t mode, bool withUpgrade);

    ListItem* row(int32_t id) const;
    Command* exitCommand() const { return exitCommand_.get(); }
    Command* positionInfoCommand() const { return positionInfo_.get(); }
    Command* helpCommand() const { return help_.get(); }
    Command* infoCommand() const { return info_.get(); }

private:
    void setInboxImage();
    bool upgradeRowExists() const;
    std::unique_ptr<Command> makeCommand(int32_t textId, int32_t type) const;

    AppActions& actions_;
    const NavigationSettings& settings_;
    InboxCounter* inbox_ = nullptr;
    std::array<std::unique_ptr<ListItem>, kRowCount> rows_;
    std::unique_ptr<Command> positionInfo_;
    std::unique_ptr<Command> help_;
    std::unique_ptr<Command> info_;
    std::unique_ptr<Command> exitCommand_;
};

}  // namespace kelvor
