// Screen 612, one page of the places a point-of-interest search found (at most 20), with rows
// that load the previous and the next page, and what can be done with the focused place
// (open, details, call, send, navigate, save). The page and the actions are the search
// handler's; the screen shows the page and hands the focused row's index over.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/String.h"
#include "ui/ListScreen.h"

namespace kelvor {

class Command;
class ListItem;
class Location;
class NavigationSettings;
class PoiSearch;

class AddressMatchScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 612;
    static constexpr int32_t kListStyle = 1;
    static constexpr int32_t kMenuStyle = 5;
    static constexpr int32_t kTitleText = 166;
    static constexpr int32_t kFoundText = 163;
    static constexpr int32_t kNoticeText = 260;
    // Commands by index.
    static constexpr int32_t kOpen = 0;
    static constexpr int32_t kDetails = 1;
    static constexpr int32_t kCall = 2;
    static constexpr int32_t kSend = 3;
    static constexpr int32_t kNavigate = 4;
    static constexpr int32_t kSave = 5;
    static constexpr int32_t kPrevious = 6;
    static constexpr int32_t kNext = 7;
    static constexpr int32_t kCommandCount = 8;
    static constexpr std::array<int32_t, kCommandCount> kCommandTexts = {470, 371, 389, 368,
                                                                         388, 369, 419, 420};
    static constexpr int32_t kCommandType = 2;
    static constexpr int32_t kCommandPriority = -1;
    // Row ids of the paging rows.
    static constexpr int32_t kPreviousRow = -1;
    static constexpr int32_t kNextRow = -2;
    static constexpr int32_t kRowCount = 20;

    // settings says whether distances are metric; it outlives the screen.
    AddressMatchScreen(NavigatorCore& owner, PoiSearch& search, const NavigationSettings& settings);
    ~AddressMatchScreen() override;
    AddressMatchScreen(const AddressMatchScreen&) = delete;
    AddressMatchScreen& operator=(const AddressMatchScreen&) = delete;

    void init() override;
    void onShow() override;
    void onUpdate() override;
    void onPopped() override;
    void setSize(int32_t width, int32_t height) override;
    void onCommand(Command* command) override;
    void goBack() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    void itemEventHook() override { updateCommands(); }

    // Rows, title and commands from the search's page.
    void fill();
    void updateCommands();
    // What a result's row reads: its name, then its street, distance and town when known.
    String resultLabel(const Location& result) const;

    // Null for a command that the configuration leaves out.
    Command* command(int32_t index) const { return commands_[static_cast<size_t>(index)].get(); }

private:
    void run(int32_t index);

    PoiSearch& handler_;
    const NavigationSettings& settings_;
    std::array<std::unique_ptr<Command>, kCommandCount> commands_;
    std::array<std::unique_ptr<ListItem>, 2> previousRows_;
    std::array<std::unique_ptr<ListItem>, 2> nextRows_;
    std::array<std::unique_ptr<ListItem>, kRowCount> rows_;
};

}  // namespace kelvor
