// The navigator program: the phone layer's window application over the real core with the
// program's table of handlers and screens. A run walked live by another program
// (KELVOR_PROBE names the folder of its questions) gets a core that reports its screens.
#include "apps/screencheck/ProbedCore.h"
#include "core/NavigatorCoreImpl.h"
#include "core/api/NavigatorCoreFactory.h"
#include "platform/wince/WinMain.h"

#include <cstdlib>
#include <memory>

namespace kelvor {

std::unique_ptr<NavigatorCore> createNavigatorCore(DeviceServices& device) {
    const char* probe = std::getenv("KELVOR_PROBE");
    if (probe != nullptr && probe[0] != '\0') {
        return std::make_unique<ProbedCore>(device, probe);
    }
    return std::make_unique<NavigatorCoreImpl>(device);
}

}  // namespace kelvor

int main() { return WinMain(nullptr, nullptr, nullptr, SW_SHOW); }
