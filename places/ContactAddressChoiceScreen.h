// Screen 952: shown while the contact chooser runs; being shown asks the handler for the
// chooser. It shows its title over the background and no rows.
#pragma once

#include <cstdint>

#include "ui/ListScreen.h"

namespace kelvor {

class ContactAddressHandler;

class ContactAddressChoiceScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 952;
    static constexpr int32_t kStyle = 15;
    static constexpr int32_t kTitleText = 190;

    ContactAddressChoiceScreen(NavigatorCore& owner, ContactAddressHandler& handler);
    ~ContactAddressChoiceScreen() override;

    void init() override;
    // Asks the handler for the chooser.
    void onShow() override;
    // The whole screen in the background colour, and the title again when the painted area
    // begins above the title's lower edge.
    void paintBody(Graphics& graphics) override;

private:
    ContactAddressHandler& handler_;
};

}  // namespace kelvor
