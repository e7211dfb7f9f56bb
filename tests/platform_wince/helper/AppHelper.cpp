// The program as a second process for the single-instance tests: WinMain over a fake core,
// running until it is killed or another instance's start brings it to the front.
#include "core/api/NavigatorCoreFactory.h"
#include "platform/wince/WinMain.h"
#include "tests/support/ui/FakeCore.h"

#include <memory>

namespace kelvor {

std::unique_ptr<NavigatorCore> createNavigatorCore(DeviceServices& device) {
    (void)device;
    return std::make_unique<FakeCore>();
}

}  // namespace kelvor

int main() { return WinMain(nullptr, nullptr, nullptr, SW_SHOW); }
