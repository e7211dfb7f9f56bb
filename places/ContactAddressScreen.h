// Screen 950: the chosen contact's addresses, one row per present address (home, work, other)
// with its label lines; choosing one searches that address.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/ListScreen.h"

namespace kelvor {

class CdeckItem;
class Command;
class ContactAddressHandler;

class ContactAddressScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 950;
    static constexpr int32_t kStyle = 15;
    static constexpr int32_t kSelectText = 376;
    static constexpr int32_t kSelectType = 9;
    // A row holds its label and the address under it, wrapped rather than cut.
    static constexpr int32_t kRowLines = 4;

    ContactAddressScreen(NavigatorCore& owner, ContactAddressHandler& handler);
    ~ContactAddressScreen() override;

    void init() override;
    // The back command, then select; the contact as the title; the rows.
    void show() override;
    void refresh() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    void onCommand(Command* command) override;

    Command* selectCommand() const { return select_.get(); }

private:
    void fill();

    ContactAddressHandler& handler_;
    std::unique_ptr<Command> select_;
};

}  // namespace kelvor
