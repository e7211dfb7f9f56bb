// What is told when the user leaves the confirmation dialog (NavigatorCore::showConfirm): the
// dialog's popup box calls it with 1 as it closes.
#pragma once

#include <cstdint>

namespace kelvor {

class ProgressCancelListener {
public:
    virtual ~ProgressCancelListener() = default;

    virtual void onCancel(int32_t value) = 0;
};

}  // namespace kelvor
