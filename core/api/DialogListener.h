// What hears the answer of the two-button choice dialog (NavigatorCore::showChoice): the first
// button accepts, the second declines.
#pragma once

#include <cstdint>

namespace kelvor {

class DialogListener {
public:
    virtual ~DialogListener() = default;

    // The first button; the two values come from the dialog's command.
    virtual void onAnswer(int32_t first, int32_t second) = 0;
    // The second button.
    virtual void onClose() = 0;
};

}  // namespace kelvor
