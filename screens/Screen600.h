#pragma once
// Screen 600, the destination menu of the address search: where a place comes from (the
// current position, address entry, server content, a service number or choice, recent
// places, the address book, the inbox, a contact). It shows the current level's title and
// first line, offers each source the address search allows, and runs the chosen source on
// the address search. Made once by the address search, which it belongs to.

#include <array>
#include <cstdint>
#include <memory>

#include "ui/ListScreen.h"

namespace kelvor {

class AddressSearchHandler;
class Command;
class ListItem;

class Screen600 final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 600;
    static constexpr int32_t kListStyle = 2;
    static constexpr int32_t kMenuStyle = 15;
    static constexpr int32_t kSelectText = 376;
    static constexpr int32_t kSelectType = 9;
    static constexpr int32_t kCommandPriority = -1;
    // Rows, by id: the level's text (0) and the sources (1 to 8).
    static constexpr int32_t kRowText = 0;
    static constexpr int32_t kRowPosition = 1;
    static constexpr int32_t kRowAddress = 2;
    static constexpr int32_t kRowContent = 3;
    static constexpr int32_t kRowService = 4;
    static constexpr int32_t kRowRecent = 5;
    static constexpr int32_t kRowAddressBook = 6;
    static constexpr int32_t kRowInbox = 7;
    static constexpr int32_t kRowContact = 8;
    static constexpr int32_t kRowCount = 9;
    // Labels and icons of rows 1 to 8.
    static constexpr std::array<int32_t, kRowCount - 1> kLabels = {496, 493, 543, 548,
                                                                   495, 486, 525, 487};
    static constexpr std::array<int32_t, kRowCount - 1> kIcons = {31, 11, 35, 15, 42, 12, 26, 21};

    Screen600(NavigatorCore& owner, AddressSearchHandler& handler);
    ~Screen600() override;
    Screen600(const Screen600&) = delete;
    Screen600& operator=(const Screen600&) = delete;

    void init() override;
    void onShow() override;
    // Pushed on the back stack: the next show focuses the first source again.
    void refresh() override;
    // Taken off the back stack: the level that asked ends.
    void onPopped() override;
    void onCommand(Command* command) override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    void goBack() override;

    // Runs the source of row.
    void onItemSelected(CdeckItem* row);

    ListItem* row(int32_t id) const { return rows_[static_cast<size_t>(id)].get(); }
    Command* ownCommand() const { return select_.get(); }

private:
    AddressSearchHandler& handler_;
    std::array<std::unique_ptr<ListItem>, kRowCount> rows_;
    bool refocus_ = true;
    std::unique_ptr<Command> select_;
};

}  // namespace kelvor
