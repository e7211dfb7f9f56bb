// Screen 650: the address book's list of entries, with what can be done with the focused one.
// Browsing from the menu it also adds, edits and deletes; for a requester it only hands over,
// navigates, shows and sends.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ui/ListScreen.h"

namespace kelvor {

class AddressBookHandler;
class CdeckItem;
class Command;

class AddressBookScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 650;
    static constexpr int32_t kStyle = 0;
    static constexpr int32_t kTitleText = 168;
    // The key that shows the focused entry's details.
    static constexpr int32_t kShowKey = 102;
    // Commands by index.
    static constexpr int32_t kUse = 0;
    static constexpr int32_t kNavigate = 1;
    static constexpr int32_t kShow = 2;
    static constexpr int32_t kSend = 3;
    static constexpr int32_t kAdd = 4;
    static constexpr int32_t kEdit = 5;
    static constexpr int32_t kDelete = 6;
    static constexpr int32_t kCommandCount = 7;
    static constexpr std::array<int32_t, kCommandCount> kCommandTexts = {470, 388, 371, 368,
                                                                         379, 380, 381};
    static constexpr int32_t kCommandType = 2;
    static constexpr int32_t kCommandPriority = -1;

    AddressBookScreen(NavigatorCore& owner, AddressBookHandler& handler);
    ~AddressBookScreen() override;

    void init() override;
    // Rebuilds rows and commands from the handler's refreshed list.
    void show() override;
    void onShow() override;
    void onPopped() override;
    void onCommand(Command* command) override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    void onKey(int32_t phase, int32_t code) override;

    Command* command(int32_t index) const { return commands_[static_cast<size_t>(index)].get(); }

private:
    void fill();
    void run(int32_t index, int32_t entry);
    int32_t focusedEntry() const;

    AddressBookHandler& handler_;
    std::array<std::unique_ptr<Command>, kCommandCount> commands_;
};

}  // namespace kelvor
