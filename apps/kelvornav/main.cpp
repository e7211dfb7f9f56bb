// The navigator program: the phone layer's window application over the real core with the
// program's table of handlers and screens.
#include "core/NavigatorCoreImpl.h"
#include "core/api/NavigatorCoreFactory.h"
#include "platform/wince/WinMain.h"

#include <memory>

namespace kelvor {

std::unique_ptr<NavigatorCore> createNavigatorCore(DeviceServices& device) {
    return std::make_unique<NavigatorCoreImpl>(device);
}

}  // namespace kelvor

int main() { return WinMain(nullptr, nullptr, nullptr, SW_SHOW); }
